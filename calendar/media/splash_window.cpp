/*
 * A fixed 291x65 frameless splash window with a scaled picture and the version in its corner.
 * ShowDialog() centres it, loads the picture for the screen's pixel ratio, shows it and lets
 * events run so that it paints, then optionally waits in a local event loop for a set time.
 */
#include "splash_window.h"

#include "calendar/media/version_window.h"
#include "foundation/gui/screen_picture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

namespace pemika {

SplashWindow::SplashWindow(Desktop& desktop)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_desktop(desktop) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(291, 65);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgMain"));
    picture->setGeometry(4, 8, 284, 50);
    picture->setScaledContents(true);
    auto* version = new QLabel(VersionText(true), this);
    version->setObjectName(QStringLiteral("lblVer"));
    version->setGeometry(224, 44, 57, 12);
    version->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
}

void SplashWindow::ShowDialog(const QString& path, int pauseMs) {
    m_path = path;
    m_desktop.CenterWindow(this);
    // The label is found by the object name given in the constructor.
    findChild<QLabel*>(QStringLiteral("imgMain"))->setPixmap(ScreenPixmap(path, devicePixelRatioF()));
    show();
    // Lets the window paint before start-up goes on.
    QCoreApplication::processEvents();
    if (pauseMs > 0) {
        QEventLoop wait;
        QTimer::singleShot(pauseMs, &wait, &QEventLoop::quit);
        // Other events keep running while this waits; the timer quits the loop after pauseMs.
        wait.exec();
    }
}

} // namespace pemika
