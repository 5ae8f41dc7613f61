#include "calendar/media/qt_media_player.h"

#include <QAudioOutput>
#include <QDir>
#include <QMediaPlayer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>

namespace pemika {

QtMediaPlayer::QtMediaPlayer(std::chrono::milliseconds stallLimit)
    : m_container(new QWidget), m_stallLimit(stallLimit) {
    auto* layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    m_watchdog.setInterval(
        std::clamp(m_stallLimit / 4, std::chrono::milliseconds(50), std::chrono::milliseconds(1000)));
    QObject::connect(&m_watchdog, &QTimer::timeout, &m_context, [this] { checkProgress(); });
}

QtMediaPlayer::~QtMediaPlayer() {
    // The pipeline goes before the outputs it draws and sounds into.
    m_player.reset();
    m_audio.reset();
    delete m_container;
}

void QtMediaPlayer::ensureReady() {
    // The multimedia stack (its backend, GStreamer, the outputs) starts with the first clip:
    // a calendar that plays nothing for hours should not carry it from its start.
    if (m_video)
        return;
    m_video = new QVideoWidget(m_container);
    m_container->layout()->addWidget(m_video);
    m_audio = std::make_unique<QAudioOutput>();
    // The sink announces a new size from a streaming thread while it holds its own lock: read
    // in a direct call the size would wait for that lock for ever.
    QObject::connect(
        m_video->videoSink(), &QVideoSink::videoSizeChanged, &m_context,
        [this] {
            if (onVideoSizeChanged)
                onVideoSizeChanged(VideoSize());
        },
        Qt::QueuedConnection);
    createPlayer();
}

void QtMediaPlayer::createPlayer() {
    // An output belongs to one pipeline at a time: the old player lets go of it first.
    m_player.reset();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_audio.get());
    m_player->setVideoOutput(m_video.data());
    m_broken = false;

    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, &m_context,
                     [this](QMediaPlayer::MediaStatus status) {
                         m_sinceProgress.restart();
                         if (status == QMediaPlayer::EndOfMedia)
                             settle(Outcome::Finished);
                         else if (status == QMediaPlayer::InvalidMedia)
                             settle(Outcome::Failed, m_player->errorString());
                     });
    // GStreamer raises several errors for one bad file, before and after InvalidMedia.
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, &m_context,
                     [this](QMediaPlayer::Error error, const QString& text) {
                         if (error != QMediaPlayer::NoError)
                             settle(Outcome::Failed, text);
                     });
    QObject::connect(m_player.get(), &QMediaPlayer::positionChanged, &m_context,
                     [this] { m_sinceProgress.restart(); });
}

void QtMediaPlayer::Play(const QString& path) {
    ensureReady();
    ++m_generation;
    m_path = path;
    m_active = true;
    if (m_broken) {
        createPlayer();
    } else {
        // Setting the file that is set already does nothing: cleared first, the file that plays
        // starts again from its beginning.
        m_player->setSource(QUrl());
    }
    m_sinceProgress.restart();
    m_watchdog.start();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void QtMediaPlayer::Stop() {
    ++m_generation;
    m_active = false;
    m_watchdog.stop();
    if (m_player && !m_broken)
        m_player->stop();
}

bool QtMediaPlayer::IsPlaying() const {
    return m_active;
}

// The container goes full screen rather than the video widget inside it: the viewer watches the
// container for the way back (Esc, a click), and a window of its own gets those events itself.
void QtMediaPlayer::SetFullScreen(bool on) {
    if (m_video)
        m_fullScreen.Set(*m_container, on);
}

bool QtMediaPlayer::IsFullScreen() const {
    return m_video && m_container->isFullScreen();
}

QSize QtMediaPlayer::VideoSize() const {
    return m_video ? m_video->videoSink()->videoSize() : QSize();
}

QWidget* QtMediaPlayer::VideoWidget() const {
    return m_container.data();
}

void QtMediaPlayer::settle(Outcome outcome, const QString& reason) {
    if (!m_active)
        return;
    m_active = false;
    m_watchdog.stop();
    if (outcome == Outcome::Failed)
        m_broken = true;
    const QString description = QStringLiteral("cannot play \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(m_path),
                                         reason.isEmpty() ? QStringLiteral("not a playable file") : reason);
    QMetaObject::invokeMethod(
        &m_context,
        [this, generation = m_generation, outcome, description] {
            // Stopped or replaced since: whoever did that has moved on.
            if (generation != m_generation)
                return;
            if (outcome == Outcome::Finished) {
                if (onFinished)
                    onFinished();
            } else if (onFailed) {
                onFailed(description);
            }
        },
        Qt::QueuedConnection);
}

void QtMediaPlayer::checkProgress() {
    if (m_active && m_sinceProgress.elapsed() >= m_stallLimit.count())
        settle(Outcome::Failed, QStringLiteral("no progress for %1 ms").arg(m_stallLimit.count()));
}

} // namespace pemika
