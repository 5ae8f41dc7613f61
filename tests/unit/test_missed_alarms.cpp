/*
 * Tests the report of alarms that fell due while the program was not running, between a remembered
 * minute and now. The fixture writes one alarm into each kind of file (every-day 07:30, today's
 * day file 08:00, Saturday's weekday file 09:15) and fixes the clock at 10:00 on that Saturday, so
 * each test can work out which of the three falls in its window. Tests either write a minute with
 * Remember and read SinceRemembered, or call Between directly with a start, an end and an optional
 * minute the late rule still rings. They check the order of the report, the record each entry
 * carries, the one-week list with the rest only counted, the one-line file holding the remembered
 * minute, and the bar and notification texts.
 */
#include "calendar/core/missed_alarms.h"
#include "calendar/core/schedule_files.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Every "01/05 ..." string the tests expect is this date as Times formats it.
const QDate kToday(2002, 1, 5); // a Saturday: week6.txt
// Ends in a separator because file names are appended to it directly.
const QString kAlarmFolder = QStringLiteral("alarm\\user1\\");

// A WallMinute is a date plus minutes since midnight, so Minute(kToday, 9, 15) is {kToday, 555}.
WallMinute Minute(QDate date, int hour, int minute) {
    return WallMinute{date, hour * 60 + minute};
}

// Joins time, message and sound file with the literal "@n" separator; the default file lies under
// "team", the folder the notification test maps to a member.
QString Rec(const char* time, const char16_t* message, const char* file = "team\\a.wav") {
    return QString::fromLatin1(time) + QStringLiteral("@n") + S(message) + QStringLiteral("@n") +
           QString::fromLatin1(file);
}

class MissedAlarmsTest : public ::testing::Test {
protected:
    // With now at 10:00, all three alarms written below lie before now on the same day.
    MissedAlarmsTest() : m_clock(QDateTime(kToday, QTime(10, 0))) {
        m_dir.mkdir(kAlarmFolder);
        alarms(EverydayFileName(), {Rec("07:30", u"起きて")});
        alarms(DayFileName(kToday), {Rec("08:00", u"ごみの日", "team\\b.wav")});
        alarms(WeekFileName(6), {Rec("09:15", u"土曜の会", "team\\c.wav")});
    }
    // Day files (names starting "sc_") open with a face-mark record ";0", the others with the
    // header record; the given records follow it. Each call rewrites the whole file, which the
    // notification test uses to replace the every-day file.
    void alarms(const QString& name, const QStringList& records) const {
        const QString first = name.startsWith(u"sc_") ? QStringLiteral(";0") : kHeaderRecord.toString();
        m_dir.writeRecords(kAlarmFolder + name, QStringList{first} + records);
    }
    // Formats each entry as "MM/dd hh:mm" from its date and record time, keeping the report's
    // order so the tests compare order as well as content.
    static QStringList Times(const MissedAlarmReport& report) {
        QStringList times;
        for (const MissedAlarm& missed : report.alarms)
            times.append(missed.alarm.date.toString(QStringLiteral("MM/dd ")) + missed.alarm.time);
        return times;
    }

    TempProgramFolder m_dir;
    FakeClock m_clock;
    // Declared after m_dir and m_clock, so both exist when this member is built from them.
    MissedAlarms m_missed{m_dir.folder(), kAlarmFolder, m_clock};
};

} // namespace

// The window runs from the remembered minute, excluded, to now at 10:00: from 07:30 the 07:30
// alarm is left out, and a remembered minute at or after now gives an empty report.
TEST_F(MissedAlarmsTest, WhatCameDueSinceTheRememberedMinuteIsReportedInOrder) {
    struct Case {
        const char* name;
        WallMinute remembered; // invalid: a first start
        QStringList expected;
    } cases[] = {
        {"off from 07:00",
         Minute(kToday, 7, 0),
         {QStringLiteral("01/05 07:30"), QStringLiteral("01/05 08:00"), QStringLiteral("01/05 09:15")}},
        // The minute is written when an alarm rings: a crash after it does not report it again.
        {"crashed after 07:30 rang",
         Minute(kToday, 7, 30),
         {QStringLiteral("01/05 08:00"), QStringLiteral("01/05 09:15")}},
        {"since yesterday evening",
         Minute(kToday.addDays(-1), 20, 0),
         {QStringLiteral("01/05 07:30"), QStringLiteral("01/05 08:00"), QStringLiteral("01/05 09:15")}},
        {"the clock was set back", Minute(kToday, 11, 0), {}},
        {"now's own minute", Minute(kToday, 10, 0), {}},
        {"a first start", WallMinute{}, {}},
    };
    for (const Case& c : cases) {
        // Each case starts without a remembered-minute file and a fresh object, so a minute
        // written by the previous case does not carry over.
        QFile::remove(m_dir.path(kAlarmFolder + MissedAlarms::FileName()));
        MissedAlarms missed(m_dir.folder(), kAlarmFolder, m_clock);
        // Only a valid minute is written; the first-start case leaves the file missing, which the
        // test expects to report nothing.
        if (c.remembered.isValid()) {
            ASSERT_EQ(missed.Remember(c.remembered), QString()) << c.name;
        }
        const MissedAlarmReport report = missed.SinceRemembered();
        EXPECT_EQ(Times(report), c.expected) << c.name;
        // None of these windows reaches a week back, so nothing is merely counted.
        EXPECT_EQ(report.older, 0) << c.name;
    }
}

TEST_F(MissedAlarmsTest, ReportedAlarmsCarryTheirRecord) {
    // From 07:45 to 08:30 only today's 08:00 falls inside; its minute is 480 and it carries the
    // whole record of the day file, with the date it fell on.
    const MissedAlarmReport report = m_missed.Between(Minute(kToday, 7, 45), Minute(kToday, 8, 30));
    ASSERT_EQ(report.alarms.size(), 1);
    EXPECT_EQ(report.alarms[0].minute, Minute(kToday, 8, 0));
    EXPECT_EQ(report.alarms[0].alarm,
              (NextAlarm{QStringLiteral("08:00"), S(u"ごみの日"), QStringLiteral("team\\b.wav"), kToday}));
}

// The third argument is the minute the late rule still rings: 07:30 lies inside 07:00 to 09:59 but
// is left out because it will still ring.
TEST_F(MissedAlarmsTest, TheAlarmTheLateRuleStillRingsIsLeftOut) {
    const MissedAlarmReport report =
        m_missed.Between(Minute(kToday, 7, 0), Minute(kToday, 9, 59), Minute(kToday, 7, 30));
    EXPECT_EQ(Times(report), (QStringList{QStringLiteral("01/05 08:00"), QStringLiteral("01/05 09:15")}));
}

TEST_F(MissedAlarmsTest, DaysWithoutAlarmsAreCrossed) {
    // Only day files, days apart: the search itself looks no further than tomorrow.
    QFile::remove(m_dir.path(kAlarmFolder + EverydayFileName()));
    QFile::remove(m_dir.path(kAlarmFolder + WeekFileName(6)));
    // Four days before kToday is 1 January 2002, listed as "01/01 12:00"; the five empty days
    // between carry no file at all.
    alarms(DayFileName(kToday.addDays(-4)), {Rec("12:00", u"四日前")});
    const MissedAlarmReport report =
        m_missed.Between(Minute(kToday.addDays(-6), 0, 0), Minute(kToday, 10, 0));
    EXPECT_EQ(Times(report), (QStringList{QStringLiteral("01/01 12:00"), QStringLiteral("01/05 08:00")}));
}

// From 07:00 ten days back to 10:00 today the every-day 07:30 falls eleven times, plus today's
// 08:00: twelve in all. The last seven days (kToday-6 to kToday) list seven 07:30s and the 08:00,
// eight entries; the four days before them are only counted.
TEST_F(MissedAlarmsTest, MoreThanAWeekBackIsCountedNotListed) {
    QFile::remove(m_dir.path(kAlarmFolder + WeekFileName(6)));
    // Every day at 07:30 for eleven days, and the 08:00 of today's file.
    const MissedAlarmReport report =
        m_missed.Between(Minute(kToday.addDays(-10), 7, 0), Minute(kToday, 10, 0));
    ASSERT_EQ(report.alarms.size(), 8);
    EXPECT_EQ(report.alarms.first().alarm.date, kToday.addDays(-6));
    EXPECT_EQ(report.older, 4);
    EXPECT_EQ(report.total(), 12);

    // Years away: only the last year is counted, so a start never reads years of files.
    const MissedAlarmReport years =
        m_missed.Between(Minute(kToday.addYears(-5), 7, 0), Minute(kToday, 10, 0));
    // With one every-day alarm per day, the older count equals the number of counted days beyond
    // the listed ones, however far back the start lies.
    EXPECT_EQ(years.older, MissedAlarms::kCountedDays - MissedAlarms::kListedDays);
}

// Before any write there is no remembered minute; after one, the file holds exactly the minute as
// quoted "yyyy/MM/dd hh:mm" followed by CRLF, and reads back equal.
TEST_F(MissedAlarmsTest, TheRememberedMinuteIsOneCp932LineWrittenWhole) {
    EXPECT_EQ(m_missed.Remembered(), std::nullopt);
    ASSERT_EQ(m_missed.Remember(Minute(kToday, 7, 5)), QString());
    EXPECT_EQ(m_missed.Remembered(), Minute(kToday, 7, 5));
    QFile file(m_dir.path(kAlarmFolder + MissedAlarms::FileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\"2002/01/05 07:05\"\r\n"));

    // Unreadable content is no remembered minute, which reports nothing.
    m_dir.writeRecords(kAlarmFolder + MissedAlarms::FileName(), {S(u"きのう")});
    // A new object reads the file afresh rather than reusing the minute m_missed wrote.
    MissedAlarms other(m_dir.folder(), kAlarmFolder, m_clock);
    EXPECT_EQ(other.Remembered(), std::nullopt);
    EXPECT_TRUE(other.SinceRemembered().isEmpty());
}

TEST_F(MissedAlarmsTest, TheBarAndTheNotificationSayHowManyAndNameTheFirstFive) {
    // Index 0 of the member lists is left empty; member 1 has its folder "team", matching the
    // sound files of the default records.
    Catalogues catalogues;
    catalogues.MemberNames = {QString(), S(u"チーム")};
    catalogues.MemberDirs = {QString(), QStringLiteral("team")};
    catalogues.MemberCount = 1;
    // Adds a 07:40 alarm whose sound file lies in "gone", a folder no member owns.
    alarms(EverydayFileName(), {Rec("07:30", u"起きて"), Rec("07:40", u"顔", "gone\\x.wav")});

    // 07:35 to 08:30 holds 07:40 and 08:00: two alarms, the first with no member named.
    const MissedAlarmReport one = m_missed.Between(Minute(kToday, 7, 35), Minute(kToday, 8, 30));
    EXPECT_EQ(MissedAlarmsBarText(one), S(u"起動していない間のアラーム: 2 件"));
    // A file outside every member's folder names no member.
    EXPECT_EQ(MissedAlarmsNotificationText(one, catalogues), S(u"07:40  顔\n08:00  チーム  ごみの日"));
    // alarms[1] is the 08:00 alarm; its line splits into the date with its year, the time, the
    // member owning "team", the message and the sound file.
    const MissedAlarmLine line = DescribeMissedAlarm(one.alarms[1], catalogues);
    EXPECT_EQ(QStringList({line.date, line.time, line.member, line.message, line.file}),
              QStringList({QStringLiteral("2002/01/05"), QStringLiteral("08:00"), S(u"チーム"),
                           S(u"ごみの日"), QStringLiteral("team\\b.wav")}));

    // Two days of them: six, five named with their dates, the rest counted.
    const MissedAlarmReport two = m_missed.Between(Minute(kToday.addDays(-1), 7, 0), Minute(kToday, 10, 0));
    EXPECT_EQ(MissedAlarmsBarText(two), S(u"起動していない間のアラーム: 6 件"));
    EXPECT_EQ(MissedAlarmsNotificationText(two, catalogues),
              S(u"01/04 07:30  チーム  起きて\n01/04 07:40  顔\n07:30  チーム  起きて\n07:40  顔\n"
                u"08:00  チーム  ごみの日\nほか 1 件"));
}
