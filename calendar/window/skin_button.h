#pragma once

#include <QLabel>
#include <QPixmap>

namespace pemika {

// 1 left, 2 right, 4 middle: what a window remembers of the last press on its buttons.
int ButtonCode(Qt::MouseButton button);
// Loads a picture that must be there, for a screen of device pixel `ratio` (its "@2x" copy on a
// denser screen); the first failure goes to `error`, naming the file.
QPixmap LoadPicture(const QString& path, QString* error, qreal ratio);

// A picture button: the pressed picture while the left or middle button is held. The window
// decides what a click means (a press with the right button makes the click do nothing).
class SkinButton final : public QLabel {
    Q_OBJECT
public:
    SkinButton(int index, QWidget* parent);

    // `pressedPath` and `releasedPath` are read at the first press: start-up decodes only the
    // pictures it shows. The release shows the normal picture unless `releasedPath` is given.
    void setPictures(const QPixmap& normal, const QString& pressedPath,
                     const QString& releasedPath = QString());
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
    QString m_pressedPath;
    QString m_releasedPath;
    QPixmap m_pressed;
    QPixmap m_released;
    bool m_loaded = false;
    Qt::MouseButton m_down = Qt::NoButton;
};

} // namespace pemika
