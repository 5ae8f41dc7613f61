#include "calendar/core/missed_alarms.h"
#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/core/snooze_store.h"
#include "calendar/window/alarm_engine.h"
#include "foundation/fake_desktop.h"

#include "fake_viewer.h"
#include "temp_program_folder.h"
#include "time_zone_scope.h"

#include <map>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::FakeViewer;
using pemika::testing::LocalAt;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;
using pemika::testing::TimeZoneScope;

namespace {

const QDate kToday(2002, 1, 5); // a Saturday
const QString kAlarmFolder = QStringLiteral("alarm\\");

QDateTime At(int hour, int minute, int second = 0, QDate date = kToday) {
    return QDateTime(date, QTime(hour, minute, second));
}

// What the code under test warns of, kept from the test's output.
struct WarningCatcher {
    WarningCatcher() {
        caught.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                caught.append(text);
        });
    }
    ~WarningCatcher() { qInstallMessageHandler(previous); }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;

    inline static QStringList caught;
    QtMessageHandler previous;
};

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
            host.dateChanged = [this](QDate d, QDate) {
                m_events.append(QStringLiteral("dateChanged ") + DateText(d));
            };
            host.restoreWindow = [this] { m_events.append(QStringLiteral("restore")); };
            host.setViewChecked = [this](bool on) { m_events.append(QStringLiteral("view %1").arg(on)); };
            host.handled = [this](const WallMinute& minute) { m_handled.append(minute); };
            host.passedOver = [this](const WallMinute& after, const WallMinute& through,
                                     const WallMinute& except) {
                const MissedAlarms missed(m_dir.folder(), kAlarmFolder, m_clock);
                for (const MissedAlarm& alarm : missed.Between(after, through, except).alarms)
                    m_passedOver.append(alarm.alarm.date.toString(QStringLiteral("MM/dd ")) +
                                        alarm.alarm.time);
            };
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
    // Runs the clock second by second up to `end`, ticking every third second; a clip ends after
    // its length in `clips` (5 s when not named there). At `stallFrom` the clock jumps to
    // `stallTo` with no tick, as for a calendar stopped or asleep. Returns the start of each
    // playback begun meanwhile.
    QList<QDateTime> runUntil(const QDateTime& end, const std::map<QString, int>& clips = {},
                              const QDateTime& stallFrom = {}, const QDateTime& stallTo = {}) {
        QList<QDateTime> starts;
        QDateTime clipEnds;
        for (QDateTime at = m_clock.now(); at <= end; at = at.addSecs(1)) {
            if (stallFrom.isValid() && at == stallFrom)
                at = stallTo;
            m_clock.set(at);
            if (m_viewer.playing && at >= clipEnds)
                m_viewer.finish();
            const qsizetype before = m_viewer.plays.size();
            if (at.toSecsSinceEpoch() % 3 == 0)
                engine().Tick();
            if (m_viewer.plays.size() > before) {
                starts.append(at);
                const auto clip = clips.find(m_viewer.plays.last().section(u'|', 0, 0));
                clipEnds = at.addSecs(clip == clips.end() ? 5 : clip->second);
            }
        }
        return starts;
    }

    TempProgramFolder m_dir;
    FakeClock m_clock;
    FakeRandom m_random{{0.5}};
    FakeDesktop m_desktop;
    FakeViewer m_viewer;
    CalendarCore m_core;
    RunState m_state;
    QStringList m_events;
    QList<WallMinute> m_handled;
    // The alarms reported as passed over, "MM/dd hh:mm".
    QStringList m_passedOver;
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

TEST_F(AlarmEngineTest, AlarmsWhoseMinuteComesDuringAClipRingWhenItEnds) {
    // The 07:30 clip runs 100 s; 07:31 comes meanwhile and the other 07:30 never rings (same minute).
    everyday({S(u"07:30@n起きて@nsakura\\wake.wav"), S(u"07:31@n顔@nsakura\\face.wav"),
              S(u"07:35@n朝@nsakura\\eat.wav")});
    m_dir.writeRecords(kAlarmFolder + WeekFileName(6),
                       {kHeaderRecord.toString(), S(u"07:30@n同じ@nmomo\\same.wav")});
    m_clock.set(At(7, 0));
    update();
    const QList<QDateTime> starts =
        runUntil(At(7, 40), {{movie("sakura\\wake.wav"), 100}, {movie("sakura\\face.wav"), 300}});
    EXPECT_EQ(m_viewer.plays, (QStringList{movie("sakura\\wake.wav") + QStringLiteral("|2"),
                                           movie("sakura\\face.wav") + QStringLiteral("|2"),
                                           movie("sakura\\eat.wav") + QStringLiteral("|2")}));
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[1], At(7, 31, 42)); // the first tick after 07:31:40
    EXPECT_EQ(starts[2], At(7, 36, 42)); // 07:35 waits for the 5-minute clip
}

TEST_F(AlarmEngineTest, OfTheAlarmsMissedAsleepOnlyThePendingOneRings) {
    everyday({S(u"07:30@n起きて@nsakura\\wake.wav"), S(u"08:00@n朝@nsakura\\eat.wav"),
              S(u"09:00@n出発@nsakura\\go.wav"), S(u"09:31@n会議@nsakura\\meet.wav")});
    m_clock.set(At(7, 0));
    update();
    runUntil(At(7, 10));
    // Asleep until 09:30: the ticks stop, then go on.
    m_clock.set(At(9, 30));
    const QList<QDateTime> starts = runUntil(At(9, 40));
    EXPECT_EQ(m_viewer.plays, (QStringList{movie("sakura\\wake.wav") + QStringLiteral("|2"),
                                           movie("sakura\\meet.wav") + QStringLiteral("|2")}));
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0], At(9, 30, 0));
    EXPECT_EQ(starts[1], At(9, 31, 0));
    // The late one is not said again; the two it stands for are.
    EXPECT_EQ(m_passedOver, (QStringList{QStringLiteral("01/05 08:00"), QStringLiteral("01/05 09:00")}));
}

TEST_F(AlarmEngineTest, AlarmsPassedOverWhileStalledAreReportedNotDropped) {
    struct Case {
        const char* name;
        QStringList everyday;
        std::map<QString, int> clips;
        QDateTime stallFrom, stallTo;
        QStringList played; // files, in order
        QStringList reported;
    } cases[] = {
        {"stopped across two alarms' minutes",
         {S(u"07:30@n起きて@nsakura\\wake.wav"), S(u"07:31@n顔@nsakura\\face.wav")},
         {},
         At(7, 29, 30),
         At(7, 32, 30),
         {QStringLiteral("sakura\\wake.wav")},
         {QStringLiteral("01/05 07:31")}},
        {"stalled 100 s inside a 150 s clip",
         {S(u"07:30@n起きて@nsakura\\wake.wav"), S(u"07:31@n顔@nsakura\\face.wav")},
         {{QStringLiteral("sakura\\wake.wav"), 150}},
         At(7, 30, 30),
         At(7, 32, 10),
         {QStringLiteral("sakura\\wake.wav")},
         {QStringLiteral("01/05 07:31")}},
        {"the same clip without the stall",
         {S(u"07:30@n起きて@nsakura\\wake.wav"), S(u"07:31@n顔@nsakura\\face.wav")},
         {{QStringLiteral("sakura\\wake.wav"), 150}},
         At(7, 30, 30),
         At(7, 30, 30),
         {QStringLiteral("sakura\\wake.wav"), QStringLiteral("sakura\\face.wav")},
         {}},
    };
    for (const Case& c : cases) {
        m_engine.reset();
        m_viewer.plays.clear();
        m_viewer.playing = false;
        m_state = RunState();
        m_passedOver.clear();
        everyday(c.everyday);
        m_clock.set(At(7, 0));
        update();
        std::map<QString, int> clips;
        for (const auto& [file, seconds] : c.clips)
            clips[movie(file.toLatin1().constData())] = seconds;
        runUntil(At(7, 40), clips, c.stallFrom, c.stallTo);
        QStringList played;
        for (const QString& file : c.played)
            played.append(movie(file.toLatin1().constData()) + QStringLiteral("|2"));
        EXPECT_EQ(m_viewer.plays, played) << c.name;
        EXPECT_EQ(m_passedOver, c.reported) << c.name;
    }
}

TEST_F(AlarmEngineTest, AnAlarmOfTheResumeDayBeforeTheResumeMinuteIsReported) {
    // Nothing pending when the computer sleeps for days; it wakes at 10:00 past an 08:00 alarm.
    const QDate resume = kToday.addDays(3);
    m_dir.writeRecords(kAlarmFolder + DayFileName(resume), {S(u";0"), S(u"08:00@n会議@nmomo\\a.wav")});
    m_clock.set(At(20, 0));
    update();
    ASSERT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("-"));
    tickAt(At(20, 0, 3));
    tickAt(At(10, 0, 2, resume));
    EXPECT_TRUE(m_viewer.plays.isEmpty());
    EXPECT_EQ(m_passedOver, QStringList{QStringLiteral("01/08 08:00")});
}

TEST_F(AlarmEngineTest, TheHandledMinuteIsTheRingingAlarmsOwnAndTheDaysEnd) {
    everyday({S(u"07:30@n起きて@nsakura\\wake.wav")});
    update();
    tickAt(At(7, 29, 58));
    tickAt(At(7, 30, 20));
    // A crash while it plays must not report it at the next start.
    ASSERT_EQ(m_handled.size(), 1);
    EXPECT_EQ(m_handled[0], (WallMinute{kToday, 7 * 60 + 30}));
    m_viewer.finish();
    EXPECT_EQ(m_engine->HandledThrough(), (WallMinute{kToday, 7 * 60 + 30}));
    // Idle minutes are not written.
    for (int minute = 31; minute < 34; ++minute)
        tickAt(At(7, minute, 0));
    EXPECT_EQ(m_handled.size(), 1);
    for (int minute = 0; minute < 60; ++minute)
        tickAt(At(23, minute, 0));
    tickAt(At(0, 0, 1, kToday.addDays(1)));
    // The new day's slot is 07:30 again, ahead: everything up to now is handled.
    EXPECT_EQ(m_handled.size(), 3); // the jump to 23:00 counts as a sleep
    EXPECT_EQ(m_handled.last(), (WallMinute{kToday.addDays(1), 0}));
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

// A player ended at its deadline completes its alarm: the viewer goes, the bar names the file
// beside the alarm's message, and the alarms a minute and three minutes on ring at their minutes.
TEST_F(AlarmEngineTest, AHungClipIsGivenUpAndTheNextAlarmsRingOnTheirMinutes) {
    everyday(
        {S(u"07:30@nお薬@nsakura\\stuck.mpg"), S(u"07:31@n次@nsakura\\b.wav"), S(u"07:33@n@nmomo\\c.mpg")});
    update();
    tickAt(At(7, 30, 0));
    ASSERT_EQ(m_state.PlaybackState, 1);
    m_clock.set(At(7, 30, 35));
    m_viewer.hang(movie("sakura\\stuck.mpg"));
    EXPECT_EQ(m_state.PlaybackState, 0);
    EXPECT_FALSE(m_viewer.shown);
    EXPECT_EQ(m_events.last(),
              S(u"mrqStart お薬  「sakura\\stuck.mpg」の再生が応答しないため打ち切りました"));
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("07:31"));

    tickAt(At(7, 31, 0));
    EXPECT_EQ(m_viewer.plays.last(), movie("sakura\\b.wav") + QStringLiteral("|2"));
    m_clock.set(At(7, 31, 20));
    m_viewer.hang(movie("sakura\\b.wav"));
    tickAt(At(7, 33, 0));
    EXPECT_EQ(m_viewer.plays.size(), 3);
    EXPECT_EQ(m_viewer.plays.last(), movie("momo\\c.mpg") + QStringLiteral("|1"));
    // No message of its own: the bar names only the file.
    m_viewer.hang(movie("momo\\c.mpg"));
    EXPECT_EQ(m_events.last(), S(u"mrqStart 「momo\\c.mpg」の再生が応答しないため打ち切りました"));
}

TEST_F(AlarmEngineTest, AFileOutsideTheMemberFoldersIsNotPlayedAndTheAlarmStillCompletes) {
    everyday({S(u"07:30@nお薬@n..\\..\\etc\\hostname"), S(u"09:00@n次@nsakura\\b.wav")});
    update();
    WarningCatcher warnings;
    m_clock.set(At(7, 29, 57));
    EXPECT_FALSE(engine().PrepareMoment().isValid());
    engine().PrepareAlarm();
    // Something the user started plays when it comes; the alarm takes the viewer from it.
    m_viewer.playing = true;
    tickAt(At(7, 30, 1));
    EXPECT_TRUE(m_viewer.plays.isEmpty());
    EXPECT_TRUE(m_viewer.prepared.isEmpty());
    EXPECT_FALSE(m_viewer.playing);
    EXPECT_EQ(m_state.PlaybackState, 0);
    EXPECT_EQ(m_events.last(), S(u"mrqStart お薬"));
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("09:00"));
    ASSERT_EQ(warnings.caught.size(), 1);
    EXPECT_TRUE(warnings.caught[0].contains(S(u"..\\..\\etc\\hostname"))) << warnings.caught[0].toStdString();

    // The next alarm names its member's file and plays.
    tickAt(At(9, 0, 1));
    EXPECT_EQ(m_viewer.plays, QStringList{movie("sakura\\b.wav") + QStringLiteral("|2")});
    EXPECT_EQ(m_state.PlaybackState, 1);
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

    // No first alarm: written as "\Nothing".
    ASSERT_EQ(WriteAdMessage(file, AdMessage{S(u"x"), QString(), S(u"朝")}), QString());
    engine().PlayFirstAlarm();
    EXPECT_TRUE(m_viewer.plays.isEmpty());
    EXPECT_TRUE(m_events.isEmpty());

    // Outside the member folders: nothing played, the message comes as for a missing file.
    WarningCatcher warnings;
    ASSERT_EQ(WriteAdMessage(file, AdMessage{S(u"x"), S(u"..\\..\\etc\\hostname"), S(u"朝")}), QString());
    engine().PlayFirstAlarm();
    EXPECT_TRUE(m_viewer.plays.isEmpty());
    EXPECT_EQ(m_state.PlaybackState, 0);
    EXPECT_EQ(m_events.last(), S(u"mrqStart 朝"));
    EXPECT_EQ(warnings.caught.size(), 1);
    m_events.clear();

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

namespace {

// Summer time in 2024: Berlin skips 02:00-03:00 on 31 March and shows it twice on 27 October;
// New York skips 02:00-03:00 on 10 March and shows 01:00-02:00 twice on 3 November.
struct ZoneDay {
    const char* zone;
    QDate day;
};
const ZoneDay kBerlinSpring{"Europe/Berlin", QDate(2024, 3, 31)};
const ZoneDay kBerlinAutumn{"Europe/Berlin", QDate(2024, 10, 27)};
const ZoneDay kNewYorkSpring{"America/New_York", QDate(2024, 3, 10)};
const ZoneDay kNewYorkAutumn{"America/New_York", QDate(2024, 11, 3)};

} // namespace

TEST_F(AlarmEngineTest, AlarmsWhereTheClockSkipsOrShowsAnHourTwiceRingOnce) {
    struct Alarm {
        const char* time;
        int clip; // seconds
    };
    struct Ring {
        const char* time;
        const char* from; // UTC; the ring comes at most one tick (3 s) later
    };
    struct Case {
        ZoneDay where;
        QList<Alarm> alarms;
        QList<Ring> rings;
    } cases[] = {
        // Skipped: 02:30 rings when the clock jumps to 03:00, and 03:00 right after its clip.
        {kBerlinSpring,
         {{"01:30", 5}, {"02:30", 10}, {"03:00", 5}, {"03:30", 5}},
         {{"01:30", "2024-03-31T00:30:00Z"},
          {"02:30", "2024-03-31T01:00:00Z"},
          {"03:00", "2024-03-31T01:00:10Z"},
          {"03:30", "2024-03-31T01:30:00Z"}}},
        {kNewYorkSpring,
         {{"01:30", 5}, {"02:30", 10}, {"03:00", 5}, {"03:30", 5}},
         {{"01:30", "2024-03-10T06:30:00Z"},
          {"02:30", "2024-03-10T07:00:00Z"},
          {"03:00", "2024-03-10T07:00:10Z"},
          {"03:30", "2024-03-10T07:30:00Z"}}},
        // Shown twice: each rings in the first pass; the clip of the hour's last minute ends in
        // the second pass, which must not bring the hour's alarms back.
        {kBerlinAutumn,
         {{"02:30", 5}, {"02:59", 90}, {"03:15", 5}},
         {{"02:30", "2024-10-27T00:30:00Z"},
          {"02:59", "2024-10-27T00:59:00Z"},
          {"03:15", "2024-10-27T02:15:00Z"}}},
        {kNewYorkAutumn,
         {{"01:30", 5}, {"01:59", 90}, {"02:15", 5}},
         {{"01:30", "2024-11-03T05:30:00Z"},
          {"01:59", "2024-11-03T05:59:00Z"},
          {"02:15", "2024-11-03T07:15:00Z"}}},
    };
    for (const Case& c : cases) {
        TimeZoneScope zone(c.where.zone);
        const QString where = QString::fromLatin1(c.where.zone) + u' ' + c.where.day.toString(Qt::ISODate);
        m_engine.reset();
        m_state = RunState();
        m_viewer.plays.clear();
        m_events.clear();
        QStringList records;
        std::map<QString, int> clips;
        for (const Alarm& a : c.alarms) {
            const QString file = QStringLiteral("sakura\\") + QString::fromLatin1(a.time).remove(u':') +
                                 QStringLiteral(".wav");
            records.append(QString::fromLatin1(a.time) + QStringLiteral("@n@n") + file);
            clips[m_dir.path(QStringLiteral("movie\\") + file)] = a.clip;
        }
        everyday(records);
        ASSERT_EQ(WriteAdMessage(m_dir.path(kAlarmFolder + AdMessageFileName(c.where.day)),
                                 AdMessage{QString(), S(u"momo\\first.wav"), S(u"朝")}),
                  QString());

        // The program starts at midnight: the day's first alarm, the slot, then a day of ticks.
        m_clock.set(QDateTime(c.where.day, QTime(0, 0)));
        update();
        engine().PlayFirstAlarm();
        const QList<QDateTime> starts = runUntil(QDateTime(c.where.day.addDays(1), QTime(0, 0, 30)), clips);

        ASSERT_EQ(m_viewer.plays.size(), c.rings.size() + 1) << where.toStdString();
        EXPECT_EQ(m_viewer.plays.takeFirst(), movie("momo\\first.wav") + QStringLiteral("|2"));
        for (qsizetype i = 0; i < c.rings.size(); ++i) {
            const Ring& r = c.rings[i];
            const QString label = where + u' ' + QString::fromLatin1(r.time);
            EXPECT_EQ(m_viewer.plays[i],
                      m_dir.path(QStringLiteral("movie\\sakura\\") +
                                 QString::fromLatin1(r.time).remove(u':') + QStringLiteral(".wav|2")))
                << label.toStdString();
            const qint64 late = LocalAt(r.from).secsTo(starts[i]);
            EXPECT_GE(late, 0) << label.toStdString();
            EXPECT_LT(late, 3) << label.toStdString();
        }
        // The change of date comes once, at the next midnight.
        EXPECT_EQ(m_events.filter(QStringLiteral("dateChanged")),
                  QStringList{QStringLiteral("dateChanged ") + DateText(c.where.day.addDays(1))})
            << where.toStdString();
    }
}

TEST_F(AlarmEngineTest, DeliveriesKeepTheirPaceWhereTheClockSkipsOrShowsAnHourTwice) {
    // RTime 10 and draws of 0.5: a question every 5 minutes that pass, whatever the clock shows.
    m_core.settings.RandomSV = 1;
    m_core.RandomPlayList = {QStringLiteral("/media/hello.wav")};
    for (const ZoneDay& where : {kBerlinSpring, kBerlinAutumn, kNewYorkSpring, kNewYorkAutumn}) {
        TimeZoneScope zone(where.zone);
        m_engine.reset();
        m_state = RunState();
        QList<QDateTime> asked;
        m_desktop.whileMessageOpen = [&] {
            asked.append(m_clock.now());
            m_desktop.answers = {Desktop::Answer::Cancel};
        };
        m_clock.set(QDateTime(where.day, QTime(0, 0)));
        engine().PickNextDelivery();
        const QDateTime end(where.day, QTime(5, 0));
        runUntil(end);
        const QString label = QString::fromLatin1(where.zone) + u' ' + where.day.toString(Qt::ISODate);
        ASSERT_FALSE(asked.isEmpty()) << label.toStdString();
        for (qsizetype i = 1; i < asked.size(); ++i)
            EXPECT_EQ(asked[i - 1].secsTo(asked[i]), 300) << label.toStdString() << " at " << i;
        EXPECT_LE(asked.last().secsTo(end), 300) << label.toStdString();
    }
    m_desktop.whileMessageOpen = nullptr;
}

TEST_F(AlarmEngineTest, ASnoozedAlarmRingsOnceAtItsMinuteAndASecondSnoozeMovesIt) {
    everyday({S(u"07:30@n起きて@nsakura\\wake.wav"), S(u"07:45@n朝ごはん@nmomo\\eat.mpg")});
    update();
    tickAt(At(7, 30, 2));
    ASSERT_TRUE(engine().CanSnooze());
    m_clock.set(At(7, 30, 20));
    ASSERT_EQ(engine().Snooze(5), QString());
    // Stopped now, and the slot holds the put-off alarm before the stored one.
    EXPECT_FALSE(m_viewer.playing);
    EXPECT_EQ(m_state.PlaybackState, 0);
    EXPECT_FALSE(engine().CanSnooze());
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("07:35"));

    const QString wake = movie("sakura\\wake.wav") + QStringLiteral("|2");
    // Rings on the first tick of its minute, whichever second that is.
    const auto inFirstTicks = [](const QDateTime& at, const QDateTime& minute) {
        return at >= minute && at < minute.addSecs(3);
    };
    const QList<QDateTime> starts = runUntil(At(7, 35, 2));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(inFirstTicks(starts[0], At(7, 35)));
    EXPECT_EQ(m_viewer.plays.last(), wake);
    // Taken out as it rings: a restart now would not ring it again.
    EXPECT_FALSE(m_dir.exists(kAlarmFolder + SnoozeFileName()));

    // Again, by ten minutes, onto the stored 07:45: the snoozed one rings first, then that one.
    ASSERT_EQ(engine().Snooze(10), QString());
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("07:45"));
    const QList<QDateTime> later = runUntil(At(7, 46, 0));
    ASSERT_EQ(later.size(), 2);
    EXPECT_TRUE(inFirstTicks(later[0], At(7, 45)));
    EXPECT_EQ(m_viewer.plays.mid(m_viewer.plays.size() - 2),
              (QStringList{wake, movie("momo\\eat.mpg") + QStringLiteral("|1")}));
    EXPECT_EQ(runUntil(At(8, 30, 0)), QList<QDateTime>{});
}

TEST_F(AlarmEngineTest, ASnoozedAlarmOutlivesARestartAndASleep) {
    everyday({S(u"07:30@n起きて@nsakura\\wake.wav")});
    update();
    tickAt(At(7, 30, 0));
    engine().Snooze(30);
    // Pemika ends and starts again before the minute.
    m_engine.reset();
    m_clock.set(At(7, 40, 0));
    update();
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("08:00"));
    EXPECT_TRUE(m_core.settings.NextAlarmSnoozed);
    tickAt(At(7, 40, 3));
    // The computer sleeps through 08:00 and wakes at 09:12: it rings on waking, once.
    m_viewer.plays.clear();
    tickAt(At(9, 12, 0));
    ASSERT_EQ(m_viewer.plays, QStringList{movie("sakura\\wake.wav") + QStringLiteral("|2")});
    m_viewer.finish();
    EXPECT_EQ(m_events.last(), S(u"mrqStart 起きて"));
    tickAt(At(9, 12, 3));
    EXPECT_EQ(m_viewer.plays.size(), 1);
    // The stored alarm of 07:30 is tomorrow's, not rung again today.
    EXPECT_EQ(m_core.settings.NextAlarmDate, kToday.addDays(1));
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("07:30"));
}

TEST_F(AlarmEngineTest, OnlyThePendingAlarmCanBeSnoozed) {
    for (int state : {0, 2, 3}) {
        m_state.PlaybackState = state;
        EXPECT_FALSE(engine().CanSnooze()) << state;
        EXPECT_EQ(engine().Snooze(5), QString()) << state;
        EXPECT_EQ(m_state.PlaybackState, state) << state;
    }
    EXPECT_FALSE(m_dir.exists(kAlarmFolder + SnoozeFileName()));
}

TEST_F(AlarmEngineTest, AScheduleChangedFromOutsideIsReadAgainUnlessAnAlarmIsPlayingOrDue) {
    update();
    engine();
    ASSERT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("-"));

    // Imported while nothing plays: found at once, not at the next alarm or the next day.
    everyday({S(u"07:02@n読み込み@nsakura\\wake.wav")});
    engine().ScheduleChanged();
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("07:02"));
    EXPECT_EQ(m_core.settings.NextAlarmDate, kToday);

    // While the alarm plays, the slot still names it; its end looks again.
    tickAt(At(7, 2, 1));
    ASSERT_EQ(m_state.PlaybackState, 1);
    everyday({S(u"07:02@n読み込み@nsakura\\wake.wav"), S(u"07:05@n次@nsakura\\next.wav")});
    engine().ScheduleChanged();
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("07:02"));
    m_viewer.finish();
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("07:05"));

    // Due but not rung yet (the tick has not come): it rings before anything else is looked for.
    m_clock.set(At(7, 5, 0));
    everyday({S(u"07:06@n後@nsakura\\later.wav")});
    engine().ScheduleChanged();
    EXPECT_EQ(m_core.settings.NextAlarmTime, QStringLiteral("07:05"));
}
