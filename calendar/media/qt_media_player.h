#pragma once

#include "calendar/media/full_screen.h"
#include "calendar/media/media_player.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

namespace pemika {

// The player over Qt Multimedia on its GStreamer backend.
class QtMediaPlayer final : public MediaPlayer {
public:
    // A playback that shows no progress for `stallLimit` (a source that stopped delivering,
    // a sound server that no longer plays) is reported as failed, so that it still ends.
    explicit QtMediaPlayer(std::chrono::milliseconds stallLimit = std::chrono::seconds(30));
    ~QtMediaPlayer() override;

    QtMediaPlayer(const QtMediaPlayer&) = delete;
    QtMediaPlayer& operator=(const QtMediaPlayer&) = delete;

    void Play(const QString& path) override;
    void Stop() override;
    bool IsPlaying() const override;
    void SetFullScreen(bool on) override;
    bool IsFullScreen() const override;
    QSize VideoSize() const override;
    QWidget* VideoWidget() const override;

private:
    enum class Outcome { Finished, Failed };

    void ensureReady();
    void createPlayer();
    void settle(Outcome outcome, const QString& reason = {});
    void checkProgress();

    // Receives the queued reports: they must never run inside Play() or inside a signal of the
    // QMediaPlayer that may be replaced in the handler.
    QObject m_context;
    QPointer<QWidget> m_container; // what the viewer embeds; the video appears in it on the first play
    FullScreenSwitch m_fullScreen;
    QPointer<QVideoWidget> m_video;
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
    QTimer m_watchdog;
    QElapsedTimer m_sinceProgress;
    std::chrono::milliseconds m_stallLimit;
    QString m_path;
    // Tells a queued report of an earlier playback from the current one.
    quint64 m_generation = 0;
    bool m_active = false;
    // After an error the pipeline takes a second to stop; a new QMediaPlayer takes milliseconds.
    bool m_broken = false;
};

} // namespace pemika
