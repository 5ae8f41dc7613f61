/*
 * Widget tests that drive a CalendarWindow, plus the PicturePreload, MissedAlarmWindow and
 * SkinButton pieces it uses, through fakes for the clock, desktop, random source and viewer. The
 * fixture writes a program folder with pictures and a settings file, then builds the window, so
 * each test starts at 08:00 on Saturday 30 March 2002. Tests call ShowForm, click skin buttons by
 * number, move the fake clock and call Tick, or send mouse and key events. They then check labels
 * by object name, the fake desktop's recorded call strings, the viewer's plays and prepared clips,
 * and the keys written back to tvnk.ini. Several waits poll the event loop for a bounded time,
 * because the window reacts to files and helper processes asynchronously.
 */
#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/window/calendar_window.h"
#include "calendar/window/marquee_bar.h"
#include "calendar/window/missed_alarm_window.h"
#include "calendar/window/month_grid_view.h"
#include "calendar/window/picture_preload.h"
#include "calendar/window/skin_button.h"
#include "foundation/fake_desktop.h"
#include "foundation/profile_file.h"

#include "fake_viewer.h"
#include "keyboard_walk.h"
#include "temp_program_folder.h"
#include "test_pictures.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Calls onPaint at the first paint of the window it watches.
class PaintWatch : public QObject {
public:
    // Set before the window is shown; cleared when it fires, so it runs for the first paint only.
    std::function<void()> onPaint;
    // Returns false in every case, so the watched paint still reaches the window.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && onPaint)
            std::exchange(onPaint, nullptr)();
        return false;
    }
};

// A program folder with every picture the window loads and a settings file.
class CalendarWindowTest : public ::testing::Test {
protected:
    // Every test starts at 08:00 on 30 March 2002, so today's cell, the season and alarm times
    // below are fixed values.
    CalendarWindowTest() : m_clock(QDateTime(QDate(2002, 3, 30), QTime(8, 0))) {
        // The tray icon the window loads; MissingIconIsAPreparationFailureNamingIt deletes it to
        // make ShowForm fail.
        WritePicture(m_dir, QStringLiteral("hq.ico"), Qt::blue, {32, 32}, "PNG");
        // Index order matters: s below is used as the season index, and the same order is given to
        // Settings::WPSE.
        const char* seasons[] = {"spring", "summer", "autumn", "winter"};
        const QColor seasonColours[] = {QColor(250, 200, 200), QColor(200, 250, 200), QColor(250, 220, 150),
                                        QColor(200, 220, 250)};
        // Each season picture is 634 x 320, taller than the shown area; the preload test relies on
        // the winter colour (200, 220, 250) reaching the expanded window's bottom edge.
        for (int s = 0; s < 4; ++s)
            WritePicture(m_dir,
                         QStringLiteral("graphic\\wallpaper\\%1.jpg").arg(QString::fromLatin1(seasons[s])),
                         seasonColours[s], {634, 320}, "JPG");
        // A month picture for March, set through Wp[2] below.
        WritePicture(m_dir, QStringLiteral("graphic\\wallpaper\\march.jpg"), Qt::green, {225, 169}, "JPG");
        // Only these skin button numbers get a picture and a _set picture, each 65 x 17.
        for (int n : {1, 2, 3, 7, 8, 9, 12, 15, 16, 17, 21, 24, 25}) {
            WritePicture(m_dir, QStringLiteral("graphic\\system\\button%1.jpg").arg(n), Qt::gray, {65, 17},
                         "JPG");
            WritePicture(m_dir, QStringLiteral("graphic\\system\\button%1_set.jpg").arg(n), Qt::darkGray,
                         {65, 17}, "JPG");
        }
        // The alarm folder must exist because tests later write day files and AdMessage files into
        // it.
        m_dir.mkdir(QStringLiteral("alarm\\"));
        // Only=7 and ViewWindowX=150 are keys the window has no reason to change; the Exit tests
        // check that they survive the rewrite.
        m_dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nOnly=7\r\nViewWindowX=150\r\n"));

        // Relative paths; tests resolve them against m_dir, as in the expected
        // "movie\\team\\morning.wav" play path.
        m_core.paths =
            StartupPaths{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"), QStringLiteral("movie\\")};
        Settings& s = m_core.settings;
        // The title and message are padded with spaces; tests expect the trimmed text in the
        // window title and the bar.
        s.Title = S(u" 予定 ");
        s.TodayMessage = S(u" 今日のメッセージ ");
        // Today and the shown month both start at the fake clock's time, so expanding shows March
        // 2002.
        s.Today = m_clock.now();
        s.ShownDate = m_clock.now();
        s.WPSE = {QStringLiteral("spring.jpg"), QStringLiteral("summer.jpg"), QStringLiteral("autumn.jpg"),
                  QStringLiteral("winter.jpg")};
        s.Wp[2] = QStringLiteral("march.jpg");
        s.LogoSV = 1;
        s.RedSV = 1;
        // The bar's colour index starts at 7, so ColourButtonWrapsFromSevenToZero sees one click
        // move it to 0.
        s.MrqColor = 7;
        s.Only = 7;
        s.FontColors = {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 0}};
        s.CalBackColors = {Rgb{255, 255, 255}, Rgb{64, 64, 64}};
        // Face mark k is shown as "(k)", so a day file ";9" appears in its cell's mark label as
        // "(9)".
        for (int k = 0; k < 12; ++k)
            m_core.catalogues.FaceMarks[k] = QStringLiteral("(%1)").arg(k);
        // The window only keeps references to the fixture's members, so they are declared before
        // m_window and outlive it.
        m_window = std::make_unique<CalendarWindow>(m_dir.folder(), m_core, m_state, m_desktop, m_clock,
                                                    m_random, m_viewer);
    }

    // Shows the window and waits for what follows its first frame: the tray icon, the first alarm.
    void showAndStart() {
        // The spy is made before ShowForm so a started signal emitted during it is not lost.
        QSignalSpy started(m_window.get(), &CalendarWindow::started);
        // ShowForm returns an empty string on success and an error text otherwise.
        ASSERT_EQ(m_window->ShowForm(), QString());
        // Waits up to 5 s of real time for started, which the tests treat as the point after the
        // first frame.
        ASSERT_TRUE(started.wait(5000));
    }
    QLabel* label(const QString& name) const { return m_window->findChild<QLabel*>(name); }
    // Day cells are numbered 0 to 41, row by row from Sunday; cell = column of the 1st + day - 1.
    QLabel* day(int i) const { return label(QStringLiteral("lblDay_%1").arg(i)); }
    // Today's cell is recognised only by this background colour.
    bool isToday(int i) const { return day(i)->palette().color(QPalette::Window) == QColor(125, 175, 255); }
    bool isRed(int i) const { return day(i)->palette().color(QPalette::WindowText) == QColor(255, 0, 0); }
    // Reads a key from the CONFIG section of the program folder's tvnk.ini as it is now on disk.
    QString settings(const char* key) const {
        return ReadIni(QStringLiteral("CONFIG"), QString::fromLatin1(key),
                       m_dir.path(QStringLiteral("tvnk.ini")));
    }

    // Declared first and destroyed last, so the folder outlives the window that reads from it.
    TempProgramFolder m_dir;
    FakeClock m_clock;
    FakeDesktop m_desktop;
    FakeRandom m_random;
    pemika::testing::FakeViewer m_viewer;
    CalendarCore m_core;
    // Shared run state; tests set PromptDepth and read PlaybackState directly.
    RunState m_state;
    std::unique_ptr<CalendarWindow> m_window;
};

} // namespace

// The collapsed strip shows the trimmed message at x = 88, the same place
// BarClickSlidesTodaysMessageIn ends its slide.
TEST_F(CalendarWindowTest, StartsCollapsedWithTodaysMessageAtRestAndTheTrayIcon) {
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    EXPECT_FALSE(m_window->isExpanded());
    EXPECT_EQ(m_window->height(), CalendarWindow::kCollapsedHeight);
    EXPECT_EQ(m_window->windowTitle(), S(u"予定"));
    EXPECT_EQ(label(QStringLiteral("lblMrq"))->text(), S(u"今日のメッセージ"));
    EXPECT_EQ(label(QStringLiteral("lblMrq"))->x(), 88);
    EXPECT_EQ(label(QStringLiteral("lblTitle_11"))->text(), QStringLiteral("08:00"));
    ASSERT_FALSE(m_desktop.calls.isEmpty());
    // The fake desktop records each call as a string; the tray icon is added with the icon's full
    // path followed by a space.
    EXPECT_TRUE(
        m_desktop.calls.contains(QStringLiteral("TrayAdd ") + m_dir.path(QStringLiteral("hq.ico")) + u' '));
    // No AdMessage file for 30 March exists in this test, so nothing plays.
    EXPECT_TRUE(m_viewer.plays.isEmpty()); // no first alarm today
}

TEST_F(CalendarWindowTest, TheDaysFirstAlarmPlaysAfterTheFirstFrame) {
    // The file name carries today's date, 20020330, which is how the first alarm of the day is
    // found.
    ASSERT_EQ(WriteAdMessage(m_dir.path(QStringLiteral("alarm\\AdMessage_20020330.txt")),
                             AdMessage{S(u"メモ"), QStringLiteral("team\\morning.wav"), S(u"おはよう")}),
              QString());
    PaintWatch watch;
    int playsAtFirstFrame = -1;
    // Counts the plays at the moment of the first paint; 0 there with 1 afterwards shows the play
    // came after the frame.
    watch.onPaint = [&] { playsAtFirstFrame = static_cast<int>(m_viewer.plays.size()); };
    m_window->installEventFilter(&watch);
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    EXPECT_EQ(playsAtFirstFrame, 0);
    EXPECT_EQ(m_viewer.plays,
              QStringList{m_dir.path(QStringLiteral("movie\\team\\morning.wav")) + QStringLiteral("|2")});
    // The test expects playback state 3 after this play and the alarm's text in the bar.
    EXPECT_EQ(m_state.PlaybackState, 3);
    EXPECT_EQ(label(QStringLiteral("lblMrq"))->text(), S(u"おはよう"));
}

// ShowForm then an immediate minimise, before started fires: the tray icon must still be set up so
// the double-click can restore the window.
TEST_F(CalendarWindowTest, AWindowHiddenBeforeItsFirstFrameStillGetsItsTrayIcon) {
    QSignalSpy started(m_window.get(), &CalendarWindow::started);
    ASSERT_EQ(m_window->ShowForm(), QString());
    // Button 4 minimises; with the tray available the window is hidden rather than minimised to
    // the task bar.
    m_window->ClickSkinButton(4); // minimised at once
    ASSERT_TRUE(started.wait(5000));
    ASSERT_TRUE(m_desktop.trayHandler);
    m_desktop.trayHandler(Desktop::TrayEvent::DoubleClick);
    EXPECT_TRUE(m_window->isVisible());
}

// Only the error text is checked, which must name the missing file.
TEST_F(CalendarWindowTest, MissingIconIsAPreparationFailureNamingIt) {
    QFile::remove(m_dir.path(QStringLiteral("hq.ico")));
    const QString error = m_window->ShowForm();
    EXPECT_TRUE(error.contains(QStringLiteral("hq.ico"))) << error.toStdString();
}

TEST_F(CalendarWindowTest, ExpandShowsTheCurrentMonthAndBrowsingGoesOnFromTheShownDate) {
    ASSERT_EQ(m_window->ShowForm(), QString());
    // Button 2 toggles between the collapsed and expanded heights.
    m_window->ClickSkinButton(2);
    EXPECT_TRUE(m_window->isExpanded());
    EXPECT_EQ(m_window->height(), CalendarWindow::kExpandedHeight);
    EXPECT_EQ(label(QStringLiteral("lblTitle_9"))->text(), QStringLiteral("2002"));
    EXPECT_EQ(label(QStringLiteral("lblTitle_8"))->text(), QStringLiteral("MARCH"));
    // 1 March 2002 is a Friday: cell 5. Today, the 30th, is cell 34 and the only coloured one.
    EXPECT_EQ(day(5)->text(), QStringLiteral("1"));
    EXPECT_TRUE(isToday(34));
    EXPECT_FALSE(isToday(33));

    // Button 6 is NEXT; April falls in season index 0 and March in 3, as the seasonIndex checks
    // show.
    m_window->ClickSkinButton(6); // next month: April, another season
    EXPECT_EQ(label(QStringLiteral("lblTitle_8"))->text(), QStringLiteral("APRIL"));
    EXPECT_EQ(m_window->seasonIndex(), 0);
    EXPECT_EQ(label(QStringLiteral("lblTitle_9"))->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // No April cell is today, since today is in March.
    for (int i = 0; i < 42; ++i)
        EXPECT_FALSE(isToday(i)) << i;

    m_window->ClickSkinButton(2); // collapse
    // Re-expanding resets the grid to the current month, but the browse position is kept: NEXT
    // from here gives May, not April.
    m_window->ClickSkinButton(2); // expand: the current month again
    EXPECT_EQ(label(QStringLiteral("lblTitle_8"))->text(), QStringLiteral("MARCH"));
    EXPECT_EQ(m_window->seasonIndex(), 3);
    m_window->ClickSkinButton(6); // goes on from the browsed April
    EXPECT_EQ(label(QStringLiteral("lblTitle_8"))->text(), QStringLiteral("MAY"));
}

TEST_F(CalendarWindowTest, ARightButtonClickDoesNothing) {
    ASSERT_EQ(m_window->ShowForm(), QString());
    // Skin buttons are found by object name "imgButton_" plus their number.
    QWidget* expand = m_window->findChild<QWidget*>(QStringLiteral("imgButton_2"));
    // A right click on the expand button is ignored; only the left one toggles.
    QTest::mouseClick(expand, Qt::RightButton);
    EXPECT_FALSE(m_window->isExpanded());
    QTest::mouseClick(expand, Qt::LeftButton);
    EXPECT_TRUE(m_window->isExpanded());
}

TEST_F(CalendarWindowTest, ColourButtonWrapsFromSevenToZero) {
    ASSERT_EQ(m_window->ShowForm(), QString());
    // Colour 7 paints the text (255, 192, 255); after the wrap colour 0 paints it (0, 255, 0).
    EXPECT_EQ(label(QStringLiteral("lblMrq"))->palette().color(QPalette::WindowText), QColor(255, 192, 255));
    m_window->ClickSkinButton(1);
    EXPECT_EQ(m_core.settings.MrqColor, 0);
    EXPECT_EQ(label(QStringLiteral("lblMrq"))->palette().color(QPalette::WindowText), QColor(0, 255, 0));
}

TEST_F(CalendarWindowTest, BarClickSlidesTodaysMessageIn) {
    ASSERT_EQ(m_window->ShowForm(), QString());
    // A click on the bar at (300, 10) starts the slide with the label placed off to the right at x
    // = 582.
    QTest::mouseClick(m_window->findChild<QWidget*>(QStringLiteral("picMrq")), Qt::LeftButton, {},
                      QPoint(300, 10));
    EXPECT_EQ(label(QStringLiteral("lblMrq"))->x(), 582);
    // 582 - 88 = 494 pixels over 247 steps: the label moves 2 pixels per step and is at rest after
    // the 247th.
    for (int i = 0; i < 247; ++i)
        m_window->SlideStep();
    EXPECT_EQ(label(QStringLiteral("lblMrq"))->x(), 88);
    EXPECT_TRUE(m_window->marquee().sliding());
    // One more step is needed to end the slide: reaching x = 88 does not stop it by itself.
    m_window->SlideStep();
    EXPECT_FALSE(m_window->marquee().sliding());
}

TEST_F(CalendarWindowTest, ChangeOfMonthRebuildsTheGrid) {
    ASSERT_EQ(m_window->ShowForm(), QString());
    m_window->ClickSkinButton(2);
    // Two seconds past midnight on the 31st: Tick moves today's colour from cell 34 to cell 35
    // without any click.
    m_clock.set(QDateTime(QDate(2002, 3, 31), QTime(0, 0, 2)));
    m_window->Tick();
    EXPECT_TRUE(isToday(35));
    EXPECT_FALSE(isToday(34));
    // Slept over the first of the month: the grid shows April with today's cell.
    m_clock.set(QDateTime(QDate(2002, 4, 2), QTime(9, 0)));
    m_window->Tick();
    EXPECT_EQ(label(QStringLiteral("lblTitle_8"))->text(), QStringLiteral("APRIL"));
    // 1 April 2002 is a Monday, cell 1, so the 2nd is cell 2.
    EXPECT_TRUE(isToday(2)); // 2 April 2002: a Tuesday
    EXPECT_EQ(label(QStringLiteral("lblTitle_11"))->text(), QStringLiteral("09:00"));
}

TEST_F(CalendarWindowTest, ExitWritesThePlacesAndKeysInOrder) {
    ASSERT_EQ(m_window->ShowForm(), QString());
    // The window's place at Exit is what is written; moving it makes the values known.
    m_window->move(120, 90);
    // alarmDialogPlace is a hook the window calls at Exit; (30, 40) gives AlarmWindowX = 600 = 40
    // × 15.
    m_window->alarmDialogPlace = [] { return QPoint(30, 40); };
    m_window->ClickSkinButton(1); // the bar's colours: 7 to 0
    m_window->Exit();
    EXPECT_TRUE(m_window->exited());
    // The file is read back as CP932 bytes; the key order is then checked by increasing indexOf
    // positions.
    const QString text = FromCp932(m_dir.readBytes(QStringLiteral("tvnk.ini")));
    const QStringList order{QStringLiteral("MainWindowX="), QStringLiteral("MainWindowY="),
                            QStringLiteral("AlarmWindowX="), QStringLiteral("AlarmWindowY="),
                            QStringLiteral("MrqColor=")};
    qsizetype at = 0;
    for (const QString& key : order) {
        // indexOf finds the first match, so each key must appear once and after the one before it;
        // a missing key gives -1 and fails EXPECT_GT.
        const qsizetype next = text.indexOf(key);
        EXPECT_GT(next, at) << key.toStdString() << " in " << text.toStdString();
        at = next;
    }
    EXPECT_EQ(settings("MrqColor"), QStringLiteral("0"));
    EXPECT_EQ(settings("AlarmWindowX"), QStringLiteral("600"));
    EXPECT_EQ(settings("Only"), QStringLiteral("7"));
    EXPECT_EQ(settings("ViewWindowX"), QStringLiteral("150")); // kept as it was read
    // MainWindowY is expected to hold the frame's left edge times 15, computed from the frame
    // geometry at check time.
    EXPECT_EQ(settings("MainWindowY"), QString::number(m_window->frameGeometry().left() * 15));
    // Exit also removes the tray icon.
    EXPECT_TRUE(m_desktop.calls.contains(QStringLiteral("TrayDelete")));
}

TEST_F(CalendarWindowTest, ExitKeepsTheKeysPemikaConfigWroteSinceTheStart) {
    const QString file = m_dir.path(QStringLiteral("tvnk.ini"));
    // The places read at start are given to the window so that Exit can tell which keys it changed
    // itself.
    m_window->setPlacesRead(ReadWindowPlaces(file));
    ASSERT_EQ(m_window->ShowForm(), QString());
    m_window->move(120, 90);
    // The viewer's place equals what was read, so Exit leaves ViewWindowX to the value another
    // program wrote.
    m_window->viewerPlace = [] { return QPoint(0, 10); }; // where the file had it at the start
    // Another writer changes three keys after ShowForm; Exit must not overwrite them with the
    // values it loaded.
    ASSERT_EQ(WriteIniKeys(
                  file, {{QStringLiteral("CONFIG"), QStringLiteral("Title"), S(u"新しい題"), {}},
                         {QStringLiteral("CONFIG"), QStringLiteral("ViewWindowX"), QStringLiteral("300"), {}},
                         {QStringLiteral("CONFIG"), QStringLiteral("MrqColor"), QStringLiteral("3"), {}}}),
              QString());
    m_window->Exit();
    EXPECT_EQ(settings("Title"), S(u"新しい題"));
    EXPECT_EQ(settings("ViewWindowX"), QStringLiteral("300"));
    // The bar colour was not changed in this run, so the file's 3 stays rather than the loaded 7.
    EXPECT_EQ(settings("MrqColor"), QStringLiteral("3"));
    EXPECT_EQ(settings("Only"), QStringLiteral("7"));
    EXPECT_EQ(settings("MainWindowY"), QString::number(m_window->frameGeometry().left() * 15));
}

TEST_F(CalendarWindowTest, ExitWhileMinimisedWritesZeros) {
    // The old 1500 and 900 are replaced, so the zeros come from the minimised state and not from
    // the file.
    m_dir.write(QStringLiteral("tvnk.ini"),
                QStringLiteral("[CONFIG]\r\nMainWindowX=1500\r\nMainWindowY=900\r\n"));
    ASSERT_EQ(m_window->ShowForm(), QString());
    m_window->move(120, 90);
    // Minimising hides the window and clears the Show menu item's check mark.
    m_window->ClickSkinButton(4);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_window->mnuShow()->isChecked());
    m_window->Exit();
    EXPECT_EQ(settings("MainWindowX"), QStringLiteral("0"));
    EXPECT_EQ(settings("MainWindowY"), QStringLiteral("0"));
}

TEST_F(CalendarWindowTest, APreloadedSeasonPictureIsWholeOnceExpandedBeforeOrAfterTheStart) {
    // The first frame gets the collapsed strip of the season picture; the rest follows.
    for (const bool expandFirst : {false, true}) {
        SCOPED_TRACE(expandFirst ? "expanded at once" : "expanded after the start");
        // A fresh window per run, so the second run does not see the first run's state.
        m_window = std::make_unique<CalendarWindow>(m_dir.folder(), m_core, m_state, m_desktop, m_clock,
                                                    m_random, m_viewer);
        // The preload holds the pictures FirstPictures lists for the current date, decoded ahead
        // of ShowForm.
        PicturePreload preload(
            CalendarWindow::FirstPictures(m_dir.folder(), m_core.settings, m_clock.now().date()));
        m_window->usePreloadedPictures(&preload);
        QSignalSpy started(m_window.get(), &CalendarWindow::started);
        ASSERT_EQ(m_window->ShowForm(), QString());
        if (expandFirst)
            m_window->ClickSkinButton(2);
        ASSERT_TRUE(started.wait(5000));
        if (!expandFirst)
            m_window->ClickSkinButton(2);
        ASSERT_TRUE(m_window->isExpanded());
        // (3, kExpandedHeight - 3) is near the bottom-left corner; a picture cut to the collapsed
        // strip would leave another colour there.
        const QColor corner = m_window->grab().toImage().pixelColor(3, CalendarWindow::kExpandedHeight - 3);
        // Tolerance 12 allows for JPEG rounding of the winter colour (200, 220, 250).
        EXPECT_NEAR(corner.red(), 200, 12); // the winter picture, to the window's bottom
        EXPECT_NEAR(corner.green(), 220, 12);
        EXPECT_NEAR(corner.blue(), 250, 12);
        // The window is destroyed here, inside the loop, so it never outlives the preload it was
        // given a pointer to.
        m_window.reset();
    }
}

TEST_F(CalendarWindowTest, TrayDoubleClickRestoresAndHidesAgain) {
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    m_window->ClickSkinButton(4);
    ASSERT_TRUE(m_desktop.trayHandler);
    // The tray handler is the callback the window registered with the fake desktop; each
    // double-click toggles visibility.
    m_desktop.trayHandler(Desktop::TrayEvent::DoubleClick);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->mnuShow()->isChecked());
    // Restoring from the tray asks the desktop to animate the window's rectangle.
    EXPECT_TRUE(m_desktop.calls.contains(QStringLiteral("AnimateWindowRect 0")));
    m_desktop.trayHandler(Desktop::TrayEvent::DoubleClick);
    EXPECT_FALSE(m_window->isVisible());
    // With a question open the item does nothing, and its check mark keeps telling the truth
    // whether the menu or the icon asked.
    m_state.PromptDepth = 1;
    m_desktop.trayHandler(Desktop::TrayEvent::DoubleClick);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_window->mnuShow()->isChecked());
    // Triggering a checkable action flips its check; the window must set it back so it matches the
    // hidden window.
    m_window->mnuShow()->trigger();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_window->mnuShow()->isChecked());
    m_state.PromptDepth = 0;
    // Shown again with PromptDepth 0, then two blocked double-clicks: each leaves it visible and
    // checked.
    m_desktop.trayHandler(Desktop::TrayEvent::DoubleClick);
    m_state.PromptDepth = 1;
    for (int i = 0; i < 2; ++i) {
        m_desktop.trayHandler(Desktop::TrayEvent::DoubleClick);
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_TRUE(m_window->mnuShow()->isChecked()) << i;
    }
}

TEST_F(CalendarWindowTest, WithoutANotificationAreaMinimisingKeepsATaskBarButton) {
    // No tray: minimising keeps the window visible and minimised, and no tray icon is ever added.
    m_desktop.trayAvailable = false;
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    m_window->ClickSkinButton(4);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->isMinimized());
    EXPECT_FALSE(m_desktop.calls.join(u'\n').contains(QStringLiteral("TrayAdd")));
}

TEST_F(CalendarWindowTest, ConfigurationButtonReportsAMissingProgramOtherwiseStartsIt) {
    ASSERT_EQ(m_window->ShowForm(), QString());
    // startResult makes the fake desktop's StartProgram fail or succeed; button 10 reacts to each.
    m_desktop.startResult = false;
    m_window->ClickSkinButton(10);
    // calls.last() is the last recorded desktop call, so the message must be the only thing done
    // after the click.
    ASSERT_TRUE(m_desktop.calls.last().startsWith(QStringLiteral("ShowMessage")));
    EXPECT_TRUE(m_desktop.calls.last().contains(S(u"pemika_config.exeが存在しません")));
    m_desktop.startResult = true;
    m_window->ClickSkinButton(10);
    EXPECT_TRUE(m_desktop.calls.last().startsWith(QStringLiteral("StartProgram ") +
                                                  m_dir.path(QStringLiteral("pemika_config"))));
}

TEST_F(CalendarWindowTest, DayMessageOnRightClickAndFaceMarkForTheDoubleClick) {
    ASSERT_EQ(m_window->ShowForm(), QString());
    // A day file whose only record is ";9" gives 15 March face mark 9.
    m_dir.writeRecords(QStringLiteral("alarm\\") + DayFileName(QDate(2002, 3, 15)), {S(u";9")});
    // The AdMessage has padded text and no clip or marquee text; the right-click shows it trimmed.
    ASSERT_EQ(WriteAdMessage(m_dir.path(QStringLiteral("alarm\\") + AdMessageFileName(QDate(2002, 3, 15))),
                             AdMessage{S(u"  病院  "), QString(), QString()}),
              QString());
    QList<std::tuple<QDate, int, int>> opened;
    // The hook records each alarm dialog request as (date, mode, kao) instead of opening one.
    m_window->openAlarmDialog = [&](QDate date, int mode, int kao) { opened.append({date, mode, kao}); };
    m_window->ClickSkinButton(2);
    // 1 March is cell 5, so the 15th is 5 + 14 = 19.
    QLabel* fifteenth = day(19); // 15 March 2002
    ASSERT_EQ(fifteenth->text(), QStringLiteral("15"));
    EXPECT_EQ(label(QStringLiteral("lblMark_19"))->text(), QStringLiteral("(9)"));

    QTest::mouseClick(fifteenth, Qt::RightButton);
    EXPECT_TRUE(label(QStringLiteral("lblAdMes"))->isVisibleTo(m_window.get()));
    EXPECT_EQ(label(QStringLiteral("lblAdMes"))->text(), S(u"病院"));
    // A left click hides the day message shown by the right click.
    QTest::mouseClick(fifteenth, Qt::LeftButton);
    EXPECT_FALSE(label(QStringLiteral("lblAdMes"))->isVisibleTo(m_window.get()));

    QTest::mouseDClick(fifteenth, Qt::LeftButton);
    // Cell 20 is 16 March, which has no day file.
    QTest::mouseDClick(day(20), Qt::LeftButton); // no day file: face-mark 0
    // Cell 0 is before the 1st, has no date, and opens nothing.
    QTest::mouseDClick(day(0), Qt::LeftButton);  // blank cell: nothing
    ASSERT_EQ(opened.size(), 2);
    // kao is 6 plus the face mark: 6 + 9 = 15 for the 15th, 6 + 0 = 6 for the 16th.
    EXPECT_EQ(opened[0], std::make_tuple(QDate(2002, 3, 15), 0, 15));
    EXPECT_EQ(opened[1], std::make_tuple(QDate(2002, 3, 16), 0, 6));
}

TEST_F(CalendarWindowTest, GridColoursHolidaysAndFaceMarksAndClearsOldMarks) {
    // A list entry "11/03" with HolidayCount 0; the red cells below show the entry is still used.
    m_core.catalogues.Holidays = {QStringLiteral("11/03")};
    m_core.catalogues.HolidayCount = 0;
    // The 5th and 6th get face marks 11 and 5; the 7th has an alarm record and no mark line.
    m_dir.writeRecords(QStringLiteral("alarm\\") + DayFileName(QDate(2002, 11, 5)), {S(u";11")});
    m_dir.writeRecords(QStringLiteral("alarm\\") + DayFileName(QDate(2002, 11, 6)), {S(u";5")});
    m_dir.writeRecords(QStringLiteral("alarm\\") + DayFileName(QDate(2002, 11, 7)), {S(u"07:00@na@nb")});
    ASSERT_EQ(m_window->ShowForm(), QString());
    // SetSchedule fills the grid for the month of the given date and returns an error text, empty
    // on success.
    ASSERT_EQ(m_window->SetSchedule(QDate(2002, 11, 1)), QString());
    // 1 November 2002 is a Friday: the 3rd (a Sunday holiday) is cell 7, the 4th cell 8.
    EXPECT_TRUE(isRed(7));
    // The 4th, the Monday after the Sunday holiday, is expected red too; the 5th is not.
    EXPECT_TRUE(isRed(8));
    EXPECT_FALSE(isRed(9));
    const struct {
        int cell;
        const char* text;
        const char* colour;
    } marks[] = {{9, "(11)", "#00ff00"}, {10, "(5)", "#00ffff"}, {11, "(0)", "#00ffff"}};
    for (const auto& m : marks) {
        QLabel* mark = label(QStringLiteral("lblMark_%1").arg(m.cell));
        EXPECT_EQ(mark->text(), QString::fromLatin1(m.text));
        EXPECT_EQ(mark->palette().color(QPalette::WindowText), QColor(QString::fromLatin1(m.colour)))
            << m.cell;
    }
    // Another month: cell 10 has no day file, so no mark and no tag are left behind.
    ASSERT_EQ(m_window->SetSchedule(QDate(2002, 12, 1)), QString());
    EXPECT_EQ(label(QStringLiteral("lblMark_10"))->text(), QString());
    // The cell's tag property must be cleared too, or a double-click would reuse November's face
    // mark.
    EXPECT_EQ(label(QStringLiteral("lblMark_10"))->property("tag").toString(), QString());
    QList<int> kao;
    m_window->openAlarmDialog = [&](QDate, int, int k) { kao.append(k); };
    QTest::mouseDClick(day(10), Qt::LeftButton);
    // kao 6 is the no-mark value, 6 + 0.
    EXPECT_EQ(kao, QList<int>{6});
    // With RedSV 0 the holiday cell is no longer red on the next SetSchedule.
    m_core.settings.RedSV = 0;
    ASSERT_EQ(m_window->SetSchedule(QDate(2002, 11, 1)), QString());
    EXPECT_FALSE(isRed(7));
}

TEST_F(CalendarWindowTest, ComputedHolidaysAreRedWithTheirNamesUnderTheCellsTip) {
    m_core.catalogues.Holidays = {QStringLiteral("09/10")};
    m_core.catalogues.HolidayCount = 0;
    // SyukujituAuto 1 adds computed holidays, each named under the cell's tooltip.
    m_core.settings.SyukujituAuto = 1;
    ASSERT_EQ(m_window->ShowForm(), QString());
    ASSERT_EQ(m_window->SetSchedule(QDate(2024, 9, 1)), QString());
    // 1 September 2024 is a Sunday, so day n is cell n - 1. The 10th is a listed day of the user's
    // own: red, without a name.
    const QString tip = S(u"ダブルクリックでアラームの設定画面を表示します");
    const struct {
        int day;
        bool red;
        const char16_t* holiday;
    } on[] = {
        {16, true, u"敬老の日"}, {22, true, u"秋分の日"}, {23, true, u"振替休日"},
        {10, true, nullptr},     {17, false, nullptr},    {21, false, nullptr},
    };
    for (const auto& d : on) {
        // Day n is cell n - 1 because the month starts in column 0.
        EXPECT_EQ(isRed(d.day - 1), d.red) << d.day;
        EXPECT_EQ(day(d.day - 1)->toolTip(), d.holiday ? tip + u'\n' + S(d.holiday) : tip) << d.day;
    }

    // Without the key the grid is what the list alone makes it.
    m_core.settings.SyukujituAuto = 0;
    ASSERT_EQ(m_window->SetSchedule(QDate(2024, 9, 1)), QString());
    // Cell 15 (the 16th) and cell 22 (the 23rd) lose their red; cell 21 (the 22nd) stays red as a
    // Sunday and cell 9 (the 10th) as a list entry.
    EXPECT_FALSE(isRed(15));
    EXPECT_TRUE(isRed(21)); // a Sunday
    EXPECT_FALSE(isRed(22));
    EXPECT_TRUE(isRed(9));
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(day(i)->toolTip(), tip) << i;
}

// --- weekly wallpaper scheduler (skin button 11)
TEST_F(CalendarWindowTest, SkinButton11OpensTheWeeklyWallpaperWindowUnlessPressedWithTheRightButton) {
    int opened = 0;
    // The hook counts opens of the weekly wallpaper window.
    m_window->openWallpaperWindow = [&opened] { ++opened; };
    ASSERT_EQ(m_window->ShowForm(), QString());
    // ClickSkinButton takes an optional mouse button; the right button must not open it.
    m_window->ClickSkinButton(11, Qt::RightButton);
    EXPECT_EQ(opened, 0);
    m_window->ClickSkinButton(11);
    EXPECT_EQ(opened, 1);
}

namespace {

// Red in its top-left 634 x 294, blue beyond: what a clip keeps shows.
QImage TwoPartPicture(QSize size) {
    // Blue fills the whole picture first; red then covers the top-left up to 634 x 294, clamped to
    // the size.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < std::min(size.height(), 294); ++y)
        for (int x = 0; x < std::min(size.width(), 634); ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

} // namespace

// Pictures are decoded at construction; take hands each one out by path.
TEST(PicturePreloadTest, DecodesOnlyTheShownPartOfALargerPictureAndIconsWhole) {
    TempProgramFolder dir;
    // The shown area; a request's size asks for no more than this top-left part.
    const QSize shown(634, 294);
    struct Case {
        const char* file;
        const char* format; // JPEG clips while decoding; PNG is cut out of the whole picture
        QSize size;
        QSize shown;
        QSize expected;
    } cases[] = {
        {"season.jpg", "JPG", {640, 480}, shown, shown},
        {"wide.png", "PNG", {700, 200}, shown, {634, 200}},
        {"button.jpg", "JPG", {65, 17}, shown, {65, 17}}, // smaller: never padded
        {"big.ico", "PNG", {700, 400}, QSize(), {700, 400}},
    };
    QList<PicturePreload::Request> requests;
    for (const Case& c : cases) {
        // Both parts are written in the case's format; the file name alone does not decide it.
        ASSERT_TRUE(TwoPartPicture(c.size).save(dir.path(QString::fromLatin1(c.file)), c.format));
        requests.append({dir.path(QString::fromLatin1(c.file)), c.shown});
    }
    // A request for a file that does not exist; take later returns a null image.
    requests.append({dir.path(QStringLiteral("missing.jpg")), shown});
    // The same path asked for a second time with a 634 x 52 strip; requests are kept in order.
    requests.append({dir.path(QStringLiteral("season.jpg")), QSize(634, 52)}); // asked again: a strip
    PicturePreload preload(requests);

    for (const Case& c : cases) {
        const QImage image = preload.take(dir.path(QString::fromLatin1(c.file)));
        ASSERT_EQ(image.size(), c.expected) << c.file;
        // Pixel (5, 5) is inside the red part, so a clip from anywhere but the top-left would fail
        // here.
        EXPECT_GT(image.pixelColor(5, 5).red(), 200) << c.file; // the top-left part, not another
    }
    EXPECT_TRUE(preload.take(dir.path(QStringLiteral("missing.jpg"))).isNull());
    // Each request is handed out once, in the order asked.
    EXPECT_EQ(preload.take(dir.path(QStringLiteral("season.jpg"))).size(), QSize(634, 52));
    EXPECT_TRUE(preload.take(dir.path(QStringLiteral("season.jpg"))).isNull());
}

TEST_F(CalendarWindowTest, AnAlarmThatStartsUnseenIsAlsoADesktopNotificationThatBringsTheWindowBack) {
    // Index 0 is empty and MemberCount is 1, so member 1, "sakura", is the one the alarms use.
    m_core.catalogues.MemberNames = {QString(), S(u"さくら")};
    m_core.catalogues.MemberDirs = {QString(), QStringLiteral("sakura")};
    m_core.catalogues.MemberCount = 1;
    m_core.catalogues.MemberPictures = {{m_dir.path(QStringLiteral("movie\\sakura\\sakura0.jpg"))}};
    // The first record ";" has no alarm; three alarms follow at 08:10, 08:20 and 08:30.
    m_dir.writeRecords(QStringLiteral("alarm\\everyday.txt"),
                       {QStringLiteral(";"), S(u"08:10@n会議です@nsakura\\meet.mpg"),
                        S(u"08:20@n休憩@nsakura\\chime.wav"), S(u"08:30@n出発@nsakura\\go.mpg")});
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    // Works out the next alarm from the files at 08:00 and stores it in the settings the window
    // reads.
    UpdateNextAlarm(m_dir.folder(), QStringLiteral("alarm\\"), m_clock.now(), m_core.settings);
    // Sets the clock to 08:mm, ticks, ends the playback in the fake viewer, and returns every
    // Notify call so far.
    auto ring = [this](int minute) {
        m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, minute)));
        m_window->Tick();
        m_viewer.finish();
        return m_desktop.calls.filter(QStringLiteral("Notify"));
    };

    // A movie with the calendar on screen is seen: no notification.
    EXPECT_TRUE(ring(10).isEmpty());
    // A sound has nothing on screen.
    // It stays until acted on, and goes when the alarm is over.
    EXPECT_EQ(ring(20), QStringList{QStringLiteral("NotifyResident ") + S(u"予定|08:20  休憩|") +
                                    m_dir.path(QStringLiteral("movie\\sakura\\sakura0.jpg")) +
                                    S(u"|5分後にもう一度,止める")});
    // Ending the playback withdraws notification 1.
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("Withdraw")), QStringList{QStringLiteral("Withdraw 1")});
    // In the tray, a movie too; activating the notification brings the calendar back.
    m_window->ClickSkinButton(4);
    ASSERT_FALSE(m_window->isVisible());
    // Two in all: the 08:20 one and the 08:30 movie, which is notified because the window is in
    // the tray.
    EXPECT_EQ(ring(30).size(), 2);
    // Hidden again so activating the notification has something to bring back.
    m_window->hide();
    ASSERT_TRUE(m_desktop.notificationActivated);
    m_desktop.notificationActivated();
    // Activation shows the window and keeps the Show item's check mark in step.
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->mnuShow()->isChecked());
}

// An alarm set seconds before its minute has its clip opened when the dialog fills the slot, not
// at the next tick, which would come too late; one further off gets its timer instead.
TEST_F(CalendarWindowTest, AnAlarmSetSecondsBeforeItsMinuteIsPreparedWhenTheSlotIsFilled) {
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    m_dir.writeRecords(
        QStringLiteral("alarm\\everyday.txt"),
        {QStringLiteral(";"), S(u"08:10@n会議です@nsakura\\meet.mpg"), S(u"08:20@n休憩@nsakura\\chime.wav")});
    // Expected entries are the clip path plus a suffix the viewer records; 08:10 and 08:20 carry
    // different suffixes.
    const QString meet =
        m_dir.folder().path(QStringLiteral("movie\\sakura\\meet.mpg")) + QStringLiteral("|1");
    const QString chime =
        m_dir.folder().path(QStringLiteral("movie\\sakura\\chime.wav")) + QStringLiteral("|2");

    // Three seconds before 08:10; NextAlarmChanged prepares the clip at once.
    m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, 9, 57)));
    UpdateNextAlarm(m_dir.folder(), QStringLiteral("alarm\\"), m_clock.now(), m_core.settings);
    m_window->NextAlarmChanged();
    EXPECT_EQ(m_viewer.prepared, QStringList{meet});
    EXPECT_TRUE(m_viewer.plays.isEmpty());

    // The next alarm is worked out after 08:10 has passed, so it is 08:20.
    m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, 10, 30)));
    UpdateNextAlarm(m_dir.folder(), QStringLiteral("alarm\\"), m_clock.now(), m_core.settings);
    // 5.2 seconds before 08:20 nothing new is prepared yet; a timer is set instead.
    m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, 19, 54, 800)));
    m_window->NextAlarmChanged();
    EXPECT_EQ(m_viewer.prepared.size(), 1) << "prepared before its moment";
    m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, 19, 55))); // as the timer comes due
    // Waits up to 3 s of real time for the timer; it must read the clock again and see 08:19:55.
    QTRY_COMPARE_WITH_TIMEOUT(m_viewer.prepared.size(), 2, 3000);
    EXPECT_EQ(m_viewer.prepared.last(), chime);
}

TEST_F(CalendarWindowTest, TheNotificationsButtonsPutTheAlarmOffOrStopItAndTheNoticeGoes) {
    m_dir.writeRecords(QStringLiteral("alarm\\everyday.txt"),
                       {QStringLiteral(";"), S(u"08:20@n休憩@nsakura\\chime.wav")});
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    UpdateNextAlarm(m_dir.folder(), QStringLiteral("alarm\\"), m_clock.now(), m_core.settings);
    const QString chime = m_dir.path(QStringLiteral("movie\\sakura\\chime.wav")) + QStringLiteral("|2");
    // Runs the notification action whose label matches; a label not offered fails the test.
    auto press = [this](const QString& label) {
        for (const Desktop::NotificationAction& action : m_desktop.notificationActions) {
            if (action.label == label)
                return action.run();
        }
        FAIL() << label.toStdString();
    };

    // One second after 08:20 the Tick plays the chime.
    m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, 20, 1)));
    m_window->Tick();
    ASSERT_EQ(m_viewer.plays, QStringList{chime});
    // The five-minute button stops playback, resets PlaybackState and moves the next alarm from
    // 08:20 to 08:25.
    press(S(u"5分後にもう一度"));
    EXPECT_FALSE(m_viewer.playing);
    EXPECT_EQ(m_state.PlaybackState, 0);
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("08:25"));
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("Withdraw")), QStringList{QStringLiteral("Withdraw 1")});

    m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, 25, 0)));
    m_window->Tick();
    // At 08:25 the put-off alarm plays again and a second resident notification is made.
    ASSERT_EQ(m_viewer.plays, (QStringList{chime, chime}));
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("NotifyResident")).size(), 2);
    // The stop button ends the alarm and withdraws notification 2.
    press(S(u"止める"));
    EXPECT_FALSE(m_viewer.playing);
    EXPECT_EQ(m_state.PlaybackState, 0);
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("Withdraw")),
              (QStringList{QStringLiteral("Withdraw 1"), QStringLiteral("Withdraw 2")}));
    // Stopped, not put off: tomorrow's is next.
    EXPECT_EQ(m_core.settings.NextAlarmDate, QDate(2002, 3, 31));
    // A button pressed after the alarm is over does nothing.
    press(S(u"5分後にもう一度"));
    EXPECT_EQ(m_core.settings.NextAlarmDate, QDate(2002, 3, 31));
}

TEST_F(CalendarWindowTest, TheTrayMenuOffersLaterOnlyWhileAnAlarmPlays) {
    m_dir.writeRecords(QStringLiteral("alarm\\everyday.txt"),
                       {QStringLiteral(";"), S(u"08:20@n休憩@nsakura\\chime.wav")});
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    UpdateNextAlarm(m_dir.folder(), QStringLiteral("alarm\\"), m_clock.now(), m_core.settings);
    // The tray menu's submenu with 5, 10 and 30 minute choices.
    QMenu* later = m_window->mnuSnooze();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->title(), S(u"あとで"));
    QStringList choices;
    for (const QAction* action : later->actions())
        choices.append(action->text());
    EXPECT_EQ(choices, (QStringList{S(u"5分"), S(u"10分"), S(u"30分")}));
    // Emits aboutToShow on the pop-up menu so the window updates the submenu's visibility, then
    // reads it.
    auto offered = [this, later] {
        emit m_window->popUpMenu()->aboutToShow();
        return later->menuAction()->isVisible();
    };

    EXPECT_FALSE(offered());
    m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, 20, 1)));
    m_window->Tick();
    ASSERT_TRUE(offered());
    for (QAction* action : later->actions()) {
        // Picked by object name; 08:20 + 30 minutes gives 08:50 and marks the alarm as put off.
        if (action->objectName() == QStringLiteral("mnuSnooze_30"))
            action->trigger();
    }
    EXPECT_FALSE(m_viewer.playing);
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("08:50"));
    EXPECT_TRUE(m_core.settings.NextAlarmSnoozed);
    EXPECT_FALSE(offered());
}

TEST_F(CalendarWindowTest, AnAlarmWrittenByAnotherProgramIsTheNextAlarmWithinASecondAndMarksItsDay) {
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    m_window->ClickSkinButton(2); // the grid, March 2002
    ASSERT_TRUE(m_window->isExpanded());
    // "-" is the value for no next alarm.
    ASSERT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("-"));
    // Today, 30 March 2002, is cell 34. Written as pemika_config writes it: beside, then renamed.
    ASSERT_EQ(WriteDayFile(m_dir.path(QStringLiteral("alarm\\") + DayFileName(QDate(2002, 3, 30))), 3,
                           {S(u"08:02@n読み込み@nteam\\a.wav")}),
              QString());
    QElapsedTimer waited;
    waited.start();
    // Polls the event loop for up to 1 s until the window has read the new file.
    while (m_core.settings.NextAlarmTime != QStringLiteral("08:02") && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("08:02"));
    EXPECT_EQ(m_core.settings.NextAlarmDate, QDate(2002, 3, 30));
    // The mark shows up in today's cell, 34, without a new SetSchedule call.
    EXPECT_EQ(label(QStringLiteral("lblMark_34"))->text(), QStringLiteral("(3)"));
}

TEST_F(CalendarWindowTest, TheWakeHelperIsArmedForTheNextAlarmOrItsRefusalIsSaidInTheBar) {
    // The real helper: the machines' tests run as root, which holds cap_wake_alarm.
    m_dir.writeRecords(QStringLiteral("alarm\\") + EverydayFileName(),
                       {kHeaderRecord.toString(), S(u"09:15@n朝@nteam\\a.wav")});
    UpdateNextAlarm(m_dir.folder(), QStringLiteral("alarm\\"), m_clock.now(), m_core.settings);
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    // PEMIKA_WAKE is the build's helper path; 60 is passed along with it.
    m_window->startWake(QStringLiteral(PEMIKA_WAKE), 60);
    // armed() returns the moment the helper holds, empty until it answers.
    const auto armed = [&] { return m_window->wakeClient()->armed(); };
    QElapsedTimer waited;
    waited.start();
    while (!armed() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(armed().has_value());
    EXPECT_EQ(*armed(), QDateTime(QDate(2002, 3, 30), QTime(9, 15)));

    // Before the computer sleeps: the lock is let go only once the helper holds the slot as it is
    // now, here moved by a save the window has not been told of.
    m_core.settings.NextAlarmTime = QStringLiteral("10:40");
    bool ready = false;
    // The callback runs only after the helper holds 10:40, so ready is still false straight after
    // the call.
    m_window->armWakeNow([&] { ready = true; });
    EXPECT_FALSE(ready);
    waited.restart();
    while (!ready && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(ready);
    EXPECT_EQ(*armed(), QDateTime(QDate(2002, 3, 30), QTime(10, 40)));
    // Exit is called before the second window is made.
    m_window->Exit();

    // A helper without the capability: its reason and the command to run, once.
    QTemporaryDir dir;
    const QString refusing = dir.filePath(QStringLiteral("pemika_wake"));
    QFile script(refusing);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho 'ERROR no permission to wake the computer'\nexit 3\n");
    script.close();
    // Only the owner may read, write and run it; without the run bit the window could not start
    // it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto window = std::make_unique<CalendarWindow>(m_dir.folder(), m_core, m_state, m_desktop, m_clock,
                                                   m_random, m_viewer);
    window->startWake(refusing, 60);
    waited.restart();
    // Polls for up to 3 s until the refusal reaches the bar.
    while (window->marquee().text().isEmpty() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The bar text is WakeUnavailableText of the reason after "ERROR " and the helper's path.
    EXPECT_EQ(window->marquee().text(),
              WakeUnavailableText(QStringLiteral("no permission to wake the computer"), refusing));
    EXPECT_TRUE(
        window->marquee().text().contains(QStringLiteral("sudo setcap cap_wake_alarm+ep ") + refusing));
}

TEST_F(CalendarWindowTest, AlarmsThatCameDueWhileOffAreSaidOnceAndListedForPlaying) {
    m_core.catalogues.MemberNames = {QString(), S(u"さくら")};
    m_core.catalogues.MemberDirs = {QString(), QStringLiteral("sakura")};
    m_core.catalogues.MemberCount = 1;
    m_dir.writeRecords(QStringLiteral("alarm\\everyday.txt"),
                       {QStringLiteral(";"), S(u"07:00@n起きて@nsakura\\wake.wav"),
                        S(u"07:30@n朝ごはん@nsakura\\eat.mpg"), S(u"09:00@n出発@nsakura\\go.wav")});
    // Pemika ended at 06:50; it is 08:00 now.
    m_dir.writeRecords(QStringLiteral("alarm\\") + MissedAlarms::FileName(),
                       {QStringLiteral("2002/03/30 06:50")});
    ASSERT_NO_FATAL_FAILURE(showAndStart());

    // Said once in the bar as a count: 2.
    EXPECT_EQ(label(QStringLiteral("lblMrq"))->text(), S(u"起動していない間のアラーム: 2 件"));
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("Notify")),
              QStringList{QStringLiteral("NotifyWithAction ") +
                          S(u"予定|07:00  さくら  起きて\n07:30  さくら  朝ごはん||すべて表示")});
    // Neither missed alarm is played on start.
    EXPECT_TRUE(m_viewer.plays.isEmpty()); // said, never played in a burst

    // The notification's action opens the list; its play button plays the chosen one.
    ASSERT_TRUE(m_desktop.notificationActivated);
    m_desktop.notificationActivated();
    // The list window is a child of the calendar window with object name frmMissed.
    auto* window = m_window->findChild<MissedAlarmWindow*>(QStringLiteral("frmMissed"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QTableWidget* list = window->list();
    ASSERT_EQ(list->rowCount(), 2);
    QStringList second;
    for (int column = 0; column < list->columnCount(); ++column)
        second.append(list->item(1, column)->text());
    // Columns run: date, time, member name, text, clip.
    EXPECT_EQ(second, (QStringList{QStringLiteral("2002/03/30"), QStringLiteral("07:30"), S(u"さくら"),
                                   S(u"朝ごはん"), QStringLiteral("sakura\\eat.mpg")}));
    list->selectRow(1);
    // The play button plays the selected row's clip; row 1 is the 07:30 movie.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdPlay")), Qt::LeftButton);
    EXPECT_EQ(m_viewer.plays,
              QStringList{m_dir.path(QStringLiteral("movie\\sakura\\eat.mpg")) + QStringLiteral("|1")});
    // A play from the list leaves PlaybackState at 0.
    EXPECT_EQ(m_state.PlaybackState, 0); // the user's play, not an alarm

    // Said once: the start remembered them as handled.
    EXPECT_EQ(MissedAlarms(m_dir.folder(), QStringLiteral("alarm\\"), m_clock).SinceRemembered().total(), 0);

    // Before the computer sleeps the minute is written, for a computer that is then switched off.
    m_clock.set(QDateTime(QDate(2002, 3, 30), QTime(8, 40)));
    ASSERT_TRUE(m_desktop.beforeSleep);
    m_desktop.beforeSleep();
    EXPECT_EQ(MissedAlarms(m_dir.folder(), QStringLiteral("alarm\\"), m_clock).Remembered(),
              (WallMinute{QDate(2002, 3, 30), 8 * 60 + 40}));
}

TEST_F(CalendarWindowTest, AFirstStartOrNothingMissedSaysNothing) {
    m_dir.writeRecords(QStringLiteral("alarm\\everyday.txt"),
                       {QStringLiteral(";"), S(u"07:00@n起きて@nsakura\\wake.wav")});
    // An empty string writes no file, a first start; 07:10 leaves only 07:00 before it, which is
    // not missed.
    for (const char* remembered : {"", "2002/03/30 07:10"}) {
        if (*remembered)
            m_dir.writeRecords(QStringLiteral("alarm\\") + MissedAlarms::FileName(),
                               {QString::fromLatin1(remembered)});
        // Calls are cleared so the Notify filter only sees this run.
        m_desktop.calls.clear();
        // A fresh window per run, since the missed alarms are checked at start.
        m_window = std::make_unique<CalendarWindow>(m_dir.folder(), m_core, m_state, m_desktop, m_clock,
                                                    m_random, m_viewer);
        ASSERT_NO_FATAL_FAILURE(showAndStart());
        EXPECT_TRUE(m_desktop.calls.filter(QStringLiteral("Notify")).isEmpty()) << remembered;
        EXPECT_EQ(label(QStringLiteral("lblMrq"))->text(), S(u"今日のメッセージ")) << remembered;
        // From now on this run's minute is remembered.
        EXPECT_EQ(MissedAlarms(m_dir.folder(), QStringLiteral("alarm\\"), m_clock).Remembered(),
                  (WallMinute{QDate(2002, 3, 30), 8 * 60}))
            << remembered;
    }
}

TEST(MissedAlarmWindow, SaysHowManyOlderOnesItDoesNotListAndPlaysADoubleClickedLine) {
    MissedAlarmReport report;
    // One alarm missed at 07:00 on 30 March; older counts the ones left out of the list.
    report.alarms = {MissedAlarm{
        WallMinute{QDate(2002, 3, 30), 7 * 60},
        NextAlarm{QStringLiteral("07:00"), S(u"起きて"), QStringLiteral("x\\a.wav"), QDate(2002, 3, 30)}}};
    MissedAlarmWindow window;
    QStringList played;
    // The window's play hook gets the clip path of the chosen row.
    window.play = [&](const QString& file) { played.append(file); };
    auto* older = window.findChild<QLabel*>(QStringLiteral("lblOlder"));
    ASSERT_NE(older, nullptr);
    // setReport is called twice: with 0 older the label is hidden, with 3 it shows the count.
    for (int count : {0, 3}) {
        report.older = count;
        window.setReport(report, Catalogues{});
        EXPECT_EQ(older->isVisibleTo(&window), count > 0) << count;
    }
    EXPECT_EQ(older->text(), S(u"これより前の 3 件は一覧にありません"));
    ASSERT_EQ(window.list()->rowCount(), 1);
    window.list()->setCurrentCell(0, 3);
    // The double-click on any cell of the row plays its clip.
    emit window.list()->cellDoubleClicked(0, 3);
    EXPECT_EQ(played, QStringList{QStringLiteral("x\\a.wav")});
}

// --- The keyboard and screen readers ---

TEST(SkinButtonKeys, SpaceAndEnterPressItAsALeftClickAndTheFocusIsMarked) {
    QWidget window;
    window.resize(120, 60);
    // The 3 is the button's number; the activated signal carries it back.
    auto* button = new SkinButton(3, &window);
    button->setGeometry(10, 10, 65, 17);
    QPixmap grey(65, 17);
    grey.fill(Qt::gray);
    button->setPictures(grey, QString());
    QSignalSpy activated(button, &SkinButton::activated);
    QSignalSpy mouseClicked(button, &SkinButton::mouseClicked);
    // Activates the window, which gives its one focus stop, the button, the focus.
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(&window));
    // The window's one stop took the focus; a click gives none, so the mouse sees no focus mark.
    button->clearFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->hasFocus());
    EXPECT_EQ(mouseClicked.size(), 1);
    // The mouse click raises mouseClicked only; activated is for keys.
    EXPECT_EQ(activated.size(), 0);
    const QImage unfocused = button->grab().toImage();
    EXPECT_EQ(unfocused.pixelColor(0, 0), QColor(Qt::gray));

    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    // Space activates at once; Return and Enter activate after a short press, hence the waits.
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.takeFirst().at(0).toInt(), 3);
    QTest::keyClick(button, Qt::Key_Return); // pressed for a moment, then clicked
    EXPECT_TRUE(activated.wait(1000));
    QTest::keyClick(button, Qt::Key_Enter);
    EXPECT_TRUE(activated.wait(1000));
    // Two from Return and Enter; the earlier Space emission was taken out of the spy.
    EXPECT_EQ(activated.size(), 2);
    EXPECT_EQ(mouseClicked.size(), 1);
    // The mark: a black line with an orange band inside it, over the picture's edge only.
    const QImage focused = button->grab().toImage();
    // The focus mark's outer black line at the corner, an orange band one pixel in, and the
    // picture's grey in the middle.
    EXPECT_EQ(focused.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(focused.pixelColor(1, 8), QColor(255, 140, 0));
    EXPECT_EQ(focused.pixelColor(32, 8), QColor(Qt::gray));
}

TEST_F(CalendarWindowTest, TabFollowsTheRowsAndTheExitComesLast) {
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(m_window.get()));
    // Turns button numbers into object names; a negative number stands for the grid, picCal.
    const auto names = [](std::initializer_list<int> buttons) {
        QStringList out;
        for (int b : buttons)
            out.append(b < 0 ? QStringLiteral("picCal") : QStringLiteral("imgButton_%1").arg(b));
        return out;
    };
    // Collapsed: nothing below the window's edge is a stop, and MESSAGE does nothing.
    EXPECT_EQ(pemika::testing::TabStops(), names({2, 3, 11, 10, 9, 4, 1, 0}));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("imgButton_2"));
    // A right press on CALENDAR leaves the mouse's click doing nothing; Space still expands.
    QTest::mouseClick(m_window->findChild<QWidget*>(QStringLiteral("imgButton_2")), Qt::RightButton);
    EXPECT_FALSE(m_window->isExpanded());
    // Space on the focused button expands even after the right click was ignored.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(m_window->isExpanded());
    // Expanded, the grid comes after button 4 and before buttons 5 to 8; the exit button, 0, stays
    // last.
    EXPECT_EQ(pemika::testing::TabStops(), names({2, 3, 11, 10, 9, 4, -1, 5, 6, 7, 8, 1, 0}));
    // Shift+Tab from the first stop reaches the exit, and Enter there ends the program.
    QSignalSpy exit(m_window.get(), &CalendarWindow::exitRequested);
    // Backtab from the first stop wraps round to the last, the exit button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("imgButton_0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return on the exit button emits exitRequested after a short press, so the spy waits.
    EXPECT_TRUE(exit.wait(1000));
}

TEST_F(CalendarWindowTest, TheGridsCurrentDayMovesWithTheKeysAndEnterOpensIt) {
    // A day file giving 15 March face mark 3.
    m_dir.writeRecords(QStringLiteral("alarm\\") + DayFileName(QDate(2002, 3, 15)), {S(u";3")});
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    QList<std::tuple<QDate, int, int>> opened;
    m_window->openAlarmDialog = [&](QDate date, int mode, int kao) { opened.append({date, mode, kao}); };
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(m_window.get()));
    m_window->ClickSkinButton(2);
    MonthGridView* grid = m_window->grid();
    ASSERT_TRUE(grid);
    // Tab-reason focus puts the grid's current day on today, cell 34.
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentDate(), QDate(2002, 3, 30)); // today
    EXPECT_EQ(grid->currentCell(), 34);

    const auto press = [grid](Qt::Key key) { QTest::keyClick(grid, key); };
    press(Qt::Key_Right);
    EXPECT_EQ(grid->currentDate(), QDate(2002, 3, 31));
    // Past the month's edge the grid turns to April, as NEXT would.
    press(Qt::Key_Right);
    EXPECT_EQ(grid->currentDate(), QDate(2002, 4, 1));
    // lblTitle_7 shows the month number.
    EXPECT_EQ(label(QStringLiteral("lblTitle_7"))->text(), QStringLiteral("4"));
    EXPECT_EQ(m_core.settings.ShownDate, QDateTime(QDate(2002, 4, 1), QTime()));
    EXPECT_EQ(day(grid->currentCell())->text(), QStringLiteral("1"));
    // Up moves back seven days, from 1 April to 25 March, and turns the grid back to March.
    press(Qt::Key_Up);
    EXPECT_EQ(grid->currentDate(), QDate(2002, 3, 25));
    EXPECT_EQ(label(QStringLiteral("lblTitle_7"))->text(), QStringLiteral("3"));
    // PageDown goes to the same day next month; ShownDate holds the 1st.
    press(Qt::Key_PageDown);
    EXPECT_EQ(grid->currentDate(), QDate(2002, 4, 25));
    EXPECT_EQ(m_core.settings.ShownDate, QDateTime(QDate(2002, 4, 1), QTime()));
    // PageUp returns to 25 March; Home and End go to the month's first and last day.
    press(Qt::Key_PageUp);
    press(Qt::Key_Home);
    EXPECT_EQ(grid->currentDate(), QDate(2002, 3, 1));
    press(Qt::Key_End);
    EXPECT_EQ(grid->currentDate(), QDate(2002, 3, 31));
    // 16 steps left from 31 March reach 15 March.
    for (int i = 0; i < 16; ++i)
        press(Qt::Key_Left);
    ASSERT_EQ(grid->currentDate(), QDate(2002, 3, 15));
    // A right press on a day earlier makes no difference to Enter.
    QTest::mouseClick(day(3), Qt::RightButton);
    press(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    // kao is 6 + 3, the face mark of the day file written above.
    EXPECT_EQ(opened[0], std::make_tuple(QDate(2002, 3, 15), 0, 6 + 3)); // with its face-mark

    // NEXT shows a browsed month from its 1st; CALENDAR opens on today again.
    m_window->ClickSkinButton(6);
    EXPECT_EQ(grid->currentDate(), QDate(2002, 4, 1));
    // Collapse and expand: the grid's current day is today again.
    m_window->ClickSkinButton(2);
    m_window->ClickSkinButton(2);
    EXPECT_EQ(grid->currentDate(), QDate(2002, 3, 30));
}

TEST_F(CalendarWindowTest, ScreenReadersSeeNamedButtonsATableOfDaysAndTheWholeMessage) {
    m_dir.writeRecords(QStringLiteral("alarm\\") + DayFileName(QDate(2002, 3, 15)), {S(u";3")});
    ASSERT_NO_FATAL_FAILURE(showAndStart());
    // The accessible names of buttons 0 to 12 in order; each description is the button's tooltip.
    const char16_t* const names[13] = {
        u"閉じる",   u"配色",     u"カレンダー",      u"ビューアー",     u"最小化",
        u"前の月",   u"次の月",   u"毎日のアラーム",  u"毎週のアラーム", u"バージョン情報",
        u"環境設定", u"週間壁紙", u"メッセージボード"};
    for (int i = 0; i < 13; ++i) {
        QWidget* button = m_window->findChild<QWidget*>(QStringLiteral("imgButton_%1").arg(i));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(iface) << i;
        EXPECT_EQ(iface->role(), QAccessible::Button) << i;
        EXPECT_EQ(iface->text(QAccessible::Name), S(names[i])) << i;
        EXPECT_EQ(iface->text(QAccessible::Description), button->toolTip()) << i;
    }
    QAccessibleInterface* calendar =
        QAccessible::queryAccessibleInterface(m_window->findChild<QWidget*>(QStringLiteral("imgButton_2")));
    ASSERT_TRUE(calendar->actionInterface());
    EXPECT_EQ(calendar->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
    // The press action expands as a click would, but may run later, hence qWaitFor.
    calendar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_window->isExpanded(); }, 1000));

    // The grid: a table of 6 by 7 named by its month; each cell says its day.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m_window->grid());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), S(u"2002年3月"));
    ASSERT_EQ(table->childCount(), 42);
    ASSERT_TRUE(table->tableInterface());
    EXPECT_EQ(table->tableInterface()->rowCount(), 6);
    EXPECT_EQ(table->tableInterface()->columnCount(), 7);
    EXPECT_EQ(table->tableInterface()->columnDescription(0), S(u"日曜日"));
    // Row 2, column 5 is cell 2 × 7 + 5 = 19, which is 15 March; its name ends with a note that
    // the day has something.
    QAccessibleInterface* fifteenth = table->tableInterface()->cellAt(2, 5);
    ASSERT_TRUE(fifteenth);
    EXPECT_EQ(fifteenth->role(), QAccessible::Cell);
    EXPECT_EQ(fifteenth->text(QAccessible::Name), S(u"2002年3月15日 金曜日 予定あり"));
    EXPECT_EQ(table->indexOfChild(fifteenth), 19);
    EXPECT_EQ(fifteenth->parent(), table);
    // The cell's rectangle is the day label's, in screen coordinates.
    EXPECT_EQ(fifteenth->rect(), QRect(day(19)->mapToGlobal(QPoint()), day(19)->size()));
    EXPECT_EQ(table->childAt(fifteenth->rect().center().x(), fifteenth->rect().center().y()), fifteenth);
    // Cell 0 is before the 1st and has no name.
    EXPECT_EQ(table->child(0)->text(QAccessible::Name), QString()); // before the 1st
    // The current cell is the table's focus while it has the keyboard.
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(m_window.get()));
    m_window->grid()->setFocus(Qt::TabFocusReason);
    // Moving the current day to the 15th makes that cell focused and selected, and no other.
    m_window->grid()->setCurrentDate(QDate(2002, 3, 15));
    EXPECT_EQ(table->focusChild(), fifteenth);
    EXPECT_TRUE(fifteenth->state().focused);
    EXPECT_TRUE(fifteenth->tableCellInterface()->isSelected());
    EXPECT_FALSE(table->child(20)->state().focused);
    // Its press opens the day as Enter does.
    QList<QDate> opened;
    m_window->openAlarmDialog = [&](QDate date, int, int) { opened.append(date); };
    // Cell 20 is 16 March; its press opens the alarm dialog for that date.
    table->child(20)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, QList<QDate>{QDate(2002, 3, 16)});
    // The next month renames the same cells.
    m_window->ClickSkinButton(6);
    EXPECT_EQ(table->text(QAccessible::Name), S(u"2002年4月"));
    EXPECT_EQ(table->child(1)->text(QAccessible::Name), S(u"2002年4月1日 月曜日"));

    // The bar says the whole message, wherever the slide stands.
    QAccessibleInterface* bar =
        QAccessible::queryAccessibleInterface(m_window->findChild<QWidget*>(QStringLiteral("picMrq")));
    EXPECT_EQ(bar->role(), QAccessible::StaticText);
    EXPECT_EQ(bar->text(QAccessible::Name), S(u"今日のメッセージ"));
    // The text is given with padding; the name is trimmed and stays whole after a slide step has
    // moved the label.
    m_window->MrqStart(S(u"  会議は十時から  "));
    m_window->SlideStep();
    EXPECT_EQ(bar->text(QAccessible::Name), S(u"会議は十時から"));
    EXPECT_EQ(bar->childCount(), 1); // the clock; the sliding label would say it twice
}
