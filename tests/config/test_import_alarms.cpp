// The import of alarm files from "AnotherAlarm": golden folders for the merge, the questions,
// the backup and the failures.
#include "calendar/core/alarm_folder_lock.h"
#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "config/core/import_alarms.h"
#include "foundation/atomic_file.h"
#include "foundation/cp932.h"
#include "foundation/fake_desktop.h"
#include "foundation/record_file.h"

#include "temp_program_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QLockFile>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::Contents;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// The trailing separator lets file names be appended directly, as in kAlarm + EverydayFileName();
// paths inside the program folder use backslashes throughout these tests, like
// "AnotherAlarm\\everyday.txt".
const QString kAlarm = QStringLiteral("alarm\\user1\\");
// The question every import asks first: each test that gets past it expects it as the desktop's
// first call, and answering it with Cancel leaves run().ran false and every file unchanged.
const QString kAsk = S(u"ShowMessage |1|1|スケジュールを追加を実行します\r\nよろしいですか？");
// Asked second, and only when BackupAlarm already holds a file; an empty backup folder does not
// bring it up.
const QString kAskBackup =
    S(u"ShowMessage "
      u"|1|1|"
      u"バックアップディレクトリにファイルが存在しています\r\nバックアップファイルを削除して実行しますか？");

// Copies a fixture folder into the program folder.
void CopyFixture(const TempProgramFolder& dir, const QString& fixture, const QString& stored) {
    // PEMIKA_FIXTURES is fixed at build time; fixture names end in '/' and `stored` ends in a
    // backslash, so each name is appended with no separator added.
    const QString from = QStringLiteral(PEMIKA_FIXTURES "/import/") + fixture;
    dir.mkdir(stored);
    // Only plain files are copied, so any subfolder of a fixture stays out of the program folder.
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile in(QDir(from).filePath(name));
        // A failed ASSERT here returns from this helper only, not from the test, which then goes
        // on with whatever was copied so far.
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The bytes go in unchanged, so the golden comparisons below are byte for byte, line ends
        // and encodings included.
        dir.writeBytes(stored + name, in.readAll());
    }
}

// Every file of a folder with its bytes.
std::map<QString, QByteArray> FixtureContents(const QString& fixture) {
    // Reads from the same root as CopyFixture, and returns the file-name-to-bytes map that
    // alarms() returns, so the golden "after" folder compares directly with the alarm folder.
    return Contents(QStringLiteral(PEMIKA_FIXTURES "/import/") + fixture);
}

// Each test gets a fresh program folder and fake desktop. With no answers set, the fake lets the
// import pass its questions, as the tests that set none show; m_desktop.calls records every
// message in order.
class ImportTest : public ::testing::Test {
protected:
    // Every run imports AnotherAlarm into kAlarm of the same folder, so a test can run it several
    // times and compare the calls and files of each run.
    ImportOutcome run() { return ImportAlarms(m_dir.folder(), kAlarm, m_desktop); }
    // The calendar's SAVE must not wait for a person to read a message of the import.
    void expectFolderFreeWhileTelling() {
        // The callback runs while a message is showing. It takes the alarm folder's lock with no
        // wait, so it fails if the import still holds the folder while a person reads the message.
        m_desktop.whileMessageOpen = [this] {
            const AlarmFolderLock calendar(m_dir.path(kAlarm), 0);
            EXPECT_TRUE(calendar.held()) << calendar.error().toStdString();
        };
    }
    // A std::map is sorted by name, so comparisons don't depend on the order in which files are
    // listed.
    std::map<QString, QByteArray> alarms() const { return Contents(m_dir.path(kAlarm)); }

    TempProgramFolder m_dir;
    FakeDesktop m_desktop;
};

} // namespace

TEST_F(ImportTest, GoldenMergeOfEveryKindOfFile) {
    CopyFixture(m_dir, QStringLiteral("merge/before/"), kAlarm);
    CopyFixture(m_dir, QStringLiteral("merge/AnotherAlarm/"), QStringLiteral("AnotherAlarm\\"));

    const ImportOutcome outcome = run();
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(u'\n').toStdString();
    // No BackupAlarm folder exists here, so the backup question is not asked, and no failure
    // brings up a message.
    EXPECT_EQ(m_desktop.calls, QStringList{kAsk});
    // Byte for byte, and nothing else: "Week2.TXT" went into "week2.txt", "readme.doc" stayed out.
    EXPECT_EQ(alarms(), FixtureContents(QStringLiteral("merge/after")));
    EXPECT_EQ(outcome.kept, QStringList{QStringLiteral("AdMessage_20020105.txt")});
    // The backup holds the alarm folder as it was; the imported files stay where they were.
    EXPECT_EQ(Contents(m_dir.path(QStringLiteral("BackupAlarm"))),
              FixtureContents(QStringLiteral("merge/before")));
    EXPECT_EQ(Contents(m_dir.path(QStringLiteral("AnotherAlarm"))),
              FixtureContents(QStringLiteral("merge/AnotherAlarm")));
}

namespace {

// Stored records are written between double quotes, as the FormatRecordBytes check at the end of
// this file shows: "a" becomes "\"a\"\r\n".
QByteArray Quoted(const QByteArray& record) {
    return '"' + record + '"';
}

// The every-day and weekday alarms of Saturday 5 January 2002 in the order they ring, each found
// by the engine's search after the one before.
QStringList RingingOn(const TempProgramFolder& dir) {
    const QDate date(2002, 1, 5);
    QStringList rung;
    // The search starts at minute 0 of the day; each alarm found becomes the next starting point.
    WallMinute after{date, 0};
    for (;;) {
        const NextAlarmSearch next = FindNextAlarm(dir.folder(), kAlarm, after, QStringLiteral("title"));
        // An alarm on a later day, or none at all (an invalid date is never equal to `date`), ends
        // the day's list.
        if (next.alarm.date != date)
            break;
        rung.append(next.alarm.time + u' ' + next.alarm.message);
        // Minute of day from "HH:mm": hours from the first two characters, minutes from the two
        // after the colon, so "07:00" gives 7 * 60 = 420 and the next search continues from there.
        after = WallMinute{date, next.alarm.time.left(2).toInt() * 60 + next.alarm.time.mid(3).toInt()};
    }
    return rung;
}

} // namespace

// Files as the other platform's program, an editor or a line-end converter leave them, on
// either side of the import: the merge writes the stored form, and every alarm of either file
// rings after it.
TEST_F(ImportTest, FilesFromElsewhereMergeIntoTheStoredFormAndSilenceNoAlarm) {
    // The stored form starts with the CP932 header record in quotes; every row's expected result
    // begins with it.
    const QByteArray header = Quoted(ToCp932(kHeaderRecord));
    const QByteArray crlf = "\r\n";
    // The UTF-8 byte order mark, put in front of the rows whose files are written in UTF-8.
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray a = "07:00@na@nteam\\a.wav";
    const QByteArray b = "08:00@nb@nteam\\b.wav";
    const QByteArray c = "06:00@nc@nteam\\c.wav";
    // Bytes after "x" that make no character; the expected ringing message is FromCp932 of the
    // same bytes, and the expected file keeps them unchanged.
    const QByteArray odd = "09:00@nx\x80\xA0\xFD\xFE\xFF\x82@nteam\\d.wav";
    // The merge orders records by time, so the imported 06:00 lands before the current 07:00 and
    // 08:00; the header stays first and each record ends in CRLF.
    const QByteArray merged = header + crlf + Quoted(c) + crlf + Quoted(a) + crlf + Quoted(b) + crlf;
    const QStringList all{S(u"06:00 c"), S(u"07:00 a"), S(u"08:00 b")};
    // For each row: the alarm folder's everyday file before the import, the file in AnotherAlarm,
    // the exact bytes expected afterwards, and the alarms expected to ring on 5 January 2002.
    struct Case {
        const char* name;
        QByteArray current;
        QByteArray imported;
        QByteArray after;
        QStringList ringing;
    } cases[] = {
        {"an extra line end at the end of the current file",
         header + crlf + Quoted(a) + crlf + Quoted(b) + crlf + crlf, header + crlf + Quoted(c) + crlf, merged,
         all},
        {"an empty \"\" in the imported file", header + crlf + Quoted(a) + crlf,
         header + crlf + Quoted(c) + crlf + "\"\"" + crlf + Quoted(b) + crlf, merged, all},
        {"CR doubled here, LF only there",
         header + "\r\r\n" + Quoted(a) + "\r\r\n" + Quoted(b) + "\r\r\n\r\r\n",
         header + "\n" + Quoted(c) + "\n\n", merged, all},
        {"the current file in UTF-8",
         mark + S(u"\";ﾌｧｲﾙ形式合わせ\"\r\n\"07:00@na@nteam\\a.wav\"\r\n").toUtf8(),
         header + crlf + Quoted(c) + crlf + Quoted(b) + crlf, merged, all},
        {"the imported file in UTF-8",
         header + crlf + Quoted(a) + crlf + Quoted(b) + crlf,
         mark + S(u"\";ﾌｧｲﾙ形式合わせ\"\r\n\"06:00@nおはよう～@nteam\\c.wav\"\r\n").toUtf8(),
         header + crlf + Quoted(ToCp932(S(u"06:00@nおはよう～@nteam\\c.wav"))) + crlf + Quoted(a) + crlf +
             Quoted(b) + crlf,
         {S(u"06:00 おはよう～"), S(u"07:00 a"), S(u"08:00 b")}},
        {"bytes without a character",
         header + crlf + Quoted(odd) + crlf,
         header + crlf + Quoted(c) + crlf,
         header + crlf + Quoted(c) + crlf + Quoted(odd) + crlf,
         {S(u"06:00 c"), QStringLiteral("09:00 ") + FromCp932("x\x80\xA0\xFD\xFE\xFF\x82")}},
    };
    // Each row gets its own folder and desktop, so no row sees another's files, backup or calls.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempProgramFolder dir;
        dir.writeBytes(kAlarm + EverydayFileName(), row.current);
        dir.writeBytes(QStringLiteral("AnotherAlarm\\everyday.txt"), row.imported);
        FakeDesktop desktop;
        const ImportOutcome outcome = ImportAlarms(dir.folder(), kAlarm, desktop);
        EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(u'\n').toStdString();
        EXPECT_EQ(outcome.merged, QStringList{EverydayFileName()});
        // Compared as hex so that a failure shows which byte differs, stray CRs and byte order
        // marks included.
        EXPECT_EQ(dir.readBytes(kAlarm + EverydayFileName()).toHex(' '), row.after.toHex(' '));
        EXPECT_EQ(RingingOn(dir), row.ringing);
        // The backup keeps the file's own bytes.
        EXPECT_EQ(dir.readBytes(QStringLiteral("BackupAlarm\\everyday.txt")), row.current);
    }
}

TEST_F(ImportTest, AFileThatCannotBeReadAsUtf8IsNamedAndNothingOfItIsWritten) {
    // The current file is in CP932, the stored form, and must come through unchanged.
    const QByteArray current = ToCp932(S(u"\";ﾌｧｲﾙ形式合わせ\"\r\n\"07:00@na@nteam\\a.wav\"\r\n"));
    m_dir.writeBytes(kAlarm + EverydayFileName(), current);
    // CP932 behind the UTF-8 mark, to be merged and to be copied.
    const QByteArray notUtf8 = "\xEF\xBB\xBF\"06:00@n\x82\xA0@nteam\\c.wav\"\r\n";
    // The same bytes under two names: everyday.txt must be merged with the current file, while
    // week3.txt is new to the alarm folder and would be copied.
    m_dir.writeBytes(QStringLiteral("AnotherAlarm\\everyday.txt"), notUtf8);
    m_dir.writeBytes(QStringLiteral("AnotherAlarm\\week3.txt"), notUtf8);
    const ImportOutcome outcome = run();
    // One failure for each file, everyday.txt first; neither one is written at all.
    ASSERT_EQ(outcome.failures.size(), 2);
    for (const QString& failure : outcome.failures)
        EXPECT_TRUE(failure.contains(S(u"UTF-8"))) << failure.toStdString();
    EXPECT_TRUE(outcome.failures[0].contains(QStringLiteral("everyday.txt")));
    EXPECT_TRUE(outcome.failures[1].contains(QStringLiteral("week3.txt")));
    EXPECT_EQ(m_dir.readBytes(kAlarm + EverydayFileName()), current);
    EXPECT_FALSE(m_dir.exists(kAlarm + QStringLiteral("week3.txt")));
}

// In the first check, imported 07:00 c and d share the key "07:00" and only c is kept; 08:00 e is
// dropped because the current file already has 08:00; ";other" goes; current a and b both stay,
// sorted a before b.
TEST(MergeAlarmRecords, KeysTimesOrDatesAndKeepsTheCurrentHeader) {
    const QByteArray header = ToCp932(S(u";ﾌｧｲﾙ形式合わせ"));
    // Current records of the same time both stay; of two imported ones only the first counts.
    EXPECT_EQ(MergeAlarmRecords({header, "08:00@nb@nx", "08:00@na@nx"},
                                {"07:00@nc@nx", ";other", "07:00@nd@nx", "08:00@ne@nx"}, 5),
              (QList<QByteArray>{header, "07:00@nc@nx", "08:00@na@nx", "08:00@nb@nx"}));
    // "today.txt" is keyed by the whole date.
    EXPECT_EQ(MergeAlarmRecords({"2002/01/05--a"}, {"2002/02/10--b", "2002/01/05--c"}, 10),
              (QList<QByteArray>{"2002/01/05--a", "2002/02/10--b"}));
    // A current file without a header gets none from the import.
    EXPECT_EQ(MergeAlarmRecords({}, {header, "09:00@n@nx"}, 5), (QList<QByteArray>{"09:00@n@nx"}));
    // Blank records of either side are left out: sorted first, one would end the every-day reading.
    EXPECT_EQ(MergeAlarmRecords({header, "", "08:00@nb@nx", "  "}, {"", "07:00@na@nx", "   "}, 5),
              (QList<QByteArray>{header, "07:00@na@nx", "08:00@nb@nx"}));
    // Letters sort without regard to case; a double-byte character's second byte is not a letter.
    EXPECT_EQ(MergeAlarmRecords({"b", "A", "\x83\x61", "\x83\x41"}, {}, 5),
              (QList<QByteArray>{"A", "b", "\x83\x41", "\x83\x61"}));
    // The key length comes from the file name without regard to case: 10 bytes for "yyyy/MM/dd" in
    // today.txt, 5 for "HH:mm" in the every-day file.
    EXPECT_EQ(MergeKeyBytes(QStringLiteral("TODAY.TXT")), 10);
    EXPECT_EQ(MergeKeyBytes(QStringLiteral("everyday.txt")), 5);
}

TEST_F(ImportTest, MissingOrEmptyImportFolderIsReportedAndNothingChanges) {
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {QStringLiteral("07:00@n@nx")});
    const auto before = alarms();

    // Its outcome is not needed: the messages shown and the unchanged folder are what this test
    // checks.
    run();
    EXPECT_EQ(m_desktop.calls,
              (QStringList{kAsk, S(u"ShowMessage |0|0|'AnotherAlarm'ディレクトリが存在しません\r\n"
                                   u"説明を見なおしてもう一度実行してください")}));

    // The calls are cleared between runs, so each expectation sees the messages of one run only.
    m_desktop.calls.clear();
    m_dir.mkdir(QStringLiteral("AnotherAlarm"));
    run();
    EXPECT_EQ(m_desktop.calls,
              (QStringList{kAsk, S(u"ShowMessage |0|0|追加するべきスケジュールが存在しません\r\n"
                                   u"'AnotherAlarm'ディレクレトリが空です")}));
    EXPECT_EQ(alarms(), before);
    EXPECT_FALSE(m_dir.exists(QStringLiteral("BackupAlarm")));

    // Declining the first question does nothing at all.
    m_desktop.calls.clear();
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\everyday.txt"), {QStringLiteral("06:00@n@nx")});
    // The Cancel answers the first question, so the import stops before looking at AnotherAlarm or
    // making a backup.
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    EXPECT_FALSE(run().ran);
    EXPECT_EQ(m_desktop.calls, QStringList{kAsk});
    EXPECT_EQ(alarms(), before);
}

// With no alarm file to import, nothing is merged or copied, yet the backup is still made and
// equals the alarm folder.
TEST_F(ImportTest, OnlyOtherFilesInTheImportFolderImportNothingButStillBackUp) {
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {QStringLiteral("07:00@n@nx")});
    m_dir.write(QStringLiteral("AnotherAlarm\\notes.doc"), QStringLiteral("x"));
    const auto before = alarms();
    const ImportOutcome outcome = run();
    EXPECT_TRUE(outcome.ran);
    EXPECT_EQ(m_desktop.calls, QStringList{kAsk});
    EXPECT_EQ(alarms(), before);
    EXPECT_EQ(Contents(m_dir.path(QStringLiteral("BackupAlarm"))), before);
}

TEST_F(ImportTest, BackupQuestionOnlyWhenTheBackupHoldsAFileAndThenOnlyTextFilesGo) {
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {QStringLiteral("07:00@n@nx")});
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\week1.txt"), {QStringLiteral("06:00@n@nx")});

    // An empty backup folder asks nothing.
    m_dir.mkdir(QStringLiteral("BackupAlarm"));
    // An empty BackupAlarm folder brings no backup question; this run also imports week1.txt and
    // fills the backup, so the folder state saved below already includes that import.
    run();
    EXPECT_EQ(m_desktop.calls, QStringList{kAsk});

    // Now it holds the last backup and one file of another kind.
    m_dir.write(QStringLiteral("BackupAlarm\\keep.doc"), QStringLiteral("kept"));
    m_dir.writeRecords(QStringLiteral("BackupAlarm\\old.txt"), {QStringLiteral("old")});
    const auto alarmsBefore = alarms();
    const auto backupBefore = Contents(m_dir.path(QStringLiteral("BackupAlarm")));

    // Cancel: nothing changes anywhere.
    m_desktop.calls.clear();
    // Ok for the first question, Cancel for the backup question.
    m_desktop.answers = {Desktop::Answer::Ok, Desktop::Answer::Cancel};
    EXPECT_FALSE(run().ran);
    EXPECT_EQ(m_desktop.calls, (QStringList{kAsk, kAskBackup}));
    EXPECT_EQ(alarms(), alarmsBefore);
    EXPECT_EQ(Contents(m_dir.path(QStringLiteral("BackupAlarm"))), backupBefore);

    // OK: the old "*.txt" files go, "keep.doc" stays, the current alarm files are copied in.
    m_desktop.calls.clear();
    // With the answer list used up, both questions pass again, as `ran` being true shows.
    EXPECT_TRUE(run().ran);
    EXPECT_EQ(m_desktop.calls, (QStringList{kAsk, kAskBackup}));
    // Old *.txt files are removed from the backup, other files stay, and the alarm folder is
    // copied in as it was before this run.
    auto expected = alarmsBefore;
    expected[QStringLiteral("keep.doc")] = "kept";
    EXPECT_EQ(Contents(m_dir.path(QStringLiteral("BackupAlarm"))), expected);
}

TEST_F(ImportTest, ABackupThatCannotBeMadeStopsBeforeAnyAlarmFileChanges) {
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {QStringLiteral("07:00@n@nx")});
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\everyday.txt"), {QStringLiteral("06:00@n@nx")});
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\week1.txt"), {QStringLiteral("06:00@n@nx")});
    // A file named "everyday.txt" cannot be made inside a backup folder that is itself a file.
    m_dir.write(QStringLiteral("BackupAlarm"), QStringLiteral("not a folder"));
    const auto before = alarms();
    // The failure message must appear after the import has let go of the alarm folder.
    expectFolderFreeWhileTelling();

    const ImportOutcome outcome = run();
    EXPECT_FALSE(outcome.ran);
    ASSERT_EQ(m_desktop.calls.size(), 2);
    // The second call is the failure message, which names the backup folder that could not be
    // written.
    EXPECT_TRUE(m_desktop.calls[1].startsWith(QStringLiteral("ShowMessage |0|1|")))
        << m_desktop.calls[1].toStdString();
    EXPECT_TRUE(m_desktop.calls[1].contains(QStringLiteral("BackupAlarm")));
    EXPECT_EQ(alarms(), before);
}

TEST_F(ImportTest, AFileThatFailsIsNamedAndTheOthersGoOn) {
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {QStringLiteral("07:00@n@nx")});
    // A folder where "week3.txt" would be copied, and a record that cannot be written back.
    m_dir.mkdir(kAlarm + QStringLiteral("week3.txt"));
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\week3.txt"), {QStringLiteral("06:00@n@nx")});
    // Written raw rather than as records, so the line holds an inner double quote that
    // FormatRecordBytes rejects when the merged file is written back.
    m_dir.write(QStringLiteral("AnotherAlarm\\everyday.txt"), QStringLiteral("06:00@nsay \"hi\"@nx\r\n"));
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\week4.txt"), {QStringLiteral("06:00@n@nx")});
    const auto everydayBefore = m_dir.readBytes(kAlarm + QStringLiteral("everyday.txt"));
    expectFolderFreeWhileTelling();

    const ImportOutcome outcome = run();
    EXPECT_TRUE(outcome.ran);
    ASSERT_EQ(outcome.failures.size(), 2);
    EXPECT_TRUE(outcome.failures[0].contains(QStringLiteral("everyday.txt")));
    // Failures come with everyday.txt first, then week3.txt, whose target path is a folder;
    // week4.txt is still copied in between.
    EXPECT_TRUE(outcome.failures[1].contains(QStringLiteral("week3.txt")));
    EXPECT_EQ(outcome.copied, QStringList{QStringLiteral("week4.txt")});
    EXPECT_EQ(m_dir.readBytes(kAlarm + QStringLiteral("everyday.txt")), everydayBefore);
    // A single message follows the first question, and it names at least week3.txt.
    ASSERT_EQ(m_desktop.calls.size(), 2);
    EXPECT_TRUE(m_desktop.calls[1].contains(QStringLiteral("week3.txt")));
}

TEST_F(ImportTest, WhileTheCalendarHoldsTheFolderNothingChangesAndTheLockIsNamed) {
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {QStringLiteral("07:00@n@nx")});
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\everyday.txt"), {QStringLiteral("06:00@n@nx")});
    const auto before = alarms();
    // The same path AlarmFolderLock uses, so holding this lock looks to the import like the
    // calendar holding the folder.
    QLockFile calendar(m_dir.path(kAlarm) + u'/' + AlarmFolderLock::FileName());
    // A timeout of 0 takes the lock at once or fails, with no wait.
    ASSERT_TRUE(calendar.tryLock(0));

    const ImportOutcome outcome = run();
    EXPECT_FALSE(outcome.ran);
    ASSERT_EQ(m_desktop.calls.size(), 2);
    EXPECT_TRUE(m_desktop.calls[1].contains(AlarmFolderLock::FileName())) << m_desktop.calls[1].toStdString();
    // QLockFile removes its file on unlock, so the lock file is not counted as an alarm file in
    // the comparison below.
    calendar.unlock();
    EXPECT_EQ(alarms(), before);
    EXPECT_FALSE(m_dir.exists(QStringLiteral("BackupAlarm")));
}

TEST_F(ImportTest, AMissingAlarmFolderIsNamedBeforeAnythingChanges) {
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\everyday.txt"), {QStringLiteral("06:00@n@nx")});
    const ImportOutcome outcome = run();
    EXPECT_FALSE(outcome.ran);
    ASSERT_EQ(m_desktop.calls.size(), 2);
    // The message names the folder that is missing, and nothing is backed up first.
    EXPECT_TRUE(m_desktop.calls[1].contains(QStringLiteral("user1")));
    EXPECT_FALSE(m_dir.exists(QStringLiteral("BackupAlarm")));
}

TEST(AtomicFileBatch, StagedFilesReplaceTheirTargetsOnlyOnCommit) {
    TempProgramFolder dir;
    dir.write(QStringLiteral("a.txt"), QStringLiteral("old a"));
    // Unusual permissions, so the check after the commit can see whether the replacing file keeps
    // them.
    QFile::setPermissions(dir.path(QStringLiteral("a.txt")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    dir.mkdir(QStringLiteral("c.txt")); // a folder: nothing can replace it
    {
        AtomicFileBatch batch;
        ASSERT_TRUE(batch.stage(dir.path(QStringLiteral("a.txt")), "new a").isEmpty());
        EXPECT_EQ(dir.readBytes(QStringLiteral("a.txt")), "old a");
        // Dropped without a commit: nothing changes and nothing is left behind.
    }
    // Only a.txt is left in the folder: dropping the batch removed whatever it had staged.
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});

    AtomicFileBatch batch;
    ASSERT_TRUE(batch.stage(dir.path(QStringLiteral("a.txt")), "new a").isEmpty());
    ASSERT_TRUE(batch.stage(dir.path(QStringLiteral("b.txt")), "new b").isEmpty());
    ASSERT_TRUE(batch.stage(dir.path(QStringLiteral("c.txt")), "new c").isEmpty());
    // The commit goes file by file: c.txt fails because a folder stands there, yet a.txt and b.txt
    // are still replaced.
    const QList<AtomicFileBatch::Failure> failures = batch.commit();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].path, dir.path(QStringLiteral("c.txt")));
    EXPECT_TRUE(failures[0].description.contains(QStringLiteral("c.txt")));
    EXPECT_EQ(dir.readBytes(QStringLiteral("a.txt")), "new a");
    EXPECT_EQ(dir.readBytes(QStringLiteral("b.txt")), "new b");
    // Qt reports ReadUser and WriteUser for the user running the test, who owns the file, beside
    // the owner bits set above.
    EXPECT_EQ(QFile::permissions(dir.path(QStringLiteral("a.txt"))),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    // A record with a double quote cannot be stored; the message names it.
    const Result<QByteArray> bytes = FormatRecordBytes({"ok", "say \"hi\""});
    EXPECT_FALSE(bytes.ok());
    // The message contains "2", the place of the rejected record in the list.
    EXPECT_TRUE(bytes.error.contains(QStringLiteral("2")));
    // CP932 bytes are written as they are, each record quoted and ended by CRLF.
    EXPECT_EQ(FormatRecordBytes({"a", ToCp932(S(u"ぺ"))}).value,
              QByteArray("\"a\"\r\n\"") + ToCp932(S(u"ぺ")) + "\"\r\n");
}

TEST_F(ImportTest, NamesThatDifferOnlyInCaseAllGoIntoOneFile) {
    // Reads a file of the alarm folder back as parsed records, so the checks compare record text
    // rather than bytes.
    auto records = [this](const QString& name) { return ParseRecords(m_dir.readBytes(kAlarm + name)); };
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"), {QStringLiteral("07:00@n@nx")});
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\everyday.txt"), {QStringLiteral("08:00@n@nx")});
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\EVERYDAY.TXT"), {QStringLiteral("09:00@n@nx")});
    // Two new files: one file, both lists in it.
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\week2.txt"), {QStringLiteral("10:00@n@nx")});
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\Week2.TXT"), {QStringLiteral("06:00@n@nx")});

    const ImportOutcome outcome = run();
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(u'\n').toStdString();
    // 07:00 from the current file, with 08:00 and 09:00 from both case variants of the imported
    // name, all in one file.
    EXPECT_EQ(records(QStringLiteral("everyday.txt")),
              (QStringList{QStringLiteral("07:00@n@nx"), QStringLiteral("08:00@n@nx"),
                           QStringLiteral("09:00@n@nx")}));
    const std::map<QString, QByteArray> files = alarms();
    ASSERT_EQ(files.size(), 2u) << "one file per name, whatever its case";
    // Picks the file that is not everyday.txt; the test fixes only its lowercase name, not the
    // case it is stored under.
    const QString week = files.begin()->first == QStringLiteral("everyday.txt")
                             ? std::next(files.begin())->first
                             : files.begin()->first;
    EXPECT_EQ(week.toLower(), QStringLiteral("week2.txt"));
    EXPECT_EQ(records(week), (QStringList{QStringLiteral("06:00@n@nx"), QStringLiteral("10:00@n@nx")}));
    // The merged list gives names as stored, in the same order as the files it checks.
    EXPECT_EQ(outcome.merged, (QStringList{QStringLiteral("everyday.txt"), week}));
}

TEST_F(ImportTest, AlarmsPutOffElsewhereAreNotImportedAndOurOwnStay) {
    const QStringList ours{QStringLiteral(";x"), QStringLiteral("2026/12/14 07:35@n@nmomo\\a.wav")};
    m_dir.writeRecords(kAlarm + QStringLiteral("snooze.txt"), ours);
    // An imported snooze.txt with its own dated record, which must not reach the alarm folder.
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\snooze.txt"),
                       {QStringLiteral(";x"), QStringLiteral("2020/01/01 06:00@n@nmomo\\b.wav")});
    m_dir.writeRecords(QStringLiteral("AnotherAlarm\\everyday.txt"), {QStringLiteral("07:00@n@nx")});
    const auto before = alarms();
    EXPECT_TRUE(run().ran);
    const auto after = alarms();
    // Our snooze.txt keeps its bytes: none of the imported snooze records are added to it.
    EXPECT_EQ(after.at(QStringLiteral("snooze.txt")), before.at(QStringLiteral("snooze.txt")));
    EXPECT_EQ(after.count(QStringLiteral("everyday.txt")), 1u);
}
