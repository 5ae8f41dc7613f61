#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace pemika {

// 1 left, 2 right, 4 middle: what a window remembers of the last press on its buttons.
int ButtonCode(Qt::MouseButton button);
// Loads a picture that must be there, for a screen of device pixel `ratio` (its "@2x" copy on a
// denser screen); the first failure goes to `error`, naming the file.
QPixmap LoadPicture(const QString& path, QString* error, qreal ratio);

// A picture button: the pressed picture while the left or middle button is held. The window
// decides what a mouse click means (a press with the right button makes the click do nothing).
// It is also a button of the keyboard and of screen readers: reached by Tab, pressed with Space or
// Enter, and by an assistive technology's "press" action.
class SkinButton final : public QAbstractButton {
    Q_OBJECT
public:
    SkinButton(int index, QWidget* parent);

    // `pressedPath` and `releasedPath` are read at the first press: start-up decodes only the
    // pictures it shows. The release shows the normal picture unless `releasedPath` is given.
    void setPictures(const QPixmap& normal, const QString& pressedPath,
                     const QString& releasedPath = QString());
    int index() const { return m_index; }
    // The picture shown now.
    const QPixmap& picture() const { return m_shown; }

    QSize sizeHint() const override;

signals:
    void mouseDown(int index, Qt::MouseButton button);
    // A mouse button went up inside the button after it went down there, whichever button it was.
    void mouseClicked(int index);
    // Space, Enter or a screen reader pressed it: a click with the left button.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadPressedPictures();

    int m_index;
    QPixmap m_normal;
    QString m_pressedPath;
    QString m_releasedPath;
    QPixmap m_pressed;
    QPixmap m_released;
    QPixmap m_shown;
    bool m_loaded = false;
    // Whether the focus is marked (MarksFocus); a key pressed marks it.
    bool m_markFocus = false;
    Qt::MouseButton m_down = Qt::NoButton;
};

} // namespace pemika
