// Drives a window with the keyboard as a person would.
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace pemika::testing {

// Shows `window` and makes it the active window, so that it has a focus widget and takes keys.
inline void Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The object names of the widgets Tab visits from the focus widget, in order, until Tab comes
// back round to the first (at most `limit` of them).
inline QStringList TabStops(int limit = 40) {
    QStringList names;
    QWidget* first = QApplication::focusWidget();
    if (!first)
        return names;
    for (int i = 0; i < limit; ++i) {
        QWidget* now = QApplication::focusWidget();
        names.append(now ? now->objectName() : QStringLiteral("<nothing>"));
        if (!now)
            break;
        QTest::keyClick(now, Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
    }
    return names;
}

} // namespace pemika::testing
