/*
 * Exercises the splash window and the version window against a FakeDesktop that records each
 * desktop call they make. The splash must still show its version label when its picture file is
 * missing. The version window sets RunState.VersionShown while open, cycles its thanks colour
 * through six steps, and opens its link through the desktop. It closes on a left click or on
 * Return at the OK button, but not on other mouse buttons. Both version tests create the window on
 * the heap with WA_DeleteOnClose and flush deferred deletes before the RunState it refers to goes
 * out of scope.
 */
#include "calendar/media/splash_window.h"
#include "calendar/media/version_window.h"
#include "foundation/fake_desktop.h"

#include "keyboard_walk.h"
#include "temp_program_folder.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::TempProgramFolder;

TEST(SplashWindow, ShowsItsVersionEvenWithoutThePicture) {
    FakeDesktop desktop;
    SplashWindow splash(desktop);
    splash.ShowDialog(QStringLiteral("/no/such/splash.jpg"), 0);
    EXPECT_TRUE(splash.isVisible());
    // The unreadable path leaves the picture label with a null pixmap, yet the window is shown and
    // the version label is filled.
    EXPECT_TRUE(splash.findChild<QLabel*>(QStringLiteral("imgMain"))->pixmap().isNull());
    EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("lblVer"))->text(), QStringLiteral("v1.00"));
    EXPECT_TRUE(desktop.calls.contains(QStringLiteral("CenterWindow")));
}

TEST(VersionWindow, TitleVersionColourCycleAndClose) {
    TempProgramFolder dir;
    FakeDesktop desktop;
    RunState state;
    auto* window = new VersionWindow(dir.folder(), state, desktop, QStringLiteral("Pemika"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->ShowDialog();
    EXPECT_TRUE(state.VersionShown);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
              QStringLiteral("Pemika v1.0\nCreated By ZQW"));
    // The cycle starts at pure red.
    EXPECT_EQ(window->thanksColour(), QColor(255, 0, 0));
    // One full cycle is six calls, so the colour lands back on red.
    for (int tick = 0; tick < 6; ++tick)
        window->CycleColour();
    EXPECT_EQ(window->thanksColour(), QColor(255, 0, 0)); // six ticks bring red back
    // One step past the full cycle gives pure green, the second colour of the cycle.
    window->CycleColour();
    EXPECT_EQ(window->thanksColour(), QColor(0, 255, 0));

    // A left click on the link label hands an https address to the desktop's OpenWithShell.
    QTest::mouseClick(window->findChild<QLabel*>(QStringLiteral("lblUrl_0")), Qt::LeftButton);
    EXPECT_TRUE(desktop.calls.last().startsWith(QStringLiteral("OpenWithShell https://")));
    // Right and middle clicks on the close button leave the window open and VersionShown set.
    for (const Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(window->findChild<QLabel*>(QStringLiteral("picButton_0")), other);
        EXPECT_TRUE(state.VersionShown) << other;
    }
    QTest::mouseClick(window->findChild<QLabel*>(QStringLiteral("picButton_0")), Qt::LeftButton);
    EXPECT_FALSE(state.VersionShown);
    EXPECT_TRUE(desktop.calls.contains(QStringLiteral("AnimateWindowRect 4")));
    // It deletes itself on closing and points at this test's state: let that happen now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(VersionWindow, OkIsTheFirstStopAndEnterClosesIt) {
    TempProgramFolder dir;
    FakeDesktop desktop;
    RunState state;
    auto* window = new VersionWindow(dir.folder(), state, desktop, QStringLiteral("Pemika"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->ShowDialog();
    // Activating the window puts focus on the first tab stop, so the walk below starts at
    // picButton_0.
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(window));
    // The credits below the window's edge are no stops.
    EXPECT_EQ(pemika::testing::TabStops(),
              QStringList({QStringLiteral("picButton_0"), QStringLiteral("lblUrl_0")}));
    // From picButton_0, Tab moves to the link label, and Return opens its page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the page link
    EXPECT_TRUE(desktop.calls.last().startsWith(QStringLiteral("OpenWithShell https://pemika.example/")));
    EXPECT_TRUE(state.VersionShown);
    // Tab wraps from the link back to picButton_0, the OK button, and Return closes the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // OK
    EXPECT_FALSE(state.VersionShown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
