#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRandomGenerator>
#include <QRect>
#include <QRectF>
#include <QString>

// Drawing helpers shared by the pictures of the default program folder. Every picture is drawn
// from fixed seeds, so a rebuild gives the same files.
namespace pemika::assets {

// The skin labels are Latin capitals; Japanese text needs a face that has the glyphs.
QFont LatinFont(qreal pixelSize, bool bold = true);
QFont JapaneseFont(qreal pixelSize, bool bold = false);

// An opaque picture (JPEG and BMP keep no transparency) of `width` x `height` pixels, each `scale`
// device pixels wide, filled with one colour.
QImage OpaquePicture(int width, int height, const QColor& fill, int scale = 1);

// Lets the painter draw a picture made with `scale` in that picture's own pixels.
void ScaleTo(QPainter& painter, int scale);

// A one-pixel line along a row or a column, both ends included, as an aliased pen draws it. It is
// filled as a rectangle: on a denser picture it then covers whole device pixels, where a scaled
// aliased line would fall half a pixel off its place.
void PixelLine(QPainter& painter, QPoint from, QPoint to, const QColor& colour);
// The outline of `rect` (its right and bottom edges included) in one-pixel lines.
void PixelFrame(QPainter& painter, const QRect& rect, const QColor& colour);

// A painter with antialiasing on, as every picture wants it.
void PrepareAntialiased(QPainter& painter);

void FillVertical(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom);
void FillHorizontal(QPainter& painter, const QRectF& rect, const QColor& left, const QColor& right);

// Text centred in `rect`, squeezed sideways rather than cut when it is wider than the rect.
// A shadow colour with alpha 0 draws no shadow.
void DrawFittedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                    const QColor& colour, const QColor& shadow = Qt::transparent);

// Motifs of the seasonal and monthly pictures.
void DrawBlossom(QPainter& painter, QPointF centre, qreal radius, qreal angle, const QColor& petal,
                 const QColor& heart);
void DrawMapleLeaf(QPainter& painter, QPointF centre, qreal size, qreal angle, const QColor& colour);
void DrawGinkgoLeaf(QPainter& painter, QPointF centre, qreal size, qreal angle, const QColor& colour);
void DrawSnowflake(QPainter& painter, QPointF centre, qreal radius, const QColor& colour);
void DrawStar(QPainter& painter, QPointF centre, qreal outer, qreal inner, int points, const QColor& colour);

// A number in [low, high) from a generator seeded by the caller.
qreal Between(QRandomGenerator& random, qreal low, qreal high);

} // namespace pemika::assets
