#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace pemika {

// The player the viewer is built around. A playback ends in exactly one report, finished, failed
// or hung, unless the program stops or replaces it first; then it ends in none. Reports and size
// changes arrive from the event loop, never from inside Play() or Stop(), so a handler may start
// the next playback at once.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // Opens the file ahead of its Play(), paused, silent and unseen, so that Play() only has to
    // start it. A Play() of another file, or of this one changed since, does without it.
    virtual void Prepare(const QString& path) { (void)path; }
    // Sets the file and starts it, replacing whatever was playing.
    virtual void Play(const QString& path) = 0;
    // Whoever stops runs what follows a playback itself: a stop reports nothing.
    virtual void Stop() = 0;
    // From Play() until the report or the stop.
    virtual bool IsPlaying() const = 0;
    virtual void SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() const = 0;
    // The size of the clip's pictures; invalid for a sound and until the first picture.
    virtual QSize VideoSize() const = 0;
    // Where the pictures are drawn. The viewer takes it in as a child; the player still owns it.
    virtual QWidget* VideoWidget() const = 0;

    // Played to its end.
    std::function<void()> onFinished;
    // Missing, unreadable, not a clip, or broke off while playing; the text names the file.
    std::function<void(const QString& description)> onFailed;
    // Gave no sign of life within its deadline (a file that blocks at open, a player that stopped)
    // and was ended; the text names the file. Without a handler it is reported as failed.
    std::function<void(const QString& description)> onHung;
    std::function<void(QSize size)> onVideoSizeChanged;
};

} // namespace pemika
