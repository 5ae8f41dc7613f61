/*
 * Checks the CP932 ini reader and writer against files written byte by byte in a temporary program
 * folder. Reads go through ReadIni or a ProfileSnapshot. Writes go through WriteIni, the batch
 * WriteIniKeys, or UpdateIni, which hands its callback a snapshot and writes the edits it returns.
 * The tests fix which lines a write leaves untouched, how a UTF-8 file with a byte order mark is
 * handled, which inputs are refused with a message, and how writers share a lock file beside the
 * ini so that interleaved writes keep each other's keys.
 */
#include "foundation/profile_file.h"

#include "temp_program_folder.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

const QString kConfig = QStringLiteral("CONFIG");

// Each test gets its own folder, and every helper works on tvnk.ini in it; text decodes the raw
// bytes as CP932 so comparisons see the exact line ends and blank lines the writer left.
class ProfileFile : public ::testing::Test {
protected:
    QString file() const { return m_dir.path(QStringLiteral("tvnk.ini")); }
    void write(const char16_t* text) const { m_dir.write(QStringLiteral("tvnk.ini"), S(text)); }
    // Reads through this helper always look in the CONFIG section.
    QString read(const char16_t* key) const { return ReadIni(kConfig, S(key), file()); }
    QString text() const { return FromCp932(m_dir.readBytes(QStringLiteral("tvnk.ini"))); }
    TempProgramFolder m_dir;
};

} // namespace

TEST_F(ProfileFile, ReadsValuesTheWayTheStoredFilesExpect) {
    // Section headers and keys match without regard to case and with blanks trimmed, as the padded
    // lowercase header and the lowercase and uppercase lookups below show.
    write(u"; a comment\r\n"
          u"Title=outside any section\r\n"
          u"[Other]\r\nTitle=other section\r\n"
          u"[ config ]\r\n"
          u"Title=\r\n"
          u"Padded=  abc  \r\n"
          u"Quoted=\"  kept inside  \"\r\n"
          u"Single='x'\r\n"
          u"Half=\"open\r\n"
          u"  KeiMes1 = 朝です@crlfおはよう\r\n"
          u";Hidden=no\r\n"
          u"Dup=first\r\nDup=second\r\n"
          u"[CONFIG]\r\nLater=second section\r\n");
    EXPECT_EQ(read(u"Title"), QString()); // present but empty, like a missing key
    EXPECT_EQ(read(u"Missing"), QString());
    EXPECT_EQ(read(u"padded"), S(u"abc"));
    // The blanks just after the opening quote are dropped, while those before the closing quote
    // stay.
    EXPECT_EQ(read(u"Quoted"), S(u"kept inside  "));
    EXPECT_EQ(read(u"Single"), S(u"x"));
    // A quote with no partner stays part of the value; of the two Dup lines, the first one wins.
    EXPECT_EQ(read(u"Half"), S(u"\"open"));
    EXPECT_EQ(read(u"KEIMES1"), S(u"朝です@crlfおはよう"));
    EXPECT_EQ(read(u"Hidden"), QString());
    EXPECT_EQ(read(u"Dup"), S(u"first"));
    EXPECT_EQ(read(u"Later"), QString()); // only the first matching section counts
    EXPECT_EQ(ReadIni(kConfig, QStringLiteral("Title"), m_dir.path(QStringLiteral("none.ini"))), QString());
}

TEST_F(ProfileFile, QuotedValuesLoseTheMarksAndTheBlanksAfterTheOpeningOne) {
    struct Case {
        QByteArray line;
        const char16_t* value;
    } cases[] = {
        {"Title=\"  \x88\xf8\x97\x70  \"\r\n", u"引用  "},
        {"Title = '\t x ' \r\n", u"x "},
        {"Title=\"\"\r\n", u""},
        {"Title=\"a\"b\"\r\n", u"a\"b"},
        {"Title=\"open\r\n", u"\"open"},
        {"Title='mixed\"\r\n", u"'mixed\""},
        {"Title=  plain  \r\n", u"plain"},
        // A converter doubled the CR: it belongs to the line end, not to the value.
        {"Title=\"  \x88\xf8\x97\x70  \"\r\r\n", u"引用  "},
        {"Title=  plain  \r\r\n", u"plain"},
    };
    for (const Case& c : cases) {
        // Next also ends in a doubled CR, so each case checks as well that the line after the
        // value still parses.
        m_dir.writeBytes(QStringLiteral("tvnk.ini"), "[CONFIG]\r\n" + c.line + "Next=1\r\r\n");
        EXPECT_EQ(read(u"Title"), S(c.value)) << c.line.toStdString();
        EXPECT_EQ(read(u"Next"), S(u"1")) << c.line.toStdString();
    }
}

TEST_F(ProfileFile, LongValuesReadWhole) {
    // A long member list must not be cut at 254 bytes and then saved back cut.
    QString members;
    for (int i = 0; i < 60; ++i)
        members += S(u"メンバー") + QString::number(i) + u',';
    // This guard keeps the test meaningful: 60 entries of a katakana name, a number and a comma
    // must encode to more than 254 bytes.
    ASSERT_GT(ToCp932(members).size(), 254);
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("Member"), members, file()), QString());
    EXPECT_EQ(read(u"Member"), members);
}

TEST_F(ProfileFile, WriteCreatesTheFileAndTheSection) {
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("MrqColor"), QStringLiteral("2"), file()), QString());
    // A new file gets the section header and the key, each ended by CRLF.
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")), QByteArray("[CONFIG]\r\nMrqColor=2\r\n"));

    write(u"[Other]\r\na=1");
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("Only"), QStringLiteral("0"), file()), QString());
    // The last line had no line end, so the writer ends it, adds one blank line, then the new
    // section.
    EXPECT_EQ(text(), S(u"[Other]\r\na=1\r\n\r\n[CONFIG]\r\nOnly=0\r\n"));
}

TEST_F(ProfileFile, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    write(u"; 設定\r\n[CONFIG]\r\nTitle = 予定\r\nmrqcolor=3\r\n  ; note\r\nOnly=1\r\n\r\n[Other]\nx=1\n");
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("MrqColor"), QStringLiteral("5"), file()), QString());
    // The key keeps its spelling from the file, other lines keep their text, and the bare LF line
    // ends of the other section become CRLF.
    EXPECT_EQ(text(), S(u"; 設定\r\n[CONFIG]\r\nTitle = 予定\r\nmrqcolor=5\r\n  ; "
                        u"note\r\nOnly=1\r\n\r\n[Other]\r\nx=1\r\n"));
    // A new key goes to the end of its section, before the blank line that closes it.
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("MesBoardGraphic"), QStringLiteral("mesboard.bmp"), file()),
              QString());
    EXPECT_EQ(read(u"MesBoardGraphic"), S(u"mesboard.bmp"));
    EXPECT_TRUE(text().contains(S(u"Only=1\r\nMesBoardGraphic=mesboard.bmp\r\n\r\n[Other]")));
}

TEST_F(ProfileFile, BytesThatAreNotCp932SurviveARewriteOfAnotherKey) {
    // The test's name says CP932 does not map the Odd bytes; rewriting only A must leave them
    // exactly as they were.
    QByteArray bytes("[CONFIG]\r\nOdd=\xFD\xFE\r\nA=1\r\n");
    m_dir.writeBytes(QStringLiteral("tvnk.ini"), bytes);
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("A"), QStringLiteral("2"), file()), QString());
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")), QByteArray("[CONFIG]\r\nOdd=\xFD\xFE\r\nA=2\r\n"));
    // Read and written back through the program, as a page that saves what it loaded does.
    m_dir.writeBytes(QStringLiteral("tvnk.ini"), "[CONFIG]\r\nOdd=a\x80\xA0\xFF\x82\r\nA=1\r\n");
    // Here the odd value itself is read as text and written back, and the bytes must come back
    // unchanged, so reading and writing round-trip them.
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("Odd"), read(u"Odd"), file()), QString());
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")),
              QByteArray("[CONFIG]\r\nOdd=a\x80\xA0\xFF\x82\r\nA=1\r\n"));
}

TEST_F(ProfileFile, AFileWrittenAsUtf8IsReadAsUtf8AndWrittenBackAsCp932) {
    const QByteArray mark("\xEF\xBB\xBF");
    m_dir.writeBytes(QStringLiteral("tvnk.ini"),
                     mark + S(u"[CONFIG]\r\nTitle=わたしの予定\r\nKao=(^_^),～,\r\nOnly=1\r\n").toUtf8());
    EXPECT_EQ(read(u"Title"), S(u"わたしの予定"));
    EXPECT_EQ(read(u"Kao"), S(u"(^_^),～,"));
    // Unchanged, it stays as it is; a change writes all of it as CP932, in its one section.
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("Only"), QStringLiteral("1"), file()), QString());
    // Setting Only to the 1 it already holds leaves the file as it was, mark included.
    EXPECT_TRUE(m_dir.readBytes(QStringLiteral("tvnk.ini")).startsWith(mark));
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("Only"), QStringLiteral("0"), file()), QString());
    // A real change drops the mark and writes the whole file as CP932.
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")),
              ToCp932(S(u"[CONFIG]\r\nTitle=わたしの予定\r\nKao=(^_^),～,\r\nOnly=0\r\n")));

    struct Refused {
        const char* name;
        QByteArray bytes;
        const char16_t* reason; // what the message says besides the file's name
    } refused[] = {
        {"not UTF-8 after the mark", mark + "[CONFIG]\r\nTitle=\x82\xA0\r\n", u"20 バイト目 (0x82)"},
        {"cut inside a character", mark + S(u"[CONFIG]\r\nTitle=あ").toUtf8().chopped(1), u"バイト目 (0xE3)"},
        {"a character CP932 has not", mark + S(u"[CONFIG]\r\nTitle=x😀\r\n").toUtf8(), u"「😀」(U+1F600)"},
        {"the wave dash CP932 writes as another", mark + S(u"[CONFIG]\r\nTitle=〜\r\n").toUtf8(),
         u"「〜」(U+301C)"},
    };
    // Each refused file must give an error naming the file and the bad place or character, yield
    // no values, and stay untouched by a write that would add a key.
    for (const Refused& c : refused) {
        m_dir.writeBytes(QStringLiteral("tvnk.ini"), c.bytes);
        const ProfileSnapshot snapshot = ProfileSnapshot::Read(file());
        EXPECT_TRUE(snapshot.error().contains(file())) << c.name << ": " << snapshot.error().toStdString();
        EXPECT_TRUE(snapshot.error().contains(S(c.reason)))
            << c.name << ": " << snapshot.error().toStdString();
        EXPECT_EQ(snapshot.value(kConfig, QStringLiteral("Title")), QString()) << c.name;
        const QString error = WriteIni(kConfig, QStringLiteral("Only"), QStringLiteral("1"), file());
        EXPECT_TRUE(error.contains(S(c.reason))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")), c.bytes) << c.name;
    }
}

TEST_F(ProfileFile, WriteRefusesALineBreakAndReportsAnUnwritableFile) {
    write(u"[CONFIG]\r\nTitle=a\r\n");
    // The CRLF inside the value would have smuggled in an Only line; the write is refused, and the
    // file keeps Title=a.
    EXPECT_FALSE(WriteIni(kConfig, QStringLiteral("Title"), S(u"x\r\nOnly=9"), file()).isEmpty());
    EXPECT_EQ(read(u"Title"), S(u"a"));
    EXPECT_EQ(read(u"Only"), QString());
    EXPECT_FALSE(
        WriteIni(kConfig, QStringLiteral("Title"), S(u"x"), m_dir.path(QStringLiteral("no/such/dir.ini")))
            .isEmpty());
}

namespace {

// An edit with no value read, which the batch tests use to set a key outright.
IniEdit Key(const char16_t* section, const char16_t* key, const char16_t* value) {
    return IniEdit{S(section), S(key), S(value), std::nullopt};
}
// An edit that carries the value this program read in CONFIG; the test below shows that one left
// at that value does not overwrite the file's current value.
IniEdit Changed(const char16_t* key, const char16_t* read, const char16_t* value) {
    return IniEdit{kConfig, S(key), S(value), S(read)};
}

} // namespace

TEST_F(ProfileFile, ABatchSetsKeysOfSeveralSectionsAndKeepsEveryOtherLine) {
    write(u"; 設定\r\n[CONFIG]\r\nTitle = 予定\r\n\r\n[Other]\nx=1\n");
    // Section names also match without case: caldav joins the CALDAV section that this same batch
    // created.
    ASSERT_EQ(WriteIniKeys(file(), {Key(u"CONFIG", u"title", u"新しい"), Key(u"CALDAV", u"Accounts", u"1"),
                                    Key(u"CONFIG", u"Only", u"0"), Key(u"caldav", u"Account1Id", u"0a1b2c3d"),
                                    Key(u"Other", u"x", u"2"), Key(u"CONFIG", u"Only", u"1")}),
              QString());
    // Keys set twice in one batch end at the last value; a section the batch made takes the
    // batch's later keys too.
    EXPECT_EQ(text(), S(u"; 設定\r\n[CONFIG]\r\nTitle=新しい\r\nOnly=1\r\n\r\n[Other]\r\nx=2\r\n\r\n"
                        u"[CALDAV]\r\nAccounts=1\r\nAccount1Id=0a1b2c3d\r\n"));
}

TEST_F(ProfileFile, AKeyLeftAtTheValueReadKeepsWhatTheOtherProgramWroteSince) {
    write(u"[CONFIG]\r\nTitle=旧\r\nMrqColor=2\r\nOnly=0\r\n");
    const ProfileSnapshot read = ProfileSnapshot::Read(file());
    // The other program changes two keys after this one read them.
    ASSERT_EQ(WriteIniKeys(file(), {Key(u"CONFIG", u"Title", u"他方"), Key(u"CONFIG", u"MrqColor", u"5")}),
              QString());
    // Title and Only are left as read, so Title keeps the other program's value; MrqColor changed
    // from 2 to 3, so it overwrites the other program's 5.
    ASSERT_EQ(WriteIniKeys(file(), {Changed(u"Title", u"旧", u"旧"), Changed(u"MrqColor", u"2", u"3"),
                                    Changed(u"Only", u"0", u"0")}),
              QString());
    // The snapshot does not see the writes made after it was read.
    EXPECT_EQ(read.value(kConfig, QStringLiteral("Title")), S(u"旧"));
    // Unchanged here: the other's value stays. Changed here too: the later write wins.
    EXPECT_EQ(text(), S(u"[CONFIG]\r\nTitle=他方\r\nMrqColor=3\r\nOnly=0\r\n"));
}

TEST_F(ProfileFile, TwoWritersInterleavedUnderTheLockKeepBothTheirKeys) {
    write(u"[CONFIG]\r\nTitle=a\r\nMrqColor=0\r\n");
    QString second;
    std::thread other;
    // The first writer has read the file when the second starts: without the lock the second's
    // keys would be lost when the first renames its copy over the file, or the first's in turn.
    const QString first = UpdateIni(file(), [&](const ProfileSnapshot&) {
        other = std::thread([&] {
            second = WriteIniKeys(file(), {Key(u"CONFIG", u"MrqColor", u"4"), Key(u"CONFIG", u"Only", u"1")});
        });
        // The pause gives the second writer time to reach the lock while the first still holds it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return QList<IniEdit>{Key(u"CONFIG", u"Title", u"b"), Key(u"CONFIG", u"WakeSV", u"1")};
    });
    other.join();
    ASSERT_EQ(first, QString());
    ASSERT_EQ(second, QString());
    EXPECT_EQ(text(), S(u"[CONFIG]\r\nTitle=b\r\nMrqColor=4\r\nWakeSV=1\r\nOnly=1\r\n"));
    // The lock file is gone once both writers are done.
    EXPECT_FALSE(QFileInfo::exists(SettingsLockFile(file())));
}

TEST_F(ProfileFile, ALockHeldByAnotherFailsInBoundedTimeNamingTheLockAndWritesNothing) {
    write(u"[CONFIG]\r\nTitle=a\r\n");
    const QByteArray before = m_dir.readBytes(QStringLiteral("tvnk.ini"));
    QLockFile held(SettingsLockFile(file()));
    ASSERT_TRUE(held.tryLock());

    QElapsedTimer timer;
    timer.start();
    const QString error =
        WriteIniKeys(file(), {Key(u"CONFIG", u"Title", u"b")}, std::chrono::milliseconds(400));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(error.contains(SettingsLockFile(file()))) << error.toStdString();
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")), before);
    // Readers never take the lock.
    EXPECT_EQ(read(u"Title"), S(u"a"));
    // Nothing to change needs no lock.
    EXPECT_EQ(WriteIniKeys(file(), {Changed(u"Title", u"a", u"a")}, std::chrono::milliseconds(0)), QString());
    held.unlock();
    EXPECT_EQ(WriteIniKeys(file(), {Key(u"CONFIG", u"Title", u"b")}), QString());
    EXPECT_EQ(read(u"Title"), S(u"b"));
}

TEST_F(ProfileFile, ALockLeftByAProgramThatDiedIsTakenOver) {
    write(u"[CONFIG]\r\nTitle=a\r\n");
    const QString lockFile = SettingsLockFile(file());
    QByteArray info;
    {
        // A real lock is taken and released only to capture the format QLockFile writes.
        QLockFile own(lockFile);
        ASSERT_TRUE(own.tryLock());
        info = m_dir.readBytes(QFileInfo(lockFile).fileName());
    }
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const qsizetype lineEnd = info.indexOf('\n');
    ASSERT_GT(lineEnd, 0);
    // The first line, the owner's process id, is replaced with the id of a process that has
    // already exited, so the lock looks left behind by a dead program.
    m_dir.writeBytes(QFileInfo(lockFile).fileName(), QByteArray::number(pid) + info.sliced(lineEnd));

    // The writer must take over the stale lock within 2 s, write, and remove the lock.
    EXPECT_EQ(WriteIniKeys(file(), {Key(u"CONFIG", u"Title", u"b")}, std::chrono::milliseconds(2000)),
              QString());
    EXPECT_EQ(read(u"Title"), S(u"b"));
    EXPECT_FALSE(QFileInfo::exists(lockFile));
}
