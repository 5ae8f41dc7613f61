#pragma once

#include <QLabel>
#include <QPixmap>

namespace pemika {

// A picture button: the pressed picture while the left or middle button is held. The window
// decides what a click means (a press with the right button makes the click do nothing).
class SkinButton final : public QLabel {
    Q_OBJECT
public:
    SkinButton(int index, QWidget* parent);

    // `released` is what a release shows; the normal picture unless given.
    void setPictures(const QPixmap& normal, const QPixmap& pressed, const QPixmap& released = QPixmap());
    int index() const { return m_index; }

signals:
    void mouseDown(int index, Qt::MouseButton button);
    void clicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_index;
    QPixmap m_normal;
    QPixmap m_pressed;
    QPixmap m_released;
    Qt::MouseButton m_down = Qt::NoButton;
};

} // namespace pemika
