// Each stored layout against a file written by hand in CP932 with CR LF: the writer must
// produce it byte for byte and the reader must give back the values it was written from.
#include "calendar/core/schedule_files.h"
#include "foundation/profile_file.h"
#include "foundation/record_file.h"
#include "foundation/settings_list.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::ReadFixture;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Each test gets a fresh TempProgramFolder, writes a layout into it with the code under test, and
// then holds the bytes against the hand-made file of the same name under golden/.
class GoldenFiles : public ::testing::Test {
protected:
    // The writers and the readers are both given this path, so every round trip reads back exactly
    // the file that was just written and compared.
    QString target(const QString& name) const { return m_dir.path(name); }
    // Both sides are hex-dumped with a space between bytes, for example "81 60 0d 0a", so a
    // failure shows which byte differs. The ASSERT stops the check when the golden read is empty,
    // so a writer that produces nothing cannot pass by matching an empty fixture.
    void expectSameBytes(const QString& name) const {
        const QByteArray golden = ReadFixture(QStringLiteral("golden/") + name);
        ASSERT_FALSE(golden.isEmpty()) << name.toStdString();
        EXPECT_EQ(m_dir.readBytes(name).toHex(' '), golden.toHex(' ')) << name.toStdString();
    }
    // Built anew for each TEST_F, so no test sees another's files.
    TempProgramFolder m_dir;
};

// Each record holds time, message and media file, joined by "@n"; ParseAlarmRecord below splits
// the first record back into these three parts. The second record's message is empty, and the
// first holds "～", which the day-file test checks byte by byte.
const QStringList kDayAlarms{S(u"07:30@nおはよう～@nteam\\alarm1.wav"), S(u"12:00@n@nteam\\lunch.mpg"),
                             S(u"21:15@n表示テスト@nteam\\night.avi")};

} // namespace

// A day file holds its face mark as a first record ";3", followed by the alarms in the order
// given. That is why the record read back is the alarm list with ";3" in front, and why
// read.value[1] is the first alarm. Every writer returns an empty string on success.
TEST_F(GoldenFiles, DayFileWithFaceMarkAndAlarms) {
    ASSERT_EQ(WriteDayFile(target(QStringLiteral("sc_20020105.txt")), 3, kDayAlarms), QString());
    expectSameBytes(QStringLiteral("sc_20020105.txt"));

    const Result<QStringList> read = ReadRecordFile(target(QStringLiteral("sc_20020105.txt")));
    EXPECT_EQ(read.value, QStringList{QStringLiteral(";3")} + kDayAlarms);
    EXPECT_EQ(ReadDayFaceMark(target(QStringLiteral("sc_20020105.txt"))).value, 3);
    const std::optional<AlarmRecord> first = ParseAlarmRecord(read.value[1]);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first,
              (AlarmRecord{QStringLiteral("07:30"), S(u"おはよう～"), QStringLiteral("team\\alarm1.wav")}));
    // "～" is 0x81 0x60 on disk.
    EXPECT_TRUE(ReadFixture(QStringLiteral("golden/sc_20020105.txt")).contains("\x81\x60"));
}

// WeekFileName(1) has to give "week1.txt", because the written bytes are compared with
// golden/week1.txt. Both alarm-list files read back as kHeaderRecord followed by the records that
// were written.
TEST_F(GoldenFiles, EverydayAndWeekdayFilesStartWithTheHeader) {
    const QStringList everyday{S(u"06:45@n起床@nteam\\wake.wav"), S(u"22:00@nおやすみ@nteam\\sleep.wav")};
    ASSERT_EQ(WriteAlarmListFile(target(QStringLiteral("everyday.txt")), everyday), QString());
    expectSameBytes(QStringLiteral("everyday.txt"));
    const QStringList week{S(u"09:00@n月曜の会議@nteam\\meeting.mpg")};
    ASSERT_EQ(WriteAlarmListFile(target(WeekFileName(1)), week), QString());
    expectSameBytes(QStringLiteral("week1.txt"));

    EXPECT_EQ(ReadRecordFile(target(QStringLiteral("everyday.txt"))).value,
              QStringList{kHeaderRecord.toString()} + everyday);
    // The header is 15 bytes between its quotes.
    EXPECT_EQ(ReadFixture(QStringLiteral("golden/everyday.txt")).indexOf("\"\r\n"), 16);
}

// The later date is written first. The file must still match the golden bytes, and each date must
// read back as its own message. The spaces around " 今日は休み " do not come back on reading, while the
// half-width kana and "～" do.
TEST_F(GoldenFiles, TodayFileKeepsOneRecordPerDateInOrder) {
    ASSERT_EQ(WriteTodayMessage(target(QStringLiteral("today.txt")), QDate(2002, 1, 7), S(u"ﾃｽﾄ～です")),
              QString());
    ASSERT_EQ(WriteTodayMessage(target(QStringLiteral("today.txt")), QDate(2002, 1, 5), S(u" 今日は休み ")),
              QString());
    expectSameBytes(QStringLiteral("today.txt"));
    EXPECT_EQ(ReadTodayMessage(target(QStringLiteral("today.txt")), QDate(2002, 1, 5)).value,
              S(u"今日は休み"));
    EXPECT_EQ(ReadTodayMessage(target(QStringLiteral("today.txt")), QDate(2002, 1, 7)).value,
              S(u"ﾃｽﾄ～です"));
}

// The message body holds CR LF line breaks of its own. The whole AdMessage, with its file and its
// third field, must compare equal after loading.
TEST_F(GoldenFiles, ExtendedMessageWithThreeLines) {
    const AdMessage content{S(u"一行目です\r\n二行目です\r\n三行目です"), QStringLiteral("team\\first.wav"),
                            S(u"朝一番")};
    ASSERT_EQ(WriteAdMessage(target(QStringLiteral("AdMessage_20020105.txt")), content), QString());
    expectSameBytes(QStringLiteral("AdMessage_20020105.txt"));
    EXPECT_EQ(LoadAdMessage(target(QStringLiteral("AdMessage_20020105.txt"))).value, content);
}

// Seven entries, Sunday first, so index 3 is Wednesday. Empty and blank entries are still written,
// and a path's outer spaces are dropped on reading while its inner space is kept.
TEST_F(GoldenFiles, WeekWallpaperWithEmptyWeekdays) {
    const WeekWallpapers paths{QStringLiteral("/home/user1/pictures/sunday.bmp"),
                               QString(),
                               S(u"/home/user1/pictures/火曜日.bmp"),
                               QStringLiteral(" /home/user1/pictures/wed day.bmp "),
                               QString(),
                               QStringLiteral("/home/user1/pictures/friday.bmp"),
                               QStringLiteral("   ")};
    ASSERT_EQ(WriteWeekWallpapers(target(QStringLiteral("weekwallpaper.txt")), paths), QString());
    expectSameBytes(QStringLiteral("weekwallpaper.txt"));

    const Result<WeekWallpapers> read = ReadWeekWallpapers(target(QStringLiteral("weekwallpaper.txt")));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value[1], QString()); // "MON:" reads back as an empty path
    EXPECT_EQ(read.value[2], S(u"/home/user1/pictures/火曜日.bmp"));
    EXPECT_EQ(read.value[3], QStringLiteral("/home/user1/pictures/wed day.bmp"));
}

// WriteIni rewrites the file one key at a time, so the golden file is the result of seven
// successive updates. Keys and sections match without regard to case: "mrqcolor" replaces the
// value of "MrqColor", and "title", "KAO" and "config" find what was written under other
// spellings. The twelve face marks must survive JoinSettingsList and SplitSettingsList unchanged,
// and "064" is stored as text with its leading zero.
TEST_F(GoldenFiles, SettingsFileWrittenKeyByKey) {
    const QString file = target(QStringLiteral("settings.ini"));
    const QString section = QStringLiteral("CONFIG");
    const QStringList kao{S(u"(^_^)"), S(u"(;_;)"), S(u"(-_-)"), S(u"(>_<)"), S(u"(^o^)"), S(u"(T_T)"),
                          S(u"(*_*)"), S(u"(@_@)"), S(u"(~_~)"), S(u"(o_o)"), S(u"(=_=)"), S(u"(゜_゜)")};
    ASSERT_EQ(WriteIni(section, QStringLiteral("Title"), S(u"ぺみかの予定"), file), QString());
    ASSERT_EQ(WriteIni(section, QStringLiteral("Member"), JoinSettingsList({S(u"さくら"), S(u"もも")}), file),
              QString());
    ASSERT_EQ(
        WriteIni(section, QStringLiteral("MemberDir"), JoinSettingsList({S(u"sakura"), S(u"momo")}), file),
        QString());
    ASSERT_EQ(WriteIni(section, QStringLiteral("Kao"), JoinSettingsList(kao), file), QString());
    ASSERT_EQ(WriteIni(section, QStringLiteral("Sc1FontColorSE1"), QStringLiteral("255,128,064"), file),
              QString());
    ASSERT_EQ(WriteIni(section, QStringLiteral("MrqColor"), QStringLiteral("1"), file), QString());
    ASSERT_EQ(WriteIni(section, QStringLiteral("mrqcolor"), QStringLiteral("3"), file),
              QString()); // in place
    expectSameBytes(QStringLiteral("settings.ini"));

    EXPECT_EQ(ReadIni(section, QStringLiteral("title"), file), S(u"ぺみかの予定"));
    EXPECT_EQ(SplitSettingsList(ReadIni(section, QStringLiteral("KAO"), file)), kao);
    EXPECT_EQ(ReadIni(QStringLiteral("config"), QStringLiteral("MrqColor"), file), QStringLiteral("3"));
}
