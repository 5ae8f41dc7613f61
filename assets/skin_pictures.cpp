/*
 * Draws the skin buttons, the two program icons, the splash, the viewer picture and the note
 * paper. A button is built in layers: a gradient in its tone, then an aliased one-pixel bevel on
 * whole pixels, then an antialiased sign and label. The pressed form is darker, its bevel is
 * turned over and its contents shift one pixel down and right. The icons are drawn on a 64-unit
 * grid scaled to the size asked for, and the splash embeds the calendar icon drawn at its own
 * density. The opaque pictures, like the others, are drawn in their own pixels after ScaleTo.
 */
#include "painting.h"
#include "pictures.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace pemika::assets {
namespace {

// light is the top of the raised gradient. dark is its bottom, the base fill and, darkened, the
// frame.
struct Tone {
    QColor light;
    QColor dark;
};

// Grey leaves the switch and takes the return after it, as does any value outside the four listed.
Tone ToneOf(ButtonTone tone) {
    switch (tone) {
    case ButtonTone::Blue:
        return {QColor(104, 146, 206), QColor(30, 58, 112)};
    case ButtonTone::Green:
        return {QColor(92, 172, 112), QColor(26, 96, 52)};
    case ButtonTone::Red:
        return {QColor(214, 96, 96), QColor(122, 26, 36)};
    case ButtonTone::Grey:
        break;
    }
    return {QColor(150, 156, 170), QColor(62, 66, 80)};
}

QPolygonF Triangle(QPointF tip, qreal length, qreal halfHeight, bool pointsLeft) {
    const qreal back = pointsLeft ? tip.x() + length : tip.x() - length;
    return QPolygonF{tip, QPointF(back, tip.y() - halfHeight), QPointF(back, tip.y() + halfHeight)};
}

// `area` is the button inset by its margins and already shifted when pressed. The signs are placed
// relative to it.
void DrawSign(QPainter& painter, const SkinButtonFace& face, const QRectF& area, const QColor& ink) {
    const QPointF centre = area.center();
    painter.save();
    switch (face.sign) {
    case ButtonSign::Cross: {
        // Each arm reaches 0.24 of the area width either way, about 4.1 on a 23-pixel button whose
        // area is 17 wide. The translucent black copy at (1, 1) is drawn first, so the ink copy
        // covers it as a shadow.
        const qreal r = area.width() * 0.24;
        for (const QPointF offset : {QPointF(1, 1), QPointF(0, 0)}) {
            painter.setPen(
                QPen(offset.isNull() ? ink : QColor(0, 0, 0, 120), 2.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(centre + offset + QPointF(-r, -r), centre + offset + QPointF(r, r));
            painter.drawLine(centre + offset + QPointF(-r, r), centre + offset + QPointF(r, -r));
        }
        break;
    }
    case ButtonSign::Palette: {
        // Three dots of radius 0.2 of the area width (3.4 on a 23-pixel button), two above and one
        // below the centre, outlined in ink.
        const qreal r = area.width() * 0.2;
        const QColor dots[] = {QColor(240, 70, 70), QColor(70, 200, 90), QColor(80, 130, 250)};
        const QPointF places[] = {QPointF(-r * 1.1, -r * 0.7), QPointF(r * 1.1, -r * 0.7),
                                  QPointF(0, r * 1.15)};
        painter.setPen(QPen(ink, 1.0));
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(dots[i]);
            painter.drawEllipse(centre + places[i], r, r);
        }
        break;
    }
    case ButtonSign::ArrowLeft:
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // The tip sits one pixel inside the area's left edge. The arrow is 6 long and 7.2 tall.
        painter.drawPolygon(Triangle(QPointF(area.left() + 1, centre.y()), 6, 3.6, true));
        break;
    case ButtonSign::ArrowRight:
    case ButtonSign::Play: {
        // The play sign stands before its label, the next-month arrow after it.
        const qreal tip = face.sign == ButtonSign::Play ? area.left() + 7 : area.right() - 1;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPolygon(Triangle(QPointF(tip, centre.y()), 6, 3.6, false));
        break;
    }
    case ButtonSign::None:
        break;
    }
    painter.restore();
}

// The outline of the icon's calendar page, also used to clip its red header.
QPainterPath PagePath(const QRectF& page) {
    QPainterPath path;
    // Corner radius 7 on the icon's 64-unit grid.
    path.addRoundedRect(page, 7, 7);
    return path;
}

} // namespace

// Built once on the first call and returned by reference. The numbers skip 4, 22 and 23. Only the
// two 23 x 23 faces, 1 and 12, have no label and show a sign instead.
const QList<SkinButtonFace>& SkinButtonFaces() {
    using enum ButtonTone;
    static const QList<SkinButtonFace> faces = {
        {1, QSize(23, 23), QString(), Red, ButtonSign::Cross},
        {2, QSize(65, 17), QStringLiteral("CALENDAR"), Blue},
        {3, QSize(65, 17), QStringLiteral("VIEWER"), Blue},
        {5, QSize(65, 17), QStringLiteral("SAVE"), Green},
        {6, QSize(65, 17), QStringLiteral("CLOSE"), Grey},
        {7, QSize(65, 17), QStringLiteral("PREV"), Blue, ButtonSign::ArrowLeft},
        {8, QSize(65, 17), QStringLiteral("NEXT"), Blue, ButtonSign::ArrowRight},
        {9, QSize(65, 17), QStringLiteral("EVERYDAY"), Blue},
        {10, QSize(65, 17), QStringLiteral("TEST"), Blue, ButtonSign::Play},
        {11, QSize(65, 17), QStringLiteral("DELETE"), Red},
        {12, QSize(23, 23), QString(), Grey, ButtonSign::Palette},
        {13, QSize(65, 17), QStringLiteral("OK"), Green},
        {14, QSize(65, 17), QStringLiteral("CANCEL"), Grey},
        {15, QSize(65, 17), QStringLiteral("MINIMIZE"), Blue},
        {16, QSize(65, 17), QStringLiteral("WEEKLY"), Blue},
        {17, QSize(65, 17), QStringLiteral("VERSION"), Blue},
        {18, QSize(65, 17), QStringLiteral("ADD"), Green},
        {19, QSize(65, 17), QStringLiteral("CLEAR"), Red},
        {20, QSize(65, 17), QStringLiteral("REMOVE"), Red},
        {21, QSize(65, 17), QStringLiteral("CONFIG"), Blue},
        {24, QSize(65, 17), QStringLiteral("MESSAGE"), Blue},
        {25, QSize(65, 17), QStringLiteral("WALLPAPER"), Blue},
    };
    return faces;
}

QImage DrawSkinButton(const SkinButtonFace& face, bool pressed, int scale) {
    const int w = face.size.width();
    const int h = face.size.height();
    const Tone tone = ToneOf(face.tone);
    // The base fill is tone.dark; both branches below repaint the whole button over it.
    QImage image = OpaquePicture(w, h, tone.dark, scale);
    QPainter painter(&image);
    ScaleTo(painter, scale);
    const QRectF all(0, 0, w, h);

    if (pressed) {
        // One gradient from the darkened dark to the darkened light, the reverse of the raised
        // order, so the light seems to come from below.
        FillVertical(painter, all, tone.dark.darker(140), tone.light.darker(130));
    } else {
        FillVertical(painter, all, tone.light, tone.dark);
        // A translucent white gloss over the top half of the raised form.
        FillVertical(painter, QRectF(0, 0, w, h / 2.0), QColor(255, 255, 255, 80), QColor(255, 255, 255, 20));
    }

    // The bevel is drawn on whole pixels: a raised edge lit from the top left, or the same edge
    // turned over so the pressed form looks pushed in.
    const QColor lit(255, 255, 255, pressed ? 60 : 150);
    const QColor shade(0, 0, 0, pressed ? 160 : 90);
    // QRect(0, 0, w, h) has its inclusive right and bottom at w - 1 and h - 1, so the frame takes
    // the outermost pixels. The bevel then runs one pixel inside, from 1 to w - 2.
    PixelFrame(painter, QRect(0, 0, w, h), tone.dark.darker(220));
    const QColor topLeft = pressed ? shade : lit;
    PixelLine(painter, QPoint(1, 1), QPoint(w - 2, 1), topLeft);
    PixelLine(painter, QPoint(1, 1), QPoint(1, h - 2), topLeft);
    const QColor bottomRight = pressed ? lit : shade;
    PixelLine(painter, QPoint(1, h - 2), QPoint(w - 2, h - 2), bottomRight);
    PixelLine(painter, QPoint(w - 2, 1), QPoint(w - 2, h - 2), bottomRight);
    // A second dark line inside the top and left bevel deepens the pushed-in look.
    if (pressed) {
        PixelLine(painter, QPoint(2, 2), QPoint(w - 3, 2), QColor(0, 0, 0, 70));
        PixelLine(painter, QPoint(2, 2), QPoint(2, h - 3), QColor(0, 0, 0, 70));
    }

    // Antialiasing is turned on only after the bevel so the bevel keeps whole, crisp pixels.
    PrepareAntialiased(painter);
    const QPointF shift = pressed ? QPointF(1, 1) : QPointF(0, 0);
    const QColor ink = pressed ? QColor(222, 228, 238) : QColor(Qt::white);
    // Inset 3 sideways and 1 up and down: on a 65 x 17 button the area is 59 x 15 at (3, 1), and
    // at (4, 2) when pressed.
    QRectF area = all.adjusted(3, 1, -3, -1).translated(shift);
    DrawSign(painter, face, area, ink);
    if (!face.label.isEmpty()) {
        // The label loses 9 pixels on the side holding the sign: the left for ArrowLeft and Play,
        // the right for ArrowRight. That leaves 50 of 59.
        if (face.sign == ButtonSign::ArrowLeft || face.sign == ButtonSign::Play)
            area.setLeft(area.left() + 9);
        else if (face.sign == ButtonSign::ArrowRight)
            area.setRight(area.right() - 9);
        DrawFittedText(painter, area, face.label, LatinFont(10), ink, QColor(0, 0, 0, 120));
    }
    return image;
}

QImage DrawCalendarIcon(int size) {
    // Premultiplied ARGB filled transparent, because the icons keep alpha, unlike the opaque
    // pictures.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PrepareAntialiased(painter);
    // size / 64 maps the grid onto the image: 16 gives 0.25, 256 gives 4.
    painter.scale(size / 64.0, size / 64.0);
    const QRectF page(5, 10, 52, 48);

    // A translucent black copy of the page, offset (2, 2) and painted first, is its shadow.
    painter.fillPath(PagePath(page.translated(2, 2)), QColor(0, 0, 0, 70));
    painter.fillPath(PagePath(page), QColor(252, 252, 248));
    painter.save();
    // Clipping to the page keeps the 15-unit red header inside the rounded top corners. restore
    // drops the clip before the outline is drawn.
    painter.setClipPath(PagePath(page));
    FillVertical(painter, QRectF(page.left(), page.top(), page.width(), 15), QColor(236, 82, 96),
                 QColor(190, 40, 62));
    painter.restore();
    painter.setPen(QPen(QColor(120, 40, 50), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(PagePath(page));

    // Day cells, today's in the calendar's own today colour.
    for (int row = 0; row < 3; ++row) {
        // Fifteen cells in 3 rows of 5, 9.2 apart across and 8.6 down. Column 0 is the Sunday
        // pink.
        for (int column = 0; column < 5; ++column) {
            const QRectF cell(9 + column * 9.2, 29 + row * 8.6, 7, 6.4);
            const bool today = row == 1 && column == 2;
            const bool sunday = column == 0;
            painter.fillRect(cell, today    ? QColor(125, 175, 255)
                                   : sunday ? QColor(244, 170, 170)
                                            : QColor(200, 204, 214));
        }
    }
    // Rings that hold the page.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 74, 86));
    painter.drawRoundedRect(QRectF(16, 5, 6, 12), 3, 3);
    painter.drawRoundedRect(QRectF(40, 5, 6, 12), 3, 3);

    // The alarm bell in front of the page.
    painter.translate(47, 47);
    // The bell's coordinates are relative to (47, 47) on the grid, over the page's lower right
    // corner.
    QPainterPath bell;
    bell.moveTo(-10, 6);
    bell.cubicTo(-8, 4, -8, -2, -7, -5);
    bell.cubicTo(-5, -11, 5, -11, 7, -5);
    bell.cubicTo(8, -2, 8, 4, 10, 6);
    bell.closeSubpath();
    painter.setPen(QPen(QColor(150, 100, 10), 1.4));
    QLinearGradient gold(QPointF(-10, -10), QPointF(10, 8));
    gold.setColorAt(0, QColor(255, 230, 110));
    gold.setColorAt(1, QColor(236, 170, 30));
    painter.setBrush(gold);
    painter.drawPath(bell);
    // The clapper below and the knob on top reuse the gold brush and outline already set.
    painter.drawEllipse(QPointF(0, 8), 2.6, 2.6);
    painter.drawEllipse(QPointF(0, -11), 1.8, 1.8);
    return image;
}

QImage DrawConfigIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PrepareAntialiased(painter);
    painter.scale(size / 64.0, size / 64.0);
    const QPointF centre(32, 32);

    // A gear of ten teeth, with a calendar mark in its hub.
    QPolygonF outline;
    // Each tooth adds four points: two at radius 22, 0.30 of a step either side, and two at radius
    // 29, 0.16 either side. So a tooth narrows from root to top; the step is 36 degrees.
    const int teeth = 10;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = 2 * M_PI * i / teeth;
        const qreal step = 2 * M_PI / teeth;
        outline << centre + QPointF(qCos(a - step * 0.30) * 22, qSin(a - step * 0.30) * 22);
        outline << centre + QPointF(qCos(a - step * 0.16) * 29, qSin(a - step * 0.16) * 29);
        outline << centre + QPointF(qCos(a + step * 0.16) * 29, qSin(a + step * 0.16) * 29);
        outline << centre + QPointF(qCos(a + step * 0.30) * 22, qSin(a + step * 0.30) * 22);
    }
    QPainterPath gear;
    gear.addPolygon(outline);
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, 12, 12);
    // Subtracting the radius-12 hole leaves a ring, and the hub mark drawn later sits inside the
    // hole.
    gear = gear.subtracted(hole);

    // The shadow is the gear offset by (2, 2) and painted first, as on the calendar icon.
    painter.fillPath(gear.translated(2, 2), QColor(0, 0, 0, 70));
    QLinearGradient steel(QPointF(8, 8), QPointF(56, 56));
    steel.setColorAt(0, QColor(130, 170, 230));
    steel.setColorAt(1, QColor(36, 70, 140));
    painter.fillPath(gear, steel);
    painter.setPen(QPen(QColor(24, 44, 96), 1.2));
    painter.drawPath(gear);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(252, 252, 248));
    // The hub mark is a 16-unit page with a 5-unit red header and a 4-unit cell in the today
    // colour.
    painter.drawRoundedRect(QRectF(24, 24, 16, 16), 3, 3);
    painter.setBrush(QColor(228, 70, 86));
    painter.drawRoundedRect(QRectF(24, 24, 16, 5), 2, 2);
    painter.fillRect(QRectF(30, 32, 4, 4), QColor(125, 175, 255));
    return image;
}

QImage DrawSplash(int scale) {
    // The white fill is only the base; FillHorizontal covers the whole 284 x 50 picture.
    QImage image = OpaquePicture(284, 50, Qt::white, scale);
    QPainter painter(&image);
    ScaleTo(painter, scale);
    PrepareAntialiased(painter);
    FillHorizontal(painter, QRectF(0, 0, 284, 50), QColor(255, 244, 234), QColor(222, 234, 255));

    // Petals drift across the upper right only: the splash window writes the version in black
    // at the lower right.
    QRandomGenerator random(5);
    // Seed 5 fixes the ten petals. Centres from y -2 to 26 let some petals run off the top edge.
    for (int i = 0; i < 10; ++i) {
        DrawBlossom(painter, QPointF(Between(random, 150, 284), Between(random, -2, 26)),
                    Between(random, 4, 8), Between(random, 0, 72), QColor(240, 150, 186, 120),
                    QColor(255, 236, 140, 170));
    }
    // A 3-pixel pink-to-blue rule along the bottom edge.
    FillHorizontal(painter, QRectF(0, 47, 284, 3), QColor(232, 116, 156), QColor(104, 146, 230));

    // The icon is drawn at 64 * scale device pixels and fitted into 40 x 40 picture pixels. With
    // smooth transform on, it is reduced rather than blown up at either scale.
    painter.drawImage(QRectF(6, 4, 40, 40), DrawCalendarIcon(64 * scale));

    QFont title = LatinFont(28, true);
    title.setItalic(true);
    painter.setFont(title);
    // A white copy one pixel lower right is drawn first, then the blue title over it, as a light
    // shadow.
    painter.setPen(Qt::white);
    painter.drawText(QPointF(53, 32), QStringLiteral("Pemika"));
    painter.setPen(QColor(40, 58, 120));
    painter.drawText(QPointF(52, 31), QStringLiteral("Pemika"));

    painter.setFont(JapaneseFont(11));
    painter.setPen(QColor(168, 72, 112));
    painter.drawText(QPointF(56, 44), QStringLiteral("ぺみかカレンダー"));
    return image;
}

QImage DrawViewerPicture(int scale) {
    QImage image = OpaquePicture(240, 180, Qt::black, scale);
    QPainter painter(&image);
    ScaleTo(painter, scale);
    PrepareAntialiased(painter);
    FillVertical(painter, QRectF(0, 0, 240, 180), QColor(16, 20, 46), QColor(62, 40, 96));

    // Seed 11. Each star uses three draws, one for alpha and two for its position, so changing the
    // count moves every later star.
    QRandomGenerator random(11);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor(255, 255, 255, int(Between(random, 60, 200))));
        painter.drawEllipse(QPointF(Between(random, 0, 240), Between(random, 0, 180)), 0.9, 0.9);
    }
    DrawStar(painter, QPointF(196, 34), 6, 2.4, 4, QColor(255, 240, 200, 200));
    DrawStar(painter, QPointF(38, 128), 4, 1.6, 4, QColor(255, 240, 200, 160));

    // A translucent disc of radius 32 with a white rim. The play triangle's tip is 16 right of the
    // centre, and its base, 26 back, is 10 left of it.
    const QPointF centre(120, 74);
    painter.setBrush(QColor(255, 255, 255, 36));
    painter.setPen(QPen(QColor(255, 255, 255, 170), 2));
    painter.drawEllipse(centre, 32, 32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawPolygon(Triangle(centre + QPointF(16, 0), 26, 15, false));

    // The title has a shadow. The line below it has none, since its shadow colour is left
    // transparent.
    DrawFittedText(painter, QRectF(0, 118, 240, 20), QStringLiteral("PEMIKA VIEWER"), LatinFont(14),
                   QColor(236, 236, 255), QColor(0, 0, 0, 140));
    DrawFittedText(painter, QRectF(0, 144, 240, 16), QStringLiteral("再生するファイルを選んでね"),
                   JapaneseFont(12), QColor(250, 196, 220));
    return image;
}

QImage DrawNotePaper(int scale) {
    // A 225 x 254 note paper, written as BMP, so it is opaque like the JPEGs.
    QImage image = OpaquePicture(225, 254, QColor(255, 252, 238), scale);
    QPainter painter(&image);
    ScaleTo(painter, scale);
    FillVertical(painter, QRectF(0, 0, 225, 254), QColor(255, 253, 242), QColor(250, 243, 220));

    // Nine ruled lines, 22 apart from y 46 to 222, across x 10 to 215. They are drawn aliased,
    // before antialiasing is turned on.
    for (int y = 46; y < 244; y += 22)
        PixelLine(painter, QPoint(10, y), QPoint(215, y), QColor(182, 206, 236));
    // The red margin runs at x 26 from y 30 down to the last row, 253.
    PixelLine(painter, QPoint(26, 30), QPoint(26, 253), QColor(236, 160, 160));

    // Turned on only after the rules so they stay one pixel sharp.
    PrepareAntialiased(painter);
    // A strip of tape holds the note to the board.
    painter.save();
    // The tape is 64 x 16 and translucent, centred at (112, 10) and turned 4 degrees
    // counter-clockwise.
    painter.translate(112, 10);
    painter.rotate(-4);
    painter.fillRect(QRectF(-32, -8, 64, 16), QColor(246, 180, 204, 170));
    painter.restore();
    // The lower right corner is turned over, showing the board's own dark blue behind it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 64));
    // The first triangle shows the board colour in the corner. The second, the fold's underside,
    // is its mirror across the line from (225, 229) to (200, 254).
    painter.drawPolygon(QPolygonF{QPointF(225, 229), QPointF(225, 254), QPointF(200, 254)});
    painter.setBrush(QColor(226, 214, 180));
    painter.drawPolygon(QPolygonF{QPointF(225, 229), QPointF(200, 254), QPointF(200, 229)});
    return image;
}

} // namespace pemika::assets
