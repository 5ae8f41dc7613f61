// Two simulated weeks of the alarm engine on a fake clock, across a change to or from summer time:
// seeded random alarms, clips and deliveries, checked against what the schedule files promise.
#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/window/alarm_engine.h"
#include "foundation/fake_desktop.h"

#include "temp_program_folder.h"
#include "time_zone_scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;
using pemika::testing::TimeZoneScope;

namespace {

constexpr int kAlarms = 200;
constexpr int kDays = 14;
constexpr int kLongestClip = 90; // seconds
constexpr qint64 kTickMs = 3000;
const QString kAlarmFolder = QStringLiteral("alarm\\");
const QString kMovieFolder = QStringLiteral("movie\\");

// A run: 14 days from `start` in `zone`, which changes to or from summer time on the eighth day.
// Each change gets a run of its own, as no fortnight holds both. Tokyo keeps one time all year and
// runs the Berlin fortnights as a control.
struct Fortnight {
    const char* name;
    const char* zone;
    QDate start;
    unsigned seed;
};

const Fortnight kFortnights[] = {
    {"Tokyo_March", "Asia/Tokyo", QDate(2024, 3, 24), 1},
    {"Tokyo_October", "Asia/Tokyo", QDate(2024, 10, 20), 2},
    {"Berlin_spring", "Europe/Berlin", QDate(2024, 3, 24), 3},      // 31 March: 02:00 becomes 03:00
    {"Berlin_autumn", "Europe/Berlin", QDate(2024, 10, 20), 4},     // 27 October: 02:00-03:00 twice
    {"NewYork_spring", "America/New_York", QDate(2024, 3, 3), 5},   // 10 March: 02:00 becomes 03:00
    {"NewYork_autumn", "America/New_York", QDate(2024, 10, 27), 6}, // 3 November: 01:00-02:00 twice
};

// The engine's draws, repeatable from a seed.
class SeededRandom final : public Random {
public:
    explicit SeededRandom(unsigned seed) : m_engine(seed) {}
    double fraction() override { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }

private:
    std::mt19937_64 m_engine;
};

// A player that only says when it starts; the soak ends each clip after its length.
class ClipPlayer final : public ViewerPort {
public:
    std::function<void(const QString& path)> started;
    bool playing = false;

    void PlayMedia(const QString&, const QString& path, MediaKind) override {
        EXPECT_FALSE(playing) << "a playback started over another: " << path.toStdString();
        playing = true;
        started(path);
    }
    void Hide() override {}
    bool IsShown() const override { return false; }
    bool IsPlaying() const override { return playing; }
    void Stop() override { playing = false; }
    void finish() {
        playing = false;
        onFinished();
    }
};

struct Alarm {
    enum class Kind { Date, Everyday, Weekday } kind;
    QDate date;  // Kind::Date
    int weekday; // Kind::Weekday, 0 Sunday
    int id;
    int minute;   // of the day; no two alarms share one, so each occurrence has one alarm
    int clip;     // seconds
    QString file; // relative to the movie folder

    bool ringsOn(QDate day) const {
        switch (kind) {
        case Kind::Date:
            return day == date;
        case Kind::Everyday:
            return true;
        case Kind::Weekday:
            return WeekdayIndex(day) == weekday;
        }
        return false;
    }
    QString record() const {
        return QStringLiteral("%1:%2@nA%3@n")
                   .arg(minute / 60, 2, 10, QLatin1Char('0'))
                   .arg(minute % 60, 2, 10, QLatin1Char('0'))
                   .arg(id) +
               file;
    }
};

// 200 alarms at distinct minutes, a quarter of them between 00:30 and 04:00 where the clocks change.
std::vector<Alarm> RandomAlarms(std::mt19937& rng, QDate start) {
    std::vector<Alarm> alarms;
    std::set<int> taken;
    while (alarms.size() < kAlarms) {
        const int minute = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                               ? std::uniform_int_distribution<int>(30, 239)(rng)
                               : std::uniform_int_distribution<int>(0, WallMinute::kMinutesPerDay - 1)(rng);
        if (!taken.insert(minute).second)
            continue;
        Alarm a;
        a.kind = static_cast<Alarm::Kind>(std::uniform_int_distribution<int>(0, 2)(rng));
        a.date = start.addDays(std::uniform_int_distribution<int>(0, kDays - 1)(rng));
        a.weekday = std::uniform_int_distribution<int>(0, 6)(rng);
        a.id = static_cast<int>(alarms.size());
        a.minute = minute;
        a.clip = std::uniform_int_distribution<int>(0, kLongestClip)(rng);
        a.file = QStringLiteral("team\\a%1.wav").arg(a.id, 3, 10, QLatin1Char('0'));
        alarms.push_back(a);
    }
    return alarms;
}

// The schedule files as the alarm dialog writes them: records in time order.
void WriteSchedules(const TempProgramFolder& dir, std::vector<Alarm> alarms) {
    std::sort(alarms.begin(), alarms.end(),
              [](const Alarm& a, const Alarm& b) { return a.minute < b.minute; });
    std::map<QString, QStringList> files;
    for (const Alarm& a : alarms) {
        const QString name = a.kind == Alarm::Kind::Everyday  ? EverydayFileName()
                             : a.kind == Alarm::Kind::Weekday ? WeekFileName(a.weekday)
                                                              : DayFileName(a.date);
        QStringList& records = files[name];
        if (records.isEmpty())
            records.append(name.startsWith(u"sc_") ? QStringLiteral(";0") : kHeaderRecord.toString());
        records.append(a.record());
    }
    for (const auto& [name, records] : files)
        dir.writeRecords(kAlarmFolder + name, records);
}

struct Ring {
    WallMinute minute; // the slot that rang
    QString path;
    QDateTime at;
    QDateTime turn; // its minute, or the end of the playback before it when that is later
};

class AlarmSoak : public ::testing::TestWithParam<Fortnight> {};

} // namespace

TEST_P(AlarmSoak, EveryAlarmRingsOnceInItsTurn) {
    const Fortnight& run = GetParam();
    TimeZoneScope zone(run.zone);
    std::mt19937 rng(run.seed);

    TempProgramFolder dir;
    dir.mkdir(kAlarmFolder);
    const std::vector<Alarm> alarms = RandomAlarms(rng, run.start);
    WriteSchedules(dir, alarms);
    ASSERT_EQ(WriteAdMessage(dir.path(kAlarmFolder + AdMessageFileName(run.start)),
                             AdMessage{QString(), S(u"momo\\first.wav"), S(u"朝")}),
              QString());
    std::map<QString, int> clips; // seconds, by the path the player is given
    for (const Alarm& a : alarms)
        clips[dir.path(kMovieFolder + a.file)] = a.clip;

    CalendarCore core;
    core.paths = StartupPaths{QStringLiteral("tvnk.ini"), kAlarmFolder, kMovieFolder};
    core.settings.Title = S(u"予定");
    core.settings.RandomSV = 1;
    core.settings.RTime = 15;
    core.catalogues.MemberNames = {QString(), S(u"さくら"), S(u"もも")};
    core.catalogues.MemberDirs = {QString(), S(u"sakura"), S(u"momo")};
    core.catalogues.MemberCount = 2;
    const QString deliveredMessage = S(u"ひとこと");
    core.catalogues.Messages = {deliveredMessage};
    core.catalogues.MessageCount = 1;
    core.RandomPlayList = {QStringLiteral("/media/d1.wav"), QStringLiteral("/media/d2.MPG"),
                           QStringLiteral("messages.txt")};

    const QDateTime start(run.start, QTime(0, 0));
    const QDateTime end(run.start.addDays(kDays), QTime(0, 0));
    FakeClock clock(start);
    SeededRandom random(run.seed);
    FakeDesktop desktop;
    ClipPlayer player;
    RunState state;
    QList<QDateTime> deliveries;
    int dateChanges = 0;
    EngineHost host;
    host.mrqStart = [&](const QString& text) {
        if (text == deliveredMessage)
            deliveries.append(clock.now());
    };
    host.normalDraw = [](const QString&) {};
    host.dateChanged = [&](QDate, QDate) { ++dateChanges; };
    host.restoreWindow = [] {};
    host.setViewChecked = [](bool) {};
    desktop.whileMessageOpen = [&] {
        deliveries.append(clock.now());
        desktop.answers = {std::bernoulli_distribution(0.5)(rng) ? Desktop::Answer::Ok
                                                                 : Desktop::Answer::Cancel};
    };

    std::optional<QDateTime> clipEnds;
    QDateTime lastEnd = start;
    std::vector<Ring> rings;
    player.started = [&](const QString& path) {
        const QDateTime now = clock.now();
        const auto clip = clips.find(path);
        const int seconds =
            clip != clips.end() ? clip->second : std::uniform_int_distribution<int>(0, kLongestClip)(rng);
        clipEnds = now.addSecs(seconds);
        if (clip == clips.end())
            return; // the day's first alarm or a delivery
        const WallMinute minute = NextAlarmMinute(core.settings);
        rings.push_back(Ring{minute, path, now, std::max(FirstMomentOf(minute, now), lastEnd)});
    };

    AlarmEngine engine(dir.folder(), core, state, clock, random, desktop, player, host);
    // As the program starts: the slot, the day's first alarm, the first delivery.
    UpdateNextAlarm(dir.folder(), kAlarmFolder, start, core.settings);
    engine.PlayFirstAlarm();
    engine.PickNextDelivery();

    // Past the end long enough for the last alarms to wait out two clips. Times are counted in
    // milliseconds since the epoch: only the clock needs to know the zone.
    const qint64 stop = end.addSecs(10 * 60).toMSecsSinceEpoch();
    qint64 nextTick = start.toMSecsSinceEpoch() + kTickMs;
    while (true) {
        const bool clipFirst = clipEnds && clipEnds->toMSecsSinceEpoch() <= nextTick;
        const qint64 at = clipFirst ? clipEnds->toMSecsSinceEpoch() : nextTick;
        if (at > stop)
            break;
        clock.set(QDateTime::fromMSecsSinceEpoch(at));
        if (clipFirst) {
            clipEnds.reset();
            lastEnd = clock.now();
            player.finish();
        } else {
            engine.Tick();
            nextTick += kTickMs;
        }
    }

    // What the schedule files promise: each alarm on each of its days, after the start's minute.
    std::map<qint64, const Alarm*> promised; // by WallMinute index
    const WallMinute startMinute = ReachedMinute(start);
    for (QDate day = run.start; day <= end.date(); day = day.addDays(1)) {
        for (const Alarm& a : alarms) {
            const WallMinute minute{day, a.minute};
            if (a.ringsOn(day) && minute > startMinute && FirstMomentOf(minute, start) < end)
                promised[minute.index()] = &a;
        }
    }

    std::map<qint64, int> rang;
    qint64 largestLateness = 0; // after the alarm's minute
    qint64 largestWait = 0;     // after its turn
    for (const Ring& r : rings) {
        const QString what = r.minute.date.toString(Qt::ISODate) + QStringLiteral(" minute ") +
                             QString::number(r.minute.minute) + u' ' + r.path;
        const QDateTime due = FirstMomentOf(r.minute, start);
        const auto promise = promised.find(r.minute.index());
        if (promise == promised.end()) {
            EXPECT_GE(due, end) << "rang without an alarm: " << what.toStdString();
            continue;
        }
        ++rang[r.minute.index()];
        EXPECT_EQ(r.path, dir.path(kMovieFolder + promise->second->file)) << what.toStdString();
        EXPECT_GE(r.at, due) << "early: " << what.toStdString();
        EXPECT_LT(r.turn.msecsTo(r.at), kTickMs)
            << "late: " << what.toStdString() << " at " << r.at.toString(Qt::ISODate).toStdString();
        largestLateness = std::max(largestLateness, due.secsTo(r.at));
        largestWait = std::max(largestWait, r.turn.secsTo(r.at));
    }
    int missed = 0;
    for (const auto& [index, alarm] : promised) {
        const int times = rang.count(index) ? rang[index] : 0;
        missed += times == 0;
        EXPECT_EQ(times, 1) << WallMinute::FromIndex(index).date.toString(Qt::ISODate).toStdString()
                            << " minute " << alarm->minute << ' ' << alarm->file.toStdString();
    }

    std::set<qint64> deliveryMinutes;
    for (const QDateTime& at : deliveries)
        EXPECT_TRUE(deliveryMinutes.insert(at.toSecsSinceEpoch() / 60).second)
            << "a second delivery in the minute of " << at.toString(Qt::ISODate).toStdString();
    ASSERT_FALSE(deliveries.isEmpty());
    EXPECT_GT(deliveries.last(), end.addSecs(-3600)) << "deliveries stopped";
    EXPECT_EQ(dateChanges, kDays);
    EXPECT_EQ(state.PromptDepth, 0);

    std::cout << "[ soak     ] " << run.name << " (" << run.zone << ", "
              << run.start.toString(Qt::ISODate).toStdString() << " + " << kDays << " days): alarms "
              << alarms.size() << ", occurrences " << promised.size() << ", rings " << rings.size()
              << ", missed " << missed << ", largest lateness " << largestLateness << " s (at most "
              << largestWait << " s after the clip before it), deliveries " << deliveries.size() << std::endl;
    RecordProperty("alarms", static_cast<int>(alarms.size()));
    RecordProperty("occurrences", static_cast<int>(promised.size()));
    RecordProperty("rings", static_cast<int>(rings.size()));
    RecordProperty("largest_lateness_s", static_cast<int>(largestLateness));
    RecordProperty("largest_wait_after_turn_s", static_cast<int>(largestWait));
    RecordProperty("deliveries", static_cast<int>(deliveries.size()));
}

INSTANTIATE_TEST_SUITE_P(Fortnights, AlarmSoak, ::testing::ValuesIn(kFortnights),
                         [](const ::testing::TestParamInfo<Fortnight>& param) { return param.param.name; });
