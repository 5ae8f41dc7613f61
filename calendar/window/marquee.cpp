/*
 * Holds the message bar's text and its left edge and moves that edge on each timer step, with no
 * widget of its own. MrqStart puts the edge just beyond the bar and starts the slide, and Step
 * then moves it left until it rests. NormalDraw and Toggle set the text and the edge directly.
 * SchemeColors and NextScheme give the bar's colours and the colour button's cycle.
 */
#include "marquee.h"

#include "foundation/text.h"

namespace pemika {

void Marquee::MrqStart(const QString& text) {
    m_x = kStart;
    m_timerEnabled = true;
    m_text = text;
}

void Marquee::NormalDraw(const QString& text) {
    m_x = kRest;
    m_text = TrimSpaces(text);
}

void Marquee::Step() {
    if (!m_timerEnabled)
        return;
    // The slide stops rather than overshoot the rest point. From kStart, 582 - 88 = 494, so 247
    // steps land exactly on 88 and the 248th only ends the slide. After NormalDraw the next step
    // likewise only ends it.
    if (m_x - kStep < kRest)
        m_timerEnabled = false;
    else
        m_x -= kStep;
}

void Marquee::Toggle(const QString& todayMessage) {
    if (m_replaySliding)
        NormalDraw(TrimSpaces(todayMessage));
    else
        MrqStart(TrimSpaces(todayMessage));
    m_replaySliding = !m_replaySliding;
}

MarqueeColors SchemeColors(int scheme) {
    MarqueeColors colors;
    for (int k = 0; k < 6; ++k) {
        // The bands brighten from top to bottom: 125, 150, 175, 200, 225, 250.
        const int v = 125 + 25 * k;
        switch (scheme) {
        case 0:
            colors.bands[k] = Rgb{0, 0, v};
            break;
        case 1:
            colors.bands[k] = Rgb{v, 0, 0};
            break;
        case 2:
            colors.bands[k] = Rgb{0, v, 0};
            break;
        case 3:
            colors.bands[k] = Rgb{v, v, 0};
            break;
        case 4:
            colors.bands[k] = Rgb{0, v, v};
            break;
        default:
            colors.bands[k] = Rgb{v, 0, v};
            break;
        }
    }
    static const Rgb kText[] = {{0, 255, 0}, {0, 255, 255}, {0, 0, 255},
                                {255, 0, 0}, {0, 0, 0},     {255, 192, 255}};
    // Negative schemes and schemes above 4 take the last text colour, matching the default band
    // case.
    colors.text = kText[scheme >= 0 && scheme <= 4 ? scheme : 5];
    return colors;
}

qint16 NextScheme(qint16 scheme) {
    return scheme >= 0 && scheme < 5 ? static_cast<qint16>(scheme + 1) : 0;
}

} // namespace pemika
