#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/window/alarm_engine.h"
#include "foundation/fake_desktop.h"

#include "fake_viewer.h"
#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::FakeViewer;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

const QDate kToday(2002, 1, 5); // a Saturday
const QString kAlarmFolder = QStringLiteral("alarm\\");

QDateTime At(int hour, int minute, int second = 0, QDate date = kToday) {
    return QDateTime(date, QTime(hour, minute, second));
}

// An engine on a temporary program folder with every fake it talks to.
class AlarmEngineTest : public ::testing::Test {
protected:
    AlarmEngineTest() : m_clock(At(7, 0)) {
        m_dir.mkdir(kAlarmFolder);
        m_core.paths = StartupPaths{QStringLiteral("tvnk.ini"), kAlarmFolder, QStringLiteral("movie\\")};
        m_core.settings.Title = S(u"予定");
        m_core.settings.RTime = 10;
        m_core.catalogues.MemberNames = {QString(), S(u"さくら"), S(u"もも")};
        m_core.catalogues.MemberDirs = {QString(), S(u"sakura"), S(u"momo")};
        m_core.catalogues.MemberCount = 2;
        m_core.catalogues.Messages = {S(u"ひとこと")};
        m_core.catalogues.MessageCount = 1;
    }

    AlarmEngine& engine() {
        if (!m_engine) {
            EngineHost host;
            host.mrqStart = [this](const QString& t) { m_events.append(QStringLiteral("mrqStart ") + t); };
            host.normalDraw = [this](const QString& t) {
                m_events.append(QStringLiteral("normalDraw ") + t);
            };
            host.dateChanged = [this](QDate d) {
                m_events.append(QStringLiteral("dateChanged ") + DateText(d));
            };
            host.restoreWindow = [this] { m_events.append(QStringLiteral("restore")); };
            host.setViewChecked = [this](bool on) { m_events.append(QStringLiteral("view %1").arg(on)); };
            m_engine = std::make_unique<AlarmEngine>(m_dir.folder(), m_core, m_state, m_clock, m_random,
                                                     m_desktop, m_viewer, host);
        }
        return *m_engine;
    }
    void everyday(const QStringList& records) {
        m_dir.writeRecords(kAlarmFolder + EverydayFileName(),
                           QStringList{kHeaderRecord.toString()} + records);
    }
    void update() { UpdateNextAlarm(m_dir.folder(), kAlarmFolder, m_clock.now(), m_core.settings); }
    void tickAt(const QDateTime& at) {
        m_clock.set(at);
        engine().Tick();
    }
    QString movie(const char* file) const {
        return m_dir.path(QStringLiteral("movie\\") + QString::fromLatin1(file));
    }

    TempProgramFolder m_dir;
    FakeClock m_clock;
    FakeRandom m_random{{0.5}};
    FakeDesktop m_desktop;
    FakeViewer m_viewer;
    CalendarCore m_core;
    RunState m_state;
    QStringList m_events;
    std::unique_ptr<AlarmEngine> m_engine;
};

} // namespace

TEST_F(AlarmEngineTest, CompletionByState) {
    struct Case {
        int state;
        int promptDepth;
        bool hidden;
        QStringList events;
    } cases[] = {
        {0, 0, false, {}},
        {1, 0, true, {QStringLiteral("view 0"), QStringLiteral("restore"), S(u"mrqStart 起きて")}},
        {1,
         1,
         false,
         {S(u"mrqStart 起きて")}}, // a question is open: the viewer stays, the message still comes
        {2, 0, true, {QStringLiteral("view 0")}},
        {3, 0, true, {QStringLiteral("view 0"), QStringLiteral("restore")}},
        {3, 1, false, {}},
    };
    for (const Case& c : cases) {
        m_events.clear();
        m_viewer.shown = true;
        m_state.ViewerShown = true;
        m_state.PlaybackState = c.state;
        m_state.PromptDepth = c.promptDepth;
        m_core.settings.NextAlarmMessage = S(u"起きて");
        m_core.settings.RandomPlayTime.clear();
        engine().Complete();
        EXPECT_EQ(m_state.PlaybackState, 0) << c.state;
        EXPECT_EQ(m_viewer.shown, !c.hidden) << c.state << '/' << c.promptDepth;
        EXPECT_EQ(m_events, c.events) << c.state << '/' << c.promptDepth;
        // A finished delivery schedules the next one.
        EXPECT_EQ(m_core.settings.RandomPlayTime.isEmpty(), c.state != 2) << c.state;
    }
}

TEST_F(AlarmEngineTest, AnAlarmRingsOnceInItsMinuteAndAShortClipDoesNotRingAgain) {
    everyday({S(u"07:30@n起きて@nsakura\\wake.wav"), S(u"08:00@n朝ごはん@nsakura\\eat.mpg")});
    update();
    for (int s : {0, 57})
        tickAt(At(7, 29, s));
    EXPECT_TRUE(m_viewer.plays.isEmpty());
    tickAt(At(7, 30, 0));
    ASSERT_EQ(m_viewer.plays, QStringList{movie("sakura\\wake.wav") + QStringLiteral("|2")});
    EXPECT_EQ(m_state.PlaybackState, 1);
    tickAt(At(7, 30, 3));
    EXPECT_EQ(m_viewer.plays.size(), 1);

    // The clip ends inside its own minute: the message slides in, the slot moves on.
    m_clock.set(At(7, 30, 5));
    m_viewer.finish();
    EXPECT_EQ(m_events.last(), S(u"mrqStart 起きて"));
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("08:00"));
    for (int s : {6, 9, 12, 57})
        tickAt(At(7, 30, s));
    EXPECT_EQ(m_viewer.plays.size(), 1);
    tickAt(At(8, 0, 2));
    EXPECT_EQ(m_viewer.plays.last(), movie("sakura\\eat.mpg") + QStringLiteral("|1"));
}

TEST_F(AlarmEngineTest, AnAlarmMissedWhileBusyOrAsleepRingsOnceLate) {
    everyday({S(u"07:30@n起きて@nsakura\\wake.wav")});
    update();
    // Busy with the day's first alarm through 07:30.
    m_state.PlaybackState = 3;
    tickAt(At(7, 30, 0));
    tickAt(At(7, 31, 30));
    EXPECT_TRUE(m_viewer.plays.isEmpty());
    m_clock.set(At(7, 32, 0));
    engine().Complete();
    tickAt(At(7, 32, 3));
    EXPECT_EQ(m_viewer.plays.size(), 1);
    m_viewer.finish();
    tickAt(At(7, 32, 6));
    EXPECT_EQ(m_viewer.plays.size(), 1);

    // Asleep from 07:00 to 09:15 the next day: it rings once on waking.
    m_viewer.plays.clear();
    m_clock.set(At(7, 0, 0, kToday.addDays(1)));
    update();
    tickAt(At(9, 15, 0, kToday.addDays(1)));
    EXPECT_EQ(m_viewer.plays.size(), 1);
}

TEST_F(AlarmEngineTest, AMissingFileStillCompletesAndShowsTheMessage) {
    everyday({S(u"07:30@nお薬@nsakura\\gone.wav"), S(u"09:00@n次@nsakura\\b.wav")});
    update();
    m_viewer.failAtOnce = true;
    tickAt(At(7, 30, 1));
    EXPECT_EQ(m_state.PlaybackState, 0);
    EXPECT_EQ(m_events.last(), S(u"mrqStart お薬"));
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("09:00"));
}

TEST_F(AlarmEngineTest, Deliveries) {
    struct Case {
        const char* name;
        QString entry;
        QList<Desktop::Answer> answers;
        int members;
        QString question; // empty: no question
        QString played;   // empty: nothing played
        QString event;    // message bar
        bool nextPicked;
    } cases[] = {
        {"OK plays the sound",
         QStringLiteral("/media/hello.wav"),
         {Desktop::Answer::Ok},
         2,
         S(u"ももから何かのファイルが届いています\r\nこのファイルを再生しますか？"),
         QStringLiteral("/media/hello.wav|2"),
         QString(),
         false},
        {"Cancel picks the next",
         QStringLiteral("/media/clip.MPG"),
         {Desktop::Answer::Cancel},
         2,
         S(u"ももから何かのファイルが届いています\r\nこのファイルを再生しますか？"),
         QString(),
         QString(),
         true},
        {"a txt entry slides a message in",
         QStringLiteral("messages.TXT"),
         {},
         2,
         QString(),
         QString(),
         S(u"mrqStart ひとこと"),
         true},
        {"mixed case Mpg is no media: the next is picked",
         QStringLiteral("/media/clip.Mpg"),
         {},
         2,
         QString(),
         QString(),
         QString(),
         true},
        {"no members: the question names no one",
         QStringLiteral("/media/hello.wav"),
         {Desktop::Answer::Cancel},
         0,
         S(u"何かのファイルが届いています\r\nこのファイルを再生しますか？"),
         QString(),
         QString(),
         true},
    };
    for (const Case& c : cases) {
        m_desktop.calls.clear();
        m_desktop.answers = c.answers;
        m_viewer.plays.clear();
        m_events.clear();
        m_state = RunState();
        m_core.catalogues.MemberCount = c.members;
        m_core.settings.RandomSV = 1;
        m_core.RandomPlayList = {c.entry};
        m_clock.set(At(10, 0));
        engine().PickNextDelivery();
        ASSERT_EQ(m_core.settings.RandomPlayTime, QStringLiteral("10:05")) << c.name; // r = 0.5 * 10
        tickAt(At(10, 4, 58));
        EXPECT_TRUE(m_desktop.calls.isEmpty()) << c.name;
        tickAt(At(10, 5, 1));
        const QStringList questions = m_desktop.calls.filter(QStringLiteral("ShowMessage"));
        if (c.question.isEmpty()) {
            EXPECT_TRUE(questions.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(questions.size(), 1) << c.name;
            EXPECT_EQ(questions[0],
                      QStringLiteral("ShowMessage ") + S(u"予定") + QStringLiteral("|1|0|") + c.question)
                << c.name;
        }
        EXPECT_EQ(m_viewer.plays, c.played.isEmpty() ? QStringList() : QStringList{c.played}) << c.name;
        EXPECT_EQ(m_events, c.event.isEmpty() ? QStringList() : QStringList{c.event}) << c.name;
        EXPECT_EQ(engine().deliveryAt() > At(10, 5, 1), c.nextPicked) << c.name;
        EXPECT_EQ(m_state.PromptDepth, 0) << c.name;
    }
    // The played delivery schedules the next one when it ends.
    m_core.RandomPlayList = {QStringLiteral("/media/hello.wav")};
    m_desktop.answers = {Desktop::Answer::Ok};
    m_clock.set(At(10, 0));
    engine().PickNextDelivery();
    tickAt(At(10, 5, 0));
    ASSERT_EQ(m_state.PlaybackState, 2);
    m_clock.set(At(10, 5, 30));
    m_viewer.finish();
    EXPECT_EQ(m_state.PlaybackState, 0);
    EXPECT_EQ(m_core.settings.RandomPlayTime, QStringLiteral("10:10"));
}

TEST_F(AlarmEngineTest, NoDeliveryIsAskedTwiceInOneMinute) {
    // With a draw of 0 the next delivery would fall in the minute just handled, which is due at
    // once: the question came back on every tick.
    struct Case {
        int rTime;
        Desktop::Answer answer;
    } cases[] = {
        {0, Desktop::Answer::Cancel},
        {1, Desktop::Answer::Cancel},
        {0, Desktop::Answer::Ok}, // the clip ends 6 s later, inside the minute it started
    };
    for (const Case& c : cases) {
        m_state = RunState();
        m_desktop.calls.clear();
        m_viewer.plays.clear();
        m_core.settings.RandomSV = 1;
        m_core.settings.RTime = c.rTime;
        m_core.RandomPlayList = {QStringLiteral("/media/hello.wav")};
        m_random = FakeRandom({0.0});
        QList<QDateTime> asked;
        m_desktop.whileMessageOpen = [&] {
            asked.append(m_clock.now());
            m_desktop.answers = {c.answer};
        };
        const QDateTime start = At(10, 0, 0);
        m_clock.set(start);
        engine().PickNextDelivery();
        QDateTime clipEnds;
        for (int s = 3; s <= 75; s += 3) {
            tickAt(start.addSecs(s));
            if (m_viewer.playing && !clipEnds.isValid())
                clipEnds = m_clock.now().addSecs(6);
            if (m_viewer.playing && m_clock.now() >= clipEnds) {
                m_viewer.finish();
                clipEnds = QDateTime();
            }
        }
        // 10:00 and 10:01: once in each minute the run saw.
        ASSERT_EQ(asked.size(), 2) << c.rTime;
        EXPECT_EQ(asked[0].time().minute(), 0) << c.rTime;
        EXPECT_EQ(asked[1].time().minute(), 1) << c.rTime;
        EXPECT_EQ(m_state.PromptDepth, 0);
    }
    m_desktop.whileMessageOpen = nullptr;
}

TEST_F(AlarmEngineTest, DeliveryQuestionIsNotAskedTwiceAndLosesToAnAlarm) {
    everyday({S(u"10:06@n会議@nsakura\\meet.wav")});
    update();
    m_core.settings.RandomSV = 1;
    m_core.RandomPlayList = {QStringLiteral("/media/hello.wav")};
    m_clock.set(At(10, 0));
    engine().PickNextDelivery();
    // While the question is open the ticks go on: the alarm fires, no second question comes.
    m_desktop.whileMessageOpen = [this] {
        tickAt(At(10, 6, 3));
        tickAt(At(10, 6, 6));
    };
    m_desktop.answers = {Desktop::Answer::Ok};
    tickAt(At(10, 5, 0));
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("ShowMessage")).size(), 1);
    EXPECT_EQ(m_viewer.plays,
              QStringList{movie("sakura\\meet.wav") + QStringLiteral("|2")}); // OK counted as Cancel
    EXPECT_EQ(m_state.PlaybackState, 1);
    EXPECT_GT(engine().deliveryAt(), At(10, 5, 0));

    // A delivery whose minute comes during a playback picks the next one instead of waiting a day.
    m_desktop.whileMessageOpen = nullptr;
    const QDateTime before = engine().deliveryAt();
    tickAt(before.addSecs(1));
    EXPECT_GT(engine().deliveryAt(), before);
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("ShowMessage")).size(), 1);
}

TEST_F(AlarmEngineTest, FirstAlarmOfTheDay) {
    const QString file = m_dir.path(kAlarmFolder + AdMessageFileName(At(7, 0).date()));
    ASSERT_EQ(WriteAdMessage(file, AdMessage{S(u"x"), S(u"\\noMember.wav"), S(u"朝")}), QString());
    engine().PlayFirstAlarm();
    EXPECT_TRUE(m_viewer.plays.isEmpty());
    EXPECT_TRUE(m_events.isEmpty());

    ASSERT_EQ(WriteAdMessage(file, AdMessage{S(u"x"), S(u"momo\\first.mpg"), S(u"朝")}), QString());
    engine().PlayFirstAlarm();
    EXPECT_EQ(m_viewer.plays, QStringList{movie("momo\\first.mpg") + QStringLiteral("|1")});
    EXPECT_EQ(m_state.PlaybackState, 3);
    EXPECT_EQ(m_events, QStringList{S(u"mrqStart 朝")}); // at once, not at the end
}

TEST_F(AlarmEngineTest, ChangeOfDate) {
    // A weekday wallpaper for every day, and an alarm two days ahead of the start.
    m_dir.write(QStringLiteral("pics\\day.bmp"), QStringLiteral("BM"));
    QStringList week;
    for (const char* label : {"SUN:", "MON:", "TUE:", "WED:", "THU:", "FRI:", "SAT:"})
        week.append(QString::fromLatin1(label) + m_dir.path(QStringLiteral("pics\\day.bmp")));
    m_dir.writeRecords(QStringLiteral("weekwallpaper.txt"), week);
    m_dir.writeRecords(kAlarmFolder + DayFileName(QDate(2002, 2, 2)),
                       {S(u";0"), S(u"09:00@n二日後@nmomo\\a.wav")});
    m_dir.writeRecords(kAlarmFolder + TodayFileName(), {kHeaderRecord.toString(), S(u"2002/02/01--月初め")});
    m_clock.set(At(23, 0, 0, QDate(2002, 1, 31)));
    engine();
    update();
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("-"));

    struct Case {
        QDate day;
        QString message;
    } cases[] = {{QDate(2002, 2, 1), S(u"月初め")}, {QDate(2002, 2, 2), S(u"予定")}};
    for (const Case& c : cases) {
        m_events.clear();
        m_desktop.calls.clear();
        tickAt(QDateTime(c.day, QTime(0, 0, 2)));
        EXPECT_EQ(m_events.value(0), QStringLiteral("dateChanged ") + DateText(c.day));
        EXPECT_EQ(m_events.value(1), QStringLiteral("normalDraw ") + c.message);
        EXPECT_EQ(m_core.settings.TodayMessage, c.message);
        EXPECT_EQ(m_core.settings.Today.date(), c.day);
        EXPECT_EQ(m_desktop.calls,
                  QStringList{QStringLiteral("SetWallpaper ") + m_dir.path(QStringLiteral("pics\\day.bmp"))});
    }
    // Recomputed at the change of date: the alarm two days ahead is now the pending one.
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("09:00"));
    EXPECT_EQ(m_core.settings.NextAlarmDate, QDate(2002, 2, 2));
}
