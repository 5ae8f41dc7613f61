// The list and file logic behind the alarm input and advanced day dialogs.
#include "calendar/editing/alarm_list.h"
#include "calendar/editing/schedule_editing.h"
#include "foundation/record_file.h"

#include "temp_program_folder.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

const QString kAlarm = QStringLiteral("alarm\\");

AlarmRecord Alarm(const char* time, const QString& message, const char* file) {
    return AlarmRecord{QString::fromLatin1(time), message, QString::fromLatin1(file)};
}

} // namespace

TEST(AlarmList, KeepsOneLinePerTimeInTimeOrder) {
    AlarmList list;
    list.add(Alarm("09:00", S(u"会議"), "team\\b.wav"));
    list.add(Alarm("07:30", S(u"朝"), "team\\a.wav"));
    list.add(Alarm("23:59", QString(), "team\\c.wav"));
    EXPECT_EQ(list.add(Alarm("07:30", S(u"朝、二度目"), "team\\d.wav")), 0);
    EXPECT_EQ(list.lines(), QStringList({S(u"07:30--朝、二度目--team\\d.wav"), S(u"09:00--会議--team\\b.wav"),
                                         QStringLiteral("23:59----team\\c.wav")}));
    EXPECT_EQ(list.records()[2], QStringLiteral("23:59@n@nteam\\c.wav"));
    EXPECT_EQ(list.indexOfTime(u"09:00"), 1);
    EXPECT_EQ(list.indexOfTime(u"09:01"), -1);
    list.removeAt(1);
    list.removeAt(7);
    EXPECT_EQ(list.size(), 2);
}

TEST(AlarmList, LoadedRecordsGoBackAsTheyWere) {
    // A hand-written message with "--" in it is shown with it and saved back unchanged.
    const QStringList file{kHeaderRecord.toString(), QStringLiteral(";3"), S(u"12:00@nA--B@nteam\\x.wav"),
                           S(u"06:00@nearly@nTeam\\y.wav"), QStringLiteral("not an alarm")};
    AlarmList list;
    list.load(file);
    EXPECT_EQ(list.records(), QStringList({S(u"06:00@nearly@nTeam\\y.wav"), S(u"12:00@nA--B@nteam\\x.wav"),
                                           QStringLiteral("not an alarm")}));
    EXPECT_EQ(list.alarmAt(1)->message, S(u"A--B"));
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
    for (const auto& c : cases)
        EXPECT_EQ(CheckAlarmMessage(S(c.message)).isEmpty(), c.ok) << S(c.message).toStdString();
    EXPECT_FALSE(CheckRecordText(u"a\"b", QStringLiteral("TODAY MESSAGE")).isEmpty());
    EXPECT_TRUE(CheckRecordText(u"a--b-", QStringLiteral("TODAY MESSAGE")).isEmpty());
    EXPECT_TRUE(CheckAlarmFileName(u"a--b.wav").isEmpty());
    EXPECT_FALSE(CheckAlarmFileName(u"a@nb.wav").isEmpty());
}

TEST(AlarmList, MediaPathsAndMembers) {
    EXPECT_EQ(SplitMediaPath(u"team\\sub\\a.wav").memberDir, QStringLiteral("team"));
    EXPECT_EQ(SplitMediaPath(u"team\\sub\\a.wav").file, QStringLiteral("sub\\a.wav"));
    EXPECT_EQ(SplitMediaPath(u"a.wav").memberDir, QString());
    const QStringList dirs{QString(), QStringLiteral("sample"), QStringLiteral(" team ")};
    EXPECT_EQ(MemberOfFolder(dirs, 2, u"team"), 2);
    EXPECT_EQ(MemberOfFolder(dirs, 2, u"Team"), 0);
    EXPECT_EQ(MemberOfFolder(dirs, 2, u""), 0);
    EXPECT_EQ(MemberOfFolder(dirs, 1, u"team"), 0);
}

class ScheduleStoreTest : public ::testing::Test {
protected:
    ScheduleStoreTest() : m_store(m_dir.folder(), kAlarm) { m_dir.mkdir(kAlarm); }
    QStringList records(const QString& name) const { return ReadRecordFile(m_dir.path(kAlarm + name)).value; }
    TempProgramFolder m_dir;
    ScheduleStore m_store;
};

TEST_F(ScheduleStoreTest, TheListFileOfEachMode) {
    const QDate date(2002, 1, 5);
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
    EXPECT_EQ(day.value.faceMark, 11);
    EXPECT_EQ(day.value.todayMessage, S(u"二つ目"));
    EXPECT_EQ(day.value.records.size(), 2);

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
    for (ListKey key : {ListKey{EditMode::Everyday, date, 0}, ListKey{EditMode::Week, date, 2}}) {
        EXPECT_EQ(m_store.remove(key), QString());
        EXPECT_FALSE(m_store.listFileExists(key));
        EXPECT_EQ(records(QStringLiteral("today.txt")).size(), 3);
    }
    EXPECT_EQ(m_store.remove({EditMode::Date, date, 0}), QString());
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("sc_20020105.txt")));
    EXPECT_EQ(records(QStringLiteral("today.txt")),
              QStringList({kHeaderRecord.toString(), S(u"2002/01/07--残る")}));

    // Without "today.txt" a deletion does not make one.
    QFile::remove(m_dir.path(kAlarm + QStringLiteral("today.txt")));
    EXPECT_EQ(m_store.remove({EditMode::Date, date, 0}), QString());
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("today.txt")));
}

TEST_F(ScheduleStoreTest, ABlankTodayMessageRemovesTheDatesRecord) {
    m_dir.writeRecords(kAlarm + QStringLiteral("today.txt"),
                       {kHeaderRecord.toString(), S(u"2002/01/07--x"), S(u"2002/01/05--old")});
    const ListKey key{EditMode::Date, QDate(2002, 1, 5), 0};
    ASSERT_EQ(m_store.save(key, DayScheduleEdit{{}, 4, QStringLiteral("   ")}), QString());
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
        const FirstAlarm alarm = FirstAlarm::FromStored(S(c.stored));
        EXPECT_EQ(alarm.memberDir, S(c.dir)) << S(c.stored).toStdString();
        EXPECT_EQ(alarm.file, S(c.file));
        EXPECT_EQ(alarm.isSet(), c.set);
        EXPECT_EQ(alarm.stored(), S(c.back));
    }
}

TEST_F(ScheduleStoreTest, TheExtendedMessageKeepsItsLineBreaks) {
    const QDate date(2002, 1, 5);
    const AdvancedDay day{S(u" 一\n二\r\n三 "),
                          FirstAlarm{QStringLiteral(" team "), QStringLiteral(" a.wav ")}, S(u" 朝 ")};
    ASSERT_EQ(SaveAdvancedDay(m_store, date, day), QString());
    EXPECT_EQ(records(QStringLiteral("AdMessage_20020105.txt")),
              QStringList({S(u"一\r\n二\r\n三"), QStringLiteral("team\\a.wav"), S(u"朝")}));
    const Result<AdvancedDay> back = LoadAdvancedDay(m_store, date);
    EXPECT_EQ(back.value.message, S(u"一\n二\n三"));
    EXPECT_EQ(back.value.firstAlarm.file, QStringLiteral("a.wav"));
    EXPECT_EQ(LoadAdvancedDay(m_store, date.addDays(1)).value.firstAlarm.isSet(), false);
}

TEST(MediaFiles, ListedByPatternInAnyCase) {
    TempProgramFolder dir;
    for (const char* name : {"b.wav", "A.MPG", "c.Avi", "d.jpg", "e.wav.txt"})
        dir.write(QString::fromLatin1(name), QStringLiteral("x"));
    dir.mkdir(QStringLiteral("folder.wav\\"));
    EXPECT_EQ(ListMediaFiles(dir.path(QString())),
              QStringList({QStringLiteral("A.MPG"), QStringLiteral("b.wav"), QStringLiteral("c.Avi")}));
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
    EXPECT_TRUE(
        CopyDroppedFiles({from.path(QStringLiteral("a.wav"))}, missing).contains(QStringLiteral("a.wav")));
}
