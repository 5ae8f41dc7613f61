#pragma once

#include "calendar/window/marquee.h"

#include <QLabel>
#include <QWidget>

namespace pemika {

// The message bar `picMrq`: colour bands, the clock box at its left end and the sliding text.
// Screen readers see it as a text named with the whole message, wherever the slide stands.
class MarqueeBar final : public QWidget {
    Q_OBJECT
public:
    explicit MarqueeBar(QWidget* parent);

    void setScheme(int scheme);
    void setTime(const QString& hhmm);
    // Shows the marquee's text at its place.
    void sync(const Marquee& marquee);
    // Draws `message` and the clock off screen once, in the bar's fonts: the fonts and their
    // glyphs are then ready for the first frame. Meant for a moment the window waits anyway.
    void prepareText(const QString& message, const QString& hhmm);

    QLabel* lblMrq() const { return m_text; }
    QWidget* clockBox() const { return m_clock; }
    // The message shown, whole.
    QString message() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MarqueeColors m_colors;
    QWidget* m_clock;
    QLabel* m_timeTitle;
    QLabel* m_time;
    QLabel* m_text;
};

} // namespace pemika
