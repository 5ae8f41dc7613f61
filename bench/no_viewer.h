#pragma once

#include "calendar/media/viewer_port.h"

namespace pemika {

// The calendar's viewer for benchmarks that time the window's own work: nothing plays.
class NoViewer final : public ViewerPort {
public:
    void PlayMedia(const QString&, const QString&, MediaKind) override {}
    void Hide() override {}
    bool IsShown() const override { return false; }
    bool IsPlaying() const override { return false; }
    void Stop() override {}
};

} // namespace pemika
