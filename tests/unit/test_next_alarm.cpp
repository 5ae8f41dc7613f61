/*
 * Tests the search for the next alarm and the check of when it is due. FindNextAlarm reads the
 * every-day, day and weekday files under the user's alarm folder and each server-calendar folder
 * below it, first for the rest of today and then for tomorrow. It returns the earliest alarm after
 * the current minute, with problems for malformed or hidden records and an error for a file it
 * cannot read. UpdateNextAlarm stores that alarm in Settings, where IsNextAlarmDue and NextAlarmAt
 * decide when it rings. Wall-clock tests switch the local time zone to check FirstMomentOf and
 * ReachedMinute around summer-time changes, and the last test checks a search sharing a
 * ScheduleFileCache against separate searches.
 */
#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"

#include "temp_program_folder.h"
#include "time_zone_scope.h"

#include <gtest/gtest.h>

#include <map>

using namespace pemika;
using pemika::testing::LocalAt;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;
using pemika::testing::TimeZoneScope;

namespace {

// Saturday 5 January 2002; tomorrow is a Sunday (week0.txt), today uses week6.txt.
const QDate kToday(2002, 1, 5);
const QDate kTomorrow(2002, 1, 6);
// Ends in a separator because file names are appended to it directly.
const QString kAlarmFolder = QStringLiteral("alarm\\user1\\");

// A local date and time; the tests without a zone scope run in the machine's own zone.
QDateTime At(QDate date, int hour, int minute, int second = 0) {
    return QDateTime(date, QTime(hour, minute, second));
}

// Writes an alarm file: a header (or a face-mark for day files) and the records.
void WriteAlarms(const TempProgramFolder& dir, const QString& name, const QStringList& records) {
    // Day files are the ones whose names start with "sc_".
    const QString first = name.startsWith(u"sc_") ? QStringLiteral(";0") : kHeaderRecord.toString();
    dir.writeRecords(kAlarmFolder + name, QStringList{first} + records);
}

class NextAlarmTest : public ::testing::Test {
protected:
    void alarms(const QString& name, const QStringList& records) const { WriteAlarms(m_dir, name, records); }
    // The title passed here is what the search returns as the message when it finds no alarm.
    NextAlarmSearch find(const QDateTime& now) const {
        return FindNextAlarm(m_dir.folder(), kAlarmFolder, now, S(u"タイトル"));
    }
    TempProgramFolder m_dir;
};

// Joins time, message and sound file with the literal "@n" separator.
QString Rec(const char* time, const char16_t* message, const char* file = "team\\a.wav") {
    return QString::fromLatin1(time) + QStringLiteral("@n") + S(message) + QStringLiteral("@n") +
           QString::fromLatin1(file);
}

} // namespace

// For today an alarm must lie strictly after the current minute, and a tie goes to the every-day
// file first, then the day file, then the weekday file. Tomorrow is looked at only when today has
// nothing left, and then only each file's first record counts, so 05:00 after 09:00 is ignored. A
// record with no sound file is passed over. With no files the result is "-", the title, no file
// and an invalid date.
TEST(NextAlarm, PicksTheEarliestAlarmStillToComeAndBreaksTiesByFile) {
    struct Case {
        const char* name;
        std::map<QString, QStringList> files;
        int hour, minute;
        NextAlarm expected;
    } cases[] = {
        {"day file earlier than the every-day file",
         {{EverydayFileName(), {Rec("07:00", u"a"), Rec("09:00", u"b")}},
          {DayFileName(kToday), {Rec("08:30", u"day")}}},
         8,
         0,
         {QStringLiteral("08:30"), S(u"day"), QStringLiteral("team\\a.wav"), kToday}},
        {"every-day wins a tie with the day file",
         {{EverydayFileName(), {Rec("09:00", u"every")}}, {DayFileName(kToday), {Rec("09:00", u"day")}}},
         8,
         0,
         {QStringLiteral("09:00"), S(u"every"), QStringLiteral("team\\a.wav"), kToday}},
        {"day file wins a tie with the weekday file",
         {{DayFileName(kToday), {Rec("10:00", u"day")}}, {WeekFileName(6), {Rec("10:00", u"week")}}},
         8,
         0,
         {QStringLiteral("10:00"), S(u"day"), QStringLiteral("team\\a.wav"), kToday}},
        {"weekday file earlier than the rest",
         {{EverydayFileName(), {Rec("12:00", u"every")}},
          {WeekFileName(6), {Rec("07:00", u"old"), Rec("11:00", u"week")}}},
         8,
         0,
         {QStringLiteral("11:00"), S(u"week"), QStringLiteral("team\\a.wav"), kToday}},
        {"an alarm at the current minute is not next",
         {{EverydayFileName(), {Rec("08:30", u"now"), Rec("09:00", u"later")}}},
         8,
         30,
         {QStringLiteral("09:00"), S(u"later"), QStringLiteral("team\\a.wav"), kToday}},
        {"a day-file alarm at 23:59",
         {{EverydayFileName(), {Rec("07:00", u"every")}}, {DayFileName(kToday), {Rec("23:59", u"late")}}},
         22,
         0,
         {QStringLiteral("23:59"), S(u"late"), QStringLiteral("team\\a.wav"), kToday}},
        {"nothing left today: tomorrow's first alarms, the weekday file's is earliest",
         {{EverydayFileName(), {Rec("07:00", u"every")}},
          {WeekFileName(0), {Rec("06:30", u"sunday")}},
          {WeekFileName(6), {Rec("07:30", u"saturday")}}},
         22,
         0,
         {QStringLiteral("06:30"), S(u"sunday"), QStringLiteral("team\\a.wav"), kTomorrow}},
        {"tomorrow's day file counts only its first record",
         {{DayFileName(kTomorrow), {Rec("09:00", u"first"), Rec("05:00", u"unsorted")}}},
         22,
         0,
         {QStringLiteral("09:00"), S(u"first"), QStringLiteral("team\\a.wav"), kTomorrow}},
        {"a candidate without a file gives way to tomorrow",
         {{DayFileName(kToday), {Rec("09:00", u"no file", "")}},
          {DayFileName(kTomorrow), {Rec("07:15", u"t")}}},
         8,
         0,
         {QStringLiteral("07:15"), S(u"t"), QStringLiteral("team\\a.wav"), kTomorrow}},
        {"no schedule files at all", {}, 8, 0, {QStringLiteral("-"), S(u"タイトル"), QString(), QDate()}},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so no file of an earlier case remains.
        TempProgramFolder dir;
        dir.mkdir(kAlarmFolder);
        for (const auto& [name, records] : c.files)
            WriteAlarms(dir, name, records);
        const NextAlarmSearch search =
            FindNextAlarm(dir.folder(), kAlarmFolder, At(kToday, c.hour, c.minute), S(u"タイトル"));
        EXPECT_EQ(search.alarm, c.expected) << c.name << ": got " << search.alarm.time.toStdString() << ' '
                                            << search.alarm.message.toStdString();
        EXPECT_TRUE(search.problems.isEmpty()) << c.name;
        EXPECT_TRUE(search.error.isEmpty()) << c.name;
    }
}

// A blank record ends the every-day reading (the dialogs and the import no longer write one);
// the day and weekday files pass over it. What a blank record keeps from ringing is said, naming
// the file, never skipped silently.
TEST(NextAlarm, ABlankRecordEndsOnlyTheEverydayReadingAndWhatItHidesIsSaid) {
    // A blank record, empty or only spaces, ends the reading of the every-day file: with "07:00,
    // blank, 09:00, 10:00" at 08:00, today's 07:00 has passed and the other two are hidden, so
    // tomorrow's 07:00 is next and two are hidden. Day and weekday files skip a blank record and
    // read on.
    struct Case {
        const char* name;
        std::map<QString, QStringList> files;
        int hour, minute;
        NextAlarm expected;
        int hidden; // every-day alarms the blank record keeps from ringing
    } cases[] = {
        {"a blank first every-day record contributes nothing in either phase",
         {{EverydayFileName(), {QString(), Rec("09:00", u"hidden")}},
          {WeekFileName(0), {Rec("10:00", u"sun")}}},
         8,
         0,
         {QStringLiteral("10:00"), S(u"sun"), QStringLiteral("team\\a.wav"), kTomorrow},
         1},
        {"a blank record between every-day alarms",
         {{EverydayFileName(),
           {Rec("07:00", u"a"), QStringLiteral("  "), Rec("09:00", u"b"), Rec("10:00", u"c")}}},
         8,
         0,
         {QStringLiteral("07:00"), S(u"a"), QStringLiteral("team\\a.wav"), kTomorrow},
         2},
        {"a blank record at the end hides nothing",
         {{EverydayFileName(), {Rec("09:00", u"a"), QString()}}},
         8,
         0,
         {QStringLiteral("09:00"), S(u"a"), QStringLiteral("team\\a.wav"), kToday},
         0},
        {"tomorrow's weekday file passes over a blank first record",
         {{WeekFileName(0), {QString(), Rec("06:30", u"sunday")}}},
         22,
         0,
         {QStringLiteral("06:30"), S(u"sunday"), QStringLiteral("team\\a.wav"), kTomorrow},
         0},
        {"tomorrow's day file too",
         {{DayFileName(kTomorrow), {QString(), Rec("06:45", u"day")}}},
         22,
         0,
         {QStringLiteral("06:45"), S(u"day"), QStringLiteral("team\\a.wav"), kTomorrow},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder dir;
        dir.mkdir(kAlarmFolder);
        for (const auto& [name, records] : c.files)
            WriteAlarms(dir, name, records);
        const NextAlarmSearch search =
            FindNextAlarm(dir.folder(), kAlarmFolder, At(kToday, c.hour, c.minute), S(u"タイトル"));
        EXPECT_EQ(search.alarm, c.expected) << search.alarm.time.toStdString();
        // Nothing hidden means no problem at all, not even an empty-count message.
        if (c.hidden == 0) {
            EXPECT_EQ(search.problems, QStringList());
            continue;
        }
        // Once, though the search reads the file for today and for tomorrow.
        ASSERT_EQ(search.problems.size(), 1);
        EXPECT_TRUE(search.problems[0].contains(EverydayFileName())) << search.problems[0].toStdString();
        // The problem names the hidden count, as in " 2 件".
        EXPECT_TRUE(search.problems[0].contains(QStringLiteral(" %1 件").arg(c.hidden)))
            << search.problems[0].toStdString();
    }
}

TEST_F(NextAlarmTest, TomorrowsAlarmIsDueTomorrowNotTonight) {
    // At 23:30 today's 23:00 has passed, so the next alarm is tomorrow's.
    alarms(EverydayFileName(), {Rec("23:00", u"late show")});
    Settings settings;
    settings.Title = S(u"タイトル");
    UpdateNextAlarm(m_dir.folder(), kAlarmFolder, At(kToday, 23, 30), settings);
    EXPECT_EQ(settings.NextAlarmTime, QStringLiteral("23:00"));
    EXPECT_EQ(settings.NextAlarmDate, kTomorrow);
    // Due is measured against the stored date as well as time: today's 23:59 is after 23:00 but
    // not due, while tomorrow's 23:00:02 is.
    EXPECT_FALSE(IsNextAlarmDue(settings, At(kToday, 23, 59, 57)));
    EXPECT_FALSE(IsNextAlarmDue(settings, At(kTomorrow, 22, 59, 59)));
    EXPECT_TRUE(IsNextAlarmDue(settings, At(kTomorrow, 23, 0, 2)));
}

TEST_F(NextAlarmTest, ShortClipEndingInItsOwnMinuteIsNotDueAgainToday) {
    alarms(EverydayFileName(), {Rec("08:30", u"wake")});
    Settings settings;
    // At 08:00 the 08:30 alarm is still today's.
    UpdateNextAlarm(m_dir.folder(), kAlarmFolder, At(kToday, 8, 0), settings);
    ASSERT_EQ(settings.NextAlarmDate, kToday);
    ASSERT_TRUE(IsNextAlarmDue(settings, At(kToday, 8, 30, 1)));

    // The clip ended at 08:30:20 and the completion step looks for the next alarm.
    UpdateNextAlarm(m_dir.folder(), kAlarmFolder, At(kToday, 8, 30, 20), settings);
    EXPECT_EQ(settings.NextAlarmTime, QStringLiteral("08:30"));
    EXPECT_EQ(settings.NextAlarmDate, kTomorrow);
    EXPECT_FALSE(IsNextAlarmDue(settings, At(kToday, 8, 30, 40)));
    EXPECT_TRUE(IsNextAlarmDue(settings, At(kTomorrow, 8, 30, 0)));
}

TEST_F(NextAlarmTest, AMissedMinuteIsStillDueLater) {
    alarms(DayFileName(kToday), {Rec("09:00", u"meeting")});
    Settings settings;
    UpdateNextAlarm(m_dir.folder(), kAlarmFolder, At(kToday, 8, 0), settings);
    EXPECT_FALSE(IsNextAlarmDue(settings, At(kToday, 8, 59, 59)));
    // Due stays true once its moment has passed, so an alarm slept through still rings late.
    EXPECT_TRUE(IsNextAlarmDue(settings, At(kToday, 11, 42))); // the computer slept through 09:00
    Settings empty;
    // Settings with no next alarm stored are never due.
    EXPECT_FALSE(IsNextAlarmDue(empty, At(kToday, 11, 42)));
}

TEST_F(NextAlarmTest, MalformedRecordsAreSkippedAndNamed) {
    // Hour 25 and a record with no separator are malformed in the every-day file; "7:30" with a
    // one-digit hour and a record with one separator are malformed in the day file.
    alarms(EverydayFileName(), {S(u"25:00@nbad hour@nteam\\a.wav"), S(u"no separators at all")});
    alarms(DayFileName(kToday),
           {S(u"7:30@nshort@nteam\\a.wav"), S(u"09:00@nonly one separator"), Rec("10:00", u"good")});
    const NextAlarmSearch search = find(At(kToday, 8, 0));
    // Malformed records are skipped, so the day file's good 10:00 is still found.
    EXPECT_EQ(search.alarm.time, QStringLiteral("10:00"));
    // Four problems in reading order: the every-day file first, today's day file last, each naming
    // its file and the record.
    ASSERT_EQ(search.problems.size(), 4) << search.problems.join(u'\n').toStdString();
    EXPECT_TRUE(search.problems[0].contains(QStringLiteral("everyday.txt")));
    EXPECT_TRUE(search.problems[0].contains(QStringLiteral("25:00@nbad hour")));
    EXPECT_TRUE(search.problems[3].contains(DayFileName(kToday)));
}

TEST_F(NextAlarmTest, UnreadableFileIsReportedAndTheOthersStillCount) {
    // Reading fails for the every-day file; the error names it and the search still uses the day
    // file.
    m_dir.mkdir(kAlarmFolder + EverydayFileName()); // a folder where the file should be
    alarms(DayFileName(kToday), {Rec("10:00", u"good")});
    const NextAlarmSearch search = find(At(kToday, 8, 0));
    EXPECT_TRUE(search.error.contains(QStringLiteral("everyday.txt")));
    EXPECT_EQ(search.alarm.time, QStringLiteral("10:00"));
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

// Minutes since midnight on that day, as Minute in the missed-alarm tests.
WallMinute Wall(QDate day, int hour, int minute) {
    return WallMinute{day, hour * 60 + minute};
}

} // namespace

// A minute the clock skips maps to the moment it jumps forward: in Berlin 02:00, 02:30 and 03:00
// on 31 March all give 01:00 UTC, when the clock shows 03:00. A minute shown twice maps to its
// first pass: Berlin's 02:30 on 27 October is 00:30 UTC, still summer time. Tokyo has no change,
// so 02:30 there is 17:30 UTC the day before.
TEST(WallClock, FirstMomentOfAMinuteTheClockSkipsOrShowsTwice) {
    struct Case {
        ZoneDay where;
        int hour, minute;
        const char* utc;
    } cases[] = {
        {kBerlinSpring, 1, 59, "2024-03-31T00:59:00Z"},
        {kBerlinSpring, 2, 0, "2024-03-31T01:00:00Z"}, // skipped: the moment the clock shows 03:00
        {kBerlinSpring, 2, 30, "2024-03-31T01:00:00Z"},
        {kBerlinSpring, 3, 0, "2024-03-31T01:00:00Z"},
        {kBerlinSpring, 3, 1, "2024-03-31T01:01:00Z"},
        {kBerlinAutumn, 2, 30, "2024-10-27T00:30:00Z"}, // shown twice: the first pass
        {kBerlinAutumn, 3, 0, "2024-10-27T02:00:00Z"},
        {kNewYorkSpring, 2, 30, "2024-03-10T07:00:00Z"},
        {kNewYorkSpring, 3, 30, "2024-03-10T07:30:00Z"},
        {kNewYorkAutumn, 1, 30, "2024-11-03T05:30:00Z"},
        {kNewYorkAutumn, 2, 0, "2024-11-03T07:00:00Z"},
        {{"Asia/Tokyo", QDate(2024, 3, 31)}, 2, 30, "2024-03-30T17:30:00Z"},
    };
    for (const Case& c : cases) {
        // Switches the local zone for this iteration only.
        TimeZoneScope zone(c.where.zone);
        const QDateTime moment =
            FirstMomentOf(Wall(c.where.day, c.hour, c.minute), QDateTime::currentDateTime());
        EXPECT_EQ(moment.toUTC().toString(Qt::ISODate), QString::fromLatin1(c.utc))
            << c.where.zone << ' ' << c.hour << ':' << c.minute;
        // The result is given in local time, not UTC.
        EXPECT_EQ(moment.timeSpec(), Qt::LocalTime);
    }
}

// During the repeated hour the reached minute does not go back: at New York's second 01:05
// (06:05:30 UTC) it stays at 01:59, the end of the first pass, until the clock reaches 02:00 at
// 07:00 UTC. After Berlin's jump at 01:00:20 UTC it is 03:00.
TEST(WallClock, ReachedMinuteStaysAtTheEndOfTheFirstPass) {
    struct Case {
        ZoneDay where;
        const char* now; // UTC
        int hour, minute;
    } cases[] = {
        {kNewYorkAutumn, "2024-11-03T05:05:30Z", 1, 5},  // 01:05 first pass
        {kNewYorkAutumn, "2024-11-03T06:05:30Z", 1, 59}, // 01:05 second pass
        {kNewYorkAutumn, "2024-11-03T06:59:59Z", 1, 59}, {kNewYorkAutumn, "2024-11-03T07:00:00Z", 2, 0},
        {kBerlinAutumn, "2024-10-27T01:10:00Z", 2, 59}, // 02:10 second pass
        {kBerlinSpring, "2024-03-31T01:00:20Z", 3, 0},   {kBerlinSpring, "2024-03-31T00:59:59Z", 1, 59},
    };
    for (const Case& c : cases) {
        TimeZoneScope zone(c.where.zone);
        EXPECT_EQ(ReachedMinute(LocalAt(c.now)), Wall(c.where.day, c.hour, c.minute))
            << c.where.zone << ' ' << c.now;
    }
}

TEST_F(NextAlarmTest, AlarmsInTheHourSkippedOrShownTwice) {
    // Three every-day alarms on either side of and inside the changed hour.
    alarms(EverydayFileName(), {Rec("01:30", u"one"), Rec("02:30", u"two"), Rec("03:30", u"three")});
    struct Case {
        ZoneDay where;
        const char* now; // UTC
        const char* time;
        const char* dueFrom; // UTC
    } cases[] = {
        // Skipped: 02:30 is next at 01:59 and due when the clock jumps to 03:00.
        {kBerlinSpring, "2024-03-31T00:59:30Z", "02:30", "2024-03-31T01:00:00Z"},
        {kNewYorkSpring, "2024-03-10T06:59:30Z", "02:30", "2024-03-10T07:00:00Z"},
        // Shown twice: in the second pass the first pass's alarms have had their minute.
        {kNewYorkAutumn, "2024-11-03T05:20:00Z", "01:30", "2024-11-03T05:30:00Z"},
        {kNewYorkAutumn, "2024-11-03T06:20:00Z", "02:30", "2024-11-03T07:30:00Z"},
        {kBerlinAutumn, "2024-10-27T00:20:00Z", "02:30", "2024-10-27T00:30:00Z"},
        {kBerlinAutumn, "2024-10-27T01:20:00Z", "03:30", "2024-10-27T02:30:00Z"},
    };
    for (const Case& c : cases) {
        TimeZoneScope zone(c.where.zone);
        Settings settings;
        // The search runs at the case's UTC moment seen as local time in that zone.
        UpdateNextAlarm(m_dir.folder(), kAlarmFolder, LocalAt(c.now), settings);
        EXPECT_EQ(settings.NextAlarmTime, QString::fromLatin1(c.time)) << c.where.zone << ' ' << c.now;
        EXPECT_EQ(settings.NextAlarmDate, c.where.day);
        const QDateTime due = LocalAt(c.dueFrom);
        // NextAlarmAt gives the exact moment it becomes due, and one second earlier it is not yet
        // due.
        EXPECT_EQ(NextAlarmAt(settings, due), due) << c.where.zone << ' ' << c.now;
        EXPECT_FALSE(IsNextAlarmDue(settings, due.addSecs(-1))) << c.where.zone << ' ' << c.now;
        EXPECT_TRUE(IsNextAlarmDue(settings, due)) << c.where.zone << ' ' << c.now;
    }
}

TEST(NextAlarm, ServerCalendarsRingBesideTheUsersOwnAlarms) {
    // Server calendars sit in subfolders of the user's alarm folder, one per calendar name.
    const QString calendarA = kAlarmFolder + CalDavFolderName() + QStringLiteral("0a1b\\");
    const QString calendarB = kAlarmFolder + CalDavFolderName() + QStringLiteral("ffee\\");
    struct Case {
        const char* name;
        std::map<QString, QStringList> files; // paths below the user's alarm folder's parent
        // A calendar's alarm competes like the user's own; the user's wins a tie, and any alarm
        // today comes before any tomorrow, so the calendar's 23:30 beats the user's 06:00 of
        // tomorrow.
        NextAlarm expected;
    } cases[] = {
        {"a calendar's alarm before the user's",
         {{kAlarmFolder + EverydayFileName(), {Rec("09:00", u"own")}},
          {calendarA + DayFileName(kToday), {Rec("08:45", u"server")}}},
         {QStringLiteral("08:45"), S(u"server"), QStringLiteral("team\\a.wav"), kToday}},
        {"the user's own alarm wins a tie",
         {{kAlarmFolder + DayFileName(kToday), {Rec("09:00", u"own")}},
          {calendarA + EverydayFileName(), {Rec("09:00", u"server")}}},
         {QStringLiteral("09:00"), S(u"own"), QStringLiteral("team\\a.wav"), kToday}},
        {"the earliest of two calendars, the user having none",
         {{calendarA + WeekFileName(0), {Rec("07:00", u"a")}},
          {calendarB + DayFileName(kTomorrow), {Rec("06:00", u"b")}}},
         {QStringLiteral("06:00"), S(u"b"), QStringLiteral("team\\a.wav"), kTomorrow}},
        {"today's calendar alarm before the user's alarm of tomorrow",
         {{kAlarmFolder + DayFileName(kTomorrow), {Rec("06:00", u"own")}},
          {calendarB + DayFileName(kToday), {Rec("23:30", u"server")}}},
         {QStringLiteral("23:30"), S(u"server"), QStringLiteral("team\\a.wav"), kToday}},
    };
    for (const Case& c : cases) {
        TempProgramFolder dir;
        dir.mkdir(kAlarmFolder);
        dir.mkdir(calendarA);
        dir.mkdir(calendarB);
        for (const auto& [path, records] : c.files) {
            // The file name after the last backslash decides whether the first record is a face
            // mark or the header.
            const QString name = path.mid(path.lastIndexOf(u'\\') + 1);
            const QString first = name.startsWith(u"sc_") ? QStringLiteral(";0") : kHeaderRecord.toString();
            dir.writeRecords(path, QStringList{first} + records);
        }
        const NextAlarmSearch search =
            FindNextAlarm(dir.folder(), kAlarmFolder, At(kToday, 8, 0), S(u"タイトル"));
        EXPECT_EQ(search.alarm, c.expected) << c.name << ": got " << search.alarm.time.toStdString() << ' '
                                            << search.alarm.message.toStdString();
        EXPECT_TRUE(search.error.isEmpty()) << c.name;
    }
}

// A walk that shares its files over many searches must find, minute after minute, what separate
// searches find: unsorted files, blank records, malformed ones (named at each pass), a file that
// cannot be read and a server calendar included.
TEST(NextAlarm, AWalkThroughItsCachedFilesFindsWhatSeparateSearchesFind) {
    // The files mix every kind of case the search meets: an unsorted every-day file with a blank
    // record, a malformed record in today's day file, a day file with no sound file two days on, a
    // folder where the day file three days on should be, and a server calendar's alarm tomorrow.
    TempProgramFolder dir;
    const QString calendar = kAlarmFolder + CalDavFolderName() + QStringLiteral("0a1b\\");
    dir.mkdir(calendar);
    WriteAlarms(dir, EverydayFileName(),
                {Rec("21:00", u"late"), Rec("06:30", u"early"), QString(), Rec("12:00", u"after blank")});
    WriteAlarms(dir, DayFileName(kToday),
                {Rec("10:00", u"day"), S(u"09:00@nonly one separator"), Rec("08:15", u"unsorted")});
    WriteAlarms(dir, DayFileName(kToday.addDays(2)), {Rec("07:45", u"two days on", "")});
    WriteAlarms(dir, WeekFileName(0), {Rec("11:11", u"sunday")});
    dir.mkdir(kAlarmFolder + DayFileName(kToday.addDays(3))); // a folder where a day file should be
    dir.writeRecords(calendar + DayFileName(kTomorrow), {QStringLiteral(";0"), Rec("05:05", u"server")});

    ScheduleFileCache files;
    // The walk starts at midnight today and ends once it passes five days on.
    WallMinute cursor{kToday, 0};
    int found = 0;
    while (cursor.date <= kToday.addDays(5)) {
        const NextAlarmSearch alone = FindNextAlarm(dir.folder(), kAlarmFolder, cursor, S(u"タイトル"));
        const NextAlarmSearch walked =
            FindNextAlarm(dir.folder(), kAlarmFolder, cursor, S(u"タイトル"), files);
        const std::string at =
            cursor.date.toString(Qt::ISODate).toStdString() + ' ' + std::to_string(cursor.minute);
        EXPECT_EQ(walked.alarm, alone.alarm) << at;
        EXPECT_EQ(walked.problems, alone.problems) << at;
        EXPECT_EQ(walked.error, alone.error) << at;
        // The next step starts at the found alarm's minute, so the following search looks strictly
        // after it: "21:00" gives 21 × 60 + 0 = 1260. With nothing found it jumps to the last
        // minute of the next day, so the loop always moves forward.
        const WallMinute next = alone.alarm.date.isValid()
                                    ? WallMinute{alone.alarm.date, alone.alarm.time.left(2).toInt() * 60 +
                                                                       alone.alarm.time.mid(3).toInt()}
                                    : WallMinute{cursor.date.addDays(1), WallMinute::kMinutesPerDay - 1};
        found += alone.alarm.date.isValid() ? 1 : 0;
        cursor = next;
    }
    // More than ten alarms found means the walk visited many steps rather than ending early.
    EXPECT_GT(found, 10);
}
