#pragma once

#include "calendar/window/marquee.h"

#include <QLabel>
#include <QWidget>

namespace pemika {

// The message bar `picMrq`: colour bands, the clock box at its left end and the sliding text.
class MarqueeBar final : public QWidget {
    Q_OBJECT
public:
    explicit MarqueeBar(QWidget* parent);

    void setScheme(int scheme);
    void setTime(const QString& hhmm);
    // Shows the marquee's text at its place.
    void sync(const Marquee& marquee);

    QLabel* lblMrq() const { return m_text; }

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
