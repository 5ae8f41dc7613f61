#pragma once

#include "calendar/window/run_state.h"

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
    // Readies `path` for a PlayMedia() moments away, unheard and unseen: at its moment it only has
    // to start.
    virtual void Prepare(const QString& path, MediaKind kind) {
        (void)path;
        (void)kind;
    }
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Stop() = 0;

    // Called whenever a playback is over: played to its end, stopped with EXIT, or a file that
    // is missing or cannot be played. The engine's completion step hangs here.
    std::function<void()> onFinished;
    // Called instead of onFinished when the clip at `path` was given up: its player gave no sign
    // of life within its deadline and was ended. Without it, onFinished is called.
    std::function<void(const QString& path)> onHung;
};

// Takes the viewer off the screen, the one way every window does it: what plays is stopped first
// through `stopPlayback` (the stop and its completion step), then the window goes, its flag is
// cleared and the menu's check mark taken off. Either function may be empty.
void CloseViewer(ViewerPort& viewer, RunState& state, const std::function<void()>& stopPlayback,
                 const std::function<void(bool)>& setViewChecked);

} // namespace pemika
