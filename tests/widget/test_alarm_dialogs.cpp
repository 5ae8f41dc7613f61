// The alarm input dialog and the advanced day dialog, driven as a person would, with the message
// board answered by a script. Every file they write is compared with a hand-written fixture.
#include "calendar/core/alarm_folder_lock.h"
#include "calendar/editing/advanced_day_dialog.h"
#include "calendar/editing/alarm_input_dialog.h"
#include "calendar/window/calendar_window.h"
#include "calendar/window/skin_button.h"
#include "config/core/import_alarms.h"
#include "foundation/fake_desktop.h"
#include "foundation/gui/qt_desktop.h"
#include "foundation/record_file.h"

#include "fake_viewer.h"
#include "keyboard_walk.h"
#include "temp_program_folder.h"
#include "test_pictures.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pemika;
using pemika::testing::ReadFixture;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Alarm folder, relative to the program folder, with the backslash separator the program uses.
// Every alarm file path in these tests is built by prefixing it, and the same string is given to
// the dialog as its alarm folder and to ImportAlarms.
const QString kAlarm = QStringLiteral("alarm\\");

// Shared fixture. It builds a program folder holding wallpapers, skin button pictures and two
// members' media files. It fills the settings and catalogues the dialogs read, and it records
// every host callback into fields so tests can assert what the dialog asked the calendar to do.
class AlarmDialogTest : public ::testing::Test {
protected:
    // The clock stands at 2002-03-09 08:00, a Saturday. Date mode on that day therefore opens at
    // 08:00, week mode opens on weekday 6, and any alarm at 07:xx has already passed when the next
    // alarm is chosen.
    AlarmDialogTest() : m_clock(QDateTime(QDate(2002, 3, 9), QTime(8, 0))) {
        // One wallpaper per season. The test that deletes season4.jpg shows that a March date
        // cannot open without it, while an April date still can.
        for (int s = 1; s <= 4; ++s)
            WritePicture(m_dir, QStringLiteral("graphic\\wallpaper\\season%1.jpg").arg(s),
                         QColor(200, 220, 250), {600, 404}, "JPG");
        // Skin button pictures at exactly these numbers, 65x17 each. Preparing the dialog loads
        // them, so a missing one would fail ShowForm.
        for (int n : {5, 6, 10, 11, 18, 19, 20})
            WritePicture(m_dir, QStringLiteral("graphic\\system\\button%1.jpg").arg(n), Qt::gray, {65, 17},
                         "JPG");
        // Media files for the two members' folders. sample0.jpg is not a media file and must not
        // appear in the file list. Loud.WAV checks that upper-case endings are accepted. wake.wav
        // exists in both folders, so the member decides which file a line names.
        for (const char* file :
             {"sample\\wake.wav", "sample\\lunch.wav", "sample\\meeting.mpg", "sample\\sample0.jpg",
              "team\\wake.wav", "team\\first.wav", "team\\Loud.WAV"})
            m_dir.write(QStringLiteral("movie\\") + QString::fromLatin1(file), QStringLiteral("x"));
        // The alarm folder starts empty, so each test writes only the day, week, everyday or today
        // files it relies on.
        m_dir.mkdir(kAlarm);

        // Program settings file, alarm folder and movie folder, in that order; the movie folder is
        // where the member folders "sample" and "team" live.
        m_core.paths = StartupPaths{QStringLiteral("tvnk.ini"), kAlarm, QStringLiteral("movie\\")};
        Settings& s = m_core.settings;
        s.Title = S(u"予定");
        s.Today = m_clock.now();
        s.ShownDate = m_clock.now();
        // Wallpaper names carry a space on each side, while the files on disk have none. Since the
        // dialog still opens, the names are trimmed before the files are looked up.
        for (int i = 0; i < 4; ++i)
            s.WPSE[static_cast<size_t>(i)] = QStringLiteral(" season%1.jpg ").arg(i + 1);
        s.FontColors = {Rgb{255, 0, 0}, Rgb{0, 128, 0}, Rgb{0, 0, 255}, Rgb{128, 0, 128}};
        // Member 1 is "sample", so a freshly opened dialog lists that folder and shows its name.
        s.CurrentMember = 1;
        s.Okiniiri = 0;
        // Only indices 1, 2 and 4 are asserted. Index 1 is asked before deleting a day's file,
        // index 2 before a double-click removes a line, and index 4 before closing with unsaved
        // changes.
        s.KeiMes = {S(u"一"), S(u"全部消しちゃうよ？"), S(u"このアラームを消しちゃうよ？"), S(u"四"),
                    S(u"保存しないで閉じるよ？")};
        Catalogues& c = m_core.catalogues;
        // Index 0 is an empty placeholder: members are numbered from 1, and MemberCount counts the
        // two real entries. The member bar therefore runs from 1 to 2.
        c.MemberNames = {QString(), S(u"さくら"), S(u"もも")};
        c.MemberDirs = {QString(), QStringLiteral("sample"), QStringLiteral("team")};
        c.MemberCount = 2;
        // Twelve face marks, padded so the tests show the label text is trimmed ("(3)").
        // ShowForm's last argument is 6 + k for mark k, and the mark labels are lblTitle_6 to
        // lblTitle_17, so lblTitle_9 is mark 3 and lblTitle_17 is mark 11.
        for (int k = 0; k < 12; ++k)
            c.FaceMarks[static_cast<size_t>(k)] = QStringLiteral(" (%1) ").arg(k);

        // Records each date the calendar is asked to redraw and answers with an empty string. One
        // test swaps in the real calendar's SetSchedule to time the save end to end.
        m_host.setSchedule = [this](QDate date) {
            m_scheduled.append(date);
            return QString();
        };
        // Counts a completion only when something was playing. This lets a test tell a stop that
        // ended playback apart from one that found nothing to stop.
        m_host.stopPlayback = [this] {
            if (m_viewer.IsPlaying()) {
                m_viewer.Stop();
                ++m_completions;
            }
        };
        // Starts true (see m_viewChecked), so seeing false proves the dialog told the host to
        // uncheck the viewer.
        m_host.setViewChecked = [this](bool on) { m_viewChecked = on; };
        // Snapshots the settings' next alarm time at the moment of the notice. The test can then
        // check that the slot was already filled when the calendar heard of it.
        m_host.nextAlarmChanged = [this] { m_nextAlarmSeen.append(m_core.settings.NextAlarmTime); };
    }
    // The message board's scripted answer is set through a static call, so it outlives the test.
    // Resetting it to Cancel keeps one test's kOk from answering the next test's question.
    ~AlarmDialogTest() override { MessageBoard::setNextAnswer(MessageBoard::kCancel); }

    DialogContext context() {
        return DialogContext{m_dir.folder(), m_core, m_state, m_desktop, m_clock, m_random, m_viewer};
    }
    // Created on first use and then kept for the whole test. Repeated open() calls reuse one
    // dialog, and what it keeps between ShowForm calls (such as the chosen member) carries over.
    AlarmInputDialog& dialog() {
        if (!m_dialog)
            m_dialog = std::make_unique<AlarmInputDialog>(context(), m_host);
        return *m_dialog;
    }
    // Mode 0 is a date, 1 is every day, 2 is a weekday (see the window titles asserted below). kao
    // 6 picks face mark 0. A failed ASSERT here only leaves this helper, so callers carry on after
    // a reported failure.
    void open(QDate date, int mode = 0, int kao = 6) { ASSERT_TRUE(dialog().ShowForm(date, mode, kao)); }

    // Looks a widget up by object name. EXPECT rather than ASSERT reports the missing name and
    // returns null to the caller.
    template <typename T> T* child(const QString& name) const {
        T* found = m_dialog->findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QLabel* label(const QString& name) const { return child<QLabel>(name); }
    // The lblAny_i labels show the bars' values: 0 year, 1 month, 2 day, 3 hour, 4 minute, 5
    // member name, 6 weekday. Hours and minutes are shown with two digits.
    QString any(int i) const { return label(QStringLiteral("lblAny_%1").arg(i))->text(); }
    QScrollBar* bar(int i) const { return child<QScrollBar>(QStringLiteral("hscAny_%1").arg(i)); }
    // Box 0 is the ALARM MESSAGE for the line being added, and box 1 is the day's TODAY MESSAGE.
    QLineEdit* box(int i) const { return child<QLineEdit>(QStringLiteral("txtAny_%1").arg(i)); }
    QListWidget* list() const { return child<QListWidget>(QStringLiteral("lstAny")); }
    QListWidget* files() const { return child<QListWidget>(QStringLiteral("fltMovie")); }
    // Rows read as "HH:MM--message--member folder\file", with an empty message leaving four dashes
    // in a row.
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out.append(list()->item(i)->text());
        return out;
    }
    QStringList fileNames() const {
        QStringList out;
        for (int i = 0; i < files()->count(); ++i)
            out.append(files()->item(i)->text());
        return out;
    }
    void selectFile(const QString& name) const {
        // Exactly one match is required, since file names are unique within a member's folder. A
        // miss or a duplicate stops the helper before it sets the current item.
        const QList<QListWidgetItem*> found = files()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        files()->setCurrentItem(found.first());
    }
    // Sets the time with the bars, the member, the file and the message, then presses ADD.
    void addAlarm(int hour, int minute, int member, const QString& file, const QString& message) {
        // The member goes first because changing it refills the file list, which would discard the
        // file selection. The message goes last because moving the time bars rewrites box 0 with
        // the message of a line at that time.
        bar(5)->setValue(member);
        bar(3)->setValue(hour);
        bar(4)->setValue(minute);
        selectFile(file);
        box(0)->setText(message);
        clickButton(4);
    }
    // Clicks (or double-clicks) a line of the alarm list where a person would.
    void clickLine(int row, bool twice = false) const {
        // Lays the items out first so visualItemRect returns the row's real position even when the
        // list has not been painted since it changed.
        list()->doItemsLayout();
        const QPoint at = list()->visualItemRect(list()->item(row)).center();
        // A double-click reaches a widget as press, release, double-click, release.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        if (twice) {
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, at);
        }
    }
    // SkinButton indices as these tests use them: 0 SAVE, 1 close, 2 test play, 3 delete, 4 ADD, 5
    // remove selected, 6 empty list. A right click is passed to show that those buttons ignore it.
    void clickButton(int index, Qt::MouseButton button = Qt::LeftButton) const {
        QTest::mouseClick(child<SkinButton>(QStringLiteral("picButton_%1").arg(index)), button);
    }
    void expectFixture(const QString& stored, const QString& fixture) const {
        // An empty fixture means it could not be read, so the test stops there instead of
        // comparing against nothing.
        const QByteArray golden = ReadFixture(QStringLiteral("dialogs/") + fixture);
        ASSERT_FALSE(golden.isEmpty()) << fixture.toStdString();
        // Both sides are compared as spaced hex so that a failure shows which bytes differ:
        // encoding, quotes or line ends.
        EXPECT_EQ(m_dir.readBytes(stored).toHex(' '), golden.toHex(' ')) << stored.toStdString();
    }
    // Warnings go through the desktop, and the fake logs each call as text. Only the "ShowMessage"
    // entries are kept, in order; the message board's questions are not in this list.
    QStringList warnings() const {
        QStringList out;
        for (const QString& call : m_desktop.calls) {
            if (call.startsWith(QStringLiteral("ShowMessage")))
                out.append(call);
        }
        return out;
    }

    TempProgramFolder m_dir;
    FakeClock m_clock;
    FakeDesktop m_desktop;
    FakeRandom m_random;
    pemika::testing::FakeViewer m_viewer;
    CalendarCore m_core;
    RunState m_state;
    DialogHost m_host;
    QStringList m_nextAlarmSeen; // the slot's time each time the calendar is told of it
    // Dates passed to setSchedule, in call order; an empty list means the calendar was not asked
    // to redraw.
    QList<QDate> m_scheduled;
    // Number of stops that ended a playing clip.
    int m_completions = 0;
    bool m_viewChecked = true;
    std::unique_ptr<AlarmInputDialog> m_dialog;
};

} // namespace

// 6 + 3 opens on face mark 3, which is lblTitle_9. Its "tag" property is "1" while every other
// mark's is "0".
TEST_F(AlarmDialogTest, DateModeOpensOnTheDateWithItsTimeMemberFilesAndFaceMark) {
    open(QDate(2002, 3, 9), 0, 6 + 3);
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().windowTitle(), QStringLiteral("Input Alarm"));
    EXPECT_EQ(QStringList({any(0), any(1), any(2)}),
              QStringList({QStringLiteral("2002"), QStringLiteral("3"), QStringLiteral("9")}));
    // Today's date starts at the current time.
    EXPECT_EQ(any(3) + u':' + any(4), QStringLiteral("08:00"));
    EXPECT_EQ(any(5), S(u"さくら"));
    // Only the media files, in name order, the first one chosen.
    EXPECT_EQ(fileNames(), QStringList({QStringLiteral("lunch.wav"), QStringLiteral("meeting.mpg"),
                                        QStringLiteral("wake.wav")}));
    EXPECT_EQ(files()->currentRow(), 0);
    EXPECT_EQ(dialog().chosenFaceMark(), 3);
    EXPECT_EQ(label(QStringLiteral("lblTitle_9"))->text(), QStringLiteral("(3)"));
    EXPECT_EQ(label(QStringLiteral("lblTitle_9"))->property("tag").toString(), QStringLiteral("1"));
    EXPECT_EQ(label(QStringLiteral("lblTitle_6"))->property("tag").toString(), QStringLiteral("0"));
    EXPECT_TRUE(box(1)->isEnabled());
    // The fake desktop logs the opening animation; its argument is asserted as logged.
    EXPECT_TRUE(m_desktop.calls.contains(QStringLiteral("AnimateWindowRect 0")));

    // Any other date starts at 00:00.
    open(QDate(2002, 3, 10));
    EXPECT_EQ(any(3) + u':' + any(4), QStringLiteral("00:00"));
    // Another member's folder: upper-case endings are media files too.
    bar(5)->setValue(2);
    EXPECT_EQ(any(5), S(u"もも"));
    EXPECT_EQ(m_core.settings.CurrentMember, 2);
    EXPECT_EQ(fileNames(), QStringList({QStringLiteral("first.wav"), QStringLiteral("Loud.WAV"),
                                        QStringLiteral("wake.wav")}));
}

// Two adds at 07:30 leave one line holding the second one's file and message. The message " 二度目 "
// is stored trimmed, and lines are kept in time order, so 06:05 comes first.
TEST_F(AlarmDialogTest, AddingReplacesTheLineOfTheSameTimeAndAnEmptyMessageReadsBack) {
    open(QDate(2002, 3, 10));
    addAlarm(7, 30, 1, QStringLiteral("wake.wav"), S(u"最初"));
    addAlarm(7, 30, 1, QStringLiteral("lunch.wav"), S(u" 二度目 "));
    addAlarm(6, 5, 2, QStringLiteral("first.wav"), QString());
    EXPECT_EQ(lines(), QStringList({S(u"06:05----team\\first.wav"), S(u"07:30--二度目--sample\\lunch.wav")}));
    EXPECT_TRUE(dialog().listChanged());

    // Clicking the line with the empty message shows it: time, empty message, member and file.
    bar(5)->setValue(1);
    box(0)->setText(QStringLiteral("left over"));
    clickLine(0);
    EXPECT_EQ(any(3) + u':' + any(4), QStringLiteral("06:05"));
    EXPECT_EQ(bar(3)->value(), 6);
    EXPECT_EQ(box(0)->text(), QString());
    EXPECT_EQ(bar(5)->value(), 2);
    EXPECT_EQ(files()->currentItem()->text(), QStringLiteral("first.wav"));

    // Moving the time bars shows the message of a line at that time, or nothing.
    bar(3)->setValue(7);
    bar(4)->setValue(30);
    EXPECT_EQ(box(0)->text(), S(u"二度目"));
    bar(4)->setValue(31);
    EXPECT_EQ(box(0)->text(), QString());
}

// The hour bar steps from 0 down to 23 and back up to 00, and the minute bar from 59 up to 0. The
// labels follow with two digits.
TEST_F(AlarmDialogTest, HourAndMinuteBarsWrapAround) {
    open(QDate(2002, 3, 10));
    ASSERT_EQ(bar(3)->value(), 0);
    bar(3)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar(3)->value(), 23);
    EXPECT_EQ(any(3), QStringLiteral("23"));
    bar(3)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(any(3), QStringLiteral("00"));

    bar(4)->setValue(59);
    EXPECT_EQ(any(4), QStringLiteral("59"));
    bar(4)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar(4)->value(), 0);
    EXPECT_EQ(any(4), QStringLiteral("00"));
}

// The day bar's maximum is the month's length, so February 2002 ends at 28 and March at 31.
TEST_F(AlarmDialogTest, TheDayRangeFollowsTheMonth) {
    open(QDate(2002, 2, 28));
    EXPECT_EQ(bar(2)->maximum(), 28);
    open(QDate(2002, 3, 31));
    EXPECT_EQ(bar(2)->maximum(), 31);
    EXPECT_EQ(bar(2)->value(), 31);
    EXPECT_EQ(any(2), QStringLiteral("31"));
    EXPECT_EQ(dialog().editDate(), QDate(2002, 3, 31));

    // Moving to a shorter month keeps the date real.
    open(QDate(2000, 2, 29));
    bar(0)->setValue(2001);
    EXPECT_EQ(dialog().editDate(), QDate(2001, 2, 28));
    EXPECT_EQ(any(2), QStringLiteral("28"));
    bar(1)->setValue(3);
    bar(2)->setValue(31);
    EXPECT_EQ(dialog().editDate(), QDate(2001, 3, 31));
}

TEST_F(AlarmDialogTest, WeekModeOpensOnTodaysWeekdayAndReadsItsFile) {
    // Weekday files are named week0 (Sunday) to week6 (Saturday). Records are
    // "HH:MM@nmessage@nmember\file" after the header, and the list shows them with "--" in place
    // of "@n".
    m_dir.writeRecords(kAlarm + QStringLiteral("week6.txt"),
                       {kHeaderRecord.toString(), S(u"10:00@n土曜@nsample\\wake.wav")});
    m_dir.writeRecords(kAlarm + QStringLiteral("week0.txt"),
                       {kHeaderRecord.toString(), S(u"11:00@n日曜@nteam\\wake.wav")});
    // 2002-05-01 is a Wednesday, yet the dialog opens on weekday 6, the clock's Saturday.
    open(QDate(2002, 5, 1), 2); // the shown date does not choose the weekday: today, a Saturday, does
    EXPECT_EQ(dialog().windowTitle(), QStringLiteral("Input Alarm(WEEK)"));
    EXPECT_EQ(bar(6)->value(), 6);
    EXPECT_EQ(any(6), QStringLiteral("SAT"));
    EXPECT_EQ(lines(), QStringList({S(u"10:00--土曜--sample\\wake.wav")}));
    EXPECT_TRUE(bar(6)->isVisibleTo(&dialog()));
    EXPECT_FALSE(bar(0)->isVisibleTo(&dialog()));
    EXPECT_FALSE(label(QStringLiteral("lblAny_0"))->isVisibleTo(&dialog()));
    // In week mode the TODAY MESSAGE box is disabled. It shows the reason only as a placeholder,
    // so its text stays empty and cannot be saved as a message.
    EXPECT_FALSE(box(1)->isEnabled());
    EXPECT_EQ(box(1)->placeholderText(), S(u"WEEKモードではTODAY MESSAGEは入力できません"));
    EXPECT_EQ(box(1)->text(), QString()); // a notice, not a message
    EXPECT_EQ(any(1), QStringLiteral("----"));
    EXPECT_EQ(any(3) + u':' + any(4), QStringLiteral("00:00"));
    EXPECT_FALSE(label(QStringLiteral("lblTitle_6"))->isEnabled());

    // Moving the weekday bar loads that weekday's file at once.
    bar(6)->setValue(0); // week0.txt is Sunday's
    EXPECT_EQ(any(6), QStringLiteral("SUN"));
    EXPECT_EQ(lines(), QStringList({S(u"11:00--日曜--team\\wake.wav")}));

    // Every-day mode shows dashes where the year is, keeps the date labels visible and hides the
    // weekday bar.
    open(QDate(2002, 5, 1), 1);
    EXPECT_EQ(dialog().windowTitle(), QStringLiteral("Input Alarm(EVERYDAY)"));
    EXPECT_EQ(any(0), QStringLiteral("--------"));
    EXPECT_TRUE(label(QStringLiteral("lblAny_0"))->isVisibleTo(&dialog()));
    EXPECT_FALSE(bar(6)->isVisibleTo(&dialog()));
    EXPECT_EQ(box(1)->placeholderText(), S(u"EVERYDAYモードではTODAY MESSAGEは入力できません"));
}

TEST_F(AlarmDialogTest, TheTLabelOpensTheAdvancedDialogInDateModeOnly) {
    // The label is fetched in the loop. Because the dialog is reused, the pointer from the last
    // pass is the same widget when date mode is opened again.
    QLabel* t = nullptr;
    for (int mode : {1, 2}) {
        open(QDate(2002, 3, 9), mode);
        t = label(QStringLiteral("lblAdv"));
        QTest::mouseDClick(t, Qt::LeftButton);
        // In every-day and week modes a double-click on "T" creates no advanced dialog at all.
        EXPECT_EQ(dialog().advancedDialog(), nullptr) << mode;
    }
    open(QDate(2002, 3, 9));
    QTest::mouseDClick(t, Qt::LeftButton);
    ASSERT_NE(dialog().advancedDialog(), nullptr);
    EXPECT_TRUE(dialog().advancedDialog()->isVisible());
    EXPECT_EQ(dialog().advancedDialog()->editDate(), QDate(2002, 3, 9));
    EXPECT_EQ(dialog().advancedDialog()->windowTitle(), QStringLiteral("Advanced Alarm"));
}

TEST_F(AlarmDialogTest, SavingADateWritesItsDayFileAndTodayTxtAndTellsTheCalendar) {
    // Out of order, two records of the edited date: the save leaves one per date, sorted.
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/03/12--後の日"), S(u"2002/03/09--古い"),
                        S(u"2002/03/09--新しい"), S(u"2002/03/08--前の日")});
    open(QDate(2002, 3, 9), 0, 6 + 3);
    EXPECT_EQ(box(1)->text(), S(u"新しい")); // the last record of the date
    // A left click on lblTitle_17 chooses mark 11, which the saved day file must carry.
    QTest::mouseClick(label(QStringLiteral("lblTitle_17")), Qt::LeftButton);
    EXPECT_EQ(dialog().chosenFaceMark(), 11);
    addAlarm(12, 0, 1, QStringLiteral("lunch.wav"), QString());
    addAlarm(7, 30, 1, QStringLiteral("wake.wav"), S(u"おはよう"));
    box(1)->setText(S(u" テスト日 "));
    // ShownDate is moved away before the save, to show that the save sets it back to the edited
    // date.
    m_core.settings.ShownDate = QDateTime(QDate(2002, 1, 1), QTime());

    clickButton(0);
    expectFixture(kAlarm + QStringLiteral("sc_20020309.txt"), QStringLiteral("sc_20020309.txt"));
    expectFixture(kAlarm + QStringLiteral("today.txt"), QStringLiteral("today.txt"));
    EXPECT_FALSE(dialog().listChanged());
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(m_scheduled, QList<QDate>{QDate(2002, 3, 9)});
    EXPECT_EQ(m_core.settings.ShownDate.date(), QDate(2002, 3, 9));
    // The next alarm now comes from the saved day: 12:00 is the first after 08:00.
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("12:00"));
    EXPECT_EQ(m_core.settings.NextAlarmFile, QStringLiteral("sample\\lunch.wav"));
    // ...and the calendar hears of it once the slot is filled, to prepare a clip that is close.
    EXPECT_EQ(m_nextAlarmSeen, QStringList{QStringLiteral("12:00")});
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(AlarmDialogTest, SavingADateWithAnEmptyListWritesTheFaceMarkAlone) {
    // With no lines, the day file holds only mark 2, and "today.txt" is written with just its
    // header because there is no message.
    open(QDate(2002, 3, 10), 0, 6 + 2);
    clickButton(0);
    expectFixture(kAlarm + QStringLiteral("sc_20020310.txt"), QStringLiteral("sc_20020310.txt"));
    // No message: "today.txt" holds the header alone.
    EXPECT_EQ(ReadRecordFile(m_dir.path(kAlarm + QStringLiteral("today.txt"))).value,
              QStringList{kHeaderRecord.toString()});
}

TEST_F(AlarmDialogTest, EverydayAndWeekSavesWriteTheHeaderAndAnEmptyListLeavesTheFile) {
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"),
                       {kHeaderRecord.toString(), S(u"05:00@n古い@nsample\\wake.wav")});
    // The every-day file's bytes are kept, to show that saving an emptied list leaves the file as
    // it was and asks no redraw.
    const QByteArray before = m_dir.readBytes(kAlarm + QStringLiteral("everyday.txt"));
    open(QDate(2002, 3, 9), 1);
    ASSERT_EQ(lines().size(), 1);
    clickButton(6); // empty the list
    clickButton(0);
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("everyday.txt")), before);
    EXPECT_TRUE(m_scheduled.isEmpty());

    addAlarm(6, 45, 2, QStringLiteral("wake.wav"), S(u"起床"));
    clickButton(0);
    expectFixture(kAlarm + QStringLiteral("everyday.txt"), QStringLiteral("everyday.txt"));
    // Neither every-day nor weekday saves call setSchedule, so m_scheduled stays empty.
    EXPECT_TRUE(m_scheduled.isEmpty()); // the calendar is not redrawn for every-day alarms
    EXPECT_FALSE(dialog().listChanged());

    open(QDate(2002, 3, 9), 2);
    // Weekday 3 is Wednesday, so this save goes to week3.txt.
    bar(6)->setValue(3);
    addAlarm(9, 0, 1, QStringLiteral("meeting.mpg"), S(u"水曜"));
    clickButton(0);
    expectFixture(kAlarm + QStringLiteral("week3.txt"), QStringLiteral("week3.txt"));
}

// Files as the other platform's program, an editor or a line-end converter leave them: the
// dialog shows what they hold, an untouched SAVE writes their stored form, and the next alarm
// after it is the one that rang before.
TEST_F(AlarmDialogTest, FilesFromElsewhereShowWhatTheyHoldAndAnUntouchedSaveKeepsTheirAlarms) {
    // A UTF-8 byte order mark. Case bytes carry it to show it is read and not written back.
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    const QString a = S(u"07:00@n朝@nsample\\wake.wav");
    const QString b = S(u"09:00@n会議@nsample\\lunch.wav");
    const QByteArray header = '"' + ToCp932(kHeaderRecord) + '"';
    const QByteArray qa = '"' + ToCp932(a) + '"';
    const QByteArray qb = '"' + ToCp932(b) + '"';
    const QByteArray crlf = "\r\n";
    // The stored form a save must produce: every record quoted, CP932 bytes, each record ending in
    // CRLF, the header first.
    const QByteArray stored = header + crlf + qa + crlf + qb + crlf;
    const QStringList lines2{S(u"07:00--朝--sample\\wake.wav"), S(u"09:00--会議--sample\\lunch.wav")};
    struct Case {
        const char* name;
        int mode;
        QString file;
        QByteArray bytes;
        QByteArray saved;
    } cases[] = {
        {"every day: an empty \"\" and an extra line end", 1, QStringLiteral("everyday.txt"),
         header + crlf + qa + crlf + "\"\"" + crlf + qb + crlf + crlf, stored},
        {"a weekday in UTF-8 with CR doubled", 2, QStringLiteral("week6.txt"),
         utf8Mark +
             (u'"' + kHeaderRecord.toString() + S(u"\"\r\r\n\"") + a + S(u"\"\r\r\n\"") + b + S(u"\"\r\r\n"))
                 .toUtf8(),
         stored},
        {"a date in UTF-8", 0, QStringLiteral("sc_20020309.txt"),
         utf8Mark + (S(u"\";3\"\r\n\"") + a + S(u"\"\r\n\"") + b + S(u"\"\r\n")).toUtf8(),
         "\";3\"" + crlf + qa + crlf + qb + crlf},
    };
    // today.txt in UTF-8 with a mark, holding the 9th's message. The date case must show it, and
    // the unchanged message means the file is not rewritten.
    const QByteArray today =
        utf8Mark + S(u"\";ﾌｧｲﾙ形式合わせ\"\r\n\"2002/03/09--今日は休み～\"\r\n").toUtf8();
    m_dir.writeBytes(kAlarm + TodayFileName(), today);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.writeBytes(kAlarm + c.file, c.bytes);
        // Reset before each case, so the asserted 09:00 can only come from this case's save.
        m_core.settings.NextAlarmTime = QStringLiteral("-");
        // The calendar opens a date on the face-mark its day cell shows.
        const Result<std::optional<int>> shown =
            ReadDayFaceMark(m_dir.path(kAlarm + QStringLiteral("sc_20020309.txt")));
        open(QDate(2002, 3, 9), c.mode, 6 + shown.value.value_or(0));
        EXPECT_EQ(lines(), lines2);
        if (c.mode == 0) {
            EXPECT_EQ(box(1)->text(), S(u"今日は休み～"));
            EXPECT_EQ(dialog().chosenFaceMark(), 3);
        }
        // No edits, so the list and texts are what was read. The save still rewrites the alarm
        // file in the stored form.
        clickButton(0); // SAVE, nothing changed
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
        EXPECT_EQ(m_dir.readBytes(kAlarm + c.file).toHex(' '), c.saved.toHex(' '));
        // 07:00 has passed at 08:00: the save leaves 09:00 next, as the file meant.
        EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("09:00"));
        EXPECT_EQ(m_core.settings.NextAlarmMessage, S(u"会議"));
        // The everyday file left in place would add its 07:00 and 09:00 to the next case's
        // next-alarm choice, so each case starts from its own file.
        QFile::remove(m_dir.path(kAlarm + c.file)); // the next case's alarms alone
    }
    // Its date's message unchanged, "today.txt" is not rewritten.
    EXPECT_EQ(m_dir.readBytes(kAlarm + TodayFileName()), today);
}

TEST_F(AlarmDialogTest, DeletingADayAsksFirstAndTakesItsTodayMessageWithIt) {
    // The day file holds face mark 4 and one alarm. today.txt holds a record for the 9th between
    // its neighbours, and deleting must remove only that one.
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020309.txt"),
                       {QStringLiteral(";4"), S(u"07:00@nx@nsample\\wake.wav")});
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/03/08--前の日"), S(u"2002/03/09--消える"),
                        S(u"2002/03/12--後の日")});
    open(QDate(2002, 3, 9), 0, 6 + 4);
    ASSERT_EQ(box(1)->text(), S(u"消える"));

    // Cancel on the board leaves the file and the list as they were. The board's title combines
    // the current member's name with a fixed suffix.
    MessageBoard::setNextAnswer(MessageBoard::kCancel);
    clickButton(3);
    EXPECT_TRUE(m_dir.exists(kAlarm + QStringLiteral("sc_20020309.txt")));
    EXPECT_EQ(lines().size(), 1);
    EXPECT_EQ(MessageBoard::lastBuilt()->windowTitle(), S(u"さくらからのメッセージ"));
    EXPECT_EQ(MessageBoard::lastBuilt()->message(), S(u"全部消しちゃうよ？"));

    // With OK the day file goes away, the 9th's record leaves today.txt (fixture), the list and
    // TODAY MESSAGE empty, and the calendar redraws the 9th.
    MessageBoard::setNextAnswer(MessageBoard::kOk);
    clickButton(3);
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("sc_20020309.txt")));
    expectFixture(kAlarm + QStringLiteral("today.txt"), QStringLiteral("today_after_delete.txt"));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(box(1)->text(), QString());
    EXPECT_EQ(m_scheduled, QList<QDate>{QDate(2002, 3, 9)});

    // Without a file there is nothing to ask.
    MessageBoard::setNextAnswer(MessageBoard::kOk);
    // QPointer follows the last board built. Comparing it after the third press shows that no new
    // board was made when there was no file to delete.
    const QPointer<MessageBoard> last = MessageBoard::lastBuilt();
    clickButton(3);
    EXPECT_EQ(MessageBoard::lastBuilt(), last);
}

TEST_F(AlarmDialogTest, DeletingTheEverydayFileLeavesTodayTxtAlone) {
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"),
                       {kHeaderRecord.toString(), S(u"05:00@n毎日@nsample\\wake.wav")});
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/03/09--残る")});
    // Kept so that deleting the every-day file can be shown to leave the 9th's TODAY MESSAGE
    // untouched.
    const QByteArray today = m_dir.readBytes(kAlarm + QStringLiteral("today.txt"));
    open(QDate(2002, 3, 9), 1);
    MessageBoard::setNextAnswer(MessageBoard::kOk);
    clickButton(3);
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("everyday.txt")));
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("today.txt")), today);
    EXPECT_EQ(box(1)->placeholderText(), S(u"EVERYDAYモードではTODAY MESSAGEは入力できません"));
}

TEST_F(AlarmDialogTest, ClosingAsksOnlyAfterAnAddOrADoubleClickRemoval) {
    // Three lines in team's folder; the file's four records are the face mark plus those three.
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020310.txt"),
                       {QStringLiteral(";0"), S(u"07:00@na@nteam\\wake.wav"), S(u"08:00@nb@nteam\\wake.wav"),
                        S(u"09:00@nc@nteam\\wake.wav")});
    open(QDate(2002, 3, 10));
    bar(5)->setValue(2);
    // Removing with the buttons changes nothing that is asked about.
    list()->setCurrentRow(2);
    clickButton(5);
    EXPECT_EQ(lines().size(), 2);
    MessageBoard::setNextAnswer(MessageBoard::kCancel);
    clickButton(1);
    EXPECT_FALSE(dialog().isVisible());

    open(QDate(2002, 3, 10));
    bar(5)->setValue(2);
    MessageBoard::setNextAnswer(MessageBoard::kOk);
    // A double-click removal asks first (board answer OK). It then marks the list changed and
    // resets the member to 1 and the message to empty.
    clickLine(1, true);
    EXPECT_EQ(lines(), QStringList({QStringLiteral("07:00--a--team\\wake.wav"),
                                    QStringLiteral("09:00--c--team\\wake.wav")}));
    EXPECT_EQ(MessageBoard::lastBuilt()->message(), S(u"このアラームを消しちゃうよ？"));
    EXPECT_TRUE(dialog().listChanged());
    EXPECT_EQ(bar(5)->value(), 1); // back to the first member
    EXPECT_EQ(box(0)->text(), QString());

    // Close now asks with the unsaved-changes text. Cancel keeps the dialog and OK closes it, and
    // the day file still has its four records.
    MessageBoard::setNextAnswer(MessageBoard::kCancel);
    clickButton(1);
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(MessageBoard::lastBuilt()->message(), S(u"保存しないで閉じるよ？"));
    MessageBoard::setNextAnswer(MessageBoard::kOk);
    clickButton(1);
    EXPECT_FALSE(dialog().isVisible());
    // Nothing was saved.
    EXPECT_EQ(ReadRecordFile(m_dir.path(kAlarm + QStringLiteral("sc_20020310.txt"))).value.size(), 4);
}

TEST_F(AlarmDialogTest, ClosingWithChangesPutsAPlayingViewerAwaySoTheBoardCanAsk) {
    open(QDate(2002, 3, 10));
    addAlarm(7, 0, 1, QStringLiteral("meeting.mpg"), QString());
    // A movie is started with TEST. ViewerShown is set by hand because the fake viewer does not
    // update RunState.
    clickButton(2); // the movie plays in the shown viewer
    m_state.ViewerShown = true;
    MessageBoard::setNextAnswer(MessageBoard::kOk);
    // Closing with changes stops the clip (one completion), hides the viewer, clears the state and
    // unchecks the view before the board asks.
    clickButton(1);
    EXPECT_FALSE(m_viewer.IsShown());
    EXPECT_EQ(m_completions, 1);
    EXPECT_FALSE(m_state.ViewerShown);
    EXPECT_FALSE(m_viewChecked);
    EXPECT_FALSE(dialog().isVisible());
}

TEST_F(AlarmDialogTest, TextsTheRecordsCannotHoldAreRefusedAndNothingIsSaved) {
    open(QDate(2002, 3, 10));
    // Each refused message leaves the list empty and gives one warning naming ALARM MESSAGE. These
    // texts contain a quote (records are quoted), "--" or "@n" (the separators), or end in "-";
    // "ends- " is trimmed to "ends-". The calls are cleared each time so warnings count one
    // message at a time.
    for (const QString& message : {S(u"say \"hi\""), S(u"a--b"), S(u"a@nb"), S(u"ends-"), S(u"ends- ")}) {
        m_desktop.calls.clear();
        addAlarm(7, 0, 1, QStringLiteral("wake.wav"), message);
        EXPECT_TRUE(lines().isEmpty()) << message.toStdString();
        ASSERT_EQ(warnings().size(), 1) << message.toStdString();
        EXPECT_TRUE(warnings()[0].contains(QStringLiteral("ALARM MESSAGE")));
    }
    // A single dash inside the text is accepted, so only a dash at the end or a doubled dash is
    // refused.
    addAlarm(7, 0, 1, QStringLiteral("wake.wav"), S(u"a-b"));
    EXPECT_EQ(lines().size(), 1);

    m_desktop.calls.clear();
    // A quote in the TODAY MESSAGE stops the whole save: one warning, and neither the day file nor
    // today.txt is created. Without the quote the same SAVE succeeds.
    box(1)->setText(S(u"引用\"符"));
    clickButton(0);
    EXPECT_EQ(warnings().size(), 1);
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("sc_20020310.txt")));
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("today.txt")));
    box(1)->setText(S(u"引用符"));
    clickButton(0);
    EXPECT_TRUE(m_dir.exists(kAlarm + QStringLiteral("sc_20020310.txt")));
}

TEST_F(AlarmDialogTest, MovingToAnotherDateShowsThatDatesOwnFaceMark) {
    // The 10th has its own file with mark 5, and the 11th has none.
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020310.txt"), {QStringLiteral(";5")});
    open(QDate(2002, 3, 9), 0, 6 + 3);
    // Moving the day bar rereads that date's mark: 5 on the 10th, 0 on the 11th where no file
    // exists.
    bar(2)->setValue(10);
    EXPECT_EQ(dialog().chosenFaceMark(), 5);
    bar(2)->setValue(11);
    EXPECT_EQ(dialog().chosenFaceMark(), 0);
    clickButton(0);
    // The save goes to the date on the bars, written as one quoted record and CRLF. The 10th's
    // file keeps its ";5".
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("sc_20020311.txt")), QByteArray("\";0\"\r\n"));
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("sc_20020310.txt")), QByteArray("\";5\"\r\n"));
}

TEST_F(AlarmDialogTest, RightClicksOnFaceMarksAndButtonsDoNothing) {
    // Opened on mark 1. The right click on lblTitle_12 (mark 6) leaves it, and the left click
    // chooses it.
    open(QDate(2002, 3, 10), 0, 6 + 1);
    QTest::mouseClick(label(QStringLiteral("lblTitle_12")), Qt::RightButton);
    EXPECT_EQ(dialog().chosenFaceMark(), 1);
    QTest::mouseClick(label(QStringLiteral("lblTitle_12")), Qt::LeftButton);
    EXPECT_EQ(dialog().chosenFaceMark(), 6);

    // Right clicks on ADD and on close do nothing: no line is added and the dialog stays up.
    clickButton(4, Qt::RightButton); // add
    EXPECT_TRUE(lines().isEmpty());
    clickButton(1, Qt::RightButton); // close
    EXPECT_TRUE(dialog().isVisible());
}

TEST_F(AlarmDialogTest, AMissingMemberFolderListsNothingAndDisablesAddAndTest) {
    // team's folder is removed while member 2 stays current, so the dialog opens on a member with
    // no folder.
    QDir(m_dir.path(QStringLiteral("movie\\team"))).removeRecursively();
    m_core.settings.CurrentMember = 2; // the dialog opens on it
    open(QDate(2002, 3, 10));
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(bar(5)->value(), 2);
    EXPECT_EQ(files()->count(), 0);
    EXPECT_FALSE(child<SkinButton>(QStringLiteral("picButton_4"))->isEnabled());
    EXPECT_FALSE(child<SkinButton>(QStringLiteral("picButton_2"))->isEnabled());
    // Calling AddAlarm directly, bypassing the disabled button, still adds nothing with no file to
    // name.
    dialog().AddAlarm();
    EXPECT_TRUE(lines().isEmpty());
    bar(5)->setValue(1);
    // Back on member 1 the folder exists, the files are listed and ADD is enabled again.
    EXPECT_TRUE(child<SkinButton>(QStringLiteral("picButton_4"))->isEnabled());
}

TEST_F(AlarmDialogTest, WithoutMembersTheMemberBarIsOffAndNothingCanBeAdded) {
    // Only the placeholder entry remains. With MemberCount 0 the bar still spans 1 to 1 but is
    // disabled, and no file list can be built.
    m_core.catalogues.MemberNames = {QString()};
    m_core.catalogues.MemberDirs = {QString()};
    m_core.catalogues.MemberCount = 0;
    open(QDate(2002, 3, 10));
    EXPECT_FALSE(bar(5)->isEnabled());
    EXPECT_EQ(bar(5)->minimum(), 1);
    EXPECT_EQ(bar(5)->maximum(), 1);
    EXPECT_EQ(files()->count(), 0);
    dialog().AddAlarm();
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(AlarmDialogTest, DroppedFilesAreCopiedAndAFailureNamesTheFile) {
    TempProgramFolder outside;
    outside.write(QStringLiteral("new.wav"), QStringLiteral("new"));
    open(QDate(2002, 3, 10));
    // Dropped on the list as a file manager drops them: a list of local file links.
    QMimeData links;
    links.setUrls({QUrl::fromLocalFile(outside.path(QStringLiteral("new.wav"))),
                   QUrl::fromLocalFile(outside.path(QStringLiteral("missing.wav")))});
    QWidget* target = files()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The enter event must be accepted, or the drop that follows would not be delivered to the
    // list.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // new.wav is copied into the current member's folder and listed in name order. missing.wav
    // gives the single warning, which names it.
    EXPECT_EQ(fileNames(), QStringList({QStringLiteral("lunch.wav"), QStringLiteral("meeting.mpg"),
                                        QStringLiteral("new.wav"), QStringLiteral("wake.wav")}));
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("missing.wav")));
    // Its own copy dropped back onto the folder stays whole.
    dialog().DropFiles({m_dir.path(QStringLiteral("movie\\sample\\wake.wav"))});
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\sample\\wake.wav")), QByteArray("x"));
}

TEST_F(AlarmDialogTest, APreparationFailureSaysWhatAndTheDialogStaysClosed) {
    // Without season4.jpg, ShowForm for a March date returns false, the dialog is not shown and
    // exactly one warning is given.
    QFile::remove(m_dir.path(QStringLiteral("graphic\\wallpaper\\season4.jpg")));
    EXPECT_FALSE(dialog().ShowForm(QDate(2002, 3, 9), 0, 6));
    EXPECT_FALSE(dialog().isVisible());
    ASSERT_EQ(warnings().size(), 1);
    const QString message = warnings()[0];
    // The warning names the missing picture and also carries the text about the member folder,
    // with the current member's folder path.
    EXPECT_TRUE(message.contains(QStringLiteral("season4.jpg")));
    EXPECT_TRUE(message.contains(S(u"設定したMemberDir(Wav,Avi等の場所)が誤っている可能性があります")));
    EXPECT_TRUE(message.contains(m_dir.path(QStringLiteral("movie\\sample")) +
                                 S(u"  のパスが存在しているか確認してください")));
    // Spring's picture is there: an April date opens.
    open(QDate(2002, 4, 1));
}

TEST_F(AlarmDialogTest, TestPlayPlaysTheChosenFileOrHidesAShownViewer) {
    open(QDate(2002, 3, 10));
    selectFile(QStringLiteral("meeting.mpg"));
    clickButton(2);
    ASSERT_EQ(m_viewer.plays.size(), 1);
    // The fake records "path|1" for a movie and "path|2" for a sound, as these two assertions
    // show.
    EXPECT_EQ(m_viewer.plays[0],
              m_dir.path(QStringLiteral("movie\\sample\\meeting.mpg")) + QStringLiteral("|1"));

    // The viewer is up and playing: the button stops it and hides it, nothing more.
    m_state.ViewerShown = true;
    clickButton(2);
    EXPECT_EQ(m_completions, 1);
    EXPECT_FALSE(m_viewer.IsShown());
    EXPECT_FALSE(m_state.ViewerShown);
    EXPECT_FALSE(m_viewChecked);
    EXPECT_EQ(m_viewer.plays.size(), 1);

    // A sound plays without the window and is stopped before the next one plays.
    selectFile(QStringLiteral("wake.wav"));
    // Two presses on a sound make plays 2 and 3. The second press stopped the still-playing first
    // sound, which brings completions to 2.
    clickButton(2);
    clickButton(2);
    EXPECT_EQ(m_viewer.plays.size(), 3);
    EXPECT_EQ(m_viewer.plays[2],
              m_dir.path(QStringLiteral("movie\\sample\\wake.wav")) + QStringLiteral("|2"));
    EXPECT_EQ(m_completions, 2);
}

TEST_F(AlarmDialogTest, BoxesCountTheirLimitInCp932Bytes) {
    // This test builds its own dialog on a real QtDesktop in place of the fixture's fake, and
    // drives its boxes with key events and the clipboard.
    QtDesktop desktop(QStringLiteral("Pemika"));
    AlarmInputDialog real(
        DialogContext{m_dir.folder(), m_core, m_state, desktop, m_clock, m_random, m_viewer}, m_host);
    ASSERT_TRUE(real.ShowForm(QDate(2002, 3, 10), 0, 6));
    auto* message = real.findChild<QLineEdit*>(QStringLiteral("txtAny_0"));
    message->setFocus();
    // Each full-width character is 2 CP932 bytes. Of 25 typed, 20 are kept, which is 40 bytes, the
    // ALARM MESSAGE limit.
    for (int i = 0; i < 25; ++i)
        QTest::sendKeyEvent(QTest::Click, message, Qt::Key_unknown, S(u"あ"), Qt::NoModifier);
    EXPECT_EQ(message->text(), QString(20, QChar(u'あ')));
    auto* today = real.findChild<QLineEdit*>(QStringLiteral("txtAny_1"));
    today->clear();
    QApplication::clipboard()->setText(S(u"ab") + QString(21, QChar(u'い')));
    // The paste is cut to what fits rather than refused: "ab" is 2 bytes, and 19 of the 21
    // characters add 38, for 40 in all.
    today->paste(); // 2 + 38 bytes fit: the 20th full-width character would make 42
    EXPECT_EQ(today->text(), S(u"ab") + QString(19, QChar(u'い')));

    real.OpenAdvanced();
    ASSERT_NE(real.advancedDialog(), nullptr);
    auto* extended = real.advancedDialog()->findChild<QPlainTextEdit*>(QStringLiteral("txtAny_1"));
    // 70 characters are inserted and 65 kept, which is 130 bytes, the extended message's limit.
    extended->insertPlainText(QString(70, QChar(u'い')));
    EXPECT_EQ(extended->toPlainText(), QString(65, QChar(u'い')));
    delete real.advancedDialog();
}

TEST_F(AlarmDialogTest, SavingAFullMonthRedrawsTheCalendarAndIsTimed) {
    // A month of day files and a year of TODAY MESSAGEs: more than a user keeps.
    QStringList today{kHeaderRecord.toString()};
    // 365 records, one per day of 2002, so writing "today.txt" handles a full year while keeping
    // the 9th's record in place.
    for (int d = 1; d <= 365; ++d)
        today.append(DateText(QDate(2002, 1, 1).addDays(d - 1)) + S(u"--予定のある日"));
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"), today);
    // Every March day has a file with mark 1 and two alarms, so the calendar's redraw reads a full
    // month.
    for (int d = 1; d <= 31; ++d)
        m_dir.writeRecords(
            kAlarm + DayFileName(QDate(2002, 3, d)),
            {QStringLiteral(";1"), S(u"07:00@n朝@nsample\\wake.wav"), S(u"21:00@n夜@nsample\\lunch.wav")});
    // The real calendar redraws its month as part of the save.
    CalendarWindow calendar(m_dir.folder(), m_core, m_state, m_desktop, m_clock, m_random, m_viewer);
    // The real calendar's redraw becomes the host callback, so its cost is inside each timed Save.
    m_host.setSchedule = [&calendar](QDate date) { return calendar.SetSchedule(date); };
    open(QDate(2002, 3, 9));
    // 24 alarms, one at quarter past each hour.
    for (int h = 0; h < 24; ++h)
        addAlarm(h, 15, 1, QStringLiteral("wake.wav"), S(u"毎時のアラームです"));
    box(1)->setText(S(u"保存の速さ"));
    QList<qint64> times;
    // Nine saves. After sorting, element 4 is the median; RecordProperty adds it to the test
    // report and the print shows the worst as well.
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer timer;
        timer.start();
        dialog().Save();
        times.append(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    const double medianMs = static_cast<double>(times[4]) / 1e6;
    RecordProperty("save_median_ms", QString::number(medianMs, 'f', 2).toStdString());
    std::printf("save of a date: median %.2f ms, worst %.2f ms\n", medianMs,
                static_cast<double>(times.last()) / 1e6);
    EXPECT_TRUE(warnings().isEmpty());
    // The 9th (cell 13) shows the face-mark just saved, the 10th its own.
    EXPECT_EQ(calendar.findChild<QLabel*>(QStringLiteral("lblMark_13"))->text().trimmed(),
              QStringLiteral("(0)"));
    EXPECT_EQ(calendar.findChild<QLabel*>(QStringLiteral("lblMark_14"))->text().trimmed(),
              QStringLiteral("(1)"));
}

TEST_F(AlarmDialogTest, TheTrayMenuAndMinimisingHideTheDialogUnlessABoardAsks) {
    CalendarWindow calendar(m_dir.folder(), m_core, m_state, m_desktop, m_clock, m_random, m_viewer);
    // The calendar hides the input dialog through this callback, so the test can see both the tray
    // menu's and the minimise button's effect on it.
    calendar.hideAlarmDialog = [this] { dialog().hide(); };
    QAction* mnuSche = calendar.popUpMenu()->findChild<QAction*>(QStringLiteral("mnuSche"));
    ASSERT_NE(mnuSche, nullptr);
    EXPECT_EQ(mnuSche->text(), S(u"InputAlarmの非表示"));
    open(QDate(2002, 3, 9));
    // A nonzero PromptDepth stands for a board that is asking. The menu item leaves the dialog up
    // then, and hides it once the depth is 0.
    m_state.PromptDepth = 1;
    mnuSche->trigger();
    EXPECT_TRUE(dialog().isVisible());
    m_state.PromptDepth = 0;
    mnuSche->trigger();
    EXPECT_FALSE(dialog().isVisible());

    open(QDate(2002, 3, 9));
    // Skin button 4 minimises the calendar and hides the dialog with it.
    calendar.ClickSkinButton(4); // minimise to the notification area
    EXPECT_FALSE(dialog().isVisible());
}

// pemika_config imports into the day the dialog shows: the user's SAVE keeps the imported alarm,
// shows it and says so.
TEST_F(AlarmDialogTest, AnAlarmImportedWhileTheDialogIsOpenIsSavedWithTheUsersOwn) {
    // The day starts with one lunch alarm. The import adds a line at 18:00 that the open dialog
    // has not read.
    const QString lunch = S(u"12:00@n昼@nsample\\lunch.wav");
    const QString imported = S(u"18:00@n取り込み@nteam\\wake.wav");
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020309.txt"), {QStringLiteral(";3"), lunch});
    open(QDate(2002, 3, 9), 0, 6 + 3);
    ASSERT_EQ(lines().size(), 1);

    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\sc_20020309.txt"), {QStringLiteral(";0"), imported});
    FakeDesktop config;
    // The import uses its own fake desktop, so its messages stay out of warnings(). The only
    // merged file is the day shown in the dialog.
    ASSERT_EQ(ImportAlarms(m_dir.folder(), kAlarm, config).merged,
              QStringList{QStringLiteral("sc_20020309.txt")});

    addAlarm(7, 30, 1, QStringLiteral("wake.wav"), S(u"おはよう"));
    m_desktop.calls.clear();
    clickButton(0);
    const QString morning = S(u"07:30@nおはよう@nsample\\wake.wav");
    // The saved file holds the user's 07:30, the lunch read at open and the imported 18:00, in
    // time order after the face mark. The list is redrawn to match.
    EXPECT_EQ(ReadRecordFile(m_dir.path(kAlarm + QStringLiteral("sc_20020309.txt"))).value,
              QStringList({QStringLiteral(";3"), morning, lunch, imported}));
    EXPECT_EQ(lines(), QStringList({AlarmList::LineOf(morning), AlarmList::LineOf(lunch),
                                    AlarmList::LineOf(imported)}));
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(S(u"ほかのプログラムが追加した予定 1 件をあわせて保存しました")))
        << warnings()[0].toStdString();
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("sc_20020309.txt"))) << warnings()[0].toStdString();
    EXPECT_FALSE(dialog().listChanged());

    // The merged file is the dialog's starting point now: the next SAVE merges nothing.
    m_desktop.calls.clear();
    clickButton(0);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
    EXPECT_EQ(ReadRecordFile(m_dir.path(kAlarm + QStringLiteral("sc_20020309.txt"))).value.size(), 4);
}

TEST_F(AlarmDialogTest, WhileTheOtherProgramHoldsTheFolderSaveFailsNamingTheLockAndKeepsTheEdits) {
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020309.txt"),
                       {QStringLiteral(";3"), S(u"12:00@n昼@nsample\\lunch.wav")});
    open(QDate(2002, 3, 9), 0, 6 + 3);
    const QByteArray before = m_dir.readBytes(kAlarm + QStringLiteral("sc_20020309.txt"));
    // The lock file named by AlarmFolderLock in the alarm folder, held as another program would
    // hold it. tryLock(0) takes it without waiting.
    QLockFile other(m_dir.path(kAlarm) + u'/' + AlarmFolderLock::FileName());
    ASSERT_TRUE(other.tryLock(0));

    addAlarm(7, 30, 1, QStringLiteral("wake.wav"), S(u"おはよう"));
    box(1)->setText(S(u"入力中"));
    m_desktop.calls.clear();
    QElapsedTimer waited;
    waited.start();
    clickButton(0);
    // The save gives up after the lock's wait; 2 s of slack allows for a slow machine.
    EXPECT_LT(waited.elapsed(), AlarmFolderLock::kWaitMs + 2000);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(AlarmFolderLock::FileName())) << warnings()[0].toStdString();
    // The failed save writes neither file, and the edits stay: two lines, the typed TODAY MESSAGE
    // and the changed flag.
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("sc_20020309.txt")), before);
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("today.txt")));
    EXPECT_EQ(lines().size(), 2);
    EXPECT_EQ(box(1)->text(), S(u"入力中"));
    EXPECT_TRUE(dialog().listChanged());

    // Once the lock is released the same edits save: the face mark plus two alarms.
    other.unlock();
    m_desktop.calls.clear();
    clickButton(0);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
    EXPECT_EQ(ReadRecordFile(m_dir.path(kAlarm + QStringLiteral("sc_20020309.txt"))).value.size(), 3);
}

// --- the advanced day dialog --------------------------------------------------------------------

namespace {

// Opens the advanced day dialog from the input dialog, on a given date, and finds its widgets by
// object name.
class AdvancedDialogTest : public AlarmDialogTest {
protected:
    AdvancedDayDialog& advanced(QDate date) {
        // The input dialog must be open on the date first, because the advanced dialog is opened
        // from it and takes its date.
        open(date);
        dialog().OpenAdvanced();
        EXPECT_NE(dialog().advancedDialog(), nullptr);
        return *dialog().advancedDialog();
    }
    template <typename T> T* part(const QString& name) const {
        T* found = m_dialog->advancedDialog()->findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QPlainTextEdit* message() const { return part<QPlainTextEdit>(QStringLiteral("txtAny_1")); }
    QLineEdit* firstMessage() const { return part<QLineEdit>(QStringLiteral("txtAny_0")); }
    QString alarmLabel() const { return part<QLabel>(QStringLiteral("lblAlarm"))->text(); }
    QScrollBar* advancedBar(int i) const { return part<QScrollBar>(QStringLiteral("hscAny_%1").arg(i)); }
};

} // namespace

// A new day starts with no first alarm ("Nothing"). The saved file (fixture) holds three lines of
// text and the first alarm's message, and SAVE leaves the dialog open.
TEST_F(AdvancedDialogTest, AThreeLineMessageAndNoFirstAlarmSurviveSaveAndLoad) {
    AdvancedDayDialog& day = advanced(QDate(2002, 3, 9));
    EXPECT_EQ(alarmLabel(), QStringLiteral("Nothing"));
    message()->setPlainText(S(u"一行目\n二行目\n三行目"));
    firstMessage()->setText(S(u"朝です"));
    day.ClickSkinButton(0);
    expectFixture(kAlarm + QStringLiteral("AdMessage_20020309.txt"),
                  QStringLiteral("AdMessage_20020309.txt"));
    EXPECT_TRUE(day.isVisible());

    // "\Nothing" reads back as no first alarm and leaves the member where it was.
    advancedBar(5)->setValue(2);
    day.ShowForm(QDate(2002, 3, 9));
    EXPECT_EQ(message()->toPlainText(), S(u"一行目\n二行目\n三行目"));
    EXPECT_EQ(firstMessage()->text(), S(u"朝です"));
    EXPECT_EQ(alarmLabel(), QStringLiteral("Nothing"));
    EXPECT_EQ(advancedBar(5)->value(), 2);
}

TEST_F(AdvancedDialogTest, TheFirstAlarmIsSetSavedAndShownWithItsMember) {
    AdvancedDayDialog& day = advanced(QDate(2002, 3, 11));
    // The member goes first, because changing it refills the file list the selection is made in.
    advancedBar(5)->setValue(2);
    auto* list = part<QListWidget>(QStringLiteral("fltMovie"));
    list->setCurrentItem(list->findItems(QStringLiteral("first.wav"), Qt::MatchExactly).first());
    // Button 4 sets the first alarm to the chosen file. The label shows the file's name without
    // its folder.
    day.ClickSkinButton(4);
    EXPECT_EQ(alarmLabel(), QStringLiteral("first.wav"));
    message()->setPlainText(S(u"休み"));
    day.ClickSkinButton(0);
    expectFixture(kAlarm + QStringLiteral("AdMessage_20020311.txt"),
                  QStringLiteral("AdMessage_20020311.txt"));

    // Another date has no file: empty fields. Back on the 11th the member follows the file.
    advancedBar(5)->setValue(1);
    advancedBar(2)->setValue(12);
    EXPECT_EQ(day.editDate(), QDate(2002, 3, 12));
    EXPECT_EQ(message()->toPlainText(), QString());
    EXPECT_EQ(alarmLabel(), QStringLiteral("Nothing"));
    advancedBar(2)->setValue(11);
    EXPECT_EQ(message()->toPlainText(), S(u"休み"));
    EXPECT_EQ(alarmLabel(), QStringLiteral("first.wav"));
    EXPECT_EQ(advancedBar(5)->value(), 2);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("first.wav"));

    // Cleared, it is saved as "\Nothing".
    day.ClickSkinButton(5);
    day.ClickSkinButton(0);
    EXPECT_EQ(LoadAdMessage(m_dir.path(kAlarm + QStringLiteral("AdMessage_20020311.txt"))).value.firstAlarm,
              kNoFirstAlarm.toString());
}

TEST_F(AdvancedDialogTest, AFirstAlarmOfARemovedMemberIsKeptAsItIs) {
    // The first alarm's folder "gone" is none of the members' folders. It is shown by file name,
    // the member bar stays at 1, and an untouched save writes the same bytes back.
    m_dir.writeRecords(kAlarm + QStringLiteral("AdMessage_20020309.txt"),
                       {S(u"旅行"), QStringLiteral("gone\\old.wav"), S(u"出発")});
    const QByteArray before = m_dir.readBytes(kAlarm + QStringLiteral("AdMessage_20020309.txt"));
    AdvancedDayDialog& day = advanced(QDate(2002, 3, 9));
    EXPECT_TRUE(day.isVisible());
    EXPECT_EQ(alarmLabel(), QStringLiteral("old.wav"));
    EXPECT_EQ(advancedBar(5)->value(), 1);
    day.ClickSkinButton(0);
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("AdMessage_20020309.txt")), before);
}

// One free text cannot be merged: SAVE refuses, shows the other program's text, keeps the user's,
// and the next SAVE writes it.
TEST_F(AdvancedDialogTest, AMessageAnotherProgramWroteIsNotOverwrittenUnseenAndTheTypedTextStays) {
    // The text is typed first; the file is written afterwards, so it differs from what the dialog
    // loaded for the 9th.
    AdvancedDayDialog& day = advanced(QDate(2002, 3, 9));
    message()->setPlainText(S(u"入力した\n二行目"));
    firstMessage()->setText(S(u"朝です"));
    const QString path = m_dir.path(kAlarm + QStringLiteral("AdMessage_20020309.txt"));
    ASSERT_EQ(
        WriteAdMessage(path, AdMessage{S(u"取り込んだ"), QStringLiteral("team\\first.wav"), S(u"起きて")}),
        QString());
    const QByteArray theirs = m_dir.readBytes(kAlarm + QStringLiteral("AdMessage_20020309.txt"));

    m_desktop.calls.clear();
    // SAVE refuses: one warning naming the file and showing the other text. The file keeps their
    // bytes and the boxes keep what was typed.
    day.ClickSkinButton(0);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("AdMessage_20020309.txt")))
        << warnings()[0].toStdString();
    EXPECT_TRUE(warnings()[0].contains(S(u"取り込んだ"))) << warnings()[0].toStdString();
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("AdMessage_20020309.txt")), theirs);
    EXPECT_EQ(message()->toPlainText(), S(u"入力した\n二行目"));
    EXPECT_EQ(firstMessage()->text(), S(u"朝です"));

    // The second SAVE writes the typed text, with its newline stored as CRLF and no first alarm.
    m_desktop.calls.clear();
    day.ClickSkinButton(0);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
    EXPECT_EQ(LoadAdMessage(path).value,
              (AdMessage{S(u"入力した\r\n二行目"), kNoFirstAlarm.toString(), S(u"朝です")}));
}

TEST_F(AdvancedDialogTest, DeletingAsksAndWithoutAFileSaysSo) {
    AdvancedDayDialog& day = advanced(QDate(2002, 3, 9));
    // With no file for the 9th there is nothing to delete: one warning, through the desktop, with
    // the ending asserted below.
    day.ClickSkinButton(3);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].endsWith(S(u"|0|1|削除すべき拡張テキストファイルが存在しません")));

    m_dir.writeRecords(kAlarm + QStringLiteral("AdMessage_20020310.txt"),
                       {S(u"残す"), QStringLiteral("\\Nothing"), QString()});
    advancedBar(2)->setValue(10);
    ASSERT_EQ(message()->toPlainText(), S(u"残す"));
    m_desktop.calls.clear();
    // The advanced dialog asks through the desktop, not the message board, so the answer is
    // scripted on the fake desktop. Cancel keeps the file and OK deletes it and empties the text.
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    day.ClickSkinButton(3);
    EXPECT_TRUE(m_dir.exists(kAlarm + QStringLiteral("AdMessage_20020310.txt")));
    EXPECT_TRUE(warnings()[0].endsWith(S(u"|1|1|選択した日付の拡張テキストファイルを削除します")));
    m_desktop.setNextAnswer(Desktop::Answer::Ok);
    day.ClickSkinButton(3);
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("AdMessage_20020310.txt")));
    EXPECT_EQ(message()->toPlainText(), QString());

    // Closing loses edits without a question and unloads the dialog.
    message()->setPlainText(S(u"保存しない"));
    m_desktop.calls.clear();
    day.ClickSkinButton(1);
    // Close unloads the dialog with a deferred delete. Posted deletes are sent so that
    // advancedDialog() reads null before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog().advancedDialog(), nullptr);
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("AdMessage_20020310.txt")));
}

TEST_F(AlarmDialogTest, StoredTextsLongerThanTheBoxesLimitsAreShownWholeAndSavedBackByteForByte) {
    // 60 bytes in the 40-byte TODAY MESSAGE, 200 in the 130-byte extended message, 60 ASCII
    // characters in the 40-byte first-alarm message (the character limit cuts those too).
    const QString today = QString(30, QChar(u'長'));
    const QString extended = QString(100, QChar(u'文'));
    const QString first = QString(60, QChar(u'a'));
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), QStringLiteral("2002/03/10--") + today});
    m_dir.writeRecords(kAlarm + QStringLiteral("AdMessage_20020310.txt"),
                       {extended, QStringLiteral("sample\\wake.wav"), first});
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020310.txt"), {QStringLiteral(";2")});
    const QByteArray todayBefore = m_dir.readBytes(kAlarm + QStringLiteral("today.txt"));
    const QByteArray adBefore = m_dir.readBytes(kAlarm + QStringLiteral("AdMessage_20020310.txt"));

    // A real desktop, as in the byte-limit test, so the boxes apply their limits to typing.
    QtDesktop desktop(QStringLiteral("Pemika"));
    AlarmInputDialog real(
        DialogContext{m_dir.folder(), m_core, m_state, desktop, m_clock, m_random, m_viewer}, m_host);
    ASSERT_TRUE(real.ShowForm(QDate(2002, 3, 10), 0, 6));
    auto* todayBox = real.findChild<QLineEdit*>(QStringLiteral("txtAny_1"));
    EXPECT_EQ(todayBox->text(), today);
    // Saving right after opening writes the long text back unchanged instead of cutting it to the
    // limit.
    real.Save();
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("today.txt")), todayBefore);

    // Typing adds nothing while the text is over the limit; deleting works and frees room.
    todayBox->setFocus();
    todayBox->end(false);
    QTest::sendKeyEvent(QTest::Click, todayBox, Qt::Key_unknown, S(u"x"), Qt::NoModifier);
    EXPECT_EQ(todayBox->text(), today);
    // Ten backspaces would leave 20 characters, 40 bytes, with no room. Eleven leave 19, 38 bytes,
    // so the single-byte "x" fits at 39.
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(todayBox, Qt::Key_Backspace);
    QTest::sendKeyEvent(QTest::Click, todayBox, Qt::Key_unknown, S(u"x"), Qt::NoModifier);
    EXPECT_EQ(todayBox->text(), QString(19, QChar(u'長')) + QStringLiteral("x"));

    real.OpenAdvanced();
    ASSERT_NE(real.advancedDialog(), nullptr);
    auto* message = real.advancedDialog()->findChild<QPlainTextEdit*>(QStringLiteral("txtAny_1"));
    auto* firstBox = real.advancedDialog()->findChild<QLineEdit*>(QStringLiteral("txtAny_0"));
    EXPECT_EQ(message->toPlainText(), extended);
    EXPECT_EQ(firstBox->text(), first);
    // The advanced dialog also writes its over-long texts back byte for byte, and refuses the
    // typed "more" while over its limit.
    real.advancedDialog()->Save();
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("AdMessage_20020310.txt")), adBefore);
    message->moveCursor(QTextCursor::End);
    message->insertPlainText(QStringLiteral("more"));
    EXPECT_EQ(message->toPlainText(), extended);
    delete real.advancedDialog();
}

TEST_F(AlarmDialogTest, AFailedLoadEmptiesTheDialogAndSaveLeavesTheUnreadableFile) {
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/03/10--前の日の予定")});
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020310.txt"),
                       {QStringLiteral(";5"), QStringLiteral("07:00@n@nsample\\wake.wav")});
    // A folder where the day file belongs cannot be read, not even by an administrator.
    m_dir.mkdir(kAlarm + QStringLiteral("sc_20020311.txt"));
    const QByteArray todayBefore = m_dir.readBytes(kAlarm + QStringLiteral("today.txt"));
    open(QDate(2002, 3, 10), 0, 6 + 5);
    ASSERT_EQ(box(1)->text(), S(u"前の日の予定"));
    ASSERT_EQ(dialog().chosenFaceMark(), 5);

    // Moving to the 11th warns once with the file's name and empties the TODAY MESSAGE, the face
    // mark and the list. The 10th's values do not carry over.
    bar(2)->setValue(11);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("sc_20020311.txt"))) << warnings()[0].toStdString();
    EXPECT_EQ(box(1)->text(), QString());
    EXPECT_EQ(dialog().chosenFaceMark(), 0);
    EXPECT_TRUE(lines().isEmpty());

    m_desktop.calls.clear();
    // SAVE on the unreadable date warns again naming the file. The folder stays, and today.txt is
    // not rewritten with an empty record for the 11th.
    clickButton(0); // SAVE
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("sc_20020311.txt"))) << warnings()[0].toStdString();
    EXPECT_TRUE(QFileInfo(m_dir.path(kAlarm + QStringLiteral("sc_20020311.txt"))).isDir());
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("today.txt")), todayBefore);

    // A readable date saves again.
    bar(2)->setValue(12);
    m_desktop.calls.clear();
    clickButton(0);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
    EXPECT_TRUE(m_dir.exists(kAlarm + QStringLiteral("sc_20020312.txt")));
}

TEST_F(AdvancedDialogTest, AFailedLoadEmptiesTheTextsAndTheFirstAlarmAndSaveLeavesTheFile) {
    m_dir.writeRecords(kAlarm + QStringLiteral("AdMessage_20020310.txt"),
                       {S(u"前の日"), QStringLiteral("sample\\wake.wav"), S(u"起きて")});
    // A folder where the 11th's advanced file belongs makes its load fail, as in the input
    // dialog's test above.
    m_dir.mkdir(kAlarm + QStringLiteral("AdMessage_20020311.txt"));
    AdvancedDayDialog& day = advanced(QDate(2002, 3, 10));
    ASSERT_EQ(message()->toPlainText(), S(u"前の日"));
    ASSERT_EQ(alarmLabel(), QStringLiteral("wake.wav"));

    m_desktop.calls.clear();
    // After the failed load the texts are empty and the first alarm reads "Nothing", so nothing
    // from the 10th can be saved under the 11th.
    advancedBar(2)->setValue(11);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_EQ(message()->toPlainText(), QString());
    EXPECT_EQ(firstMessage()->text(), QString());
    EXPECT_EQ(alarmLabel(), QStringLiteral("Nothing"));

    m_desktop.calls.clear();
    // Save warns with the 11th's file name and leaves the folder in place.
    day.ClickSkinButton(0);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("AdMessage_20020311.txt")))
        << warnings()[0].toStdString();
    EXPECT_TRUE(QFileInfo(m_dir.path(kAlarm + QStringLiteral("AdMessage_20020311.txt"))).isDir());
}

// --- The keyboard and screen readers ---

TEST_F(AlarmDialogTest, TabReachesEveryFieldDownTheColumnsAndTheLabelsNameThem) {
    // Activate gives the dialog focus so TabStops can walk it. The list runs down the bar column,
    // then files, texts and face marks, then the list and buttons.
    open(QDate(2002, 3, 9), 0, 6 + 3);
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(&dialog()));
    const QStringList date = pemika::testing::TabStops();
    EXPECT_EQ(date,
              QStringList({QStringLiteral("hscAny_0"), QStringLiteral("hscAny_1"), QStringLiteral("hscAny_2"),
                           QStringLiteral("hscAny_3"), QStringLiteral("hscAny_4"), QStringLiteral("hscAny_5"),
                           QStringLiteral("fltMovie"), QStringLiteral("picButton_2"),
                           QStringLiteral("lblAdv"), QStringLiteral("txtAny_1"), QStringLiteral("txtAny_0"),
                           // the face-marks are one stop, the chosen mark
                           QStringLiteral("lblTitle_9"), QStringLiteral("lstAny"),
                           QStringLiteral("picButton_4"), QStringLiteral("picButton_5"),
                           QStringLiteral("picButton_6"), QStringLiteral("picButton_0"),
                           QStringLiteral("picButton_3"), QStringLiteral("picButton_1")}));
    // Accessible names the fields must report. The face mark's name is its shown text, "(3)" for
    // the chosen mark.
    const struct {
        const char* field;
        const char16_t* name;
    } named[] = {{"hscAny_0", u"年"},
                 {"hscAny_1", u"月"},
                 {"hscAny_3", u"時"},
                 {"hscAny_4", u"分"},
                 {"hscAny_5", u"メンバー"},
                 {"fltMovie", u"ファイル"},
                 {"txtAny_1", u"TODAY MESSAGE"},
                 {"txtAny_0", u"ALARM MESSAGE"},
                 {"lstAny", u"アラームリスト"},
                 {"picButton_0", u"保存"},
                 {"picButton_4", u"追加"},
                 {"lblAdv", u"拡張設定"},
                 {"lblTitle_9", u"(3)"}};
    for (const auto& n : named) {
        QWidget* field = dialog().findChild<QWidget*>(QString::fromLatin1(n.field));
        ASSERT_TRUE(field) << n.field;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), S(n.name))
            << n.field;
    }
    // The labels' buddies give the TODAY MESSAGE box and the year bar their keyboard shortcuts.
    EXPECT_EQ(label(QStringLiteral("lblTitle_31"))->buddy(), box(1));
    EXPECT_EQ(label(QStringLiteral("lblTitle_0"))->buddy(), bar(0));

    // Week mode: no date bars, no TODAY MESSAGE, no face-marks, no "T".
    dialog().hide();
    open(QDate(2002, 3, 9), 2);
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(&dialog()));
    // Focus starts on the weekday bar, the first field that is visible in week mode. Only the
    // first four stops and the three from index 6 are asserted.
    bar(6)->setFocus(Qt::TabFocusReason);
    const QStringList week = pemika::testing::TabStops();
    EXPECT_EQ(week.mid(0, 4), QStringList({QStringLiteral("hscAny_6"), QStringLiteral("hscAny_3"),
                                           QStringLiteral("hscAny_4"), QStringLiteral("hscAny_5")}));
    EXPECT_EQ(week.mid(6, 3), QStringList({QStringLiteral("txtAny_0"), QStringLiteral("lstAny"),
                                           QStringLiteral("picButton_4")}));
}

TEST_F(AlarmDialogTest, TheKeyboardChoosesAFaceMarkAddsAnAlarmAndSaves) {
    open(QDate(2002, 3, 9), 0, 6);
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(&dialog()));
    // lblTitle_6 is mark 0, the one chosen at open. It reports itself as a checked radio button.
    QLabel* first = label(QStringLiteral("lblTitle_6"));
    first->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* mark = QAccessible::queryAccessibleInterface(first);
    EXPECT_EQ(mark->role(), QAccessible::RadioButton);
    EXPECT_TRUE(mark->state().checked);
    // The arrows go round the marks, choosing as they go; the focus goes with the choice.
    QTest::keyClick(first, Qt::Key_Left);
    EXPECT_EQ(dialog().chosenFaceMark(), 11);
    EXPECT_TRUE(label(QStringLiteral("lblTitle_17"))->hasFocus());
    EXPECT_FALSE(mark->state().checked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(dialog().chosenFaceMark(), 3);
    // The minute with its arrow key, then ADD and SAVE with Space and Enter.
    bar(4)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar(4), Qt::Key_Right);
    EXPECT_EQ(any(4), QStringLiteral("01"));
    // From 01 two presses of Left give 00 and then 59.
    QTest::keyClick(bar(4), Qt::Key_Left);
    QTest::keyClick(bar(4), Qt::Key_Left);
    EXPECT_EQ(any(4), QStringLiteral("59")); // round below 00
    auto* add = child<SkinButton>(QStringLiteral("picButton_4"));
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Space);
    // Hour 08 from the clock, minute 59, and the first listed file, lunch.wav, with an empty
    // message.
    EXPECT_EQ(lines(), QStringList{S(u"08:59----sample\\lunch.wav")});
    auto* save = child<SkinButton>(QStringLiteral("picButton_0"));
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Return);
    // qWaitFor gives the save triggered by Return up to 1000 ms to write the day file before the
    // check.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return m_dir.exists(kAlarm + QStringLiteral("sc_20020309.txt")); }, 1000));
    EXPECT_EQ(m_scheduled, QList<QDate>{QDate(2002, 3, 9)});
    // Enter on "T" opens the advanced dialog, as the double-click does.
    auto* t = label(QStringLiteral("lblAdv"));
    t->setFocus(Qt::TabFocusReason);
    // Return on the focused "T" label opens the advanced dialog, as a double-click does.
    QTest::keyClick(t, Qt::Key_Return);
    ASSERT_TRUE(dialog().advancedDialog());
    EXPECT_TRUE(dialog().advancedDialog()->isVisible());
}

TEST_F(AdvancedDialogTest, ABarMovedWithTheKeysKeepsTheFocusAndTabLeavesTheMessage) {
    AdvancedDayDialog& day = advanced(QDate(2002, 3, 9));
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(&day));
    // The advanced dialog's tab order has no time bars. Its first alarm's ADD and clear buttons
    // follow the message boxes.
    advancedBar(0)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(
        pemika::testing::TabStops(),
        QStringList({QStringLiteral("hscAny_0"), QStringLiteral("hscAny_1"), QStringLiteral("hscAny_2"),
                     QStringLiteral("hscAny_5"), QStringLiteral("fltMovie"), QStringLiteral("picButton_2"),
                     QStringLiteral("txtAny_1"), QStringLiteral("txtAny_0"), QStringLiteral("picButton_4"),
                     QStringLiteral("picButton_5"), QStringLiteral("picButton_0"),
                     QStringLiteral("picButton_3"), QStringLiteral("picButton_1")}));
    advancedBar(2)->setFocus(Qt::TabFocusReason);
    // Right on the day bar moves to the 10th and leaves the focus on the bar, so Tab goes on to
    // the member bar.
    QTest::keyClick(advancedBar(2), Qt::Key_Right);
    EXPECT_EQ(day.editDate(), QDate(2002, 3, 10));
    EXPECT_TRUE(advancedBar(2)->hasFocus());
    QTest::keyClick(advancedBar(2), Qt::Key_Tab);
    EXPECT_TRUE(advancedBar(5)->hasFocus());
    // A bar moved with the mouse still hands the focus to the message, as it always did.
    advancedBar(1)->setValue(4);
    EXPECT_TRUE(message()->hasFocus());
    QTest::keyClick(message(), Qt::Key_Tab);
    EXPECT_TRUE(firstMessage()->hasFocus());
    EXPECT_EQ(message()->toPlainText(), QString());
}
