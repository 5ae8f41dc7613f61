#pragma once

#include <QString>

#include <functional>

namespace pemika {

// Media kinds: what the last three characters of a file name make of it.
enum class MediaKind { Other = 0, Movie = 1, Sound = 2 };
// "mpg"/"MPG" a movie, "wav"/"WAV" a sound, anything else other (mixed case included).
MediaKind MediaKindOf(const QString& fileName);

// What the alarm engine and the calendar window need of the viewer.
class ViewerPort {
public:
    virtual ~ViewerPort() = default;

    // Plays `path` (empty: shows the default picture). A sound plays with the window hidden.
    virtual void PlayMedia(const QString& title, const QString& path, MediaKind kind) = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Stop() = 0;

    // Called whenever a playback is over: played to its end, stopped with EXIT, or a file that
    // is missing or cannot be played. The engine's completion step hangs here.
    std::function<void()> onFinished;
};

} // namespace pemika
