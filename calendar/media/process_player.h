#pragma once

#include "calendar/media/full_screen.h"
#include "calendar/media/media_player.h"
#include "calendar/media/play_deadline.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QProcess;

namespace pemika {

// Draws the pictures the player process sends, fitted into the widget with their proportions.
class FrameView final : public QWidget {
public:
    FrameView();
    void setFrame(QImage frame);
    void clear();
    const QImage& frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
};

// Plays each clip in a process of its own (pemika_play): opening a clip, stopping it and a
// decoder that crashes never hold up or take down the window thread, and what the media libraries
// hold goes when the clip ends. The pictures come back over the process's output and are drawn
// here, in the viewer's own window.
class ProcessPlayer final : public MediaPlayer {
public:
    // `program`: the path of pemika_play. A playback without progress for `stallLimit` fails; one
    // whose player misses `limits` is ended and reported hung.
    explicit ProcessPlayer(QString program, std::chrono::milliseconds stallLimit = std::chrono::seconds(30),
                           PlayDeadline::Limits limits = {});
    ~ProcessPlayer() override;

    ProcessPlayer(const ProcessPlayer&) = delete;
    ProcessPlayer& operator=(const ProcessPlayer&) = delete;

    void Prepare(const QString& path) override;
    void Play(const QString& path) override;
    void Stop() override;
    bool IsPlaying() const override;
    void SetFullScreen(bool on) override;
    bool IsFullScreen() const override;
    QSize VideoSize() const override;
    QWidget* VideoWidget() const override;

    // A prepared clip that is not played within this long is let go.
    static constexpr std::chrono::milliseconds kPreparedLifetime = std::chrono::seconds(90);
    // A hung player is asked to end, then killed after this: one that was stopped hears only that.
    static constexpr std::chrono::milliseconds kEndingGrace = std::chrono::seconds(2);

private:
    class Run;
    enum class Outcome { Finished, Failed, Hung };

    Run* launch(const QString& path, bool playAtOnce);
    // `gently`: asked to end first, for a player that may still be holding a device.
    void retire(Run* run, bool gently = false);
    // Keeps the current run's deadline timer on its deadline.
    void watch(Run* run);
    void giveUp(Run* run);
    // Reads what the run's process has written since.
    void received(Run* run);
    void showPicture(Run* run);
    void runEnded(Run* run, Outcome outcome, const QString& reason);
    void report(Outcome outcome, const QString& description);

    QString m_program;
    std::chrono::milliseconds m_stallLimit;
    PlayDeadline::Limits m_limits;
    // Owns the runs; receives the queued reports.
    QObject m_context;
    QPointer<FrameView> m_view;
    FullScreenSwitch m_fullScreen;
    Run* m_prepared = nullptr;
    Run* m_current = nullptr;
    QSize m_videoSize;
    // Tells a queued report of an earlier playback from the current one.
    quint64 m_generation = 0;
};

} // namespace pemika
