/*
 * Drives the pemika_wake helper over its standard input and output, one line per request. start
 * launches it and waits for a READY greeting. setTarget queues the wanted moment in m_wanted, and
 * sendNext moves it to m_sending and writes it, but only while no other request is out. onOutput
 * reads the answers line by line, moves a confirmed target to m_armed and sends whatever was
 * queued meanwhile. A missed deadline, a failed start or the helper's end leads to fail, which
 * kills the process, drops the requests and runs the callbacks queued by whenSettled.
 */
#include "calendar/window/wake_client.h"

#include <QDebug>

namespace pemika {

WakeClient::WakeClient(QString program, QStringList arguments, std::function<void(const QString&)> failed)
    : m_program(std::move(program)), m_arguments(std::move(arguments)), m_reportFailure(std::move(failed)) {
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kDeadlineMs);
    // Every connection uses m_process as its context, so the lambdas stop being called once
    // m_process is destroyed along with this object.
    QObject::connect(&m_deadline, &QTimer::timeout, &m_process,
                     [this] { fail(QStringLiteral("pemika_wake did not answer in time")); });
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { onOutput(); });
    QObject::connect(&m_process, &QProcess::errorOccurred, &m_process, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("pemika_wake could not be started: ") + m_process.errorString());
    });
    QObject::connect(&m_process, &QProcess::finished, &m_process, [this](int code, QProcess::ExitStatus) {
        onOutput(); // a reason written just before the end
        // m_failed is already set after stop or an earlier fail, so an expected end is not
        // reported as a failure.
        if (!m_failed)
            fail(QStringLiteral("pemika_wake ended (exit code %1)").arg(code));
    });
    // The helper's standard error goes straight to this program's own, so only its standard output
    // is parsed as answers.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

WakeClient::~WakeClient() {
    stop();
}

void WakeClient::start() {
    // A start while the helper runs is ignored and keeps the current state.
    if (m_process.state() != QProcess::NotRunning)
        return;
    m_failed = false;
    m_ready = false;
    m_pending.clear();
    m_armed.reset();
    m_sending.reset();
    // m_wanted is not cleared, so a target set before start is sent once READY arrives;
    // m_failedOnce is not cleared either, so the failure callback runs at most once per client.
    m_process.start(m_program, m_arguments);
    // The greeting has a deadline like any answer.
    m_deadline.start();
}

void WakeClient::stop() {
    m_deadline.stop();
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_failed = true; // its end is expected now
    m_process.closeWriteChannel();
    // It ends at once at the end of its input; one that hangs is killed rather than waited for.
    if (!m_process.waitForFinished(500))
        m_process.kill();
    // The second wait gives a killed helper time to end.
    m_process.waitForFinished(500);
    // Callbacks waiting for answers that will no longer come are released here.
    settle();
}

void WakeClient::setTarget(const QDateTime& at) {
    const QDateTime target = at.isValid() ? at : QDateTime();
    // Skips a target that is already out with nothing queued behind it or, when none is out, one
    // already armed. Example: while 11:00 is out, setTarget(10:00) still queues 10:00, which
    // replaces any earlier queued target.
    if (m_sending ? *m_sending == target && !m_wanted : (m_armed && *m_armed == target && !m_wanted))
        return;
    m_wanted = target;
    sendNext();
}

void WakeClient::whenSettled(std::function<void()> settled) {
    // The callback runs at once when the helper has failed, is not running, or has nothing out or
    // queued.
    if (m_failed || !running() || (!m_sending && !m_wanted)) {
        settled();
        return;
    }
    m_settled.append(std::move(settled));
}

void WakeClient::sendNext() {
    if (!m_ready || m_failed || m_sending || !m_wanted)
        return;
    // A queued target equal to the armed one is dropped without a round trip.
    if (m_armed && *m_armed == *m_wanted) {
        m_wanted.reset();
        settle();
        return;
    }
    m_sending = m_wanted;
    m_wanted.reset();
    const QByteArray line = m_sending->isValid()
                                ? "ARM " + QByteArray::number(m_sending->toSecsSinceEpoch()) + '\n'
                                : QByteArrayLiteral("DISARM\n");
    m_process.write(line);
    // Each request restarts the deadline, so it measures the wait for this answer alone.
    m_deadline.start();
}

void WakeClient::onOutput() {
    m_pending += m_process.readAllStandardOutput();
    // Only whole lines are taken; a partial line stays in m_pending until its newline arrives.
    for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (m_failed)
            continue;
        if (line.startsWith(u"ERROR")) {
            // A refused target leaves the helper usable; a refused start does not.
            if (!m_ready || !m_sending) {
                // mid(6) drops the word ERROR and the character after it.
                fail(line.mid(6));
                continue;
            }
            qWarning("pemika_wake: %s", qUtf8Printable(line));
            // A refused target leaves m_armed as it was.
            m_sending.reset();
        } else if (!m_ready && line == u"READY") {
            m_ready = true;
        } else if (m_sending && line == u"OK") {
            m_armed = m_sending;
            m_sending.reset();
        } else {
            // Unexpected lines do not stop the deadline.
            continue;
        }
        m_deadline.stop();
        sendNext();
        if (!m_sending && !m_wanted)
            settle();
    }
}

void WakeClient::fail(const QString& reason) {
    if (m_failed)
        return;
    m_failed = true;
    m_deadline.stop();
    m_sending.reset();
    m_wanted.reset();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        m_process.kill();
    }
    settle();
    // Reported once per client, even across restarts.
    if (!m_failedOnce) {
        m_failedOnce = true;
        if (m_reportFailure)
            m_reportFailure(reason);
    }
}

void WakeClient::settle() {
    // The list is emptied before the loop, so a callback that queues another is kept for a later
    // settle and is not run twice here.
    const QList<std::function<void()>> settled = std::exchange(m_settled, {});
    for (const auto& f : settled)
        f();
}

} // namespace pemika
