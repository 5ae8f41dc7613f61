/*
 * Computes and plays the zooming outline drawn when a window opens or closes. FramePathFor turns
 * an animation mode into start and end edges; PlayFrameOutline creates an unowned top-level
 * FrameOutline, drives it with a 0-to-1 animation that moves every edge by the same fraction, and
 * closes it when the animation finishes. WA_DeleteOnClose then deletes the widget, and with it the
 * animation, its child.
 */
#include "foundation/gui/frame_outline.h"

#include <QPainter>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pemika {

namespace {

constexpr int kThickness = 2;

FrameEdges EdgesOf(const QRect& r) {
    // Right and bottom are left + width and top + height, one past the last pixel, unlike
    // QRect::right().
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int Between(int from, int to, double t) {
    // Rounded to the nearest pixel: from 0 to 100 at t = 0.255 gives 25.5, which becomes 26.
    return static_cast<int>(std::lround(from + (to - from) * t));
}

// A window shaped by a mask rather than a translucent background: without a compositor a
// translucent window shows black where it should be clear.
class FrameOutline final : public QWidget {
public:
    FrameOutline()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::NoFocus);
    }

    void place(const FrameEdges& e) {
        // Swapped edges are put in order and each side kept at least 1 pixel: edges {100, 50, 20,
        // 10} give a 80 by 40 rect at (20, 10); a corner gives 1 by 1.
        const QRect r =
            QRect(QPoint(std::min(e.left, e.right), std::min(e.top, e.bottom)),
                  QSize(std::max(std::abs(e.right - e.left), 1), std::max(std::abs(e.bottom - e.top), 1)));
        setGeometry(r);
        const QRect local(QPoint(0, 0), r.size());
        QRegion ring(local);
        // The hole is cut only when the rect is wider and taller than both bands; a smaller one is
        // filled whole.
        if (r.width() > 2 * kThickness && r.height() > 2 * kThickness)
            ring -= QRegion(local.adjusted(kThickness, kThickness, -kThickness, -kThickness));
        setMask(ring);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    }
};

} // namespace

FramePath FramePathFor(Desktop::Animation mode, const QRect& window, const QPoint& screenOrigin) {
    const FrameEdges w = EdgesOf(window);
    const int ox = screenOrigin.x();
    const int oy = screenOrigin.y();
    // The corner is a zero-size frame at the screen origin; the strip has no width and lies on the
    // screen's left edge at the window's height.
    const FrameEdges corner{ox, oy, ox, oy};
    const FrameEdges leftStrip{ox, w.top, ox, w.bottom};
    switch (mode) {
    case Desktop::Animation::OpenFromCorner:
        return {corner, w};
    case Desktop::Animation::CloseToCorner:
        return {w, corner};
    case Desktop::Animation::OpenInsideOut:
        // The start covers the same pixels as the window, but left and right travel past each
        // other: for a window from 0 to 100, at t = 0.5 both are 50, so the frame folds to its
        // centre line and opens out again.
        return {{w.right, w.bottom, w.left, w.top}, w};
    case Desktop::Animation::OpenFromLeft:
        return {leftStrip, w};
    case Desktop::Animation::CloseToLeft:
        return {w, leftStrip};
    }
    // Reached only for a value outside the listed modes: a frame that stays on the window.
    return {w, w};
}

void PlayFrameOutline(const FramePath& path, int durationMs) {
    auto* outline = new FrameOutline;
    auto* animation = new QVariantAnimation(outline);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // At least 1 ms, so a zero or negative duration still runs and reaches finished.
    animation->setDuration(std::max(durationMs, 1));
    QObject::connect(
        animation, &QVariantAnimation::valueChanged, outline, [outline, path](const QVariant& value) {
            const double t = value.toDouble();
            outline->place({Between(path.from.left, path.to.left, t), Between(path.from.top, path.to.top, t),
                            Between(path.from.right, path.to.right, t),
                            Between(path.from.bottom, path.to.bottom, t)});
        });
    // Closing deletes the outline through WA_DeleteOnClose, which takes the animation with it.
    QObject::connect(animation, &QVariantAnimation::finished, outline, &QWidget::close);
    // Placed at the start before showing, so the first frame is not drawn at a default geometry.
    outline->place(path.from);
    outline->show();
    animation->start();
}

} // namespace pemika
