#include "skin_button.h"

#include "foundation/gui/screen_picture.h"

#include <QMouseEvent>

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

SkinButton::SkinButton(int index, QWidget* parent) : QLabel(parent), m_index(index) {
    setScaledContents(true);
}

void SkinButton::setPictures(const QPixmap& normal, const QString& pressedPath, const QString& releasedPath) {
    m_normal = normal;
    m_pressedPath = pressedPath;
    m_releasedPath = releasedPath;
    m_loaded = false;
    setPixmap(m_normal);
}

void SkinButton::mousePressEvent(QMouseEvent* event) {
    m_down = event->button();
    if (!m_loaded) {
        // A missing pressed picture only leaves the button looking unpressed.
        m_pressed = ScreenPixmap(m_pressedPath, devicePixelRatioF());
        m_released = m_releasedPath.isEmpty() ? m_normal : ScreenPixmap(m_releasedPath, devicePixelRatioF());
        m_loaded = true;
    }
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
