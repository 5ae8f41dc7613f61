#pragma once

#include "foundation/desktop.h"

#include <QRect>

namespace pemika {

// A rectangle by its edges, right and bottom exclusive. Unlike QRect it may be inside out
// (left beyond right), which one of the animations starts from.
struct FrameEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const FrameEdges&) const = default;
};

struct FramePath {
    FrameEdges from;
    FrameEdges to;
};

// Where the zooming frame of `mode` starts and ends for a window at `window` on a screen whose
// top-left corner is `screenOrigin`.
FramePath FramePathFor(Desktop::Animation mode, const QRect& window, const QPoint& screenOrigin);

// Shows a thin outline gliding along `path` for `durationMs`, then removes it. Returns at once;
// the outline takes no input and no focus.
void PlayFrameOutline(const FramePath& path, int durationMs);

} // namespace pemika
