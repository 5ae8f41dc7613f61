/*
 * Checks the schedule-file helpers against fixed expectations: dated file names and weekday
 * numbering, the splitting of "time@nmessage@nfile" alarm records, which writes create, keep or
 * skip a file, the date-keyed merge of today.txt, the defaults of the extended message and week
 * wallpaper files, and which stored media paths name one file inside one member folder. Every test
 * that touches disk builds its files in a fresh TempProgramFolder with writeRecords. It then
 * inspects the result either through the read helpers or as raw bytes, so the on-disk layout
 * (quoted records ending in CR LF) is pinned as well as the parsed values.
 */
#include "calendar/core/schedule_files.h"
#include "foundation/record_file.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

// Dates are written with zero padding, so 2002-01-05 becomes 20020105 in file names and 2002/01/05
// in records. Weekday indices run from 0 for Sunday to 6 for Saturday, so Monday 2026-12-14 maps
// to week1.txt.
TEST(ScheduleFiles, NamesAndWeekdays) {
    EXPECT_EQ(DayFileName(QDate(2002, 1, 5)), QStringLiteral("sc_20020105.txt"));
    EXPECT_EQ(AdMessageFileName(QDate(2002, 1, 5)), QStringLiteral("AdMessage_20020105.txt"));
    EXPECT_EQ(DateText(QDate(2002, 1, 5)), QStringLiteral("2002/01/05"));
    EXPECT_EQ(WeekdayIndex(QDate(2026, 12, 13)), 0); // a Sunday: week0.txt
    EXPECT_EQ(WeekdayIndex(QDate(2026, 12, 19)), 6); // a Saturday: week6.txt
    EXPECT_EQ(WeekFileName(WeekdayIndex(QDate(2026, 12, 14))), QStringLiteral("week1.txt"));
}

TEST(ScheduleFiles, SplitsAlarmRecords) {
    // Each case pairs a raw record with the parse it must give, or nullopt when it must be
    // rejected: an hour above 23, minutes above 59, a one-digit hour, a separator other than ':',
    // or fewer than three fields.
    struct Case {
        const char16_t* record;
        std::optional<AlarmRecord> expected;
    } cases[] = {
        {u"07:30@nおはよう@nteam\\alarm1.wav",
         AlarmRecord{QStringLiteral("07:30"), S(u"おはよう"), QStringLiteral("team\\alarm1.wav")}},
        {u"07:30@n@nteam\\alarm1.wav",
         AlarmRecord{QStringLiteral("07:30"), QString(), QStringLiteral("team\\alarm1.wav")}},
        {u"23:59@nlate@n", AlarmRecord{QStringLiteral("23:59"), S(u"late"), QString()}},
        // "ア" (0x83 0x41) followed by "n": no separator hides in the second byte.
        {u"00:00@n\u30A2n@nx", AlarmRecord{QStringLiteral("00:00"), S(u"\u30A2n"), S(u"x")}},
        {u"24:00@na@nb", std::nullopt},
        {u"12:60@na@nb", std::nullopt},
        {u"7:30@na@nb", std::nullopt},
        {u"07-30@na@nb", std::nullopt},
        {u"07:30@nonly one", std::nullopt},
        {u"07:30", std::nullopt},
        {u"", std::nullopt},
    };
    // Streaming the record makes a failing case name itself in the test output.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseAlarmRecord(c.record), c.expected) << QString::fromUtf16(c.record).toStdString();
        // For every accepted record, text() must rebuild the exact input, so parsing and writing
        // round-trip even with an empty message or file field.
        if (c.expected) {
            EXPECT_EQ(c.expected->text(), S(c.record));
        }
    }
}

// A day file is written even with no alarms, since its first record carries the face mark; an
// alarm list file with no alarms is neither rewritten nor created.
TEST(ScheduleFiles, DayFileIsAlwaysWrittenListFilesOnlyWithAlarms) {
    TempProgramFolder dir;
    // The writers return an empty string on success and an error text otherwise, hence the
    // comparison with QString().
    ASSERT_EQ(WriteDayFile(dir.path(QStringLiteral("sc_20020105.txt")), 7, {}), QString());
    EXPECT_EQ(dir.readBytes(QStringLiteral("sc_20020105.txt")), QByteArray("\";7\"\r\n"));
    EXPECT_EQ(ReadDayFaceMark(dir.path(QStringLiteral("sc_20020105.txt"))).value, 7);
    // A day with no file reads as no face mark at all, which is kept apart from mark 0.
    EXPECT_EQ(ReadDayFaceMark(dir.path(QStringLiteral("sc_20020106.txt"))).value, std::nullopt);
    // A day file without a leading mark record shows face-mark 0.
    dir.writeRecords(QStringLiteral("sc_20020107.txt"), {S(u"07:00@na@nb")});
    EXPECT_EQ(ReadDayFaceMark(dir.path(QStringLiteral("sc_20020107.txt"))).value, 0);

    dir.writeRecords(QStringLiteral("everyday.txt"), {kHeaderRecord.toString(), S(u"07:00@na@nb")});
    const QByteArray before = dir.readBytes(QStringLiteral("everyday.txt"));
    // Writing an empty list over an existing list file must leave its bytes exactly as they were
    // rather than empty it.
    ASSERT_EQ(WriteAlarmListFile(dir.path(QStringLiteral("everyday.txt")), {}), QString());
    EXPECT_EQ(dir.readBytes(QStringLiteral("everyday.txt")), before);
    ASSERT_EQ(WriteAlarmListFile(dir.path(QStringLiteral("week3.txt")), {}), QString());
    EXPECT_FALSE(dir.exists(QStringLiteral("week3.txt")));
}

// today.txt holds one "date--message" record per date, sorted after the header: writing 2002/01/06
// into a file holding 07 then 05 gives 05, 06, 07.
TEST(ScheduleFiles, TodayFileMergesByDate) {
    TempProgramFolder dir;
    const QString file = dir.path(QStringLiteral("today.txt"));
    dir.writeRecords(QStringLiteral("today.txt"),
                     {kHeaderRecord.toString(), S(u"2002/01/07--seven"), S(u"2002/01/05--five")});
    ASSERT_EQ(WriteTodayMessage(file, QDate(2002, 1, 6), S(u"x")), QString());
    EXPECT_EQ(ReadRecordFile(file).value, (QStringList{kHeaderRecord.toString(), S(u"2002/01/05--five"),
                                                       S(u"2002/01/06--x"), S(u"2002/01/07--seven")}));
    // A message of only spaces removes that date's record instead of storing blanks, so reading
    // the date afterwards gives an empty string.
    ASSERT_EQ(WriteTodayMessage(file, QDate(2002, 1, 5), S(u"   ")), QString());
    EXPECT_EQ(ReadRecordFile(file).value,
              (QStringList{kHeaderRecord.toString(), S(u"2002/01/06--x"), S(u"2002/01/07--seven")}));
    EXPECT_EQ(ReadTodayMessage(file, QDate(2002, 1, 5)).value, QString());
}

// A record starting with ';' is skipped even though it carries the date; by default the first
// matching record wins, with true the last, and a date without a record reads as empty.
TEST(ScheduleFiles, TodayMessageFirstOrLastRecordOfADate) {
    TempProgramFolder dir;
    dir.writeRecords(QStringLiteral("today.txt"), {kHeaderRecord.toString(), S(u";2002/01/05--comment"),
                                                   S(u"2002/01/05--おはよう"), S(u"2002/01/05--again")});
    const QString file = dir.path(QStringLiteral("today.txt"));
    EXPECT_EQ(ReadTodayMessage(file, QDate(2002, 1, 5)).value, S(u"おはよう"));
    EXPECT_EQ(ReadTodayMessage(file, QDate(2002, 1, 5), true).value, S(u"again"));
    EXPECT_EQ(ReadTodayMessage(file, QDate(2002, 1, 4)).value, QString());
}

// A missing file loads as a default AdMessage; on writing, an empty second field is stored as
// \Nothing while an empty third field stays empty.
TEST(ScheduleFiles, ExtendedMessageDefaultsAndShortFiles) {
    TempProgramFolder dir;
    const QString file = dir.path(QStringLiteral("AdMessage_20020105.txt"));
    EXPECT_EQ(LoadAdMessage(file).value, AdMessage());
    ASSERT_EQ(WriteAdMessage(file, AdMessage{S(u"msg"), QString(), QString()}), QString());
    EXPECT_EQ(ReadRecordFile(file).value, (QStringList{S(u"msg"), S(u"\\Nothing"), QString()}));
    // A file cut short reads its missing records as empty instead of failing.
    dir.writeRecords(QStringLiteral("AdMessage_20020105.txt"), {S(u"only the message")});
    EXPECT_EQ(LoadAdMessage(file).value, (AdMessage{S(u"only the message"), QString(), QString()}));
}

// Each record is tagged with a weekday and its value lands at that weekday's index; weekdays with
// no record read as empty instead of failing the whole read.
TEST(ScheduleFiles, WeekWallpaperWithFewerThanSevenRecords) {
    TempProgramFolder dir;
    dir.writeRecords(QStringLiteral("weekwallpaper.txt"), {S(u"SUN:/a/sun.bmp"), S(u"MON:/a/mon.bmp")});
    const Result<WeekWallpapers> read = ReadWeekWallpapers(dir.path(QStringLiteral("weekwallpaper.txt")));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value[1], S(u"/a/mon.bmp"));
    EXPECT_EQ(read.value[6], QString());
}

// Only one non-blank folder name and one non-blank file name joined by a single backslash pass;
// dot-only names, slashes, colons, drive letters, the record separator and control characters all
// fail.
TEST(ScheduleFiles, OnlyAFileInAMemberFolderIsAMemberMediaPath) {
    struct Case {
        const char16_t* stored;
        bool member;
    } cases[] = {
        // What the dialogs write, the spaces they keep inside, and names of any script.
        {u"team\\alarm1.wav", true},
        {u"team \\ a.wav", true},
        {u"さくら\\おはよう.MPG", true},
        {u"team\\.wav", true},
        {u"team\\a..b.avi", true},
        // No member folder, or no file: the day's "no first alarm" among them.
        {u"", false},
        {u"   ", false},
        {u"alarm1.wav", false},
        {u"\\Nothing", false},
        {u"\\alarm1.wav", false},
        {u"  \\alarm1.wav", false},
        {u"team\\", false},
        {u"team\\   ", false},
        // The movie folder itself or its parent, also as Windows reads trailing dots and spaces.
        {u".\\a.wav", false},
        {u"..\\a.wav", false},
        {u" .. \\a.wav", false},
        {u"...\\a.wav", false},
        {u". .\\a.wav", false},
        {u"team\\.", false},
        {u"team\\..", false},
        // Deeper, rooted or elsewhere.
        {u"..\\..\\..\\etc\\passwd", false},
        {u"team\\sub\\a.wav", false},
        {u"team\\\\a.wav", false},
        {u"\\\\server\\share\\x", false},
        {u"../../x", false},
        {u"team/a.wav", false},
        {u"team\\a/b.wav", false},
        {u"/etc/hostname", false},
        {u"C:\\x", false},
        {u"team\\a.wav:stream", false},
        // A record separator, and control characters (C0, DEL, C1).
        {u"team\\a@nb.wav", false},
        {u"team\\a\tb.wav", false},
        {u"team\\a.wav\r\n", false},
        {u"te\u007fam\\a.wav", false},
        {u"team\\a\u0085.wav", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMemberMediaPath(QStringView(c.stored)), c.member) << S(c.stored).toStdString();
    // A NUL inside the text is no end of it.
    EXPECT_FALSE(IsMemberMediaPath(QStringView(u"team\\a\0.wav", 11)));
}
