/*
 * Draws one sample member's portrait. Layers go back to front on one painter: a gradient scattered
 * with blossoms, then hair, shoulders, neck, face, fringe, an expression, cheeks, a hair ornament
 * and a name band. The parity of the member number picks one of two looks and also picks blossom
 * or ribbon. The parity of the picture number picks the expression. The blossoms come from a
 * generator seeded by member and picture, so each pair redraws the same way. All coordinates are
 * in the 160 x 240 picture's own pixels, and ScaleTo maps them onto a denser image.
 */
#include "painting.h"
#include "pictures.h"

#include <QPainterPath>
#include <QPolygonF>

namespace pemika::assets {
namespace {

// The message board stretches a member's picture to 161 x 241.
constexpr int kWidth = 160;
constexpr int kHeight = 240;

// Colours of one look: both ends of the background gradient, the hair behind and over the head,
// the clothes and the hair ornament. `name` is drawn in the bottom band.
struct Look {
    const char16_t* name;
    QColor backgroundTop;
    QColor backgroundBottom;
    QColor hair;
    QColor clothes;
    QColor accent;
};

// Indexed by member % 2, so even members share the first look and odd members the second.
const Look kLooks[] = {
    {u"さくら", QColor(255, 230, 238), QColor(244, 178, 204), QColor(86, 52, 46), QColor(230, 110, 150),
     QColor(255, 170, 200)},
    {u"もも", QColor(255, 240, 218), QColor(250, 196, 150), QColor(60, 40, 36), QColor(240, 140, 80),
     QColor(250, 110, 90)},
};

// Two triangles meet tip to tip at `centre`, each 14 wide and 18 tall, with a knot of radius 4
// over the join. The outline is the colour darkened.
void DrawRibbon(QPainter& painter, QPointF centre, const QColor& colour) {
    painter.setPen(QPen(colour.darker(140), 1));
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF{centre, centre + QPointF(-14, -9), centre + QPointF(-14, 9)});
    painter.drawPolygon(QPolygonF{centre, centre + QPointF(14, -9), centre + QPointF(14, 9)});
    painter.drawEllipse(centre, 4, 4);
}

} // namespace

QImage DrawMemberPicture(int member, int picture, int scale) {
    const Look& look = kLooks[member % 2];
    // Even picture numbers get closed, arched eyes and a smile; odd ones get open eyes with
    // highlights and an open mouth.
    const bool smiling = picture % 2 == 0;
    // The base fill is the gradient's bottom colour, and FillVertical then paints over the whole
    // picture.
    QImage image = OpaquePicture(kWidth, kHeight, look.backgroundBottom, scale);
    QPainter painter(&image);
    ScaleTo(painter, scale);
    PrepareAntialiased(painter);
    FillVertical(painter, QRectF(0, 0, kWidth, kHeight), look.backgroundTop, look.backgroundBottom);

    // The seed 300 + member * 10 + picture gives 311 for member 1, picture 1, so each pair below
    // ten pictures gets its own fixed scatter.
    QRandomGenerator random(300 + member * 10 + picture);
    for (int i = 0; i < 14; ++i) {
        // Fourteen translucent white blossoms of radius 4 to 9 anywhere on the picture. A turn of
        // 0 to 72 degrees covers every distinct pose of a five-fold blossom.
        DrawBlossom(painter, QPointF(Between(random, 0, kWidth), Between(random, 0, kHeight)),
                    Between(random, 4, 9), Between(random, 0, 72), QColor(255, 255, 255, 120),
                    QColor(255, 230, 150, 160));
    }

    const QColor skin(255, 230, 212);
    painter.setPen(Qt::NoPen);
    // Hair behind the head, falling to the shoulders.
    painter.setBrush(look.hair);
    painter.drawEllipse(QPointF(80, 104), 56, 58);
    painter.drawRoundedRect(QRectF(26, 100, 108, 92), 30, 30);

    // Shoulders: two curves from the bottom corners up to the base of the neck at (80, 178),
    // closed along the bottom edge.
    QPainterPath body;
    body.moveTo(18, kHeight);
    body.cubicTo(20, 196, 50, 178, 80, 178);
    body.cubicTo(110, 178, 140, 196, 142, kHeight);
    body.closeSubpath();
    painter.setBrush(look.clothes);
    painter.drawPath(body);
    painter.setBrush(Qt::white);
    // A white collar V hangs below the neck, and the skin V drawn after it fills its upper part.
    painter.drawPolygon(QPolygonF{QPointF(66, 178), QPointF(80, 198), QPointF(94, 178)});
    painter.setBrush(skin);
    // Neck, then a skin wedge matching the collar so the throat reaches down into it.
    painter.drawRect(QRectF(71, 150, 18, 30));
    painter.drawPolygon(QPolygonF{QPointF(71, 178), QPointF(80, 190), QPointF(89, 178)});

    // The face is drawn after the neck so it covers the neck's top end.
    painter.drawEllipse(QPointF(80, 110), 44, 46);

    // Fringe: the top of the head with a jagged lower edge.
    QPainterPath fringe;
    // The upper half of the crown ellipse runs from 180 degrees (x 34) to 0 degrees (x 126). The
    // jagged edge then runs back from right to left and closes at the start.
    const QRectF crown(34, 60, 92, 96);
    fringe.arcMoveTo(crown, 180);
    fringe.arcTo(crown, 180, -180);
    const QPointF edge[] = {QPointF(126, 108), QPointF(114, 86), QPointF(102, 100),
                            QPointF(90, 82),   QPointF(78, 98),  QPointF(64, 82),
                            QPointF(54, 100),  QPointF(40, 90),  QPointF(34, 108)};
    for (const QPointF& point : edge)
        fringe.lineTo(point);
    fringe.closeSubpath();
    painter.setBrush(look.hair);
    painter.drawPath(fringe);

    const QColor ink(60, 40, 50);
    // Arc angles are in sixteenths of a degree. The eyes sweep 20 to 160 degrees, the upper half,
    // so they arch upward. The mouth starts at 200 degrees and bends downward into a smile.
    if (smiling) {
        painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(52, 114, 18, 14), 20 * 16, 140 * 16);
        painter.drawArc(QRectF(90, 114, 18, 14), 20 * 16, 140 * 16);
        painter.drawArc(QRectF(70, 128, 20, 14), 200 * 16, 140 * 16);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(61, 120), 6, 8);
        painter.drawEllipse(QPointF(99, 120), 6, 8);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(59, 117), 2.2, 2.2);
        painter.drawEllipse(QPointF(97, 117), 2.2, 2.2);
        QPainterPath mouth;
        mouth.moveTo(72, 136);
        mouth.lineTo(88, 136);
        mouth.quadTo(80, 150, 72, 136);
        painter.setBrush(QColor(210, 80, 96));
        painter.drawPath(mouth);
    }
    // Translucent pink cheeks are drawn for both expressions.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 140, 160, 110));
    painter.drawEllipse(QPointF(52, 134), 8, 5);
    painter.drawEllipse(QPointF(108, 134), 8, 5);

    // The ornament follows the same parity as the look: a blossom at the upper right for even
    // members, a ribbon at the upper left for odd ones.
    if (member % 2 == 0)
        DrawBlossom(painter, QPointF(112, 74), 12, 10, look.accent, QColor(255, 236, 120));
    else
        DrawRibbon(painter, QPointF(46, 72), look.accent);

    // A translucent dark band over the bottom 32 pixels carries the name in white. The name is
    // squeezed if it is wider than 160.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRect(QRectF(0, 208, kWidth, 32));
    DrawFittedText(painter, QRectF(0, 208, kWidth, 32), QString::fromUtf16(look.name), JapaneseFont(18, true),
                   Qt::white);
    return image;
}

} // namespace pemika::assets
