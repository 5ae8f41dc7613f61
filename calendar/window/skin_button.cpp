#include "skin_button.h"

#include <QMouseEvent>

namespace pemika {

SkinButton::SkinButton(int index, QWidget* parent) : QLabel(parent), m_index(index) {
    setScaledContents(true);
}

void SkinButton::setPictures(const QPixmap& normal, const QPixmap& pressed, const QPixmap& released) {
    m_normal = normal;
    m_pressed = pressed;
    m_released = released.isNull() ? normal : released;
    setPixmap(m_normal);
}

void SkinButton::mousePressEvent(QMouseEvent* event) {
    m_down = event->button();
    emit mouseDown(m_index, m_down);
    if (m_down != Qt::RightButton && !m_pressed.isNull())
        setPixmap(m_pressed);
}

void SkinButton::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton down = std::exchange(m_down, Qt::NoButton);
    if (down != Qt::RightButton && !m_released.isNull())
        setPixmap(m_released);
    if (down != Qt::NoButton && rect().contains(event->position().toPoint()))
        emit clicked(m_index);
}

} // namespace pemika
