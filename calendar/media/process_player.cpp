/*
 * Plays each alarm clip in a player process of its own and reads back, from that process's
 * standard output, a stream of tagged records: pictures, ready, length, position, end and error.
 * launch() starts a Run, which holds the QProcess, the bytes not yet parsed, the last picture and
 * a deadline timer. received() parses the records, feeds the run's PlayDeadline and ends the run
 * on END or ERR; giveUp() ends a current run that misses its deadline. A prepared run starts
 * without --play and waits until Play() sends it "play". Outcomes reach the callbacks only through
 * queued calls tagged with m_generation, so one from a stopped or replaced playback is dropped.
 */
#include "calendar/media/process_player.h"

#include "calendar/media/play_protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <optional>

namespace pemika {
namespace {

// Deadlines are kept on the monotonic clock: a clock set back or forward moves no clip's end.
PlayDeadline::Ms Now() {
    // steady_clock's epoch is unspecified, so these values only mean something compared with one
    // another.
    return std::chrono::duration_cast<PlayDeadline::Ms>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

FrameView::FrameView() {
    // paintEvent covers every pixel, with either the picture or black, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrameView::setFrame(QImage frame) {
    m_frame = std::move(frame);
    // Schedules a repaint on the event loop rather than painting now.
    update();
}

void FrameView::clear() {
    // A null image makes paintEvent fill the whole widget black.
    m_frame = QImage();
    update();
}

void FrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Worked example: a 640x480 frame in an 800x400 widget scales to 533x400 (400*640/480,
    // truncated) and is placed at x = (800-533)/2 = 133, y = 0.
    const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    // With opaque painting nothing else clears the bars beside or around the picture; when the
    // picture fills the widget exactly, no bars are drawn.
    if (target != rect()) {
        const QRegion borders = QRegion(rect()).subtracted(target);
        for (const QRect& part : borders)
            painter.fillRect(part, Qt::black);
    }
    painter.drawImage(target, m_frame);
}

// One clip in one process, from its start to its report.
class ProcessPlayer::Run final : public QObject {
public:
    // The size and time read here are what unchanged() compares against later; a file that cannot
    // be read gives size -1.
    Run(QObject* owner, QString file, const PlayDeadline::Limits& limits)
        : QObject(owner), path(std::move(file)), deadline(limits, Now()) {
        const QFileInfo info(path);
        size = info.size();
        modified = info.lastModified();
        // watch() restarts this single shot each time with whatever remains until the deadline.
        deadlineTimer.setSingleShot(true);
    }

    // The file is still the one that was opened: not replaced, rewritten or removed since.
    bool unchanged() const {
        const QFileInfo info(path);
        // A removed file fails exists(), so it counts as changed.
        return info.exists() && info.size() == size && info.lastModified() == modified;
    }

    QProcess process;
    QString path;
    qint64 size = -1;
    QDateTime modified;
    // Bytes already read that do not yet make up a whole record.
    QByteArray pending;
    // Kept so that a prepared run's first picture can be shown the moment Play() takes it over.
    QImage lastFrame;
    PlayDeadline deadline;
    QTimer deadlineTimer;
    // Set by retire(); every handler checks it first, so a run on its way out does nothing more.
    bool ended = false;
};

ProcessPlayer::ProcessPlayer(QString program, std::chrono::milliseconds stallLimit,
                             PlayDeadline::Limits limits)
    : m_program(std::move(program)), m_stallLimit(stallLimit), m_limits(limits), m_view(new FrameView) {}

ProcessPlayer::~ProcessPlayer() {
    // A run's process is killed as it goes; what it says on its way out reaches nobody.
    const QList<Run*> runs = m_context.findChildren<Run*>(Qt::FindDirectChildrenOnly);
    for (Run* run : runs) {
        QObject::disconnect(&run->process, nullptr, &m_context, nullptr);
        delete run;
    }
    // m_view is a QPointer: a view already deleted by whoever embedded it is null here, and
    // deleting null does nothing.
    delete m_view;
}

ProcessPlayer::Run* ProcessPlayer::launch(const QString& path, bool playAtOnce) {
    auto* run = new Run(&m_context, path, m_limits);
    // Current or prepared before it starts: a start that fails at once is reported as that one's.
    (playAtOnce ? m_current : m_prepared) = run;
    QObject::connect(&run->deadlineTimer, &QTimer::timeout, &m_context, [this, run] { giveUp(run); });
    QProcess& process = run->process;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &m_context,
                     [this, run] { received(run); });
    // Output still unread is parsed first. If it holds an END or ERR record, received() ends the
    // run, and runEnded() below then returns at its ended check, so a clean finish is not
    // overwritten by the exit message.
    QObject::connect(
        &process, &QProcess::finished, &m_context, [this, run](int code, QProcess::ExitStatus status) {
            received(run);
            runEnded(run, Outcome::Failed,
                     status == QProcess::CrashExit
                         ? QStringLiteral("the player crashed")
                         : QStringLiteral("the player ended without a word (code %1)").arg(code));
        });
    QObject::connect(
        &process, &QProcess::errorOccurred, &m_context, [this, run](QProcess::ProcessError error) {
            // Only a failed start is handled here; a crash also raises finished, which reports it.
            if (error == QProcess::FailedToStart)
                runEnded(run, Outcome::Failed,
                         QStringLiteral("the player \"%1\" cannot be started: %2")
                             .arg(QDir::toNativeSeparators(m_program), run->process.errorString()));
        });
    QStringList arguments;
    if (playAtOnce)
        arguments << QStringLiteral("--play");
    // "--" ends the options, so a path that begins with a dash is still taken as the file.
    arguments << QStringLiteral("--stall-ms") << QString::number(m_stallLimit.count()) << QStringLiteral("--")
              << path;
    // The player's error output goes straight to the calendar's, which keeps standard output for
    // records only.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(m_program, arguments);
    // A start that failed inside start() has already ended the run. A prepared run's deadline
    // starts only when Play() sends "play".
    if (playAtOnce && !run->ended) {
        run->deadline.Started(Now());
        watch(run);
    }
    return run;
}

void ProcessPlayer::retire(Run* run, bool gently) {
    // A null run is accepted, so callers can pass m_prepared or m_current without checking them.
    if (!run)
        return;
    if (run == m_current)
        m_current = nullptr;
    if (run == m_prepared)
        m_prepared = nullptr;
    run->ended = true;
    run->deadlineTimer.stop();
    QObject::disconnect(&run->process, nullptr, &m_context, nullptr);
    // Deletion is deferred because retire() may be running inside a signal of this very run's
    // process, such as finished.
    if (run->process.state() == QProcess::NotRunning) {
        run->deleteLater();
        return;
    }
    QObject::connect(&run->process, &QProcess::finished, run, &QObject::deleteLater);
    if (gently) {
        run->process.terminate();
        // The run is the context object, so if it is deleted after a prompt exit the kill never
        // fires.
        QTimer::singleShot(kEndingGrace, run, [run] { run->process.kill(); });
        return;
    }
    // Killed rather than asked: a pipeline's own stop can take a second, and nothing of it is kept.
    run->process.kill();
}

void ProcessPlayer::watch(Run* run) {
    if (run != m_current || run->ended)
        return;
    // A deadline already past gives a negative wait; clamped to 0, the timer fires at once (Due
    // 5000 ms, now 5200 ms: 0).
    const auto wait = std::max(PlayDeadline::Ms(0), run->deadline.Due() - Now());
    run->deadlineTimer.start(wait);
}

void ProcessPlayer::giveUp(Run* run) {
    if (run != m_current || run->ended)
        return;
    // A word may be waiting unread: the window thread was busy when it came.
    received(run);
    // The run may have ended while its output was read, or a record just read may have moved its
    // deadline later; in either case the timer is only re-armed.
    if (run->ended || Now() < run->deadline.Due()) {
        watch(run);
        return;
    }
    // The reason is read before retire(). retire() only schedules deletion, so run->path is still
    // readable for the report.
    const QString reason = run->deadline.Reason();
    retire(run, true);
    report(Outcome::Hung, QStringLiteral("cannot play \"%1\": %2, and was ended")
                              .arg(QDir::toNativeSeparators(run->path), reason));
}

void ProcessPlayer::Prepare(const QString& path) {
    if (m_prepared && m_prepared->path == path && m_prepared->unchanged())
        return;
    retire(m_prepared);
    Run* run = launch(path, false);
    // A start that failed at once has already been logged by runEnded(), which also cleared
    // m_prepared.
    if (run->ended)
        return;
    QTimer::singleShot(kPreparedLifetime, run, [this, run] {
        // By now Play() may have taken this run as the current one; only a run still waiting is
        // let go.
        if (run == m_prepared)
            retire(run);
    });
}

void ProcessPlayer::Play(const QString& path) {
    // Raised first, so reports already queued for the previous playback are dropped.
    ++m_generation;
    retire(m_current);
    // Cleared so that the new clip's first picture always announces its size, even when it matches
    // the previous clip's.
    m_videoSize = QSize();
    if (m_view)
        m_view->clear();
    if (m_prepared && m_prepared->path == path && m_prepared->unchanged()) {
        Run* run = m_prepared;
        m_prepared = nullptr;
        m_current = run;
        run->process.write("play\n");
        // Out now rather than when the window thread next looks: this is the alarm's moment.
        run->process.waitForBytesWritten(0);
        // The deadline counts from the moment of playing, not from when the run was prepared.
        run->deadline.Started(Now());
        watch(run);
        // Its first picture came while it waited: shown from the first moment.
        if (!run->lastFrame.isNull())
            showPicture(run);
        return;
    }
    // A run prepared for another file, or for a file changed since, is dropped before a fresh one
    // is launched.
    retire(m_prepared);
    launch(path, true);
}

void ProcessPlayer::Stop() {
    // A prepared run is left waiting; only the playing one ends.
    ++m_generation;
    retire(m_current);
}

bool ProcessPlayer::IsPlaying() const {
    // True from Play() until the run ends, gives up or is stopped.
    return m_current != nullptr;
}

// The view goes full screen itself: the viewer watches it for the way back (Esc, a click), and a
// window of its own gets those events itself.
void ProcessPlayer::SetFullScreen(bool on) {
    if (m_view)
        m_fullScreen.Set(*m_view, on);
}

bool ProcessPlayer::IsFullScreen() const {
    return m_view && m_view->isFullScreen();
}

QSize ProcessPlayer::VideoSize() const {
    return m_videoSize;
}

QWidget* ProcessPlayer::VideoWidget() const {
    return m_view.data();
}

void ProcessPlayer::received(Run* run) {
    if (run->ended)
        return;
    // A record can be split across reads, so bytes are gathered here until it is whole.
    run->pending.append(run->process.readAllStandardOutput());
    qsizetype at = 0;
    bool newPicture = false;
    std::optional<std::pair<Outcome, QString>> end;
    const PlayDeadline::Ms now = Now();
    while (!end && run->pending.size() - at >= qsizetype(sizeof(play::Header))) {
        play::Header header;
        // Copied out rather than cast, since the header may sit at any alignment in the buffer.
        std::memcpy(&header, run->pending.constData() + at, sizeof header);
        const qsizetype total = qsizetype(sizeof header) + header.size;
        // An incomplete record stays in pending until the rest of it arrives.
        if (run->pending.size() - at < total)
            break;
        const char* data = run->pending.constData() + at + sizeof header;
        const QByteArrayView tag(header.tag, 4);
        // Any whole record counts as a sign of life, whatever its tag.
        run->deadline.Heard(now);
        // The product is computed in 64 bits and checked against the payload, so the image is
        // never read past its data; RGB32 needs 4 bytes a pixel, so a 640-pixel row needs a stride
        // of at least 2560.
        if (tag == "PIC " && header.width > 0 && header.height > 0 &&
            qint64(header.stride) * header.height <= header.size && header.stride >= header.width * 4) {
            run->lastFrame = QImage(reinterpret_cast<const uchar*>(data), int(header.width),
                                    int(header.height), int(header.stride), QImage::Format_RGB32)
                                 .copy();
            newPicture = true;
        } else if (tag == "RDY ") {
            run->deadline.Opened(now);
        } else if ((tag == "LEN " || tag == "ALV ") && header.size == sizeof(qint64)) {
            qint64 ms = 0;
            std::memcpy(&ms, data, sizeof ms);
            if (tag == "LEN ")
                run->deadline.LengthKnown(PlayDeadline::Ms(ms));
            else if (ms >= 0)
                run->deadline.Reached(now, PlayDeadline::Ms(ms));
        } else if (tag == "END ") {
            // The loop stops after END or ERR; any bytes that follow are dropped when the run
            // ends. Records with unknown tags are stepped over.
            end.emplace(Outcome::Finished, QString());
        } else if (tag == "ERR ") {
            end.emplace(Outcome::Failed, QString::fromUtf8(data, header.size));
        }
        at += total;
    }
    // Consumed records are removed; a partial record stays at the front.
    run->pending.remove(0, at);
    // A prepared run's picture is only stored in lastFrame; Play() shows it when it takes the run
    // over.
    if (newPicture && run == m_current)
        showPicture(run);
    if (end)
        runEnded(run, end->first, end->second);
    else if (at > 0)
        watch(run);
}

void ProcessPlayer::showPicture(Run* run) {
    if (m_view)
        m_view->setFrame(run->lastFrame);
    // Only a change of size is announced; each picture still reaches the view.
    if (run->lastFrame.size() == m_videoSize)
        return;
    m_videoSize = run->lastFrame.size();
    // Sizes arrive from the event loop, never from inside Play().
    QMetaObject::invokeMethod(
        &m_context,
        [this, generation = m_generation, size = m_videoSize] {
            if (generation == m_generation && onVideoSizeChanged)
                onVideoSizeChanged(size);
        },
        Qt::QueuedConnection);
}

void ProcessPlayer::runEnded(Run* run, Outcome outcome, const QString& reason) {
    if (run->ended)
        return;
    // Taken before retire(), which clears m_current.
    const bool current = run == m_current;
    if (!current && outcome == Outcome::Failed && run == m_prepared)
        // Said now for whoever reads the log; the alarm's own play says it again, to the viewer.
        std::fprintf(stderr, "Viewer: cannot prepare \"%s\": %s\n",
                     qUtf8Printable(QDir::toNativeSeparators(run->path)), qUtf8Printable(reason));
    retire(run);
    // Only the current run is reported; a prepared run that failed is only logged.
    if (current)
        report(outcome, QStringLiteral("cannot play \"%1\": %2")
                            .arg(QDir::toNativeSeparators(run->path),
                                 reason.isEmpty() ? QStringLiteral("not a playable file") : reason));
}

void ProcessPlayer::report(Outcome outcome, const QString& description) {
    QMetaObject::invokeMethod(
        &m_context,
        [this, generation = m_generation, outcome, description] {
            // Stopped or replaced since: whoever did that has moved on.
            if (generation != m_generation)
                return;
            // Finished carries no description; Hung goes to onHung only when that is set, and
            // everything else goes to onFailed.
            if (outcome == Outcome::Finished) {
                if (onFinished)
                    onFinished();
            } else if (outcome == Outcome::Hung && onHung) {
                onHung(description);
            } else if (onFailed) {
                onFailed(description);
            }
        },
        Qt::QueuedConnection);
}

} // namespace pemika
