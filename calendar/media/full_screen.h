#pragma once

#include <QRect>
#include <QWidget>

namespace pemika {

// Takes a child widget out to full screen on the screen it is on and puts it back where it sat.
// The widget itself becomes the window, so whoever watches it for the way back (Esc, a click)
// still gets those events.
class FullScreenSwitch {
public:
    void Set(QWidget& widget, bool on) {
        if (widget.isFullScreen() == on)
            return;
        if (on) {
            m_geometry = widget.geometry();
            m_flags = widget.windowFlags();
            const QPoint onScreen = widget.mapToGlobal(QPoint(0, 0));
            widget.setWindowFlags(m_flags | Qt::Window);
            widget.move(onScreen);
            widget.showFullScreen();
            widget.activateWindow();
        } else {
            widget.setWindowFlags(m_flags);
            widget.setWindowState(Qt::WindowNoState);
            widget.setGeometry(m_geometry);
            widget.show();
        }
    }

private:
    QRect m_geometry;
    Qt::WindowFlags m_flags;
};

} // namespace pemika
