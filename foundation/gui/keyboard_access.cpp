/*
 * Adds keyboard use and a visible focus mark to widgets that lack them. ShowFocusRing attaches a
 * RingFollower that shows a FocusRing, a masked QFocusFrame in the widget's parent, while the
 * widget has focus that came from the keyboard. MakeKeyboardBar gives a slider or scroll bar tab
 * focus and direction keys, and MakeLabelControl turns a QLabel into a pressable control through a
 * LabelControl child, which handles Space and Enter and which the accessibility factory, installed
 * once, finds to present the label with the given role, a press action and, for radio buttons, the
 * "checked" property SetLabelControlChecked keeps. Every helper is a child of its widget and is
 * deleted with it.
 */
#include "foundation/gui/keyboard_access.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegion>

namespace pemika {
namespace {

const QColor kFocusBand(255, 140, 0);

// Shows the ring of one widget while it has the focus; made the widget's child so that it goes
// with it.
class RingFollower final : public QObject {
public:
    explicit RingFollower(QWidget* widget) : QObject(widget), m_widget(widget) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Whether the ring shows is decided afresh on each focus gain: a click hides it,
            // coming back with the window keeps how it was.
            m_marked = MarksFocus(*static_cast<QFocusEvent*>(event), m_marked);
            if (m_marked)
                place();
            break;
        // A key pressed in a widget focused by the mouse shows the ring: the person is now using
        // the keyboard.
        case QEvent::KeyPress:
            if (!m_marked) {
                m_marked = true;
                place();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Only a visible ring follows; a hidden one is placed again when it next shows.
            if (m_ring && m_ring->isVisible())
                place();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            // m_marked stays, so focus returning with the window brings the ring back as it was.
            if (m_ring)
                m_ring->hide();
            break;
        default:
            break;
        }
        // Never consumes the event, so the widget still gets all of them.
        return false;
    }

private:
    void place() {
        QWidget* parent = m_widget->parentWidget();
        // A top-level widget has no parent to hold the ring, so none is shown.
        if (!parent)
            return;
        // Made on first need; the QPointer reads null once the parent has deleted it, and a new
        // one is made then.
        if (!m_ring)
            m_ring = new FocusRing(parent);
        m_ring->surround(m_widget, m_widget->rect());
    }

    QWidget* m_widget;
    QPointer<FocusRing> m_ring;
    bool m_marked = false;
};

// What a label control does; a child of its label, where its accessible interface finds it.
class LabelControl final : public QObject {
public:
    LabelControl(QLabel* label, QAccessible::Role role, std::function<void()> activate)
        : QObject(label), m_role(role), m_activate(std::move(activate)) {
        label->installEventFilter(this);
    }
    QAccessible::Role role() const { return m_role; }
    void activate() const {
        if (m_activate)
            m_activate();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // The key is consumed even on a disabled label, but only an enabled one acts; other keys
        // pass on.
        if (static_cast<QWidget*>(watched)->isEnabled())
            activate();
        return true;
    }

private:
    QAccessible::Role m_role;
    std::function<void()> m_activate;
};

// The keys of a scroll bar that chooses a value. A QScrollBar inverts its controls (for the wheel),
// which would make Right lower the value: right and up raise it here, left and down lower it.
class BarKeys final : public QObject {
public:
    explicit BarKeys(QAbstractSlider* bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier but the keypad's leaves the key to the bar's own handling, e.g. Ctrl+Right.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            action = QAbstractSlider::SliderSingleStepAdd;
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            action = QAbstractSlider::SliderSingleStepSub;
            break;
        case Qt::Key_PageUp:
            action = QAbstractSlider::SliderPageStepAdd;
            break;
        case Qt::Key_PageDown:
            action = QAbstractSlider::SliderPageStepSub;
            break;
        case Qt::Key_Home:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case Qt::Key_End:
            action = QAbstractSlider::SliderToMaximum;
            break;
        default:
            return false;
        }
        // triggerAction moves the value as the bar's own controls would, within its range, and
        // emits its signals.
        m_bar->triggerAction(action);
        return true;
    }

private:
    QAbstractSlider* m_bar;
};

LabelControl* ControlOf(const QObject* label) {
    // Direct children only: the LabelControl that MakeLabelControl put on this label.
    return label->findChild<LabelControl*>(QString(), Qt::FindDirectChildrenOnly);
}

class LabelControlAccessible final : public QAccessibleWidget {
public:
    LabelControlAccessible(QLabel* label, QAccessible::Role role) : QAccessibleWidget(label, role) {}

    // Without a name of its own the label says its text, never its buddy's.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The checked state comes from the dynamic "checked" property that SetLabelControlChecked
        // sets.
        if (role() == QAccessible::RadioButton) {
            state.checkable = true;
            state.checked = widget()->property("checked").toBool();
        }
        return state;
    }
    QStringList actionNames() const override {
        // Press comes first, so it is the label's default action.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Same rule as the keys: a disabled label does nothing.
        if (const LabelControl* control = ControlOf(widget()); control && widget()->isEnabled())
            control->activate();
    }
};

QAccessibleInterface* LabelControlFactory(const QString& className, QObject* object) {
    // The factory is asked for every object; only a QLabel with a LabelControl child gets this
    // interface, and null leaves all others to Qt's own.
    if (className != u"QLabel")
        return nullptr;
    const LabelControl* control = ControlOf(object);
    return control ? new LabelControlAccessible(static_cast<QLabel*>(object), control->role()) : nullptr;
}

} // namespace

bool MarksFocus(const QFocusEvent& event, bool markedBefore) {
    switch (event.reason()) {
    // Focus given back with the window keeps the earlier mark; a click or popup never marks; Tab,
    // Backtab, shortcuts and other reasons do.
    case Qt::ActiveWindowFocusReason:
        return markedBefore;
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:
        return false;
    default:
        return true;
    }
}

void PaintFocusMark(QPainter& painter, const QRect& outer) {
    // Four strips of `width` along the inside of `r`; bottom() and right() are the last pixels,
    // hence the + 1.
    const auto band = [&painter](const QRect& r, int width, const QColor& colour) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
        painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
        painter.fillRect(QRect(r.left(), r.top(), width, r.height()), colour);
        painter.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), colour);
    };
    band(outer, 1, Qt::black);
    // A 1-pixel black line outside and the orange band inside it together make the kFocusMarkWidth
    // the ring's geometry reserves.
    band(outer.adjusted(1, 1, -1, -1), kFocusMarkWidth - 1, kFocusBand);
}

FocusRing::FocusRing(QWidget* parent) : QFocusFrame(parent) {
    setObjectName(QStringLiteral("focusRing"));
    hide();
}

void FocusRing::surround(const QWidget* widget, const QRect& rect) {
    QWidget* parent = parentWidget();
    // `rect` is in the widget's coordinates; it is mapped into the parent unless the widget is the
    // parent itself.
    const QPoint at = widget == parent ? rect.topLeft() : widget->mapTo(parent, rect.topLeft());
    // Grown by the mark's width on every side, so the band lies just outside the widget.
    const QRect outer =
        QRect(at, rect.size()).adjusted(-kFocusMarkWidth, -kFocusMarkWidth, kFocusMarkWidth, kFocusMarkWidth);
    setGeometry(outer);
    // Only the band itself: the widget under it keeps taking its paint and its clicks.
    const QRect inside = QRect(QPoint(), outer.size())
                             .adjusted(kFocusMarkWidth, kFocusMarkWidth, -kFocusMarkWidth, -kFocusMarkWidth);
    setMask(QRegion(QRect(QPoint(), outer.size())).subtracted(QRegion(inside)));
    // Raised above its siblings so the widget it surrounds cannot cover it.
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFocusMark(painter, rect());
}

void ShowFocusRing(QWidget* widget) {
    new RingFollower(widget);
}

void MakeKeyboardBar(QAbstractSlider* bar, const QString& name) {
    // Tab reaches it, a click does not focus it.
    bar->setFocusPolicy(Qt::TabFocus);
    bar->setAccessibleName(name);
    new BarKeys(bar);
    ShowFocusRing(bar);
}

void MakeLabelControl(QLabel* label, QAccessible::Role role, const QString& name,
                      std::function<void()> activate) {
    // The static's initialisation installs the factory only on the first call in the process.
    static const bool installed = [] {
        QAccessible::installFactory(&LabelControlFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Made before the ring's follower: the filter installed last runs first, so RingFollower sees
    // the Space or Enter and shows the ring before LabelControl consumes the key.
    new LabelControl(label, role, std::move(activate));
    label->setFocusPolicy(Qt::TabFocus);
    label->setAccessibleName(name);
    ShowFocusRing(label);
    // A screen reader that looked at the label already holds it as plain text.
    if (QAccessible::isActive()) {
        // Deleting the cached interface lets the factory build it again with the new role.
        if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(label);
            known && known->role() != role)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    }
}

void SetLabelControlChecked(QLabel* label, bool checked) {
    // An unchanged value sends no state change to screen readers.
    if (label->property("checked").toBool() == checked)
        return;
    label->setProperty("checked", checked);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // Only the checked flag is set, telling screen readers which state changed.
        changed.checked = true;
        QAccessibleStateChangeEvent event(label, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace pemika
