// iCalendar export and import of the alarm folder: the round trip byte for byte, a file written
// by another program, and files that are refused.
#include "calendar/core/alarm_folder_lock.h"
#include "calendar/core/schedule_files.h"
#include "config/core/icalendar.h"
#include "foundation/cp932.h"

#include "temp_program_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>

#include <gtest/gtest.h>

#include <map>

using namespace pemika;
using pemika::testing::Contents;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

const QString kAlarm = QStringLiteral("alarm\\user1\\");
const QString kFixtures = QStringLiteral(PEMIKA_FIXTURES "/icalendar/");

QByteArray Fixture(const QString& name) {
    QFile in(kFixtures + name);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << name.toStdString();
    return in.readAll();
}

IcsOptions Options(const char* zone, const QString& media = QString()) {
    const QTimeZone tz(zone);
    return IcsOptions{tz, QDate(2026, 12, 13), QDateTime(QDate(2026, 12, 13), QTime(10, 0), tz), media};
}

// Records of a file written in CP932, as text.
QByteArray Records(const QStringList& records) {
    QByteArray bytes;
    for (const QString& record : records)
        bytes += '"' + ToCp932(record) + "\"\r\n";
    return bytes;
}

class IcalendarTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir.mkdir(kAlarm); }
    QString alarmDir() const { return m_dir.path(kAlarm); }
    Result<IcsImportPlan> plan(const QByteArray& ics, const IcsOptions& options) {
        return PlanIcsImport(ics, QStringLiteral("test.ics"), alarmDir(), options);
    }
    // Plans and writes; the plan comes back for its log.
    IcsImportPlan import(const QByteArray& ics, const IcsOptions& options) {
        const Result<IcsImportPlan> planned = plan(ics, options);
        EXPECT_TRUE(planned.ok()) << planned.error.toStdString();
        EXPECT_EQ(ApplyIcsImport(planned.value, m_dir.folder(), kAlarm, false), QString());
        return planned.value;
    }

    TempProgramFolder m_dir;
};

// Every kind of alarm file comes back byte for byte, whatever zone the export and import share:
// the times go out as clock times of that zone and come back the same.
TEST_F(IcalendarTest, ExportImportedIntoAnEmptyFolderGivesTheSameFiles) {
    for (const char* zone : {"Asia/Tokyo", "America/New_York", "Europe/London"}) {
        SCOPED_TRACE(zone);
        const Result<IcsExport> exported = ExportIcs(kFixtures + QStringLiteral("alarms"), Options(zone));
        ASSERT_TRUE(exported.ok()) << exported.error.toStdString();
        EXPECT_EQ(exported.value.lines.size(), 10);
        EXPECT_TRUE(exported.value.text.contains("TZID=" + QByteArray(zone)));
        EXPECT_TRUE(exported.value.text.contains("BEGIN:VTIMEZONE"));
        EXPECT_TRUE(exported.value.text.contains("RRULE:FREQ=WEEKLY;BYDAY=MO"));
        EXPECT_TRUE(exported.value.text.contains("RRULE:FREQ=DAILY"));
        EXPECT_TRUE(exported.value.text.contains("ACTION:DISPLAY"));

        TempProgramFolder target;
        target.mkdir(kAlarm);
        const Result<IcsImportPlan> planned = PlanIcsImport(exported.value.text, QStringLiteral("export.ics"),
                                                            target.path(kAlarm), Options(zone));
        ASSERT_TRUE(planned.ok()) << planned.error.toStdString();
        EXPECT_EQ(planned.value.skipped, 0) << planned.value.lines.join(u'\n').toStdString();
        ASSERT_EQ(ApplyIcsImport(planned.value, target.folder(), kAlarm, false), QString());
        EXPECT_EQ(Contents(target.path(kAlarm)), Contents(kFixtures + QStringLiteral("alarms")));
    }
}

// Clock times that summer time skips or repeats come back as they were written.
TEST_F(IcalendarTest, TimesAroundSummerTimeComeBackUnchanged) {
    m_dir.writeBytes(kAlarm + QStringLiteral("sc_20270314.txt"),
                     Records({S(u";1"), S(u"02:30@nskipped hour@nteam\\a.wav")}));
    m_dir.writeBytes(kAlarm + QStringLiteral("sc_20271107.txt"),
                     Records({S(u";2"), S(u"01:30@nrepeated hour@nteam\\a.wav")}));
    const std::map<QString, QByteArray> before = Contents(alarmDir());
    const Result<IcsExport> exported = ExportIcs(alarmDir(), Options("America/New_York"));
    ASSERT_TRUE(exported.ok());
    for (const auto& [name, bytes] : before)
        QFile::remove(QDir(alarmDir()).filePath(name));
    import(exported.value.text, Options("America/New_York"));
    EXPECT_EQ(Contents(alarmDir()), before);
}

// A file from another program: its own VTIMEZONE, an all-day event, weekly and daily rules, a
// long message. The alarms land at the clock time of the user's zone, occurrence by occurrence:
// a meeting kept in Berlin moves by an hour in Tokyo when Berlin's summer time begins and ends.
TEST_F(IcalendarTest, FileOfAnotherProgramBecomesAlarms) {
    m_dir.writeBytes(kAlarm + QStringLiteral("everyday.txt"),
                     Records({S(u";ﾌｧｲﾙ形式合わせ"), S(u"09:00@n既存@nteam\\x.wav")}));
    const IcsImportPlan done = import(Fixture(QStringLiteral("other_program.ics")),
                                      Options("Asia/Tokyo", QStringLiteral("team\\alarm1.wav")));

    std::map<QString, QByteArray> expected = {
        // The existing 09:00 every day wins over the medicine at the same time.
        {QStringLiteral("everyday.txt"), Records({S(u";ﾌｧｲﾙ形式合わせ"), S(u"09:00@n既存@nteam\\x.wav")})},
        // A message longer than 40 bytes keeps the whole characters of its first 40.
        {QStringLiteral("sc_20270115.txt"),
         Records({S(u";0"), S(u"17:00@n新年のキックオフ会議～全員参加でお願いし@nteam\\alarm1.wav")})},
        // 19:00 in Berlin is 03:00 the next morning in Tokyo; COUNT=3 gives three days.
        {QStringLiteral("sc_20261219.txt"), Records({S(u";0"), S(u"03:00@nKurs@nteam\\alarm1.wav")})},
        {QStringLiteral("sc_20261226.txt"), Records({S(u";0"), S(u"03:00@nKurs@nteam\\alarm1.wav")})},
        {QStringLiteral("sc_20270102.txt"), Records({S(u";0"), S(u"03:00@nKurs@nteam\\alarm1.wav")})},
    };
    // The stand-up, 08:30 in Berlin on Mondays and Wednesdays: 16:30 in Tokyo, 15:30 while
    // Berlin keeps summer time (2027-03-28 to 2027-10-31), for the year from today (2026-12-13).
    int standUps = 0;
    for (QDate d(2026, 12, 13); d < QDate(2027, 12, 13); d = d.addDays(1)) {
        if (d.dayOfWeek() != Qt::Monday && d.dayOfWeek() != Qt::Wednesday)
            continue;
        const bool summer = d > QDate(2027, 3, 28) && d < QDate(2027, 10, 31);
        const QString name = QStringLiteral("sc_%1.txt").arg(d.toString(QStringLiteral("yyyyMMdd")));
        const QString record = (summer ? S(u"15:30") : S(u"16:30")) + S(u"@nStand-up@nteam\\alarm1.wav");
        if (expected.count(name))
            expected[name] += '"' + ToCp932(record) + "\"\r\n";
        else
            expected[name] = Records({S(u";0"), record});
        ++standUps;
    }
    EXPECT_EQ(Contents(alarmDir()), expected);
    EXPECT_EQ(done.added, 4 + standUps);
    EXPECT_EQ(done.skipped, 2);
    const QString log = done.lines.join(u'\n');
    EXPECT_TRUE(log.contains(S(u"スキップしました: 「大晦日」(20261231): 終日の予定はアラームにしません")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(S(u"同じ時刻のアラームが既にあります (everyday.txt)"))) << log.toStdString();
    EXPECT_TRUE(done.lines.contains(S(u"追加しました: sc_20270115.txt "
                                      u"17:00@n新年のキックオフ会議～全員参加でお願いし@nteam\\alarm1.wav "
                                      u"(メッセージを切り詰めました)")))
        << log.toStdString();
    EXPECT_TRUE(done.lines.contains(S(u"追加しました: sc_20261214.txt 16:30@nStand-up@nteam\\alarm1.wav "
                                      u"(終わりのない繰り返しを 2027/12/12 までの日付のアラームにしました)")))
        << log.toStdString();
    EXPECT_EQ(done.lines.size(), done.added + done.skipped); // one per record added or event skipped
    // The old files went to the backup before anything changed.
    EXPECT_EQ(Contents(m_dir.path(QStringLiteral("BackupAlarm"))).size(), 1u);
}

// Two timed events for days the calendar's dialog may be saving while the import runs.
QByteArray TwoMeetings() {
    return QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTAMP:20261201T000000Z\r\n"
                             "DTSTART:20270115T170000\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTAMP:20261201T000000Z\r\n"
                             "DTSTART:20270116T170000\r\nSUMMARY:Review\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n");
}

// The window asks its questions between the plan and the writing; a day the calendar saved in
// between gets the import's records added to what it holds then, and the log says so.
TEST_F(IcalendarTest, AFileWrittenBetweenThePlanAndTheImportKeepsWhatWasWrittenThere) {
    const QString morning = S(u"08:00@n朝@nteam\\x.wav");
    m_dir.writeBytes(kAlarm + QStringLiteral("sc_20270115.txt"), Records({QStringLiteral(";2"), morning}));
    const Result<IcsImportPlan> planned =
        plan(TwoMeetings(), Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    ASSERT_TRUE(planned.ok()) << planned.error.toStdString();
    ASSERT_EQ(planned.value.added, 2);

    const QString noon = S(u"12:00@n昼@nteam\\y.wav");
    const QString first = S(u"17:00@n先に@nteam\\y.wav");
    m_dir.writeBytes(kAlarm + QStringLiteral("sc_20270115.txt"),
                     Records({QStringLiteral(";5"), morning, noon}));
    m_dir.writeBytes(kAlarm + QStringLiteral("sc_20270116.txt"), Records({QStringLiteral(";1"), first}));
    QStringList notes;
    ASSERT_EQ(ApplyIcsImport(planned.value, m_dir.folder(), kAlarm, false, &notes), QString());

    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("sc_20270115.txt"),
         Records({QStringLiteral(";5"), morning, noon, QStringLiteral("17:00@nMeeting@nteam\\a.wav")})},
        // The calendar's alarm at the same time wins, as an existing one does in the plan.
        {QStringLiteral("sc_20270116.txt"), Records({QStringLiteral(";1"), first})},
    };
    EXPECT_EQ(Contents(alarmDir()), expected);
    ASSERT_EQ(notes.size(), 2) << notes.join(u'\n').toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("sc_20270115.txt"))) << notes[0].toStdString();
    EXPECT_TRUE(notes[1].contains(QStringLiteral("sc_20270116.txt"))) << notes[1].toStdString();
}

TEST_F(IcalendarTest, WhileTheCalendarHoldsTheFolderTheImportFailsNamingTheLockAndChangesNothing) {
    const Result<IcsImportPlan> planned =
        plan(TwoMeetings(), Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    ASSERT_TRUE(planned.ok()) << planned.error.toStdString();
    QLockFile calendar(alarmDir() + u'/' + AlarmFolderLock::FileName());
    ASSERT_TRUE(calendar.tryLock(0));
    const QString error = ApplyIcsImport(planned.value, m_dir.folder(), kAlarm, false);
    EXPECT_TRUE(error.contains(AlarmFolderLock::FileName())) << error.toStdString();
    EXPECT_TRUE(error.contains(S(u"何も変更していません"))) << error.toStdString();
    EXPECT_EQ(QDir(alarmDir()).entryList(QDir::Files), QStringList{AlarmFolderLock::FileName()});
    EXPECT_FALSE(m_dir.exists(QStringLiteral("BackupAlarm")));
}

// Events that name no media file wait for the user's choice; with none they are skipped.
TEST_F(IcalendarTest, EventsWithoutMediaNeedTheUsersChoice) {
    const Result<IcsImportPlan> planned =
        plan(Fixture(QStringLiteral("other_program.ics")), Options("Asia/Tokyo"));
    ASSERT_TRUE(planned.ok());
    EXPECT_TRUE(planned.value.needsMedia);
    EXPECT_EQ(planned.value.added, 0);
    EXPECT_TRUE(planned.value.files.isEmpty());
    EXPECT_TRUE(planned.value.lines.join(u'\n').contains(S(u"再生するファイルが選ばれていません")));
}

// A file with no calendar in it, or whose components do not close, is refused whole, naming
// the line; the alarm folder stays as it was.
TEST_F(IcalendarTest, FileWithoutACalendarIsRefusedNamingTheLine) {
    m_dir.writeBytes(kAlarm + QStringLiteral("everyday.txt"), Records({S(u";ﾌｧｲﾙ形式合わせ")}));
    const std::map<QString, QByteArray> before = Contents(alarmDir());
    const QByteArray good = "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20270101T090000\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
    QByteArray deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 1'000'000; ++i)
        deep += "BEGIN:X\r\n";
    struct Case {
        const char* what;
        QByteArray text;
        const char16_t* message;
    };
    const Case cases[] = {
        {"an event never closed", "BEGIN:VCALENDAR\r\n" + good.left(good.size() - 12) + "END:VCALENDAR\r\n",
         u"test.ics の 6 行目: 対応する BEGIN がありません"},
        {"no calendar", "BEGIN:VEVENT\r\nEND:VEVENT\r\n",
         u"test.ics の 1 行目: VCALENDAR で始まっていません"},
        {"an empty file", "", u"test.ics: VCALENDAR がありません"},
        {"text after the calendar", "BEGIN:VCALENDAR\r\n" + good + "END:VCALENDAR\r\nX:y\r\n",
         u"test.ics の 8 行目: VCALENDAR の外にあります"},
        // libical counts and frees components recursively: a million levels would overflow the
        // stack there.
        {"nesting no calendar needs", deep, u"test.ics の 9 行目: 入れ子が深すぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<IcsImportPlan> planned =
            plan(c.text, Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
        ASSERT_FALSE(planned.ok());
        EXPECT_TRUE(planned.error.contains(QString::fromUtf16(c.message))) << planned.error.toStdString();
    }
    EXPECT_EQ(Contents(alarmDir()), before);
    EXPECT_FALSE(QFileInfo::exists(m_dir.path(QStringLiteral("BackupAlarm"))));
}

// A line libical refuses costs only the event that holds it, named with libical's reason; one
// inside an alarm of the event, which the import does not read, or between events costs nothing,
// nor does the note of a refused line that a program built on libical wrote into its file.
TEST_F(IcalendarTest, LineLibicalRefusesSkipsOnlyItsEvent) {
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                           "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20270101T090000\r\nSUMMARY:date\r\n"
                           "RDATE:20131210Z\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20270102T090000\r\nSUMMARY:rule\r\n"
                           "RRULE:FREQ=SOMETIMES\r\nEND:VEVENT\r\n"
                           "this is not a property\r\n"
                           "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20270103T090000\r\nSUMMARY:kept\r\n"
                           "X-LIC-ERROR;X-LIC-ERRORTYPE=VALUE-PARSE-ERROR:No value for LOCATION property\r\n"
                           "BEGIN:VALARM\r\nTRIGGER;VALUE=TIME:20270103\r\nACTION:DISPLAY\r\nEND:VALARM\r\n"
                           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const IcsImportPlan done = import(ics, Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    EXPECT_EQ(done.added, 1);
    EXPECT_EQ(done.skipped, 2);
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("sc_20270103.txt"), Records({S(u";0"), S(u"09:00@nkept@nteam\\a.wav")})}};
    EXPECT_EQ(Contents(alarmDir()), expected);
    const QString log = done.lines.join(u'\n');
    EXPECT_TRUE(log.contains(S(u"「date」(20270101T090000): 読めない行があります: Can't parse as DATE-TIME")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(S(u"「rule」(20270102T090000): 読めない行があります: Can't parse as RECUR")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(S(u"読めない行を飛ばしました: ")) && log.contains(S(u"this is not a property")))
        << log.toStdString();
}

// Recurrences that no alarm file can hold become the dates within a year from today.
TEST_F(IcalendarTest, BoundedOrIrregularRulesBecomeDatesWithinAYear) {
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
        "BEGIN:VEVENT\r\nUID:m\r\nDTSTART:20261001T070000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\n"
        "SUMMARY:monthly\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:o\r\nDTSTART:20250101T070000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
        "SUMMARY:over\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20261214T080000\r\nRRULE:FREQ=DAILY\r\n"
        "EXDATE:20261215T080000\r\nSUMMARY:except\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const IcsImportPlan done = import(ics, Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    const std::map<QString, QByteArray> files = Contents(alarmDir());
    int monthly = 0, except = 0;
    for (const auto& [name, bytes] : files) {
        monthly += bytes.count("monthly");
        except += bytes.count("except");
        EXPECT_TRUE(name.startsWith(QStringLiteral("sc_"))) << name.toStdString();
    }
    EXPECT_EQ(monthly, 12); // 2027/01/01 ... 2027/12/01
    EXPECT_TRUE(files.count(QStringLiteral("sc_20270101.txt")));
    EXPECT_FALSE(files.count(QStringLiteral("sc_20261201.txt")));
    EXPECT_EQ(except, 363); // 2026/12/14 ... 2027/12/12 but the excluded day
    EXPECT_FALSE(files.at(QStringLiteral("sc_20261214.txt")).isEmpty());
    EXPECT_FALSE(files.count(QStringLiteral("sc_20261215.txt")));
    EXPECT_TRUE(done.lines.join(u'\n').contains(
        S(u"「over」(20250101T070000): 今日から1年以内に繰り返しがありません")));
}

// What other programs commonly write is read: a byte order mark, bare LF line ends, a folded
// line, a property with an empty value, a time in UTC.
TEST_F(IcalendarTest, CommonFormsOfOtherProgramsAreRead) {
    const QByteArray ics = "\xEF\xBB\xBF"
                           "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VEVENT\nUID:f\n"
                           "DTSTART:20270201T000000Z\nLOCATION:\nDESCRIPTION:\n"
                           "SUMMARY:\xE6\x9C\x9D\xE4\xBC\x9A\n \xE8\xAD\xB0\n"
                           "END:VEVENT\nEND:VCALENDAR\n";
    const IcsImportPlan done = import(ics, Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    EXPECT_EQ(done.added, 1) << done.lines.join(u'\n').toStdString();
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("sc_20270201.txt"), Records({S(u";0"), S(u"09:00@n朝会議@nteam\\a.wav")})}};
    EXPECT_EQ(Contents(alarmDir()), expected);
}

// A moved occurrence of a repeating event replaces the one it moves; it is not added twice.
TEST_F(IcalendarTest, MovedOccurrenceReplacesTheRepeatedOne) {
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
                           "BEGIN:VEVENT\r\nUID:r\r\nDTSTART;TZID=Asia/Tokyo:20261214T190000\r\n"
                           "RRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:lesson\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:r\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20261215T190000\r\n"
                           "DTSTART;TZID=Asia/Tokyo:20261215T200000\r\nSUMMARY:lesson moved\r\nEND:VEVENT\r\n"
                           "END:VCALENDAR\r\n";
    import(ics, Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("sc_20261214.txt"), Records({S(u";0"), S(u"19:00@nlesson@nteam\\a.wav")})},
        {QStringLiteral("sc_20261215.txt"), Records({S(u";0"), S(u"20:00@nlesson moved@nteam\\a.wav")})},
        {QStringLiteral("sc_20261216.txt"), Records({S(u";0"), S(u"19:00@nlesson@nteam\\a.wav")})},
    };
    EXPECT_EQ(Contents(alarmDir()), expected);
}

// One calendar around `events`, with CR LF line ends.
QByteArray Calendar(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + events + "END:VCALENDAR\r\n";
}

// Events that could not ring where and when they say are skipped, each naming why; nothing is
// written for them and no time or memory goes into a rule that rings every second.
TEST_F(IcalendarTest, EventsThatCannotRingRightAreSkippedWithTheirReason) {
    struct Case {
        const char* what;
        QByteArray event;
        const char16_t* reason;
    };
    const Case cases[] = {
        {"cancelled", "DTSTART:20270105T090000\r\nSTATUS:CANCELLED\r\n",
         u"(20270105T090000): 取り消された予定です"},
        {"an hour past the day's end", "DTSTART:20261215T250000\r\n",
         u"(20261215T250000): 開始日時が正しくありません"},
        {"a zone nobody knows", "DTSTART;TZID=Mars/Olympus:20270105T090000\r\n",
         u"タイムゾーン「Mars/Olympus」がわかりません"},
        {"a media path that climbs out",
         "DTSTART:20270105T090000\r\nX-PEMIKA-MEDIA:../../../../etc/hostname\r\n",
         u"再生するファイル「../../../../etc/hostname」はメンバーのディレクトリの中のファイルではありません"},
        {"a media path that climbs out with backslashes",
         "DTSTART:20270105T090000\r\nX-PEMIKA-MEDIA:..\\\\..\\\\..\\\\etc\\\\passwd\r\n",
         u"再生するファイル「..\\..\\..\\etc\\passwd」はメンバー"},
        {"an absolute media path", "DTSTART:20270105T090000\r\nX-PEMIKA-MEDIA:/etc/hostname\r\n",
         u"再生するファイル「/etc/hostname」はメンバー"},
        {"every minute", "DTSTART:20261214T090000\r\nRRULE:FREQ=MINUTELY\r\n",
         u"1年に 8,784 回を超えて繰り返します"},
        {"every second from a few days ago", "DTSTART:20261210T090000\r\nRRULE:FREQ=SECONDLY\r\n",
         u"1年に 8,784 回を超えて繰り返します"},
        {"every second from years ago",
         "DTSTART:20200101T090000\r\nRRULE:FREQ=SECONDLY;INTERVAL=7;COUNT=100000000\r\n",
         u"繰り返しが多すぎて数えきれません (ファイル全体で 1,000,000 回まで)"},
        {"every second from years ago, without an end", "DTSTART:20200101T090000\r\nRRULE:FREQ=SECONDLY\r\n",
         u"1年に 8,784 回を超えて繰り返します"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer timer;
        timer.start();
        const Result<IcsImportPlan> planned =
            plan(Calendar("BEGIN:VEVENT\r\nUID:u\r\nSUMMARY:s\r\n" + c.event + "END:VEVENT\r\n"),
                 Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
        EXPECT_LT(timer.elapsed(), 20'000);
        ASSERT_TRUE(planned.ok()) << planned.error.toStdString();
        EXPECT_EQ(planned.value.added, 0);
        EXPECT_EQ(planned.value.skipped, 1);
        EXPECT_TRUE(planned.value.files.isEmpty());
        ASSERT_EQ(planned.value.lines.size(), 1);
        EXPECT_TRUE(planned.value.lines[0].contains(QString::fromUtf16(c.reason)))
            << planned.value.lines[0].toStdString();
    }
}

// Times as other programs write them land on the minute they mean: a Windows zone name, a zone
// name behind a program's prefix, a time in the hour summer time skips (moved on by the gap),
// and added dates (RDATE) with their own zone or as a period.
TEST_F(IcalendarTest, TimesOtherProgramsWriteLandOnTheirMinute) {
    const QByteArray ics = Calendar(
        "BEGIN:VEVENT\r\nUID:w\r\nSUMMARY:windows\r\nDTSTART;TZID=W. Europe Standard Time:20270115T090000\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:p\r\nSUMMARY:prefixed\r\n"
        "DTSTART;TZID=/mozilla.org/20050126_1/America/New_York:20270120T190000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:g\r\nSUMMARY:gap\r\nDTSTART;TZID=Europe/Berlin:20270328T023000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:r\r\nSUMMARY:dates\r\nDTSTART;TZID=Europe/Berlin:20270201T090000\r\n"
        "RDATE;TZID=Europe/Berlin:20270701T090000\r\nRDATE;VALUE=PERIOD:20270801T000000Z/PT1H\r\n"
        "END:VEVENT\r\n");
    const IcsImportPlan done = import(ics, Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    EXPECT_EQ(done.skipped, 0) << done.lines.join(u'\n').toStdString();
    auto day = [](const char16_t* record) { return Records({S(u";0"), S(record)}); };
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("sc_20270115.txt"), day(u"17:00@nwindows@nteam\\a.wav")},
        {QStringLiteral("sc_20270121.txt"), day(u"09:00@nprefixed@nteam\\a.wav")},
        // 02:30 does not exist in Berlin that night: 03:30 summer time, 01:30 UTC.
        {QStringLiteral("sc_20270328.txt"), day(u"10:30@ngap@nteam\\a.wav")},
        {QStringLiteral("sc_20270201.txt"), day(u"17:00@ndates@nteam\\a.wav")},
        {QStringLiteral("sc_20270701.txt"), day(u"16:00@ndates@nteam\\a.wav")},
        {QStringLiteral("sc_20270801.txt"), day(u"09:00@ndates@nteam\\a.wav")},
    };
    EXPECT_EQ(Contents(alarmDir()), expected);
}

// A message is stored as a record can hold it, and the log says what was changed: the record
// separator, characters code page 932 has no form for, a cut. A value that ends in ":" is a
// value; an extended message cut to its limit never ends in half a line end.
TEST_F(IcalendarTest, TextIsStoredAsARecordCanHoldIt) {
    const QByteArray longMessage = QByteArray(129, 'a') + "\\nb";
    const QByteArray ics =
        Calendar("BEGIN:VEVENT\r\nUID:1\r\nDTSTART:20270105T090000\r\nSUMMARY:Reminder:\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:2\r\nDTSTART:20270105T100000\r\nSUMMARY:\xE7\xB7\xA0\xE5\x88\x87:"
                 "\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:3\r\nDTSTART:20270105T110000\r\nSUMMARY:\r\n folded\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:4\r\nDTSTART:20270105T120000\r\nSUMMARY:a@nb\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:5\r\nDTSTART:20270105T130000\r\n"
                 "SUMMARY:Caf\xC3\xA9 \xE2\x98\x95 f\xC3\xBCr J\xC3\xBCrgen\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:6\r\nDTSTART;VALUE=DATE:20270106\r\nSUMMARY:x\r\nX-PEMIKA-KIND:"
                 "EXTENDED-MESSAGE\r\n"
                 "DESCRIPTION:" +
                 longMessage + "\r\nEND:VEVENT\r\n");
    const IcsImportPlan done = import(ics, Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    EXPECT_EQ(done.skipped, 0) << done.lines.join(u'\n').toStdString();
    const std::map<QString, QByteArray> files = Contents(alarmDir());
    EXPECT_EQ(files.at(QStringLiteral("sc_20270105.txt")),
              Records({S(u";0"), S(u"09:00@nReminder:@nteam\\a.wav"), S(u"10:00@n締切:@nteam\\a.wav"),
                       S(u"11:00@nfolded@nteam\\a.wav"), S(u"12:00@na＠nb@nteam\\a.wav"),
                       S(u"13:00@nCaf? ? f?r J?rgen@nteam\\a.wav")}));
    for (const QString& record :
         {S(u"12:00@na＠nb@nteam\\a.wav"), S(u"13:00@nCaf? ? f?r J?rgen@nteam\\a.wav")})
        EXPECT_EQ(ParseAlarmRecord(record)->file, QStringLiteral("team\\a.wav"));
    EXPECT_TRUE(done.lines.contains(
        S(u"追加しました: sc_20270105.txt 12:00@na＠nb@nteam\\a.wav (「@n」を「＠n」にしました)")))
        << done.lines.join(u'\n').toStdString();
    EXPECT_TRUE(done.lines.contains(S(u"追加しました: sc_20270105.txt 13:00@nCaf? ? f?r J?rgen@nteam\\a.wav "
                                      u"(CP932 にない文字を「?」にしました: é☕ü)")))
        << done.lines.join(u'\n').toStdString();
    const Result<AdMessage> ad =
        LoadAdMessage(QDir(alarmDir()).filePath(QStringLiteral("AdMessage_20270106.txt")));
    ASSERT_TRUE(ad.ok());
    EXPECT_EQ(ad.value.message, QString(129, u'a'));
}

// An endless series changed from one occurrence on (RANGE=THISANDFUTURE) takes the new time and
// text from there; a cancelled occurrence does not ring. Neither fits a weekday alarm any more.
TEST_F(IcalendarTest, SeriesChangedFromAnOccurrenceOnTakesTheChange) {
    const QByteArray ics =
        Calendar("BEGIN:VEVENT\r\nUID:s\r\nDTSTART:20261214T090000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:"
                 "old\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20270301T090000\r\n"
                 "DTSTART:20270301T100000\r\nSUMMARY:new\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID:20270104T090000\r\nDTSTART:20270104T090000\r\n"
                 "STATUS:CANCELLED\r\nSUMMARY:old\r\nEND:VEVENT\r\n");
    import(ics, Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
    const std::map<QString, QByteArray> files = Contents(alarmDir());
    EXPECT_FALSE(files.count(QStringLiteral("week1.txt")));
    EXPECT_EQ(files.at(QStringLiteral("sc_20261214.txt")),
              Records({S(u";0"), S(u"09:00@nold@nteam\\a.wav")}));
    EXPECT_FALSE(files.count(QStringLiteral("sc_20270104.txt")));
    EXPECT_EQ(files.at(QStringLiteral("sc_20270222.txt")),
              Records({S(u";0"), S(u"09:00@nold@nteam\\a.wav")}));
    EXPECT_EQ(files.at(QStringLiteral("sc_20270301.txt")),
              Records({S(u";0"), S(u"10:00@nnew@nteam\\a.wav")}));
    EXPECT_EQ(files.at(QStringLiteral("sc_20271206.txt")),
              Records({S(u";0"), S(u"10:00@nnew@nteam\\a.wav")}));
    EXPECT_EQ(files.size(), 51u); // the year's 52 Mondays but the cancelled one
}

// A large attachment, folded as the format wants or in one line, is read in time linear in its
// size: libical reads a line of megabytes in seconds, a folded one in milliseconds.
TEST_F(IcalendarTest, LargeAttachmentIsReadInLinearTime) {
    const QByteArray data(6 * 1024 * 1024, 'A');
    QByteArray folded;
    for (qsizetype at = 0; at < data.size(); at += 74)
        folded += (at ? "\r\n " : "") + data.mid(at, 74);
    for (const QByteArray& attachment : {folded, data}) {
        QElapsedTimer timer;
        timer.start();
        const Result<IcsImportPlan> planned =
            plan(Calendar("BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20270105T090000\r\nSUMMARY:big\r\n"
                          "ATTACH;ENCODING=BASE64;VALUE=BINARY:" +
                          attachment + "\r\nEND:VEVENT\r\n"),
                 Options("Asia/Tokyo", QStringLiteral("team\\a.wav")));
        EXPECT_LT(timer.elapsed(), 3'000);
        ASSERT_TRUE(planned.ok()) << planned.error.toStdString();
        EXPECT_EQ(planned.value.added, 1);
    }
}

TEST(MemberMediaTest, NamesTheMemberOrTheFileThatIsMissing) {
    TempProgramFolder dir;
    dir.writeBytes(QStringLiteral("movie\\team\\alarm1.wav"), "RIFF");
    MemberTables members;
    members.MemberNames = {QString(), S(u"チーム")};
    members.MemberDirs = {QString(), QStringLiteral("team")};
    members.MemberCount = 1;
    EXPECT_EQ(MemberMedia(dir.folder(), members, S(u"チーム"), QStringLiteral("alarm1.wav")).value,
              QStringLiteral("team\\alarm1.wav"));
    EXPECT_EQ(MemberMedia(dir.folder(), members, QStringLiteral("team"), QStringLiteral("alarm1.wav")).value,
              QStringLiteral("team\\alarm1.wav"));
    EXPECT_EQ(
        MemberMedia(dir.folder(), members, QStringLiteral("nobody"), QStringLiteral("alarm1.wav")).error,
        S(u"メンバー「nobody」は設定にありません"));
    EXPECT_EQ(MemberMedia(dir.folder(), members, QStringLiteral("team"), QStringLiteral("missing.wav")).error,
              S(u"メンバー「team」のディレクトリにファイル「missing.wav」がありません"));
}

} // namespace
