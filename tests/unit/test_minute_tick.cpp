// The calendar ticks on the minutes of the clock, and at once when the clock is set, the computer
// resumes or a playback ends. Driven that way on the fake clock, alarms, deliveries and the change
// of date happen at their minute, and a clock set on, set back or a resume follow the late-alarm
// rule: the pending alarm rings once, late; the minutes passed over are not rung again.
#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/window/alarm_engine.h"
#include "calendar/window/minute_ticker.h"
#include "foundation/fake_desktop.h"

#include "fake_viewer.h"
#include "temp_program_folder.h"
#include "time_zone_scope.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::FakeViewer;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;
using pemika::testing::TimeZoneScope;

namespace {

const QDate kToday(2002, 1, 5);
const QString kAlarmFolder = QStringLiteral("alarm\\");

QDateTime At(int hour, int minute, int second = 0, QDate date = kToday) {
    return QDateTime(date, QTime(hour, minute, second));
}

class MinuteTickTest : public ::testing::Test {
protected:
    MinuteTickTest() : m_clock(At(7, 0, 20)) {
        m_dir.mkdir(kAlarmFolder);
        m_core.paths = StartupPaths{QStringLiteral("tvnk.ini"), kAlarmFolder, QStringLiteral("movie\\")};
        m_core.settings.Title = S(u"予定");
        m_core.settings.RTime = 10;
        m_core.catalogues.MemberNames = {QString(), S(u"さくら")};
        m_core.catalogues.MemberDirs = {QString(), S(u"sakura")};
        m_core.catalogues.MemberCount = 1;
        EngineHost host;
        host.mrqStart = [](const QString&) {};
        host.normalDraw = [](const QString&) {};
        host.dateChanged = [this](QDate d, QDate) { m_dates.append({d, m_clock.now()}); };
        host.restoreWindow = [] {};
        host.setViewChecked = [](bool) {};
        host.checkSoon = [this] { m_soon = true; };
        m_engine = std::make_unique<AlarmEngine>(m_dir.folder(), m_core, m_state, m_clock, m_random,
                                                 m_desktop, m_viewer, host);
    }
    void everyday(const QStringList& records) {
        m_dir.writeRecords(kAlarmFolder + EverydayFileName(),
                           QStringList{kHeaderRecord.toString()} + records);
        UpdateNextAlarm(m_dir.folder(), kAlarmFolder, m_clock.now(), m_core.settings);
    }
    void tick() {
        m_soon = false;
        const qsizetype before = m_viewer.plays.size();
        m_engine->Tick();
        if (m_viewer.plays.size() > before) {
            m_starts.append(m_clock.now());
            m_clipEnds = m_clock.now().addSecs(m_clip);
        }
    }
    // Runs the clock to `end` as the window does: a tick a few milliseconds after each minute, a
    // clip ending `m_clip` seconds after it began, and a tick at once when the engine asks.
    void runUntil(const QDateTime& end) {
        while (m_clock.now() < end) {
            QDateTime next = NextMinuteBoundary(m_clock.now()).addMSecs(5);
            const bool clipFirst = m_viewer.playing && m_clipEnds < next;
            if (clipFirst)
                next = m_clipEnds;
            if (next > end)
                break;
            m_clock.set(next);
            if (clipFirst) {
                m_viewer.finish();
                if (m_soon)
                    tick();
            } else {
                tick();
            }
        }
        m_clock.set(end);
    }

    TempProgramFolder m_dir;
    FakeClock m_clock;
    FakeRandom m_random{{0.5}};
    FakeDesktop m_desktop;
    FakeViewer m_viewer;
    CalendarCore m_core;
    RunState m_state;
    std::unique_ptr<AlarmEngine> m_engine;
    QList<QPair<QDate, QDateTime>> m_dates;
    QList<QDateTime> m_starts;
    QDateTime m_clipEnds;
    int m_clip = 5;
    bool m_soon = false;
};

} // namespace

TEST(NextMinuteBoundary, IsTheNextTurnOfTheMinuteInEveryZone) {
    for (const char* zone : {"Asia/Tokyo", "Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        TimeZoneScope scope(zone);
        const QDateTime at(QDate(2026, 3, 29), QTime(1, 59, 59, 999));
        EXPECT_EQ(NextMinuteBoundary(at).toMSecsSinceEpoch() - at.toMSecsSinceEpoch(), 1);
        const QDateTime on(QDate(2026, 7, 1), QTime(12, 30, 0, 0));
        EXPECT_EQ(NextMinuteBoundary(on), on.addSecs(60)); // strictly after
        EXPECT_EQ(NextMinuteBoundary(on.addMSecs(1)).time(), QTime(12, 31));
    }
}

TEST(IsClockChangeMessage, TheTimeChangeAndBothResumesButNoOtherPowerNews) {
    using namespace windows_message;
    const struct {
        unsigned message;
        std::uintptr_t wParam;
        bool clockChange;
    } cases[] = {
        {kTimeChange, 0, true},
        {kPowerBroadcast, kResumeSuspend, true},
        {kPowerBroadcast, kResumeAutomatic, true},
        {kPowerBroadcast, 0x0004, false}, // going to sleep: nothing has been missed yet
        {kPowerBroadcast, 0x000A, false}, // the power source changed
        {0x001A, 0, false},               // settings changed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.message << " " << c.wParam);
        EXPECT_EQ(IsClockChangeMessage(c.message, c.wParam), c.clockChange);
    }
}

TEST(MinuteTicker, TheNoticesOfAClockChangeInOnePassGiveOneTickWhileRunning) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    MinuteTicker ticker;
    int clockSetTicks = 0;
    // A turn of the real minute during the test ticks too, but not as a set clock.
    QObject::connect(&ticker, &MinuteTicker::tick, [&](bool clockSet) { clockSetTicks += clockSet; });

    ticker.clockChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(clockSetTicks, 0) << "not started";

    ticker.start();
    for (int window = 0; window < 3; ++window)
        ticker.clockChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(clockSetTicks, 1);
    EXPECT_TRUE(ticker.isActive());

    ticker.clockChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(clockSetTicks, 2) << "a later notice ticks again";

    ticker.clockChanged();
    ticker.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(clockSetTicks, 2) << "stopped before its tick";
}

TEST_F(MinuteTickTest, AlarmsDeliveriesAndTheDateChangeOnTheirMinute) {
    everyday({S(u"07:05@n起きて@nsakura\\wake.wav"), S(u"23:59@n寝る@nsakura\\night.wav")});
    m_core.settings.RandomSV = 1;
    m_core.RandomPlayList = {QStringLiteral("/media/hello.wav")};
    m_engine->PickNextDelivery();
    ASSERT_TRUE(m_engine->deliveryAt().isValid());
    QList<QDateTime> questions;
    m_desktop.whileMessageOpen = [&] { questions.append(m_clock.now()); };

    runUntil(At(0, 1, 0, kToday.addDays(1)));
    EXPECT_EQ(m_starts.value(0), At(7, 5).addMSecs(5));
    EXPECT_TRUE(m_starts.contains(At(23, 59).addMSecs(5)));
    ASSERT_FALSE(questions.isEmpty());
    // Every question comes on the tick of its minute (the first one's minute went to the alarm).
    for (const QDateTime& at : questions)
        EXPECT_EQ(at.time().msecsSinceStartOfDay() % 60000, 5)
            << at.toString(Qt::ISODateWithMs).toStdString();
    ASSERT_EQ(m_dates.size(), 1);
    EXPECT_EQ(m_dates[0].first, kToday.addDays(1));
    EXPECT_EQ(m_dates[0].second, At(0, 0, 0, kToday.addDays(1)).addMSecs(5));
}

TEST_F(MinuteTickTest, AnAlarmDueDuringAClipRingsWhenItEndsNotAtTheNextMinute) {
    everyday({S(u"07:05@n起きて@nsakura\\wake.wav"), S(u"07:06@n顔@nsakura\\face.wav")});
    m_clip = 90;
    runUntil(At(7, 10));
    ASSERT_EQ(m_starts.size(), 2);
    EXPECT_EQ(m_starts[1], m_starts[0].addSecs(90)); // 07:06:30, not 07:07
}

TEST_F(MinuteTickTest, AClockSetOnOrAResumeRingsThePendingAlarmOnceAndPassesTheRestOver) {
    everyday({S(u"08:00@n朝@nsakura\\eat.wav"), S(u"08:30@n出発@nsakura\\go.wav"),
              S(u"09:31@n会議@nsakura\\meet.wav")});
    runUntil(At(7, 10));
    EXPECT_TRUE(m_starts.isEmpty());
    // The clock jumps to 09:30:12 (set by hand, or the computer wakes): the ticker ticks at once.
    m_clock.set(At(9, 30, 12));
    tick();
    runUntil(At(9, 40));
    ASSERT_EQ(m_viewer.plays.size(), 2);
    EXPECT_TRUE(m_viewer.plays[0].startsWith(m_dir.path(QStringLiteral("movie\\sakura\\eat.wav"))));
    EXPECT_EQ(m_starts[0], At(9, 30, 12));
    EXPECT_EQ(m_starts[1], At(9, 31).addMSecs(5));
}

TEST_F(MinuteTickTest, AClockSetBackRingsNothingTwiceAndTheNextAlarmAtItsMinute) {
    everyday({S(u"08:00@n朝@nsakura\\eat.wav"), S(u"09:00@n出発@nsakura\\go.wav")});
    runUntil(At(8, 10));
    ASSERT_EQ(m_starts.size(), 1);
    // Set back over the alarm that rang.
    m_clock.set(At(7, 50, 40));
    tick();
    runUntil(At(9, 5));
    ASSERT_EQ(m_starts.size(), 2);
    EXPECT_EQ(m_starts[1], At(9, 0).addMSecs(5));
}

// A few seconds before an alarm's minute its clip is opened; at the minute what the files then say
// plays, even when the alarm was changed in between.
TEST_F(MinuteTickTest, TheClipIsPreparedSecondsAheadAndTheMinutePlaysWhatTheFilesSay) {
    everyday({S(u"07:05@n起きて@nsakura\\wake.wav")});
    const QString wake =
        m_dir.folder().path(QStringLiteral("movie\\sakura\\wake.wav")) + QStringLiteral("|2");
    m_clock.set(At(7, 3, 0, kToday).addMSecs(5));
    tick();
    EXPECT_FALSE(m_engine->PrepareMoment().isValid()) << "two minutes ahead: the next tick looks again";
    m_clock.set(At(7, 4, 0, kToday).addMSecs(5));
    tick();
    EXPECT_EQ(m_engine->PrepareMoment(), At(7, 4, 55));
    m_engine->PrepareAlarm(); // too early: nothing
    EXPECT_TRUE(m_viewer.prepared.isEmpty());
    m_clock.set(At(7, 4, 55));
    m_engine->PrepareAlarm();
    EXPECT_EQ(m_viewer.prepared, QStringList{wake});
    EXPECT_TRUE(m_viewer.plays.isEmpty()) << "played before its minute";

    // Changed after it was prepared: another file at the same minute.
    everyday({S(u"07:05@n顔を洗う@nsakura\\face.mpg")});
    m_clock.set(At(7, 5, 0, kToday).addMSecs(5));
    tick();
    EXPECT_EQ(m_viewer.plays, QStringList{m_dir.folder().path(QStringLiteral("movie\\sakura\\face.mpg")) +
                                          QStringLiteral("|1")});

    // Nothing is prepared while a clip plays: its end rings what is due.
    everyday({S(u"07:05@n@nsakura\\face.mpg"), S(u"07:06@n@nsakura\\next.wav")});
    m_clock.set(At(7, 5, 55));
    m_engine->PrepareAlarm();
    EXPECT_EQ(m_viewer.prepared.size(), 1);
}
