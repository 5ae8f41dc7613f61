#pragma once

#include "calendar/core/settings.h"

#include <QString>

#include <array>

namespace pemika {

// The message bar's text: at rest, or sliding in from the right edge 2 pixels per step.
class Marquee {
public:
    static constexpr int kRest = 88;   // resting left edge inside the bar
    static constexpr int kStart = 582; // just beyond the bar's right edge
    static constexpr int kInitial = 576;
    static constexpr int kStep = 2;

    // Starts a slide with the text as given (spaces kept).
    void MrqStart(const QString& text);
    // Puts the text, trimmed, at rest; a slide in progress ends at its next step.
    void NormalDraw(const QString& text);
    // One step of the 100 ms timer.
    void Step();
    // A click on the bar: today's message slides in, or comes to rest at once, in turn.
    void Toggle(const QString& todayMessage);

    int x() const { return m_x; }
    bool sliding() const { return m_timerEnabled; }
    const QString& text() const { return m_text; }

private:
    int m_x = kInitial;
    bool m_timerEnabled = false;
    bool m_replaySliding = false; // follows clicks only
    QString m_text;
};

struct MarqueeColors {
    Rgb text;
    std::array<Rgb, 6> bands; // band k covers rows 4k .. 4k + 2
};
// The six schemes; any value outside 0..4 shows scheme 5.
MarqueeColors SchemeColors(int scheme);
// The colour button's step: 0 -> 1 -> ... -> 5 -> 0; values of 5 and above go to 0.
qint16 NextScheme(qint16 scheme);

} // namespace pemika
