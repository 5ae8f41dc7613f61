/*
 * Paints the message bar from a Marquee's state and colour scheme. The bar owns a wide text label
 * that slides beneath a clock box drawn over its left end. Both repaint their bands from the same
 * MarqueeColors, so setScheme must refresh both. sync copies a Marquee's text and edge onto the
 * label on each step. Clicks on the bar or the label surface as clicked(). A screen reader sees
 * the bar as static text named by the trimmed message, with the clock box as its only child.
 */
#include "marquee_bar.h"
#include "foundation/gui/fonts.h"
#include "foundation/text.h"

#include <QAccessibleWidget>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace pemika {
namespace {

QColor ToColor(const Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Six bands of growing intensity, repainted whole: the bar keeps its look on every redraw.
void PaintBands(QPainter& painter, const QRect& area, const MarqueeColors& colors) {
    // Each band fills four rows from 4k, and the last one stretches to the widget's bottom. In the
    // 25-pixel bar, band 5 therefore covers rows 20 to 24.
    for (int k = 0; k < 6; ++k) {
        const int top = 4 * k;
        const int bottom = k == 5 ? area.height() : top + 4;
        painter.fillRect(QRect(0, top, area.width(), bottom - top), ToColor(colors.bands[k]));
    }
}

class ClockBox final : public QWidget {
public:
    // The box keeps a pointer to the bar's own colours rather than a copy, so it paints whatever
    // setScheme last stored. The bar, being its parent, outlives it.
    ClockBox(QWidget* parent, const MarqueeColors* colors) : QWidget(parent), m_colors(colors) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PaintBands(painter, rect(), *m_colors);
    }

private:
    const MarqueeColors* m_colors;
};

// The bar for screen readers: a text whose name is the message. Its sliding label would only say
// the message again, so the clock is its one child.
class BarAccessible final : public QAccessibleWidget {
public:
    explicit BarAccessible(MarqueeBar* bar) : QAccessibleWidget(bar, QAccessible::StaticText) {}

    // The cast holds because BarFactory creates this interface only for objects whose class name
    // is MarqueeBar.
    MarqueeBar* bar() const { return static_cast<MarqueeBar*>(widget()); }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? bar()->message() : QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(bar()->clockBox()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == bar()->clockBox() ? 0 : -1;
    }
};

QAccessibleInterface* BarFactory(const QString& className, QObject* object) {
    return className == u"pemika::MarqueeBar" ? new BarAccessible(static_cast<MarqueeBar*>(object)) : nullptr;
}

} // namespace

MarqueeBar::MarqueeBar(QWidget* parent) : QWidget(parent) {
    // The function-local static runs the lambda once per process, so the factory is installed with
    // the first bar and never again.
    static const bool installed = [] {
        QAccessible::installFactory(&BarFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("picMrq"));
    setGeometry(28, 4, 577, 25);
    setToolTip(QStringLiteral("メッセージを表示します"));

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblMrq"));
    // The label is far wider than the 577-pixel bar, and the bar clips it. It starts at kInitial,
    // just off the visible right end.
    m_text->setGeometry(Marquee::kInitial, 2, 952, 21);
    m_text->setFont(QFont(GothicFamily(), 12));
    m_text->setAttribute(Qt::WA_TranslucentBackground);
    m_text->setToolTip(QStringLiteral("メッセージを表示します"));
    m_text->installEventFilter(this);

    // It is created after the label, so it stacks above it, and the sliding text passes beneath
    // the clock.
    m_clock = new ClockBox(this, &m_colors);
    m_clock->setObjectName(QStringLiteral("picDummy"));
    m_clock->setGeometry(0, 0, 73, 25);
    QFont clockFont(ArialFamily(), 9, QFont::Bold);
    m_timeTitle = new QLabel(QStringLiteral("TIME"), m_clock);
    m_timeTitle->setObjectName(QStringLiteral("lblTitle_10"));
    m_timeTitle->setGeometry(0, 2, 33, 13);
    m_time = new QLabel(m_clock);
    m_time->setObjectName(QStringLiteral("lblTitle_11"));
    m_time->setGeometry(36, 2, 45, 13);
    for (QLabel* label : {m_timeTitle, m_time}) {
        label->setFont(clockFont);
        label->setToolTip(QStringLiteral("現在時刻を表示しています"));
    }
    setScheme(0);
}

void MarqueeBar::setScheme(int scheme) {
    m_colors = SchemeColors(scheme);
    // A palette, not a style sheet: cheaper to apply before the first frame and at each change.
    const QColor text(m_colors.text.red, m_colors.text.green, m_colors.text.blue);
    for (QLabel* label : {m_text, m_timeTitle, m_time}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
    // The clock box is a separate widget that paints its own bands, so it needs its own update to
    // show the new scheme.
    update();
    m_clock->update();
}

// The image is drawn once with both fonts and then discarded. Only the glyphs it leaves cached
// matter, for the message and for "TIME hh:mm".
void MarqueeBar::prepareText(const QString& message, const QString& hhmm) {
    // RGB32 as the window's own backing store, so the glyphs land in the cache it reads.
    QImage scratch(m_text->size(), QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(m_text->font());
    painter.drawText(scratch.rect(), Qt::AlignLeft | Qt::AlignVCenter, message);
    painter.setFont(m_time->font());
    painter.drawText(scratch.rect(), Qt::AlignLeft | Qt::AlignVCenter, m_timeTitle->text() + u' ' + hhmm);
}

void MarqueeBar::setTime(const QString& hhmm) {
    m_time->setText(hhmm);
}

QString MarqueeBar::message() const {
    return TrimSpaces(m_text->text());
}

void MarqueeBar::sync(const Marquee& marquee) {
    // Comparing first means the ten steps a second move the label without re-setting its text or
    // announcing a name change.
    if (m_text->text() != marquee.text()) {
        m_text->setText(marquee.text());
        if (QAccessible::isActive()) {
            QAccessibleEvent renamed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
    }
    if (m_text->x() != marquee.x())
        m_text->move(marquee.x(), m_text->y());
}

void MarqueeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBands(painter, rect(), m_colors);
}

void MarqueeBar::mouseReleaseEvent(QMouseEvent* event) {
    // The signal fires only when the release falls inside the bar, so a press dragged out and
    // released elsewhere does nothing.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

bool MarqueeBar::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the release's handling at the label, so a click on the text emits
    // clicked exactly once.
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease) {
        emit clicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pemika
