// The list and file logic behind the alarm input and advanced day dialogs.
#include "calendar/core/alarm_folder_lock.h"
#include "calendar/core/next_alarm.h"
#include "calendar/editing/alarm_list.h"
#include "calendar/editing/schedule_editing.h"
#include "foundation/record_file.h"

#include "temp_program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// The alarm folder, relative to the program folder; it ends in a backslash, and file paths are
// built by appending a file name to it.
const QString kAlarm = QStringLiteral("alarm\\");

// Builds an AlarmRecord from ASCII time and file literals plus a message that may hold any text.
AlarmRecord Alarm(const char* time, const QString& message, const char* file) {
    return AlarmRecord{QString::fromLatin1(time), message, QString::fromLatin1(file)};
}

} // namespace

TEST(AlarmList, KeepsOneLinePerTimeInTimeOrder) {
    AlarmList list;
    list.add(Alarm("09:00", S(u"会議"), "team\\b.wav"));
    list.add(Alarm("07:30", S(u"朝"), "team\\a.wav"));
    list.add(Alarm("23:59", QString(), "team\\c.wav"));
    // A second 07:30 replaces the first line instead of adding one, and add returns the row it now
    // occupies: 0, as the earliest time.
    EXPECT_EQ(list.add(Alarm("07:30", S(u"朝、二度目"), "team\\d.wav")), 0);
    // Display lines join time, message and file with "--"; an empty message leaves "----" between
    // time and file.
    EXPECT_EQ(list.lines(), QStringList({S(u"07:30--朝、二度目--team\\d.wav"), S(u"09:00--会議--team\\b.wav"),
                                         QStringLiteral("23:59----team\\c.wav")}));
    // The stored form joins the same fields with @n, so an empty message leaves two @n side by
    // side.
    EXPECT_EQ(list.records()[2], QStringLiteral("23:59@n@nteam\\c.wav"));
    EXPECT_EQ(list.indexOfTime(u"09:00"), 1);
    EXPECT_EQ(list.indexOfTime(u"09:01"), -1);
    // Removing row 1 drops 09:00; row 7 is past the end and changes nothing, so 2 rows remain.
    list.removeAt(1);
    list.removeAt(7);
    EXPECT_EQ(list.size(), 2);
}

TEST(AlarmList, LoadedRecordsGoBackAsTheyWere) {
    // A hand-written message with "--" in it is shown with it and saved back unchanged.
    // Blank records (an empty line, an empty "") are no lines: sorted first, one would end the
    // every-day reading before every alarm.
    const QStringList file{
        kHeaderRecord.toString(),        QStringLiteral(";3"),  S(u"12:00@nA--B@nteam\\x.wav"), QString(),
        S(u"06:00@nearly@nTeam\\y.wav"), QStringLiteral("   "), QStringLiteral("not an alarm")};
    AlarmList list;
    // The header, the face-mark record ";3", the null record and the spaces-only record are
    // dropped; the text that is no alarm is kept and ends last, after the timed records.
    list.load(file);
    EXPECT_EQ(list.records(), QStringList({S(u"06:00@nearly@nTeam\\y.wav"), S(u"12:00@nA--B@nteam\\x.wav"),
                                           QStringLiteral("not an alarm")}));
    // The message keeps its "--" because the record is split on @n, not on the display separator.
    EXPECT_EQ(list.alarmAt(1)->message, S(u"A--B"));
    // The kept non-alarm record has no parsed alarm, and -1 is out of range; both give an empty
    // result.
    EXPECT_FALSE(list.alarmAt(2));
    EXPECT_FALSE(list.alarmAt(-1));
}

TEST(AlarmList, TextsTheRecordFormCannotHold) {
    const struct {
        const char16_t* message;
        bool ok;
    } cases[] = {{u"", true},       {u"おはよう～", true},  {u"a-b", true},
                 {u"-start", true}, {u"say \"hi\"", false}, {u"a--b", false},
                 {u"a@nb", false},  {u"end-", false},       {u"end-  ", false}};
    // A message may be empty, start with '-' or hold a single '-', but may not hold a double
    // quote, "--" or "@n", nor end in '-', even with trailing spaces after it.
    for (const auto& c : cases)
        EXPECT_EQ(CheckAlarmMessage(S(c.message)).isEmpty(), c.ok) << S(c.message).toStdString();
    // CheckRecordText refuses the double quote yet passes "a--b-", which CheckAlarmMessage would
    // refuse twice over.
    EXPECT_FALSE(CheckRecordText(u"a\"b", QStringLiteral("TODAY MESSAGE")).isEmpty());
    EXPECT_TRUE(CheckRecordText(u"a--b-", QStringLiteral("TODAY MESSAGE")).isEmpty());
    // A file name may hold "--" but not "@n".
    EXPECT_TRUE(CheckAlarmFileName(u"a--b.wav").isEmpty());
    EXPECT_FALSE(CheckAlarmFileName(u"a@nb.wav").isEmpty());
}

TEST(AlarmList, MediaPathsAndMembers) {
    // Splits at the first backslash: the member folder, then the rest including any deeper
    // folders.
    EXPECT_EQ(SplitMediaPath(u"team\\sub\\a.wav").memberDir, QStringLiteral("team"));
    EXPECT_EQ(SplitMediaPath(u"team\\sub\\a.wav").file, QStringLiteral("sub\\a.wav"));
    // With no backslash there is no member folder.
    EXPECT_EQ(SplitMediaPath(u"a.wav").memberDir, QString());
    const QStringList dirs{QString(), QStringLiteral("sample"), QStringLiteral(" team ")};
    // Returns the index of the entry whose trimmed name equals the folder exactly, searching no
    // further than the given index, and 0 otherwise; so "Team", an empty name, or a limit of 1
    // that stops before " team " all give 0.
    EXPECT_EQ(MemberOfFolder(dirs, 2, u"team"), 2);
    EXPECT_EQ(MemberOfFolder(dirs, 2, u"Team"), 0);
    EXPECT_EQ(MemberOfFolder(dirs, 2, u""), 0);
    EXPECT_EQ(MemberOfFolder(dirs, 1, u"team"), 0);
}

class ScheduleStoreTest : public ::testing::Test {
protected:
    // m_dir is built before m_store (declaration order), and the alarm subfolder is made in the
    // body, after both, so each test starts with an empty alarm folder.
    ScheduleStoreTest() : m_store(m_dir.folder(), kAlarm) { m_dir.mkdir(kAlarm); }
    // Reads a file of the alarm folder as records; on a read error the value is an empty list.
    QStringList records(const QString& name) const { return ReadRecordFile(m_dir.path(kAlarm + name)).value; }
    TempProgramFolder m_dir;
    ScheduleStore m_store;
};

TEST_F(ScheduleStoreTest, TheListFileOfEachMode) {
    const QDate date(2002, 1, 5);
    // A date's file is sc_ plus yyyyMMdd; the third key field chooses week0 to week6 for Week and
    // is ignored for Date and Everyday, as the 3 passed here shows.
    EXPECT_EQ(m_store.listFile({EditMode::Date, date, 3}),
              m_dir.path(kAlarm + QStringLiteral("sc_20020105.txt")));
    EXPECT_EQ(m_store.listFile({EditMode::Everyday, date, 3}),
              m_dir.path(kAlarm + QStringLiteral("everyday.txt")));
    EXPECT_EQ(m_store.listFile({EditMode::Week, date, 0}), m_dir.path(kAlarm + QStringLiteral("week0.txt")));
    EXPECT_EQ(m_store.listFile({EditMode::Week, date, 6}), m_dir.path(kAlarm + QStringLiteral("week6.txt")));
}

TEST_F(ScheduleStoreTest, LoadingADateReadsItsFaceMarkAndItsLastTodayMessage) {
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020105.txt"),
                       {QStringLiteral(";11"), S(u"07:30@n朝@nteam\\a.wav")});
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/01/05--一つ目"), S(u"2002/01/05--二つ目")});
    const Result<DaySchedule> day = m_store.load({EditMode::Date, QDate(2002, 1, 5), 0});
    ASSERT_TRUE(day.ok()) << day.error.toStdString();
    // The ";11" first record gives face-mark 11, and when today.txt holds two records for the date
    // the later one is the message.
    EXPECT_EQ(day.value.faceMark, 11);
    EXPECT_EQ(day.value.todayMessage, S(u"二つ目"));
    // Two records, so the face-mark record is counted among them along with the alarm.
    EXPECT_EQ(day.value.records.size(), 2);

    // A date with no file and no today.txt record loads with no face-mark, no records and a null
    // message.
    const Result<DaySchedule> none = m_store.load({EditMode::Date, QDate(2002, 1, 6), 0});
    EXPECT_FALSE(none.value.faceMark);
    EXPECT_TRUE(none.value.records.isEmpty());
    EXPECT_EQ(none.value.todayMessage, QString());
}

TEST_F(ScheduleStoreTest, DeletingADateTakesItsMessageButEverydayAndWeekLeaveTodayTxt) {
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/01/05--消える"), S(u"2002/01/07--残る")});
    for (const char* name : {"sc_20020105.txt", "everyday.txt", "week2.txt"})
        m_dir.writeRecords(kAlarm + QString::fromLatin1(name), {QStringLiteral(";0")});

    const QDate date(2002, 1, 5);
    // Removing an every-day or weekday list deletes its file but leaves all three records of
    // today.txt in place.
    for (ListKey key : {ListKey{EditMode::Everyday, date, 0}, ListKey{EditMode::Week, date, 2}}) {
        EXPECT_EQ(m_store.remove(key, m_store.load(key).value).error, QString());
        EXPECT_FALSE(m_store.listFileExists(key));
        EXPECT_EQ(records(QStringLiteral("today.txt")).size(), 3);
    }
    const ListKey day{EditMode::Date, date, 0};
    // Removing a date deletes its file and drops only that date's record from today.txt, keeping
    // the header and 01/07.
    EXPECT_EQ(m_store.remove(day, m_store.load(day).value).error, QString());
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("sc_20020105.txt")));
    EXPECT_EQ(records(QStringLiteral("today.txt")),
              QStringList({kHeaderRecord.toString(), S(u"2002/01/07--残る")}));

    // Without "today.txt" a deletion does not make one.
    QFile::remove(m_dir.path(kAlarm + QStringLiteral("today.txt")));
    // The removal still succeeds when there is no today.txt to update.
    EXPECT_EQ(m_store.remove(day, m_store.load(day).value).error, QString());
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("today.txt")));
}

TEST_F(ScheduleStoreTest, ABlankTodayMessageRemovesTheDatesRecord) {
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/01/07--x"), S(u"2002/01/05--old")});
    const ListKey key{EditMode::Date, QDate(2002, 1, 5), 0};
    // A message of spaces only counts as blank: the date's record leaves today.txt, while the day
    // file is still written with face-mark 4 and no alarms.
    ASSERT_EQ(m_store.save(key, DayScheduleEdit{{}, 4, QStringLiteral("   ")}, m_store.load(key).value).error,
              QString());
    EXPECT_EQ(records(QStringLiteral("today.txt")),
              QStringList({kHeaderRecord.toString(), S(u"2002/01/07--x")}));
    EXPECT_EQ(records(QStringLiteral("sc_20020105.txt")), QStringList{QStringLiteral(";4")});
}

TEST_F(ScheduleStoreTest, FirstAlarmForms) {
    const struct {
        const char16_t* stored;
        const char16_t* dir;
        const char16_t* file;
        bool set;
        const char16_t* back;
    } cases[] = {
        {u"team\\a.wav", u"team", u"a.wav", true, u"team\\a.wav"},
        {u"\\Nothing", u"", u"Nothing", false, u"\\Nothing"},
        {u"", u"", u"Nothing", false, u"\\Nothing"},
        {u"  ", u"", u"Nothing", false, u"\\Nothing"},
    };
    for (const auto& c : cases) {
        // The stored text splits at the backslash; "\Nothing" is the unset form, and an empty or
        // spaces-only value also reads as unset and is written back as "\Nothing".
        const FirstAlarm alarm = FirstAlarm::FromStored(S(c.stored));
        EXPECT_EQ(alarm.memberDir, S(c.dir)) << S(c.stored).toStdString();
        EXPECT_EQ(alarm.file, S(c.file));
        EXPECT_EQ(alarm.isSet(), c.set);
        EXPECT_EQ(alarm.stored(), S(c.back));
    }
}

TEST_F(ScheduleStoreTest, TheExtendedMessageKeepsItsLineBreaks) {
    const QDate date(2002, 1, 5);
    // Every field has surrounding spaces and the message mixes LF with CR LF, to check trimming
    // and line-end handling on save.
    const AdvancedDay day{S(u" 一\n二\r\n三 "),
                          FirstAlarm{QStringLiteral(" team "), QStringLiteral(" a.wav ")}, S(u" 朝 ")};
    // An empty AdMessage is passed as what was read, matching a day whose extended message file
    // does not exist yet.
    ASSERT_TRUE(SaveAdvancedDay(m_store, date, day, AdMessage()).ok());
    // Saved as three records: message with every line end as CR LF and trimmed, folder and file
    // joined by a backslash, then the third field trimmed.
    EXPECT_EQ(records(QStringLiteral("AdMessage_20020105.txt")),
              QStringList({S(u"一\r\n二\r\n三"), QStringLiteral("team\\a.wav"), S(u"朝")}));
    const Result<AdvancedDay> back = LoadAdvancedDay(m_store, date);
    // Reading back turns each CR LF into LF.
    EXPECT_EQ(back.value.message, S(u"一\n二\n三"));
    EXPECT_EQ(back.value.firstAlarm.file, QStringLiteral("a.wav"));
    // A day with no extended message file has no first alarm set.
    EXPECT_EQ(LoadAdvancedDay(m_store, date.addDays(1)).value.firstAlarm.isSet(), false);
}

// Three sides of one list: what the dialog loaded, what it holds now and what the file holds now.
TEST(MergeAlarmLists, KeepsWhatEachSideChangedAndCountsWhatTheOtherDid) {
    const QString a = QStringLiteral("07:00@n朝@nsample\\a.wav");
    const QString b = QStringLiteral("12:00@n昼@nsample\\b.wav");
    const QString c = QStringLiteral("18:00@n夜@nsample\\c.wav");
    const QString d = QStringLiteral("09:00@n会議@nteam\\d.wav");
    const QString face = QStringLiteral(";3");
    const struct {
        const char* what;
        // Lines compare as whole strings and repeats count: three a on disk against two loaded is
        // one addition; face-mark and blank records are left out of the result and the counts.
        QStringList loaded, mine, onDisk, merged;
        // How many records the disk side added or removed relative to what was loaded.
        int added, removed;
    } cases[] = {
        {"added on disk", {face, a}, {a, c}, {face, a, d}, {a, d, c}, 1, 0},
        {"removed on disk, kept in the dialog", {face, a, b}, {a, b, c}, {face, a}, {a, c}, 0, 1},
        {"removed on both sides", {face, a, b}, {a}, {face, a}, {a}, 0, 0},
        {"added the same on both sides", {}, {b}, {b}, {b}, 0, 0},
        {"both changed", {face, a, b}, {b, c}, {face, a, d}, {d, c}, 1, 1},
        {"unchanged on disk", {face, a}, {c}, {face, a}, {c}, 0, 0},
        {"equal lines are counted", {a, a}, {a, a}, {a, a, a}, {a, a, a}, 1, 0},
        {"one of two equal lines removed by each", {a, a, a}, {a, a}, {a, a}, {a, a}, 0, 0},
        {"the dialog emptied, the other added", {a, b}, {}, {a, b, c}, {c}, 1, 0},
        {"blank records take no part",
         {face, a, QString(), b},
         {a, b},
         {face, a, QString(), b, QString()},
         {a, b},
         0,
         0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Worked case "both changed": the dialog dropped a and added c, the disk dropped b and
        // added d; a and b go, d stays and c follows, giving {d, c} with one addition and one
        // removal by the other side.
        const RecordMerge merge = MergeAlarmLists(row.loaded, row.mine, row.onDisk);
        EXPECT_EQ(merge.records, row.merged);
        EXPECT_EQ(merge.addedByOther, row.added);
        EXPECT_EQ(merge.removedByOther, row.removed);
    }
}

class ScheduleMergeTest : public ScheduleStoreTest {
protected:
    const QDate m_date{2002, 1, 5};
    const ListKey m_day{EditMode::Date, m_date, 0};
    const QString m_mine = S(u"07:30@n朝@nsample\\wake.wav");
    const QString m_theirs = S(u"10:00@n取り込み@nsample\\lunch.wav");
    const QString m_kept = S(u"21:00@n夜@nsample\\night.wav");

    void SetUp() override {
        // Each merge test starts with a day file of face-mark 2 and one alarm, and a today.txt
        // with this date's message and another date's.
        m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020105.txt"), {QStringLiteral(";2"), m_kept});
        m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                           {kHeaderRecord.toString(), S(u"2002/01/05--この日"), S(u"2002/01/09--別の日")});
    }
    // Loads the list as the dialog would before editing; a failed load is reported but the test
    // goes on with the empty value.
    DaySchedule loaded(const ListKey& key) const {
        const Result<DaySchedule> day = m_store.load(key);
        EXPECT_TRUE(day.ok()) << day.error.toStdString();
        return day.value;
    }
};

TEST_F(ScheduleMergeTest, AnUnchangedFileIsWrittenAsTheDialogHoldsIt) {
    const DaySchedule before = loaded(m_day);
    // Nothing changed on disk since the load, so the edit is written as given: face-mark 4, the
    // single alarm, and the new message for this date.
    const ScheduleSaveOutcome saved = m_store.save(m_day, DayScheduleEdit{{m_mine}, 4, S(u"変えた")}, before);
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    EXPECT_FALSE(saved.mergedAnything());
    EXPECT_EQ(records(QStringLiteral("sc_20020105.txt")), QStringList({QStringLiteral(";4"), m_mine}));
    EXPECT_EQ(records(QStringLiteral("today.txt")),
              QStringList({kHeaderRecord.toString(), S(u"2002/01/05--変えた"), S(u"2002/01/09--別の日")}));
    // What the outcome says was written is what a load reads now.
    const DaySchedule after = loaded(m_day);
    EXPECT_EQ(saved.written.records, after.records);
    EXPECT_EQ(saved.written.faceMark, after.faceMark);
    EXPECT_EQ(saved.written.todayMessage, after.todayMessage);
}

TEST_F(ScheduleMergeTest, ADateWhoseMessageStaysLeavesTodayTxtAsItIs) {
    // Out of order and without its header, as another program may leave it: a rewrite would
    // sort it, so unchanged bytes show it was not rewritten.
    const QByteArray odd = ToCp932(S(u"2002/01/09--別の日\r\n2002/01/05--この日\r\n"));
    m_dir.writeBytes(kAlarm + QStringLiteral("today.txt"), odd);
    const ScheduleSaveOutcome saved =
        m_store.save(m_day, DayScheduleEdit{{m_mine}, 4, S(u" この日 ")}, loaded(m_day));
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("today.txt")), odd);
    EXPECT_EQ(saved.written.todayMessage, S(u"この日"));
    EXPECT_EQ(records(QStringLiteral("sc_20020105.txt")), QStringList({QStringLiteral(";4"), m_mine}));
}

TEST_F(ScheduleMergeTest, WhatAnotherProgramWroteSinceTheLoadIsKept) {
    const DaySchedule before = loaded(m_day);
    // The other program adds an alarm to the day, changes the day's message and adds a date.
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020105.txt"), {QStringLiteral(";2"), m_kept, m_theirs});
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/01/05--取り込んだ"), S(u"2002/01/07--新しい日"),
                        S(u"2002/01/09--別の日")});

    // The dialog added one alarm and left the face-mark and the message as loaded.
    const ScheduleSaveOutcome saved =
        m_store.save(m_day, DayScheduleEdit{{m_mine, m_kept}, 2, S(u"この日")}, before);
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    EXPECT_EQ(saved.addedByOther, 1);
    EXPECT_EQ(saved.removedByOther, 0);
    EXPECT_TRUE(saved.todayMessageByOther);
    // The merged alarms come out in time order (07:30, 10:00, 21:00) after the face-mark.
    EXPECT_EQ(records(QStringLiteral("sc_20020105.txt")),
              QStringList({QStringLiteral(";2"), m_mine, m_theirs, m_kept}));
    EXPECT_EQ(records(QStringLiteral("today.txt")),
              QStringList({kHeaderRecord.toString(), S(u"2002/01/05--取り込んだ"), S(u"2002/01/07--新しい日"),
                           S(u"2002/01/09--別の日")}));
    EXPECT_EQ(saved.written.records, loaded(m_day).records);
    EXPECT_EQ(saved.written.todayMessage, S(u"取り込んだ"));

    // A message the user typed wins over the other program's; the other dates stay as they are.
    const ScheduleSaveOutcome typed =
        m_store.save(m_day, DayScheduleEdit{{m_mine}, 5, S(u"入力した")}, saved.written);
    ASSERT_TRUE(typed.ok());
    EXPECT_FALSE(typed.mergedAnything());
    EXPECT_EQ(records(QStringLiteral("today.txt")),
              QStringList({kHeaderRecord.toString(), S(u"2002/01/05--入力した"), S(u"2002/01/07--新しい日"),
                           S(u"2002/01/09--別の日")}));
}

TEST_F(ScheduleMergeTest, ARecordAnotherProgramRemovedStaysRemoved) {
    const DaySchedule before = loaded(m_day);
    // The other program dropped m_kept and changed the face-mark to 7.
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020105.txt"), {QStringLiteral(";7")});
    const ScheduleSaveOutcome saved =
        m_store.save(m_day, DayScheduleEdit{{m_mine, m_kept}, 2, S(u"この日")}, before);
    ASSERT_TRUE(saved.ok());
    // The dialog still holds m_kept, but it was there at load and is gone on disk, so it counts as
    // removed by the other side and is not written back.
    EXPECT_EQ(saved.removedByOther, 1);
    // The face-mark the dialog left as loaded is the other program's new one.
    EXPECT_EQ(records(QStringLiteral("sc_20020105.txt")), QStringList({QStringLiteral(";7"), m_mine}));
}

TEST_F(ScheduleMergeTest, EverydayAndWeekFilesMergeUnderTheirHeader) {
    const ListKey everyday{EditMode::Everyday, m_date, 0};
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {kHeaderRecord.toString(), m_kept});
    const DaySchedule before = loaded(everyday);
    // After the load, m_theirs is added on disk; the dialog replaces m_kept with m_mine, so m_kept
    // goes and m_theirs stays.
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {kHeaderRecord.toString(), m_theirs, m_kept});
    // Face-mark 0 and a null message are passed, yet the every-day file keeps the header as its
    // first record and gains no face-mark record.
    const ScheduleSaveOutcome saved = m_store.save(everyday, DayScheduleEdit{{m_mine}, 0, QString()}, before);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.addedByOther, 1);
    EXPECT_EQ(records(QStringLiteral("everyday.txt")),
              QStringList({kHeaderRecord.toString(), m_mine, m_theirs}));
    // "today.txt" is no business of the every-day list.
    EXPECT_EQ(records(QStringLiteral("today.txt")).size(), 3);
}

TEST_F(ScheduleMergeTest, DeletingLeavesWhatAnotherProgramAddedSinceTheLoad) {
    const DaySchedule before = loaded(m_day);
    m_dir.writeRecords(kAlarm + QStringLiteral("sc_20020105.txt"), {QStringLiteral(";2"), m_kept, m_theirs});
    // Only what was loaded is removed: m_kept goes, but m_theirs added since stays along with the
    // face-mark, so the file is rewritten rather than deleted; this date's message still leaves
    // today.txt.
    const ScheduleSaveOutcome removed = m_store.remove(m_day, before);
    ASSERT_TRUE(removed.ok()) << removed.error.toStdString();
    EXPECT_EQ(removed.addedByOther, 1);
    EXPECT_EQ(records(QStringLiteral("sc_20020105.txt")), QStringList({QStringLiteral(";2"), m_theirs}));
    EXPECT_EQ(records(QStringLiteral("today.txt")),
              QStringList({kHeaderRecord.toString(), S(u"2002/01/09--別の日")}));
}

TEST_F(ScheduleMergeTest, AHeldLockFailsTheSaveNamingItAndWritesNothing) {
    const DaySchedule before = loaded(m_day);
    const QByteArray day = m_dir.readBytes(kAlarm + QStringLiteral("sc_20020105.txt"));
    const QByteArray today = m_dir.readBytes(kAlarm + QStringLiteral("today.txt"));
    // Takes the alarm folder's lock from this process through QLockFile, under the same file name
    // the store uses.
    QLockFile other(m_dir.path(kAlarm) + u'/' + AlarmFolderLock::FileName());
    ASSERT_TRUE(other.tryLock(0));
    // Lowers the store's wait for the lock to 50 so the refused saves return quickly.
    m_store.setLockWait(50);
    // Both a save and a removal must fail with an error naming the lock file.
    for (const ScheduleSaveOutcome& outcome :
         {m_store.save(m_day, DayScheduleEdit{{m_mine}, 4, S(u"変えた")}, before),
          m_store.remove(m_day, before)}) {
        EXPECT_TRUE(outcome.error.contains(AlarmFolderLock::FileName())) << outcome.error.toStdString();
    }
    // Neither file changed.
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("sc_20020105.txt")), day);
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("today.txt")), today);
    // The extended message save is refused the same way and creates no file.
    const AdvancedSave advanced =
        SaveAdvancedDay(m_store, m_date, AdvancedDay{S(u"x"), FirstAlarm{}, QString()}, AdMessage());
    EXPECT_TRUE(advanced.error.contains(AlarmFolderLock::FileName())) << advanced.error.toStdString();
    EXPECT_FALSE(m_dir.exists(kAlarm + AdMessageFileName(m_date)));

    other.unlock();
    // A lock left by a calendar killed during its save is taken over at once.
    QProcess gone;
    // Runs and waits out a short-lived process to get the id of a process that no longer exists.
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // A lock file naming that exited process is written by hand; the store takes it over without
    // waiting and removes it when the save ends.
    m_dir.writeBytes(kAlarm + AlarmFolderLock::FileName(), QByteArray::number(pid) + "\npemika\n\n");
    const ScheduleSaveOutcome saved = m_store.save(m_day, DayScheduleEdit{{m_mine}, 4, S(u"変えた")}, before);
    EXPECT_TRUE(saved.ok()) << saved.error.toStdString();
    EXPECT_FALSE(m_dir.exists(kAlarm + AlarmFolderLock::FileName()));
}

TEST_F(ScheduleMergeTest, AnExtendedMessageChangedByAnotherProgramIsNotReplaced) {
    AdMessage asRead;
    // asRead holds the extended message as it was read; no such file exists yet.
    ASSERT_TRUE(LoadAdvancedDay(m_store, m_date, &asRead).ok());
    const AdMessage theirs{S(u"取り込んだ"), QStringLiteral("sample\\a.wav"), S(u"朝")};
    // Another program writes the file after that read.
    ASSERT_EQ(WriteAdMessage(m_store.adMessageFile(m_date), theirs), QString());
    const QByteArray written = m_dir.readBytes(kAlarm + AdMessageFileName(m_date));

    const AdvancedDay mine{S(u"入力した"), FirstAlarm{}, QString()};
    // The file differs from asRead, so the save writes nothing, reports no error and hands back
    // the file's current contents in changedByOther.
    const AdvancedSave refused = SaveAdvancedDay(m_store, m_date, mine, asRead);
    EXPECT_EQ(refused.error, QString());
    ASSERT_TRUE(refused.changedByOther);
    EXPECT_EQ(*refused.changedByOther, theirs);
    // A removal against the same outdated baseline is refused in the same way, and the file's
    // bytes stay as written.
    EXPECT_TRUE(RemoveAdvancedDay(m_store, m_date, asRead).changedByOther);
    EXPECT_EQ(m_dir.readBytes(kAlarm + AdMessageFileName(m_date)), written);

    // Against the file as it is now, the save writes.
    const AdvancedSave saved = SaveAdvancedDay(m_store, m_date, mine, *refused.changedByOther);
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    EXPECT_EQ(saved.written.message, S(u"入力した"));
    // A removal against what was just written deletes the file.
    EXPECT_TRUE(RemoveAdvancedDay(m_store, m_date, saved.written).ok());
    EXPECT_FALSE(m_dir.exists(kAlarm + AdMessageFileName(m_date)));
}

namespace {

// The quoted record of CP932 bytes.
QByteArray Quoted(const QByteArray& record) {
    // Wraps bytes that are already encoded in quotes without any escaping.
    return '"' + record + '"';
}

// The header record in its stored quoted CP932 form, without a line end.
QByteArray Header() {
    return Quoted(ToCp932(kHeaderRecord));
}

// The alarms of `date` in the order they ring, each found by the engine's search after the one
// before; with the problems the searches reported.
struct Ringing {
    // Each alarm as time, a space, then its message.
    QStringList alarms;
    QStringList problems;
};

Ringing RingingOn(const TempProgramFolder& dir, QDate date) {
    Ringing ringing;
    WallMinute after{date, 0}; // the fixtures hold no alarm at 00:00
    // Asks the engine for the next alarm after the last one found, and ends at the first result
    // that is not on date.
    for (;;) {
        const NextAlarmSearch next = FindNextAlarm(dir.folder(), kAlarm, after, QStringLiteral("title"));
        EXPECT_EQ(next.error, QString());
        // The search's problems are collected along the way.
        ringing.problems << next.problems;
        if (next.alarm.date != date)
            break;
        ringing.alarms.append(next.alarm.time + u' ' + next.alarm.message);
        // The next search starts after the found minute: "08:00" gives 8*60+0 = 480.
        after = WallMinute{date, next.alarm.time.left(2).toInt() * 60 + next.alarm.time.mid(3).toInt()};
    }
    // Successive searches can report the same problem; duplicates go so that one file gives one
    // message.
    ringing.problems.removeDuplicates();
    return ringing;
}

} // namespace

// Files as the other platform's program, an editor or a line-end converter leave them, loaded
// and saved untouched as the alarm dialog does: the bytes written are the file's in the stored
// form, and every alarm that rang before the save rings after it.
TEST(FilesFromElsewhere, AnUntouchedSaveWritesTheStoredFormAndSilencesNoAlarm) {
    const QDate date(2002, 1, 5); // a Saturday: week6.txt
    const QByteArray a = "07:00@na@nteam\\a.wav";
    const QByteArray b = "08:00@nb@nteam\\b.wav";
    const QByteArray single = "09:00@nx\x80\xA0\xFD\xFE\xFFy\x82@nteam\\c.wav"; // bytes iconv cannot map
    const QByteArray crlf = "\r\n";
    // The form every save here must produce: the header, then each record quoted, each followed by
    // CR LF.
    const QByteArray stored = Header() + crlf + Quoted(a) + crlf + Quoted(b) + crlf;
    const QByteArray mark = "\xEF\xBB\xBF";
    const QStringList both{S(u"07:00 a"), S(u"08:00 b")};
    struct Case {
        const char* name;
        EditMode mode;
        QByteArray bytes;
        QByteArray saved;
        QStringList ringing;
        int hiddenBefore = 0; // alarms a blank record kept from ringing before the save
    } cases[] = {
        {"an extra line end at the end", EditMode::Everyday, stored + crlf, stored, both},
        {"an empty \"\" between alarms", EditMode::Everyday,
         Header() + crlf + Quoted(a) + crlf + "\"\"" + crlf + Quoted(b) + crlf, stored, both, 1},
        {"an empty line between alarms", EditMode::Everyday,
         Header() + crlf + Quoted(a) + crlf + crlf + Quoted(b) + crlf, stored, both, 1},
        {"a record of spaces first", EditMode::Everyday,
         Header() + crlf + "\"   \"" + crlf + Quoted(a) + crlf + Quoted(b), stored, both, 2},
        {"CR doubled by a converter", EditMode::Everyday,
         Header() + "\r\r\n" + Quoted(a) + "\r\r\n" + Quoted(b) + "\r\r\n", stored, both},
        {"LF only", EditMode::Everyday, Header() + "\n" + Quoted(a) + "\n" + Quoted(b) + "\n", stored, both},
        {"hand-written, unquoted", EditMode::Everyday, ToCp932(kHeaderRecord) + crlf + a + crlf + b, stored,
         both},
        {"UTF-8 with the byte order mark",
         EditMode::Everyday,
         mark + S(u"\";ﾌｧｲﾙ形式合わせ\"\r\n\"07:00@nおはよう～@nteam\\a.wav\"\r\n").toUtf8(),
         Header() + crlf + Quoted(ToCp932(S(u"07:00@nおはよう～@nteam\\a.wav"))) + crlf,
         {S(u"07:00 おはよう～")}},
        {"bytes without a character",
         EditMode::Everyday,
         Header() + crlf + Quoted(single) + crlf,
         Header() + crlf + Quoted(single) + crlf,
         {QStringLiteral("09:00 ") + FromCp932("x\x80\xA0\xFD\xFE\xFFy\x82")}},
        {"the stored form stays byte for byte", EditMode::Everyday, stored, stored, both},
        {"a weekday file: blank first, CR doubled", EditMode::Week,
         Header() + "\r\r\n\r\r\n" + Quoted(a) + "\r\r\n\"\"\r\r\n" + Quoted(b) + "\r\r\n", stored, both},
        {"a day file: blank records, CR doubled", EditMode::Date,
         "\";3\"\r\r\n" + Quoted(a) + "\r\r\n\"\"\r\r\n" + Quoted(b) + "\r\r\n\r\r\n",
         "\";3\"\r\n" + Quoted(a) + crlf + Quoted(b) + crlf, both},
        {"a day file in UTF-8 keeps its face-mark",
         EditMode::Date,
         mark + "\";3\"\r\n" + Quoted(a) + crlf,
         "\";3\"\r\n" + Quoted(a) + crlf,
         {S(u"07:00 a")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder dir;
        dir.mkdir(kAlarm);
        // The third key field 6 selects week6.txt in the weekday case and is ignored otherwise.
        const ListKey key{c.mode, date, 6};
        ScheduleStore store(dir.folder(), kAlarm);
        // Takes the bare file name the store uses for this mode and writes the case's bytes there.
        const QString name = QFileInfo(store.listFile(key)).fileName();
        dir.writeBytes(kAlarm + name, c.bytes);

        const Ringing before = RingingOn(dir, date);
        // Before the save, a blank record hides the alarms after it, so only the first size -
        // hiddenBefore ring; a spaces-only record first hides both, leaving none.
        EXPECT_EQ(before.alarms, c.ringing.first(c.ringing.size() - c.hiddenBefore));
        if (c.hiddenBefore > 0) {
            // Hidden alarms come with exactly one problem, which names the file and the number
            // hidden.
            ASSERT_EQ(before.problems.size(), 1);
            EXPECT_TRUE(before.problems[0].contains(name)) << before.problems[0].toStdString();
            EXPECT_TRUE(before.problems[0].contains(QStringLiteral("%1 件").arg(c.hiddenBefore)))
                << before.problems[0].toStdString();
        } else {
            EXPECT_EQ(before.problems, QStringList());
        }

        // What the dialog does: the list loaded, SAVE with nothing changed.
        const Result<DaySchedule> loaded = store.load(key);
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        if (c.mode == EditMode::Date) {
            EXPECT_EQ(loaded.value.faceMark, 3);
        }
        // Passes the list through AlarmList and saves it with the loaded face-mark (0 when there
        // is none) and message unchanged, as the dialog does.
        AlarmList list;
        list.load(loaded.value.records);
        const ScheduleSaveOutcome saved = store.save(
            key,
            DayScheduleEdit{list.records(), loaded.value.faceMark.value_or(0), loaded.value.todayMessage},
            loaded.value);
        ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
        // Compared as hex so a mismatch shows the exact bytes.
        EXPECT_EQ(dir.readBytes(kAlarm + name).toHex(' '), c.saved.toHex(' '));
        // Saving an every-day or weekday list must not create today.txt.
        if (c.mode != EditMode::Date) {
            EXPECT_FALSE(dir.exists(kAlarm + TodayFileName()));
        }

        // After the save every alarm rings and no problem is reported.
        const Ringing after = RingingOn(dir, date);
        EXPECT_EQ(after.alarms, c.ringing);
        EXPECT_EQ(after.problems, QStringList());
        // The save's own account of what it wrote is what a load reads now.
        EXPECT_EQ(saved.written.records, store.load(key).value.records);
    }
}

// One date's save rewrites all of "today.txt": every other date's bytes stay as they were read.
TEST(FilesFromElsewhere, ASaveOfOneDateKeepsEveryOtherDatesBytesInTodayTxt) {
    TempProgramFolder dir;
    dir.mkdir(kAlarm);
    // Other dates' records whose bytes may not form characters, joined by doubled CRs and followed
    // by blank lines.
    const QByteArray others = Quoted("2002/01/04--\x80\xA0 a \xFD\xFE\xFF") + "\r\r\n" +
                              Quoted("2002/01/06--\x82\xA0\x82") + "\r\r\n" + Quoted("2002/01/07--\xEF!");
    dir.writeBytes(kAlarm + TodayFileName(), Header() + "\r\r\n" + others + "\r\r\n\r\r\n");
    const ListKey key{EditMode::Date, QDate(2002, 1, 5), 6};
    ScheduleStore store(dir.folder(), kAlarm);
    const Result<DaySchedule> loaded = store.load(key);
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    // Saves this date with no alarms, face-mark 2 and the message "new".
    const ScheduleSaveOutcome saved =
        store.save(key, DayScheduleEdit{{}, 2, QStringLiteral("new")}, loaded.value);
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    // The other dates' bytes come back unchanged, in date order with this date inserted, each line
    // ended by CR LF and the blank lines gone.
    EXPECT_EQ(dir.readBytes(kAlarm + TodayFileName()).toHex(' '),
              (Header() + "\r\n" + Quoted("2002/01/04--\x80\xA0 a \xFD\xFE\xFF") + "\r\n" +
               Quoted("2002/01/05--new") + "\r\n" + Quoted("2002/01/06--\x82\xA0\x82") + "\r\n" +
               Quoted("2002/01/07--\xEF!") + "\r\n")
                  .toHex(' '));
    // The 01/06 message reads back as FromCp932 makes of its bytes.
    const Result<QString> message = ReadTodayMessage(store.todayFile(), QDate(2002, 1, 6));
    EXPECT_EQ(message.value, FromCp932("\x82\xA0\x82"));
}

TEST(MediaFiles, ListedByPatternInAnyCase) {
    TempProgramFolder dir;
    // The listed names are A.MPG, b.wav and c.Avi; d.jpg is left out, e.wav.txt ends in .txt, and
    // folder.wav is a folder, so neither is listed.
    for (const char* name : {"b.wav", "A.MPG", "c.Avi", "d.jpg", "e.wav.txt"})
        dir.write(QString::fromLatin1(name), QStringLiteral("x"));
    dir.mkdir(QStringLiteral("folder.wav\\"));
    EXPECT_EQ(ListMediaFiles(dir.path(QString())),
              QStringList({QStringLiteral("A.MPG"), QStringLiteral("b.wav"), QStringLiteral("c.Avi")}));
    // A folder that does not exist lists nothing rather than failing.
    EXPECT_TRUE(ListMediaFiles(dir.path(QStringLiteral("missing"))).isEmpty());
}

TEST(MediaFiles, DroppedFilesAreCopiedWholeOrReported) {
    TempProgramFolder from;
    TempProgramFolder to;
    from.write(QStringLiteral("a.wav"), QStringLiteral("new a"));
    from.write(QStringLiteral("notes.txt"), QStringLiteral("any kind"));
    from.mkdir(QStringLiteral("folder\\"));
    to.write(QStringLiteral("a.wav"), QStringLiteral("old a"));
    to.write(QStringLiteral("own.wav"), QStringLiteral("own"));
    const QString target = to.path(QString());

    // A file of any kind is copied, an existing target is overwritten, and a file dropped onto
    // itself keeps its contents; success returns an empty string.
    EXPECT_EQ(CopyDroppedFiles({from.path(QStringLiteral("a.wav")), from.path(QStringLiteral("notes.txt")),
                                to.path(QStringLiteral("own.wav"))},
                               target),
              QString());
    EXPECT_EQ(to.readBytes(QStringLiteral("a.wav")), QByteArray("new a"));
    EXPECT_EQ(to.readBytes(QStringLiteral("notes.txt")), QByteArray("any kind"));
    EXPECT_EQ(to.readBytes(QStringLiteral("own.wav")), QByteArray("own"));

    // A folder stops the copy and is named; what follows it is not copied.
    from.write(QStringLiteral("later.wav"), QStringLiteral("later"));
    const QString error = CopyDroppedFiles(
        {from.path(QStringLiteral("folder")), from.path(QStringLiteral("later.wav"))}, target);
    EXPECT_TRUE(error.contains(from.path(QStringLiteral("folder")))) << error.toStdString();
    EXPECT_FALSE(to.exists(QStringLiteral("later.wav")));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(target).entryList(QDir::Files),
              QStringList({QStringLiteral("a.wav"), QStringLiteral("notes.txt"), QStringLiteral("own.wav")}));

    // A folder that cannot be written names the file that failed.
    const QString missing = to.path(QStringLiteral("no\\such\\folder"));
    // Copying into a folder that does not exist fails, and the message names the file.
    EXPECT_TRUE(
        CopyDroppedFiles({from.path(QStringLiteral("a.wav"))}, missing).contains(QStringLiteral("a.wav")));
}
