#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/core/snooze_store.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// The trailing backslash lets file names be appended directly, both for disk paths and for the
// folder passed to UpdateNextAlarm.
const QString kAlarmFolder = QStringLiteral("alarm\\");
const QDate kDay(2002, 1, 5);

class SnoozeStoreTest : public ::testing::Test {
protected:
    SnoozeStoreTest() {
        m_dir.mkdir(kAlarmFolder);
        m_settings.Title = S(u"予定");
    }
    QString file() const { return m_dir.path(kAlarmFolder + SnoozeFileName()); }
    // The minute passed on is counted from midnight, so 7:30 becomes 450.
    void updateAfter(int hour, int minute) {
        UpdateNextAlarm(m_dir.folder(), kAlarmFolder, WallMinute{kDay, hour * 60 + minute}, m_settings);
    }

    TempProgramFolder m_dir;
    Settings m_settings;
};

} // namespace

TEST_F(SnoozeStoreTest, WritesCp932WithCrLfAndReadsBackEarliestFirst) {
    // 07:40 is added before 07:35 to show that the file ends up in time order regardless of
    // insertion order.
    ASSERT_EQ(AddSnooze(file(), WallMinute{kDay, 7 * 60 + 40}, S(u"起きて～"), S(u"sakura\\wake.wav")),
              QString());
    ASSERT_EQ(AddSnooze(file(), WallMinute{kDay, 7 * 60 + 35}, S(u"朝, ごはん"), S(u"momo\\eat.mpg")),
              QString());
    const QByteArray bytes = m_dir.readBytes(kAlarmFolder + SnoozeFileName());
    // The header, then the records in time order; "～" is CP932's 0x81 0x60.
    EXPECT_TRUE(bytes.startsWith("\";"));
    EXPECT_TRUE(bytes.contains("\"2002/01/05 07:35@n"));
    EXPECT_TRUE(bytes.contains("\x81\x60@nsakura\\wake.wav\"\r\n"));
    // Three CR LF pairs: one after the header and one after each of the two records, with no blank
    // lines between them.
    EXPECT_EQ(bytes.count("\r\n"), 3);
    EXPECT_FALSE(bytes.contains("\n\n"));

    const Result<QList<SnoozedAlarm>> read = ReadSnoozes(file());
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.value.size(), 2);
    EXPECT_EQ(read.value[0].at, (WallMinute{kDay, 7 * 60 + 35}));
    EXPECT_EQ(read.value[0].alarm,
              (AlarmRecord{QStringLiteral("07:35"), S(u"朝, ごはん"), S(u"momo\\eat.mpg")}));
    EXPECT_EQ(read.value[1].alarm.message, S(u"起きて～"));
}

TEST_F(SnoozeStoreTest, AMissingFileHoldsNoneAndTakingTheLastRemovesIt) {
    EXPECT_TRUE(ReadSnoozes(file()).ok());
    EXPECT_TRUE(ReadSnoozes(file()).value.isEmpty());
    const SnoozedAlarm snooze{WallMinute{kDay, 480},
                              AlarmRecord{QStringLiteral("08:00"), S(u"会議"), S(u"momo\\a.wav")}};
    ASSERT_EQ(AddSnooze(file(), snooze.at, snooze.alarm.message, snooze.alarm.file), QString());
    // Taking one that is not there changes nothing.
    EXPECT_EQ(TakeSnooze(file(), SnoozedAlarm{WallMinute{kDay, 481}, snooze.alarm}), QString());
    EXPECT_EQ(ReadSnoozes(file()).value.size(), 1);
    EXPECT_EQ(TakeSnooze(file(), snooze), QString());
    // Taking the last entry deletes the file instead of leaving only a header behind.
    EXPECT_FALSE(m_dir.exists(kAlarmFolder + SnoozeFileName()));
}

TEST_F(SnoozeStoreTest, AnUnreadableRecordIsNamedAndTheOthersKept) {
    m_dir.writeRecords(kAlarmFolder + SnoozeFileName(),
                       {kHeaderRecord.toString(), S(u"2002/13/05 07:35@nだめ@na\\b.wav"),
                        S(u"2002/01/05 07:50@nよし@na\\b.wav")});
    const Result<QList<SnoozedAlarm>> read = ReadSnoozes(file());
    // Month 13 makes that record unreadable; the error text quotes its date while the readable
    // record is still returned.
    EXPECT_TRUE(read.error.contains(S(u"2002/13/05"))) << read.error.toStdString();
    ASSERT_EQ(read.value.size(), 1);
    EXPECT_EQ(read.value[0].alarm.message, S(u"よし"));
}

TEST_F(SnoozeStoreTest, TheSlotTakesASnoozeBeforeOrAtTheNextStoredAlarmAndOneLongPast) {
    m_dir.writeRecords(kAlarmFolder + EverydayFileName(),
                       {kHeaderRecord.toString(), S(u"07:45@n朝ごはん@nmomo\\eat.mpg")});
    // The only stored alarm is the every-day 07:45, so each case shows whether the snooze or that
    // alarm takes the next-alarm slot when searching from afterMinute.
    struct Case {
        int snoozeMinute; // of the day; -1: none
        int afterMinute;
        QString time;
        bool snoozed;
    } cases[] = {
        {-1, 7 * 60 + 30, QStringLiteral("07:45"), false},
        {7 * 60 + 35, 7 * 60 + 30, QStringLiteral("07:35"), true},
        {7 * 60 + 45, 7 * 60 + 30, QStringLiteral("07:45"), true}, // the same minute: snooze first
        {7 * 60 + 50, 7 * 60 + 30, QStringLiteral("07:45"), false},
        // Its minute passed while Pemika was closed: it rings at once at the start.
        {6 * 60, 7 * 60 + 30, QStringLiteral("06:00"), true},
    };
    for (const Case& c : cases) {
        // Each case starts with no snooze file, so entries from earlier cases cannot leak into it.
        QFile::remove(file());
        if (c.snoozeMinute >= 0) {
            ASSERT_EQ(AddSnooze(file(), WallMinute{kDay, c.snoozeMinute}, S(u"後で"), S(u"sakura\\wake.wav")),
                      QString());
        }
        updateAfter(c.afterMinute / 60, c.afterMinute % 60);
        EXPECT_EQ(m_settings.NextAlarmTime, c.time) << c.snoozeMinute;
        EXPECT_EQ(m_settings.NextAlarmSnoozed, c.snoozed) << c.snoozeMinute;
        EXPECT_EQ(m_settings.NextAlarmDate, kDay) << c.snoozeMinute;
        // Only a snooze that wins the slot also brings its own message and media file into the
        // settings.
        if (c.snoozed) {
            EXPECT_EQ(m_settings.NextAlarmMessage, S(u"後で"));
            EXPECT_EQ(m_settings.NextAlarmFile, S(u"sakura\\wake.wav"));
        }
    }
}
