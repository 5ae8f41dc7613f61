/*
 * Paints the calendar's season backgrounds and month pictures with QPainter. DrawSeasonBackground
 * and DrawMonthPicture each make an opaque image at the requested scale and call ScaleTo with that
 * scale. Each then seeds a QRandomGenerator from the picture's number and passes the painter and
 * generator to one scene function, which draws in the unscaled pixel coordinates defined below.
 * The seed depends only on the season or month, never on the scale, so every run and both copies
 * draw from the same random sequence. Scenes share small local helpers for snow, stars and
 * branches, and each month picture ends with a name plate.
 */
#include "painting.h"
#include "pictures.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace pemika::assets {
namespace {

constexpr int kSeasonWidth = 640; // wider and taller than every window that shows it
constexpr int kSeasonHeight = 480;
// Month scenes hard-code coordinates within this 225 by 169 area, and the tests expect this exact
// size.
constexpr int kMonthWidth = 225;
constexpr int kMonthHeight = 169;

// Backgrounds stay dark and their motifs faint: the calendar writes its titles in light colours
// straight onto them.
void DrawSpring(QPainter& painter, QRandomGenerator& random) {
    // Seventy faint blossoms are scattered over the whole background, each with its own random
    // size, rotation and petal alpha.
    FillVertical(painter, QRectF(0, 0, kSeasonWidth, kSeasonHeight), QColor(72, 44, 86),
                 QColor(150, 86, 124));
    for (int i = 0; i < 70; ++i) {
        DrawBlossom(painter, QPointF(Between(random, 0, kSeasonWidth), Between(random, 0, kSeasonHeight)),
                    Between(random, 5, 16), Between(random, 0, 72),
                    QColor(255, 190, 214, int(Between(random, 24, 60))), QColor(255, 240, 170, 50));
    }
}

void DrawSummer(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, QRectF(0, 0, kSeasonWidth, kSeasonHeight), QColor(10, 42, 88),
                 QColor(18, 100, 136));
    for (int line = 0; line < 14; ++line) {
        // Fourteen lines spaced 34 pixels apart start at y 40, so the last sits at 40 + 13 * 34 =
        // 482, just past the bottom edge.
        const qreal base = 40 + line * 34;
        const qreal phase = Between(random, 0, 2 * M_PI);
        QPainterPath wave;
        wave.moveTo(0, base);
        for (int x = 0; x <= kSeasonWidth; x += 8)
            wave.lineTo(x, base + 6 * qSin(x / 48.0 + phase));
        // Alpha rises by 2 per line, from 26 on the top line to 52 on the bottom one.
        painter.setPen(QPen(QColor(150, 220, 255, 26 + line * 2), 2));
        painter.drawPath(wave);
    }
    // Clears the wave pen, which would otherwise still be set when the stars are drawn.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        DrawStar(painter, QPointF(Between(random, 0, kSeasonWidth), Between(random, 0, kSeasonHeight)),
                 Between(random, 3, 6), 1.2, 4, QColor(255, 255, 220, int(Between(random, 40, 90))));
    }
}

void DrawAutumn(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, QRectF(0, 0, kSeasonWidth, kSeasonHeight), QColor(68, 28, 18), QColor(136, 66, 28));
    const QColor leaves[] = {QColor(230, 60, 40), QColor(250, 140, 40), QColor(240, 200, 60)};
    for (int i = 0; i < 46; ++i) {
        // bounded(3) returns 0, 1 or 2, one of the three leaf colours. The alpha is then set on
        // this copy only, leaving the palette unchanged.
        QColor colour = leaves[random.bounded(3)];
        colour.setAlpha(int(Between(random, 30, 64)));
        DrawMapleLeaf(painter, QPointF(Between(random, 0, kSeasonWidth), Between(random, 0, kSeasonHeight)),
                      Between(random, 10, 24), Between(random, -40, 40), colour);
    }
}

void DrawWinter(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, QRectF(0, 0, kSeasonWidth, kSeasonHeight), QColor(18, 28, 58), QColor(58, 78, 118));
    painter.setPen(Qt::NoPen);
    // 160 small translucent dots are drawn first, so the 26 larger snowflakes that follow sit on
    // top of them.
    for (int i = 0; i < 160; ++i) {
        painter.setBrush(QColor(255, 255, 255, int(Between(random, 30, 90))));
        painter.drawEllipse(QPointF(Between(random, 0, kSeasonWidth), Between(random, 0, kSeasonHeight)),
                            Between(random, 0.8, 2.2), Between(random, 0.8, 2.2));
    }
    for (int i = 0; i < 26; ++i) {
        DrawSnowflake(painter, QPointF(Between(random, 0, kSeasonWidth), Between(random, 0, kSeasonHeight)),
                      Between(random, 6, 15), QColor(230, 244, 255, int(Between(random, 40, 80))));
    }
}

// --- Month pictures -------------------------------------------------------------------------

const QRectF kMonth(0, 0, kMonthWidth, kMonthHeight);

void Snowfall(QPainter& painter, QRandomGenerator& random, int count, int alpha) {
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Each flake's alpha falls between half of `alpha` and all of it. For example, February's
        // 220 gives values from 110 to 220.
        painter.setBrush(QColor(255, 255, 255, int(Between(random, alpha / 2, alpha))));
        painter.drawEllipse(QPointF(Between(random, 0, kMonthWidth), Between(random, 0, kMonthHeight)),
                            Between(random, 0.8, 2.0), Between(random, 0.8, 2.0));
    }
}

// `bottom` limits how far down the stars reach, so August and September keep them above y 120,
// clear of the water and grass.
void Stars(QPainter& painter, QRandomGenerator& random, int count, qreal bottom) {
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        painter.setBrush(QColor(255, 255, 240, int(Between(random, 80, 230))));
        painter.drawEllipse(QPointF(Between(random, 0, kMonthWidth), Between(random, 0, bottom)), 0.8, 0.8);
    }
}

// A branch of `length` pixels from `start` at `angle` degrees, with twigs, returning the points
// where blossoms sit.
QList<QPointF> Branch(QPainter& painter, QRandomGenerator& random, QPointF start, qreal angle, qreal length,
                      qreal width, const QColor& bark) {
    QList<QPointF> tips;
    const QPointF direction(qCos(qDegreesToRadians(angle)), qSin(qDegreesToRadians(angle)));
    QPointF point = start;
    painter.setPen(QPen(bark, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The branch is drawn as five segments of length / 5, each bent by a random offset, so the
    // branch wanders instead of running straight. Every segment end becomes a tip.
    const int pieces = 5;
    for (int i = 0; i < pieces; ++i) {
        const QPointF bend(Between(random, -6, 6), Between(random, -6, 6));
        const QPointF next = point + direction * (length / pieces) + bend;
        painter.drawLine(point, next);
        tips << next;
        // Twigs sprout after the second and fourth segments: the first turns 50 degrees one way
        // and the second 50 degrees the other. Each twig is 0.35 times as long and half as wide,
        // and recursion stops once the width is 2 or less. A width of 7 therefore spawns twigs of
        // width 3.5, whose own twigs of width 1.75 spawn none, giving 5 + 2 * (5 + 2 * 5) = 35
        // tips.
        if (i % 2 == 1 && width > 2) {
            const qreal side = angle + (i % 4 == 1 ? -50 : 50);
            tips << Branch(painter, random, next, side, length * 0.35, width * 0.5, bark);
            // The recursive call left a thinner twig pen on the painter, so this branch's pen is
            // set again before the next segment.
            painter.setPen(QPen(bark, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        point = next;
    }
    return tips;
}

void January(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(36, 56, 116), QColor(250, 176, 128));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 70, 56));
    // The red sun stands in the upper right of the sky.
    painter.drawEllipse(QPointF(168, 54), 20, 20);
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(QColor(255, 255, 255, 60));
        painter.drawEllipse(QPointF(Between(random, 0, 225), Between(random, 20, 80)),
                            Between(random, 18, 34), 5);
    }
    // The base runs from -10 to 235, past both edges, so the mountain's foot fills the full width.
    // Its flat top spans x 94 to 126 at y 66.
    const QPolygonF mountain{QPointF(-10, 169), QPointF(94, 66), QPointF(126, 66), QPointF(235, 169)};
    QLinearGradient slope(QPointF(0, 66), QPointF(0, 169));
    slope.setColorAt(0, QColor(70, 84, 140));
    slope.setColorAt(1, QColor(34, 40, 80));
    painter.setBrush(slope);
    painter.drawPolygon(mountain);
    painter.setBrush(QColor(250, 250, 255));
    // The snow cap shares the summit edge and has a jagged lower edge between y 82 and 92.
    painter.drawPolygon(QPolygonF{QPointF(94, 66), QPointF(126, 66), QPointF(146, 86), QPointF(134, 82),
                                  QPointF(122, 92), QPointF(110, 82), QPointF(98, 92), QPointF(86, 82),
                                  QPointF(74, 86)});
}

void February(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(122, 140, 180), QColor(214, 218, 232));
    // The branch starts just off the bottom-left corner. Negative angles point upward because y
    // grows downward, so the branch rises to the right and yields 35 blossom tips.
    const QList<QPointF> tips = Branch(painter, random, QPointF(-4, 150), -28, 200, 7, QColor(70, 44, 36));
    for (const QPointF& tip : tips) {
        DrawBlossom(painter, tip + QPointF(Between(random, -5, 5), Between(random, -7, 3)),
                    Between(random, 5, 8), Between(random, 0, 72), QColor(214, 48, 98),
                    QColor(255, 226, 120));
    }
    // The snow is drawn last, so it falls in front of the branch and its blossoms.
    Snowfall(painter, random, 70, 220);
}

void March(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(250, 214, 228), QColor(255, 244, 222));
    // The branch starts at the top right and runs leftward and slightly down at 160 degrees.
    const QList<QPointF> tips = Branch(painter, random, QPointF(230, 12), 160, 170, 5, QColor(110, 70, 60));
    for (const QPointF& tip : tips) {
        DrawBlossom(painter, tip + QPointF(Between(random, -4, 4), Between(random, -2, 6)),
                    Between(random, 6, 9), Between(random, 0, 72), QColor(246, 140, 176),
                    QColor(250, 220, 110));
    }
    // Diamond-shaped rice cakes of the dolls' festival: pink, white and green layers.
    const QColor layers[] = {QColor(120, 170, 90), QColor(250, 250, 246), QColor(240, 130, 160)};
    painter.setPen(QPen(QColor(150, 110, 110, 120), 1));
    for (int i = 0; i < 3; ++i) {
        // Each layer is 8 pixels tall and 11 pixels above the one before it. The green one sits at
        // the bottom, at y 146, and the pink one on top, at y 124.
        const qreal y = 146 - i * 11;
        painter.setBrush(layers[i]);
        painter.drawPolygon(
            QPolygonF{QPointF(44, y - 8), QPointF(84, y - 8), QPointF(98, y), QPointF(30, y)});
    }
}

void April(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(112, 172, 236), QColor(222, 236, 250));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(86, 60, 52));
    // Draws the trunk and then one limb reaching up and to the right.
    painter.drawPolygon(QPolygonF{QPointF(40, 169), QPointF(54, 80), QPointF(66, 80), QPointF(70, 169)});
    painter.drawPolygon(QPolygonF{QPointF(56, 96), QPointF(100, 56), QPointF(104, 62), QPointF(64, 104)});
    // Large translucent ellipses in the upper left form the blossom canopy, and small blossoms are
    // then scattered over the whole picture.
    for (int i = 0; i < 34; ++i) {
        painter.setBrush(QColor(255, 200, 220, int(Between(random, 150, 230))));
        painter.drawEllipse(QPointF(Between(random, -10, 170), Between(random, -10, 80)),
                            Between(random, 16, 30), Between(random, 12, 22));
    }
    for (int i = 0; i < 30; ++i) {
        DrawBlossom(painter, QPointF(Between(random, 0, 225), Between(random, 0, 169)), Between(random, 3, 6),
                    Between(random, 0, 72), QColor(255, 180, 206, 220), QColor(255, 240, 160));
    }
    painter.setBrush(QColor(130, 190, 110));
    // The ellipse is centred below the bottom edge, at y 196, so only its top shows, as a grassy
    // rise.
    painter.drawEllipse(QPointF(112, 196), 180, 44);
}

void May(QPainter& painter, QRandomGenerator&) {
    FillVertical(painter, kMonth, QColor(70, 146, 226), QColor(196, 228, 250));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 170, 90));
    // Both hill ellipses are centred below the picture, so only their crowns show along the
    // bottom.
    painter.drawEllipse(QPointF(60, 190), 150, 46);
    painter.setBrush(QColor(70, 144, 76));
    painter.drawEllipse(QPointF(200, 196), 120, 44);

    painter.setPen(QPen(QColor(110, 78, 50), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(30, 10), QPointF(30, 160));
    // The star tops the pole, one pixel above where the pole line starts.
    DrawStar(painter, QPointF(30, 9), 5, 2, 6, QColor(250, 210, 60));

    // Carp streamers flying in the wind: black, red and blue, each smaller than the one above.
    const QColor bodies[] = {QColor(40, 40, 52), QColor(222, 56, 56), QColor(52, 94, 210)};
    for (int i = 0; i < 3; ++i) {
        // The three streamers start at tops 20, 54 and 88. Their lengths are 140, 116 and 92, and
        // their half-heights are 12, 10.5 and 9.
        const qreal top = 20 + i * 34;
        const qreal length = 140 - i * 24;
        const qreal half = 12 - i * 1.5;
        QPainterPath carp;
        carp.moveTo(32, top);
        // The body starts at the pole, at x 32, and runs to its tip. There it steps back 12 pixels
        // to make the tail notch before returning along the lower curve.
        carp.cubicTo(32 + length * 0.5, top - half * 0.6, 32 + length * 0.8, top + half * 0.2, 32 + length,
                     top - half * 0.5);
        carp.lineTo(32 + length - 12, top + half);
        carp.lineTo(32 + length, top + half * 2.5);
        carp.cubicTo(32 + length * 0.8, top + half * 1.8, 32 + length * 0.5, top + half * 2.6, 32,
                     top + half * 2);
        carp.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(bodies[i]);
        painter.drawPath(carp);
        painter.setPen(QPen(QColor(255, 255, 255, 120), 1.2));
        painter.setBrush(Qt::NoBrush);
        for (int s = 0; s < 4; ++s)
            painter.drawArc(QRectF(58 + s * 16, top + half * 0.3, 12, half * 1.2), 90 * 16, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // The white eye and its dark pupil share one centre near the head.
        painter.drawEllipse(QPointF(42, top + half * 0.8), 4, 4);
        painter.setBrush(QColor(20, 20, 30));
        painter.drawEllipse(QPointF(42, top + half * 0.8), 2, 2);
    }
}

void June(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(84, 94, 128), QColor(150, 160, 184));
    painter.setPen(QPen(QColor(220, 230, 255, 90), 1));
    for (int i = 0; i < 70; ++i) {
        const QPointF start(Between(random, 0, 240), Between(random, -20, 150));
        // Each streak runs 14 pixels down and 5 pixels left, so the rain slants. Start points
        // range beyond the edges so the streaks also cover the corners.
        painter.drawLine(start, start + QPointF(-5, 14));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 120, 70));
    for (int i = 0; i < 9; ++i)
        painter.drawEllipse(QPointF(Between(random, 0, 225), Between(random, 138, 165)), 20, 10);
    // Hydrangea heads: clusters of small four-petalled flowers.
    const QColor heads[] = {QColor(110, 120, 230), QColor(170, 110, 210), QColor(90, 160, 230)};
    const QPointF centres[] = {QPointF(44, 128), QPointF(116, 136), QPointF(184, 124)};
    for (int h = 0; h < 3; ++h) {
        for (int i = 0; i < 46; ++i) {
            const qreal a = Between(random, 0, 2 * M_PI);
            // Taking the square root of a uniform value spreads the florets evenly over the disc's
            // area instead of crowding its centre. Multiplying y by 0.8 then flattens each head
            // into an ellipse.
            const qreal r = qSqrt(random.generateDouble()) * 26;
            const QPointF at = centres[h] + QPointF(qCos(a) * r, qSin(a) * r * 0.8);
            painter.save();
            painter.translate(at);
            painter.rotate(Between(random, 0, 90));
            // Every floret is rotated on its own and drawn as four petals, each turned 90 degrees
            // from the last. save and restore keep these transforms from leaking into the next
            // floret.
            painter.setBrush(heads[h].lighter(int(Between(random, 90, 140))));
            for (int p = 0; p < 4; ++p) {
                painter.drawEllipse(QPointF(0, -3), 2.4, 3);
                painter.rotate(90);
            }
            painter.restore();
        }
    }
}

void July(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(8, 12, 40), QColor(40, 40, 96));
    Stars(painter, random, 60, 169);
    // The Milky Way, a band of dense faint stars across the sky.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 420; ++i) {
        const qreal along = Between(random, -20, 250);
        // The sum of two uniform values minus 1 falls between -1 and 1 and is most likely near 0,
        // so the stars crowd the band's centre line and thin toward ±22 pixels.
        const qreal across = (random.generateDouble() + random.generateDouble() - 1) * 22;
        painter.setBrush(QColor(220, 226, 255, int(Between(random, 30, 150))));
        // The band's centre line falls from y 150 at the left to about y 12.5 at x 250, crossing
        // the sky diagonally.
        painter.drawEllipse(QPointF(along, 150 - along * 0.55 + across), 0.8, 0.8);
    }
    DrawStar(painter, QPointF(60, 40), 5, 2, 5, QColor(255, 250, 200));
    DrawStar(painter, QPointF(170, 104), 5, 2, 5, QColor(255, 250, 200));
    // A bamboo branch with paper wishes.
    painter.setPen(QPen(QColor(70, 150, 80), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(230, 20), QPointF(160, 169));
    painter.setPen(QPen(QColor(90, 170, 90), 1.5, Qt::SolidLine, Qt::RoundCap));
    const QColor papers[] = {QColor(240, 90, 110), QColor(250, 210, 70), QColor(110, 180, 250),
                             QColor(170, 120, 230)};
    for (int i = 0; i < 6; ++i) {
        // Six nodes step down and left along the stalk. Each has a short leaf line and a paper
        // slip in one of four colours, taken in turn.
        const QPointF node(226 - i * 11, 30 + i * 23);
        painter.drawLine(node, node + QPointF(-14, 6));
        painter.fillRect(QRectF(node.x() - 20, node.y() + 6, 6, 16), papers[i % 4]);
    }
}

void August(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(6, 8, 28), QColor(26, 28, 70));
    Stars(painter, random, 30, 120);
    const QColor sparks[] = {QColor(255, 120, 90), QColor(250, 220, 90), QColor(120, 220, 255),
                             QColor(200, 130, 255)};
    const QPointF bursts[] = {QPointF(64, 56), QPointF(160, 40), QPointF(128, 100)};
    const qreal sizes[] = {38, 30, 24};
    for (int b = 0; b < 3; ++b) {
        // Bursts 0, 1 and 2 take colours 1, 0 and 3 in that order.
        const QColor colour = sparks[(b * 3 + 1) % 4];
        const int rays = 28;
        for (int i = 0; i < rays; ++i) {
            const qreal a = 2 * M_PI * i / rays;
            const QPointF dir(qCos(a), qSin(a));
            const QPointF end = bursts[b] + dir * sizes[b];
            // Each ray starts at 0.3 of the burst's radius and fades from transparent there to
            // full colour at its tip, where a brighter dot is drawn.
            QLinearGradient trail(bursts[b] + dir * sizes[b] * 0.3, end);
            trail.setColorAt(0, QColor(colour.red(), colour.green(), colour.blue(), 0));
            trail.setColorAt(1, colour);
            painter.setPen(QPen(QBrush(trail), 1.4, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(bursts[b] + dir * sizes[b] * 0.3, end);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour.lighter(130));
            painter.drawEllipse(end, 1.6, 1.6);
        }
    }
    // Dark water with the bursts' glow on it.
    painter.fillRect(QRectF(0, 140, 225, 29), QColor(10, 16, 40));
    for (int i = 0; i < 14; ++i) {
        painter.fillRect(
            QRectF(Between(random, 40, 180), Between(random, 144, 166), Between(random, 6, 20), 1.2),
            QColor(250, 210, 120, 90));
    }
}

void September(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(24, 32, 74), QColor(88, 86, 136));
    Stars(painter, random, 30, 120);
    // A translucent halo with a radius of 52 fades to nothing at its rim behind a moon of radius
    // 28, with two faint patches on the moon's face.
    QRadialGradient glow(QPointF(150, 56), 52);
    glow.setColorAt(0, QColor(255, 250, 220, 120));
    glow.setColorAt(1, QColor(255, 250, 220, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(150, 56), 52, 52);
    painter.setBrush(QColor(252, 240, 188));
    painter.drawEllipse(QPointF(150, 56), 28, 28);
    painter.setBrush(QColor(232, 218, 160, 120));
    painter.drawEllipse(QPointF(142, 50), 6, 5);
    painter.drawEllipse(QPointF(158, 66), 5, 4);
    // Silver grass against the moon.
    for (int i = 0; i < 11; ++i) {
        // The stems are rooted about 20 pixels apart with random jitter. Each curves up and right
        // to a head from 70 to 120 pixels high.
        const qreal root = 8 + i * 20 + Between(random, -6, 6);
        const qreal height = Between(random, 70, 120);
        const qreal lean = Between(random, 10, 34);
        QPainterPath stem;
        stem.moveTo(root, 169);
        stem.quadTo(root + lean * 0.2, 169 - height * 0.6, root + lean, 169 - height);
        painter.setPen(QPen(QColor(30, 30, 44), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(stem);
        painter.setPen(QPen(QColor(220, 206, 170, 200), 1));
        const QPointF head(root + lean, 169 - height);
        // Nine plume strands hang from the head, each starting 2.6 pixels lower and shifted
        // slightly back against the lean.
        for (int f = 0; f < 9; ++f) {
            const QPointF at = head + QPointF(-f * lean * 0.04, f * 2.6);
            painter.drawLine(at, at + QPointF(6, 4 + f * 0.3));
        }
    }
}

void October(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(110, 40, 30), QColor(214, 130, 60));
    const QColor leaves[] = {QColor(222, 44, 36), QColor(246, 120, 30), QColor(250, 190, 50),
                             QColor(190, 30, 40)};
    for (int i = 0; i < 30; ++i) {
        DrawMapleLeaf(painter, QPointF(Between(random, 0, 225), Between(random, 0, 169)),
                      Between(random, 9, 20), Between(random, -50, 50), leaves[random.bounded(4)]);
    }
}

void November(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(96, 120, 160), QColor(200, 176, 120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 190, 70));
    // The ellipse is centred below the bottom edge, so its golden top reads as ground covered in
    // fallen leaves.
    painter.drawEllipse(QPointF(112, 196), 170, 52);
    const QColor leaves[] = {QColor(250, 214, 50), QColor(240, 186, 30), QColor(252, 230, 110)};
    for (int i = 0; i < 36; ++i) {
        DrawGinkgoLeaf(painter, QPointF(Between(random, 0, 225), Between(random, 0, 169)),
                       Between(random, 9, 16), Between(random, -120, 120), leaves[random.bounded(3)]);
    }
}

void December(QPainter& painter, QRandomGenerator& random) {
    FillVertical(painter, kMonth, QColor(16, 24, 62), QColor(62, 82, 134));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 242, 252));
    // The snowy ground ellipse is centred below the picture, at y 200, so only its top shows.
    painter.drawEllipse(QPointF(112, 200), 190, 58);
    // A fir tree with lights and a star.
    painter.setBrush(QColor(90, 60, 40));
    painter.drawRect(QRectF(106, 132, 12, 18));
    const QColor greens[] = {QColor(30, 110, 60), QColor(36, 126, 68), QColor(44, 140, 76)};
    for (int tier = 0; tier < 3; ++tier) {
        // The tiers' tops are at 34, 60 and 86 and their half-widths are 26, 36 and 46. Their
        // heights are 54, 50 and 46, so each tier overlaps the one above it.
        const qreal top = 34 + tier * 26;
        const qreal half = 26 + tier * 10;
        painter.setBrush(greens[tier]);
        painter.drawPolygon(QPolygonF{QPointF(112, top), QPointF(112 + half, top + 54 - tier * 4),
                                      QPointF(112 - half, top + 54 - tier * 4)});
    }
    const QColor lights[] = {QColor(255, 80, 80), QColor(255, 220, 80), QColor(120, 200, 255),
                             QColor(255, 140, 220)};
    for (int i = 0; i < 18; ++i) {
        const qreal y = Between(random, 52, 130);
        // The spread grows with depth below the apex at y 34. At y 52 the lights spread ±9.9
        // pixels, and at y 130 they spread ±52.8.
        const qreal spread = (y - 34) * 0.55;
        painter.setBrush(lights[i % 4]);
        painter.drawEllipse(QPointF(112 + Between(random, -spread, spread), y), 2.2, 2.2);
    }
    DrawStar(painter, QPointF(112, 32), 9, 3.8, 5, QColor(255, 226, 80));
    Snowfall(painter, random, 90, 230);
}

void MonthTag(QPainter& painter, int month) {
    static const char16_t* const kNames[] = {u"睦月", u"如月", u"弥生", u"卯月",   u"皐月", u"水無月",
                                             u"文月", u"葉月", u"長月", u"神無月", u"霜月", u"師走"};
    // The text is the month number with the month character, a space, and the month's name. For
    // example, June gives "6月 水無月". kNames is indexed by month - 1, so month must be 1 to 12.
    const QString text = QStringLiteral("%1月 %2").arg(month).arg(QString::fromUtf16(kNames[month - 1]));
    const QFont font = JapaneseFont(13, true);
    const qreal width = QFontMetricsF(font).horizontalAdvance(text) + 14;
    // The plate is the text width plus 14 pixels of padding and 20 pixels tall. It sits 6 pixels
    // in from the right and bottom edges.
    const QRectF plate(kMonthWidth - width - 6, kMonthHeight - 26, width, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawRoundedRect(plate, 10, 10);
    DrawFittedText(painter, plate, text, font, Qt::white);
}

} // namespace

QImage DrawSeasonBackground(int season, int scale) {
    QImage image = OpaquePicture(kSeasonWidth, kSeasonHeight, Qt::black, scale);
    QPainter painter(&image);
    ScaleTo(painter, scale);
    PrepareAntialiased(painter);
    // Seasons 0 to 3 get seeds 100 to 103 and their own scenes. Any other value draws winter,
    // seeded with 100 plus that value.
    QRandomGenerator random(100 + season);
    switch (season) {
    case 0:
        DrawSpring(painter, random);
        break;
    case 1:
        DrawSummer(painter, random);
        break;
    case 2:
        DrawAutumn(painter, random);
        break;
    default:
        DrawWinter(painter, random);
        break;
    }
    return image;
}

QImage DrawMonthPicture(int month, int scale) {
    using Scene = void (*)(QPainter&, QRandomGenerator&);
    static const Scene kScenes[] = {January, February, March,     April,   May,      June,
                                    July,    August,   September, October, November, December};
    QImage image = OpaquePicture(kMonthWidth, kMonthHeight, Qt::black, scale);
    QPainter painter(&image);
    ScaleTo(painter, scale);
    PrepareAntialiased(painter);
    QRandomGenerator random(200 + month);
    // The clamp keeps the table index and the name lookup in range: 0 draws January and 13 draws
    // December. The seed above still uses the unclamped month.
    kScenes[qBound(1, month, 12) - 1](painter, random);
    MonthTag(painter, qBound(1, month, 12));
    return image;
}

} // namespace pemika::assets
