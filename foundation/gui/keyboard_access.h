#pragma once

#include <QAccessible>
#include <QFocusFrame>
#include <QString>

#include <functional>

class QAbstractSlider;
class QFocusEvent;
class QLabel;
class QPainter;

namespace pemika {

// The focus mark of every control that draws its own: a black line with an orange band inside it,
// 3 pixels in all, seen on light and dark pictures alike. Painted just inside `outer`.
void PaintFocusMark(QPainter& painter, const QRect& outer);
constexpr int kFocusMarkWidth = 3;

// Whether a control that just took the focus shows the mark: the mark is for keyboard users. The
// focus a mouse click or a popup gives is not marked; a window coming back active keeps what its
// control showed (`markedBefore`), so the control an opening window hands the focus to shows no
// mark until a key is pressed.
bool MarksFocus(const QFocusEvent& event, bool markedBefore);

// A focus mark that lies around a rectangle of another widget, above its siblings; it takes no
// input and, as a QFocusFrame, stays out of what screen readers list.
class FocusRing final : public QFocusFrame {
public:
    explicit FocusRing(QWidget* parent);
    // Shows the ring around `rect` of `widget` (a widget of the ring's parent or the parent itself).
    void surround(const QWidget* widget, const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A ring around `widget` while it has the keyboard focus, for a control whose style shows none
// (a scroll bar, a label made a control).
void ShowFocusRing(QWidget* widget);

// Makes a scroll bar a control of the keyboard: reached by Tab (a click gives it no focus, as
// before), moved with the arrows, PageUp/PageDown, Home and End, ringed while it has the focus, and
// named `name` for screen readers.
void MakeKeyboardBar(QAbstractSlider* bar, const QString& name);

// Makes a label that answers the mouse a control of the keyboard and of screen readers: reached by
// Tab (a click gives it no focus), Space and Enter run `activate`, ringed while it has the focus,
// and seen by assistive technologies as `role` (a push button or a radio button) named `name`,
// its tooltip the description, with a "press" action that runs `activate` too.
void MakeLabelControl(QLabel* label, QAccessible::Role role, const QString& name,
                      std::function<void()> activate);
// The state of a radio-button label, for screen readers.
void SetLabelControlChecked(QLabel* label, bool checked);

} // namespace pemika
