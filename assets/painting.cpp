/*
 * Implements the shared drawing helpers: fonts, the opaque base image, scaling, whole-pixel lines,
 * gradients, fitted text, the seasonal motifs and a ranged random draw. A picture is built by
 * making an OpaquePicture at the scaled size, calling ScaleTo and usually PrepareAntialiased, then
 * drawing in unscaled picture pixels. DrawFittedText and the blossom, maple, ginkgo and snowflake
 * helpers save the painter, move and turn it, then restore it. DrawStar saves only around its pen
 * and brush. Either way the caller's pen, brush and transform are unchanged afterwards.
 */
#include "painting.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace pemika::assets {

// The face is asked for by name, with a sans-serif hint for the fallback. The pixel size is
// rounded to whole pixels, so 10.4 becomes 10.
QFont LatinFont(qreal pixelSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    return font;
}

// No style hint is set here, so a missing face is left entirely to Qt's font matching.
QFont JapaneseFont(qreal pixelSize, bool bold) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    return font;
}

// Format_RGB32 has no alpha channel, which suits the JPEG and BMP outputs. A 65 x 17 button at
// scale 2 becomes a 130 x 34 image.
QImage OpaquePicture(int width, int height, const QColor& fill, int scale) {
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Scale 1 leaves the transform untouched. Any other scale multiplies all later coordinates, so
// callers keep drawing in 1x pixels.
void ScaleTo(QPainter& painter, int scale) {
    if (scale != 1)
        painter.scale(scale, scale);
}

// QRect(from, to) includes both corners, so (10, 46) to (215, 46) fills 206 x 1 cells.
// normalized() lets either end come first.
void PixelLine(QPainter& painter, QPoint from, QPoint to, const QColor& colour) {
    const QRect cells = QRect(from, to).normalized();
    painter.fillRect(cells, colour);
}

// The top and bottom rows take the full width, and the side columns skip the corner cells already
// drawn. That way a translucent colour is not blended twice at the corners.
void PixelFrame(QPainter& painter, const QRect& rect, const QColor& colour) {
    PixelLine(painter, rect.topLeft(), rect.topRight(), colour);
    PixelLine(painter, rect.bottomLeft(), rect.bottomRight(), colour);
    PixelLine(painter, rect.topLeft() + QPoint(0, 1), rect.bottomLeft() - QPoint(0, 1), colour);
    PixelLine(painter, rect.topRight() + QPoint(0, 1), rect.bottomRight() - QPoint(0, 1), colour);
}

void PrepareAntialiased(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// The gradient runs down the rect's left edge, so every column gets the same colour per row.
void FillVertical(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
}

void FillHorizontal(QPainter& painter, const QRectF& rect, const QColor& left, const QColor& right) {
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    gradient.setColorAt(0, left);
    gradient.setColorAt(1, right);
    painter.fillRect(rect, gradient);
}

// Both the text and its shadow are drawn in a frame centred on `rect` and scaled only
// horizontally.
void DrawFittedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                    const QColor& colour, const QColor& shadow) {
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    // The squeeze is the rect width over the text width when the text is wider. For example, 80
    // pixels of text in a 59-pixel rect scales x by about 0.74.
    const qreal squeeze = width > rect.width() ? rect.width() / width : 1.0;
    painter.save();
    painter.setFont(font);
    painter.translate(rect.center());
    // The text starts at minus half its unsqueezed width inside the scaled frame, so it stays
    // centred at any squeeze.
    painter.scale(squeeze, 1.0);
    // Centred on the cap height rather than the line box, which sits too high for capitals.
    const QPointF origin(-width / 2, metrics.capHeight() / 2);
    // The shadow goes one unit down and right and is drawn first, so the main text covers all but
    // its edge.
    if (shadow.alpha() > 0) {
        painter.setPen(shadow);
        painter.drawText(origin + QPointF(1, 1), text);
    }
    painter.setPen(colour);
    painter.drawText(origin, text);
    painter.restore();
}

void DrawBlossom(QPainter& painter, QPointF centre, qreal radius, qreal angle, const QColor& petal,
                 const QColor& heart) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(petal);
    // The painter turns a further 72 degrees before each petal, so five petals go once round. Each
    // petal runs from the centre out to a tip notched back to 0.85 of the radius.
    for (int i = 0; i < 5; ++i) {
        painter.rotate(72);
        // A petal with the notch of a cherry petal at its tip.
        QPainterPath path;
        path.moveTo(0, 0);
        path.cubicTo(-radius * 0.55, -radius * 0.35, -radius * 0.45, -radius, -radius * 0.12, -radius);
        path.lineTo(0, -radius * 0.85);
        path.lineTo(radius * 0.12, -radius);
        path.cubicTo(radius * 0.45, -radius, radius * 0.55, -radius * 0.35, 0, 0);
        painter.drawPath(path);
    }
    painter.setBrush(heart);
    // The heart is drawn last, over the petal roots, with a radius of 0.2 of the blossom's.
    painter.drawEllipse(QPointF(0, 0), radius * 0.2, radius * 0.2);
    painter.restore();
}

void DrawMapleLeaf(QPainter& painter, QPointF centre, qreal size, qreal angle, const QColor& colour) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    // Five lobes, the top one longest, each with a tooth on either side.
    const qreal lobes[] = {-90, -30, 30, 150, 210};
    const qreal lengths[] = {1.0, 0.85, 0.6, 0.6, 0.85};
    QPolygonF outline;
    // With y pointing down, -90 degrees is straight up. Each lobe adds a shoulder 0.22 radians
    // either side at 0.62 of its length, the tip between them, and a valley at 0.3 of `size`
    // halfway to the next lobe.
    for (int i = 0; i < 5; ++i) {
        const qreal a = qDegreesToRadians(lobes[i]);
        // The last lobe wraps to the first plus 360 degrees. The valley after 210 then lies at
        // (210 + 270) / 2 = 240 rather than at the midpoint of 210 and -90.
        const qreal next = qDegreesToRadians(i == 4 ? lobes[0] + 360 : lobes[i + 1]);
        const qreal r = size * lengths[i];
        outline << QPointF(qCos(a - 0.22) * r * 0.62, qSin(a - 0.22) * r * 0.62);
        outline << QPointF(qCos(a) * r, qSin(a) * r);
        outline << QPointF(qCos(a + 0.22) * r * 0.62, qSin(a + 0.22) * r * 0.62);
        const qreal between = (a + next) / 2;
        outline << QPointF(qCos(between) * size * 0.3, qSin(between) * size * 0.3);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(outline);
    // The stem pen grows with `size` but never falls below one pixel. The stem runs from the
    // centre down to 0.8 of `size`.
    painter.setPen(QPen(colour.darker(130), qMax<qreal>(1.0, size * 0.06), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, 0), QPointF(0, size * 0.8));
    painter.restore();
}

void DrawGinkgoLeaf(QPainter& painter, QPointF centre, qreal size, qreal angle, const QColor& colour) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    QPainterPath fan;
    fan.moveTo(0, 0);
    // The arc sweeps counter-clockwise from 35 to 145 degrees, which on a y-down painter is the
    // upper side. Starting and closing at the centre makes a fan.
    fan.arcTo(QRectF(-size, -size, 2 * size, 2 * size), 35, 110);
    fan.closeSubpath();
    // The notch in the middle of the leaf's edge.
    QPainterPath notch;
    // A thin wedge from 0.55 of `size` out past the rim to 1.05 is cut out of the fan, leaving a
    // gap in the middle of its edge.
    notch.moveTo(0, -size * 0.55);
    notch.lineTo(-size * 0.08, -size * 1.05);
    notch.lineTo(size * 0.08, -size * 1.05);
    notch.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(fan.subtracted(notch));
    painter.setPen(QPen(colour.darker(140), qMax<qreal>(1.0, size * 0.07), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, 0), QPointF(0, size * 0.55));
    painter.restore();
}

void DrawSnowflake(QPainter& painter, QPointF centre, qreal radius, const QColor& colour) {
    painter.save();
    painter.translate(centre);
    painter.setPen(QPen(colour, qMax<qreal>(1.0, radius * 0.12), Qt::SolidLine, Qt::RoundCap));
    // Six spokes 60 degrees apart, each with two side branches running from 0.55 to 0.8 of the
    // radius.
    for (int i = 0; i < 6; ++i) {
        painter.drawLine(QPointF(0, 0), QPointF(0, -radius));
        painter.drawLine(QPointF(0, -radius * 0.55), QPointF(-radius * 0.28, -radius * 0.8));
        painter.drawLine(QPointF(0, -radius * 0.55), QPointF(radius * 0.28, -radius * 0.8));
        painter.rotate(60);
    }
    painter.restore();
}

// The points alternate between the outer and inner radius, 2 * points of them, starting straight
// up. With four points they are 45 degrees apart.
void DrawStar(QPainter& painter, QPointF centre, qreal outer, qreal inner, int points, const QColor& colour) {
    QPolygonF star;
    for (int i = 0; i < 2 * points; ++i) {
        const qreal a = -M_PI / 2 + i * M_PI / points;
        const qreal r = i % 2 == 0 ? outer : inner;
        star << centre + QPointF(qCos(a) * r, qSin(a) * r);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(star);
    painter.restore();
}

// generateDouble is in [0, 1), so the result stays below `high`. Each call advances the generator,
// so the number and order of calls fixes the picture.
qreal Between(QRandomGenerator& random, qreal low, qreal high) {
    return low + random.generateDouble() * (high - low);
}

} // namespace pemika::assets
