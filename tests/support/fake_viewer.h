#pragma once

#include "calendar/media/viewer_port.h"

#include <QStringList>

namespace pemika::testing {

// Records what it is asked to play; the test ends a playback with finish().
class FakeViewer final : public ViewerPort {
public:
    QStringList plays;    // "path|kind"
    QStringList prepared; // "path|kind"
    bool shown = false;
    bool playing = false;
    int stops = 0;
    // A file that cannot be played finishes at once, as the real viewer does.
    bool failAtOnce = false;

    void PlayMedia(const QString&, const QString& path, MediaKind kind) override {
        plays.append(path + u'|' + QString::number(static_cast<int>(kind)));
        playing = true;
        shown = kind != MediaKind::Sound;
        if (failAtOnce)
            finish();
    }
    void Prepare(const QString& path, MediaKind kind) override {
        prepared.append(path + u'|' + QString::number(static_cast<int>(kind)));
    }
    void Hide() override { shown = false; }
    bool IsShown() const override { return shown; }
    bool IsPlaying() const override { return playing; }
    void Stop() override {
        ++stops;
        playing = false;
    }
    void finish() {
        playing = false;
        if (onFinished)
            onFinished();
    }
    // The player was ended at its deadline, as the real viewer reports it.
    void hang(const QString& path) {
        playing = false;
        if (onHung)
            onHung(path);
    }
};

} // namespace pemika::testing
