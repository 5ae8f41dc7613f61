#include "calendar/window/sync_runner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>

namespace pemika {

namespace {
// A request held up by a server that does not answer must not hold up the end of the program.
constexpr int kExitWaitMs = 2000;
} // namespace

QStringList SyncNotices::take(const SyncOutcome& outcome) {
    QStringList texts;
    QSet<QString> failedNow;
    QSet<QString> succeeded;
    for (const CalendarSync& calendar : outcome.calendars) {
        if (calendar.ok) {
            succeeded.insert(calendar.account);
            continue;
        }
        if (failedNow.contains(calendar.account))
            continue;
        failedNow.insert(calendar.account);
        if (!m_failing.contains(calendar.account))
            texts << QStringLiteral("カレンダーの同期 (%1) ができませんでした: %2")
                         .arg(calendar.account, calendar.line);
    }
    // An account is back once every one of its calendars synced.
    for (const QString& account : succeeded) {
        if (!failedNow.contains(account))
            m_failing.remove(account);
    }
    m_failing.unite(failedNow);
    return texts;
}

SyncRunner::SyncRunner(Run run, Deliver deliver, QObject* parent)
    : QObject(parent), m_run(std::move(run)), m_deliver(std::move(deliver)) {
    m_periodic.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_periodic, &QTimer::timeout, this, &SyncRunner::request);
    m_afterChange.setSingleShot(true);
    connect(&m_afterChange, &QTimer::timeout, this, &SyncRunner::request);
    // A save by rename shows on the folder. The watch on the folder holds across renames in it.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_afterChange.start(); });
}

SyncRunner::~SyncRunner() {
    if (!m_thread)
        return;
    if (!m_thread->wait(QDeadlineTimer(kExitWaitMs))) {
        // Destroying a running QThread ends the program; the sync owns what it touches and writes
        // every file whole or not at all, so the process may end under it.
        (void)m_thread.release();
    }
}

void SyncRunner::request() {
    if (m_thread) {
        m_pending = true;
        return;
    }
    launch();
}

void SyncRunner::setPeriodic(bool on, int intervalMs) {
    if (!on) {
        m_periodic.stop();
        return;
    }
    if (!m_periodic.isActive() || m_periodic.interval() != intervalMs)
        m_periodic.start(intervalMs);
}

void SyncRunner::watchFolder(const QString& folder, int delayMs) {
    m_afterChange.setInterval(delayMs);
    if (folder == m_folder)
        return;
    if (!m_folder.isEmpty())
        m_watcher.removePath(m_folder);
    m_folder = folder;
    if (!m_folder.isEmpty())
        m_watcher.addPath(m_folder);
}

void SyncRunner::launch() {
    m_pending = false;
    ++m_runs;
    // The outcome comes back through the event loop; a runner gone by then drops it.
    QPointer<SyncRunner> self(this);
    m_thread.reset(QThread::create([self, run = m_run] {
        SyncOutcome outcome = run();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome = std::move(outcome)] {
                if (self)
                    self->finished(outcome);
            },
            Qt::QueuedConnection);
    }));
    m_thread->start(QThread::LowPriority);
}

void SyncRunner::finished(const SyncOutcome& outcome) {
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    if (m_deliver)
        m_deliver(outcome);
    if (m_pending)
        launch();
}

} // namespace pemika
