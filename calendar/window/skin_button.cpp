#include "skin_button.h"

#include "foundation/gui/keyboard_access.h"
#include "foundation/gui/screen_picture.h"

#include <QFocusEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace pemika {

int ButtonCode(Qt::MouseButton button) {
    return button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 1;
}

QPixmap LoadPicture(const QString& path, QString* error, qreal ratio) {
    QString reason;
    const QImage image = ReadScreenPicture(path, ratio, &reason);
    if (image.isNull() && error->isEmpty())
        *error = QStringLiteral("画像「%1」を読めません: %2").arg(path, reason);
    return QPixmap::fromImage(image);
}

SkinButton::SkinButton(int index, QWidget* parent) : QAbstractButton(parent), m_index(index) {
    // Tab reaches it; a click gives it no focus, so the mouse sees the button as it always was.
    setFocusPolicy(Qt::TabFocus);
    // The mouse events below never reach QAbstractButton: its clicks come from the keyboard or a
    // screen reader only.
    connect(this, &QAbstractButton::clicked, this, [this] { emit activated(m_index); });
    connect(this, &QAbstractButton::pressed, this, [this] {
        loadPressedPictures();
        update();
    });
    connect(this, &QAbstractButton::released, this, [this] { update(); });
}

QSize SkinButton::sizeHint() const {
    return m_normal.isNull() ? QSize(65, 17) : m_normal.deviceIndependentSize().toSize();
}

void SkinButton::setPictures(const QPixmap& normal, const QString& pressedPath, const QString& releasedPath) {
    m_normal = normal;
    m_pressedPath = pressedPath;
    m_releasedPath = releasedPath;
    m_loaded = false;
    m_shown = m_normal;
    update();
}

void SkinButton::loadPressedPictures() {
    if (!m_loaded) {
        // A missing pressed picture only leaves the button looking unpressed.
        m_pressed = ScreenPixmap(m_pressedPath, devicePixelRatioF());
        m_released = m_releasedPath.isEmpty() ? m_normal : ScreenPixmap(m_releasedPath, devicePixelRatioF());
        m_loaded = true;
    }
}

void SkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Held down by Space or a screen reader's press: the pressed picture, as under the mouse.
    QPixmap shown = isDown() && !m_pressed.isNull() ? m_pressed : m_shown;
    if (!isEnabled() && !shown.isNull()) {
        // Greyed as a disabled picture label always was.
        QStyleOption option;
        option.initFrom(this);
        shown = style()->generatedIconPixmap(QIcon::Disabled, shown, &option);
    }
    if (!shown.isNull())
        painter.drawPixmap(rect(), shown);
    if (hasFocus() && m_markFocus)
        PaintFocusMark(painter, rect());
}

void SkinButton::focusInEvent(QFocusEvent* event) {
    m_markFocus = MarksFocus(*event, m_markFocus);
    QAbstractButton::focusInEvent(event);
}

void SkinButton::keyPressEvent(QKeyEvent* event) {
    if (!m_markFocus) {
        m_markFocus = true;
        update();
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SkinButton::mousePressEvent(QMouseEvent* event) {
    m_down = event->button();
    loadPressedPictures();
    emit mouseDown(m_index, m_down);
    if (m_down != Qt::RightButton && !m_pressed.isNull()) {
        m_shown = m_pressed;
        update();
    }
}

void SkinButton::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton down = std::exchange(m_down, Qt::NoButton);
    if (down != Qt::RightButton && !m_released.isNull()) {
        m_shown = m_released;
        update();
    }
    if (down != Qt::NoButton && rect().contains(event->position().toPoint()))
        emit mouseClicked(m_index);
}

} // namespace pemika
