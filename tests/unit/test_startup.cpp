/*
 * Tests for the startup path. It picks per-user settings and alarm paths from a user name,
 * prepares those files on a first start, and loads the CONFIG settings with their conversions. It
 * also chooses the splash picture and loads the calendar core from the alarm files. Each fixture
 * test gets its own TempProgramFolder that already holds an "alarm" folder, and it writes the
 * shared settings file through settings(). The race test builds its own folder for each round.
 */
#include "calendar/core/schedule_files.h"
#include "calendar/core/startup.h"
#include "foundation/profile_file.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Twelve comma-separated face marks, a to l. LoadCalendarCore fails when the file has no Kao key,
// and it reads these back zero-based, so FaceMark(11) gives "l".
const char16_t* const kKao12 = u"Kao=a,b,c,d,e,f,g,h,i,j,k,l,\r\n";

// The constructor makes the shared "alarm" folder because PrepareUserFiles needs it as the parent
// of a user's alarm folder. The failure test removes it to get the missing-folder error.
class StartupTest : public ::testing::Test {
protected:
    StartupTest() { m_dir.mkdir(QStringLiteral("alarm")); }
    // Overwrites the whole file each time, so a later call replaces every key an earlier one
    // wrote. The body goes under a single [CONFIG] header with CRLF line ends.
    void settings(const QString& body, const QString& name = QStringLiteral("tvnk.ini")) const {
        m_dir.write(name, QStringLiteral("[CONFIG]\r\n") + body);
    }
    StartupPaths shared() const { return ChooseUserFiles(QString()); }
    TempProgramFolder m_dir;
};

} // namespace

// The user name is trimmed, and an all-space name counts as no name. The movie folder is the same
// for every user.
TEST_F(StartupTest, UserFilesFollowTheUserName) {
    EXPECT_EQ(ChooseUserFiles(QString()), (StartupPaths{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"),
                                                        QStringLiteral("movie\\")}));
    EXPECT_EQ(ChooseUserFiles(QStringLiteral("  ")).SettingsFileName, QStringLiteral("tvnk.ini"));
    // " user1 " trims to user1, which prefixes the settings file name and adds a subfolder under
    // alarm\.
    EXPECT_EQ(ChooseUserFiles(QStringLiteral(" user1 ")),
              (StartupPaths{QStringLiteral("user1_tvnk.ini"), QStringLiteral("alarm\\user1\\"),
                            QStringLiteral("movie\\")}));
}

TEST_F(StartupTest, FirstStartCopiesTheTemplateAndMakesTheAlarmFolder) {
    settings(QStringLiteral("Title=shared\r\n"));
    const Result<StartupPaths> first = PrepareUserFiles(m_dir.folder(), QStringLiteral(" user1 "));
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    // The user's copy must match the shared template byte for byte, not just key for key.
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("user1_tvnk.ini")), m_dir.readBytes(QStringLiteral("tvnk.ini")));
    EXPECT_TRUE(QFileInfo(m_dir.path(QStringLiteral("alarm\\user1\\"))).isDir());

    // A second start copies nothing over the user's own file.
    WriteIni(QStringLiteral("CONFIG"), QStringLiteral("Title"), QStringLiteral("mine"),
             m_dir.path(QStringLiteral("user1_tvnk.ini")));
    // The untrimmed and trimmed names reach the same files, and an existing user file is left as
    // it is.
    ASSERT_TRUE(PrepareUserFiles(m_dir.folder(), QStringLiteral("user1")).ok());
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("Title"),
                      m_dir.path(QStringLiteral("user1_tvnk.ini"))),
              QStringLiteral("mine"));

    // A missing alarm folder is made again on a later start, too.
    QDir(m_dir.path(QStringLiteral("alarm\\user1\\"))).removeRecursively();
    // The user file already exists, yet the alarm folder is still checked and made again.
    ASSERT_TRUE(PrepareUserFiles(m_dir.folder(), QStringLiteral("user1")).ok());
    EXPECT_TRUE(QFileInfo(m_dir.path(QStringLiteral("alarm\\user1\\"))).isDir());
}

// With no name, nothing is copied or made: the folder root lists only the alarm folder that the
// fixture made.
TEST_F(StartupTest, NoUserNameUsesTheSharedFilesAndMakesNothing) {
    const Result<StartupPaths> paths = PrepareUserFiles(m_dir.folder(), QString());
    ASSERT_TRUE(paths.ok());
    EXPECT_EQ(paths.value, shared());
    // NoDotAndDotDot keeps "." and ".." out of the list, so any created file or folder would show
    // up.
    EXPECT_EQ(QDir(m_dir.folder().root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("alarm")});
}

TEST_F(StartupTest, FirstStartFailuresNameWhatIsMissing) {
    // The shared template is missing here, so the error must name tvnk.ini.
    const Result<StartupPaths> noTemplate = PrepareUserFiles(m_dir.folder(), QStringLiteral("user1"));
    EXPECT_FALSE(noTemplate.ok());
    EXPECT_TRUE(noTemplate.error.contains(QStringLiteral("tvnk.ini")));

    // A header-only template lets the copy step pass, which makes the missing parent alarm folder
    // the failure. Its message must name both the user's folder and that parent.
    settings(QString());
    QDir(m_dir.path(QStringLiteral("alarm"))).removeRecursively();
    const Result<StartupPaths> noAlarm = PrepareUserFiles(m_dir.folder(), QStringLiteral("user1"));
    EXPECT_FALSE(noAlarm.ok());
    EXPECT_TRUE(noAlarm.error.contains(m_dir.path(QStringLiteral("alarm\\user1\\"))) &&
                noAlarm.error.contains(m_dir.path(QStringLiteral("alarm\\"))))
        << noAlarm.error.toStdString();

    // A file where the user's alarm folder belongs: the message names it and says why.
    m_dir.mkdir(QStringLiteral("alarm"));
    // A plain file takes the user's alarm folder name, so making the folder fails even though the
    // parent exists.
    m_dir.write(QStringLiteral("alarm\\user1"), QStringLiteral("x"));
    const Result<StartupPaths> blocked = PrepareUserFiles(m_dir.folder(), QStringLiteral("user1"));
    EXPECT_FALSE(blocked.ok());
    // The message must hold the full path of the folder it could not make, plus the phrase this
    // test checks for.
    EXPECT_TRUE(blocked.error.contains(m_dir.path(QStringLiteral("alarm\\user1\\"))) &&
                blocked.error.contains(QStringLiteral("同じ名前のファイル")))
        << blocked.error.toStdString();
    EXPECT_TRUE(m_dir.exists(QStringLiteral("user1_tvnk.ini"))); // nothing is rolled back
}

// Runs 200 rounds because the interleaving of the two threads varies from run to run, and one
// round rarely hits the overlap.
TEST(StartupRace, TheCalendarAndTheConfigurationStartingAtOnceBothGetTheUsersFiles) {
    // Both see the user's files missing and make them; what the other made first counts.
    for (int round = 0; round < 200; ++round) {
        TempProgramFolder dir;
        dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=shared\r\n"));
        dir.mkdir(QStringLiteral("alarm"));
        // Both the worker and the main thread must arrive before either calls PrepareUserFiles, so
        // the two calls start as close together as possible.
        std::latch ready(2);
        Result<StartupPaths> results[2];
        auto start = [&](int i) {
            ready.arrive_and_wait();
            results[i] = PrepareUserFiles(dir.folder(), QStringLiteral("user1"));
        };
        std::thread other(start, 1);
        // The main thread takes slot 0 while the other thread takes slot 1. join() comes before
        // reading results so that both writes are complete.
        start(0);
        other.join();
        for (const Result<StartupPaths>& r : results)
            ASSERT_TRUE(r.ok()) << "round " << round << ": " << r.error.toStdString();
        ASSERT_TRUE(QFileInfo(dir.path(QStringLiteral("alarm\\user1\\"))).isDir());
        ASSERT_EQ(dir.readBytes(QStringLiteral("user1_tvnk.ini")), dir.readBytes(QStringLiteral("tvnk.ini")));
        // Files|Hidden lists plain and hidden files alike, so a staged copy of either kind would
        // fail the round. Only the template and the user's copy may remain.
        ASSERT_EQ(QDir(dir.path(QString())).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("tvnk.ini"), QStringLiteral("user1_tvnk.ini")}))
            << "round " << round << ": a staged copy was left behind";
    }
}

// The keys are numbered from 1 and stored from 0: KeiMes1 goes to KeiMes[0], WPSE2 to WPSE[1],
// Wp12 to Wp[11] and Sc1FontColorSE1 to FontColors[0].
TEST_F(StartupTest, SettingsRecordTakesEveryKeyWithItsConversion) {
    settings(QStringLiteral(
        "MrqColor=3\r\nTitle= 予定 \r\nLogoSV=1\r\nOkiniiri=2\r\nKeiMes1=a@crlfb\r\nKeiMes5=five\r\n"
        "RTime=30\r\nRandomSV=1\r\nRedSV=1\r\nSyukujituAuto=1\r\nViewer=viewer.jpg\r\nWPSE2= summer.jpg \r\n"
        "Wp12=dec.jpg\r\nSc1FontColorSE1=255,128,064\r\nSc1FontColorSE2=255\r\n"
        "Sc1FontColorSE3=999,-01,abc\r\nCalBackColor2=010;020;030\r\nOnly=2.5\r\n"));
    Settings s;
    ASSERT_EQ(LoadSettings(m_dir.folder(), shared(), s), QString());
    EXPECT_EQ(s.MrqColor, 3);
    // The spaces around the value are trimmed.
    EXPECT_EQ(s.Title, S(u"予定"));
    EXPECT_EQ(s.LogoSV, 1);
    EXPECT_EQ(s.Okiniiri, 2);
    // The @crlf marker stays as written here rather than becoming a line break.
    EXPECT_EQ(s.KeiMes[0], S(u"a@crlfb"));
    EXPECT_EQ(s.KeiMes[4], S(u"five"));
    EXPECT_EQ(s.RTime, 30);
    EXPECT_EQ(s.RandomSV, 1);
    EXPECT_EQ(s.RedSV, 1);
    EXPECT_EQ(s.SyukujituAuto, 1);
    EXPECT_EQ(s.ViewerPicture, m_dir.path(QStringLiteral("graphic\\system\\viewer.jpg")));
    EXPECT_EQ(s.WPSE[1], S(u"summer.jpg"));
    EXPECT_EQ(s.Wp[11], S(u"dec.jpg"));
    // "064" reads as decimal 64, not octal.
    EXPECT_EQ(s.FontColors[0], (Rgb{255, 128, 64}));
    // A single part fills red, and the missing green and blue parts become 0.
    EXPECT_EQ(s.FontColors[1], (Rgb{255, 0, 0}));
    EXPECT_EQ(s.FontColors[2], (Rgb{255, 0, 0})); // above 255 counts 255; a negative part 0
    // No Sc1FontColorSE4 key is written, so the fourth colour stays black.
    EXPECT_EQ(s.FontColors[3], (Rgb{0, 0, 0}));
    EXPECT_EQ(s.CalBackColors[1], (Rgb{10, 20, 30})); // what stands between the parts is ignored
    EXPECT_EQ(s.Only, 2);                             // halves to even

    // A file from before the computed holidays lacks the key: its listed holidays stand alone.
    settings(QStringLiteral("Title=x\r\n"));
    ASSERT_EQ(LoadSettings(m_dir.folder(), shared(), s), QString());
    EXPECT_EQ(s.SyukujituAuto, 0);
}

TEST_F(StartupTest, MesBoardGraphicDefaultIsWrittenOnlyWhenMissing) {
    settings(QStringLiteral("Title=x\r\n"));
    Settings s;
    // Loading writes the default MesBoardGraphic into the file when the key is absent.
    ASSERT_EQ(LoadSettings(m_dir.folder(), shared(), s), QString());
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("MesBoardGraphic"),
                      m_dir.path(QStringLiteral("tvnk.ini"))),
              QStringLiteral("mesboard.bmp"));
    // With the key present, its value is left as it is and no default is written over it.
    settings(QStringLiteral("MesBoardGraphic=mine.bmp\r\n"));
    ASSERT_EQ(LoadSettings(m_dir.folder(), shared(), s), QString());
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("MesBoardGraphic"),
                      m_dir.path(QStringLiteral("tvnk.ini"))),
              QStringLiteral("mine.bmp"));
}

TEST_F(StartupTest, AMesBoardGraphicDefaultThatCannotBeWrittenIsANoticeNotAFailure) {
    // A name so long that the atomic writer's temporary name beside it cannot be made: the file
    // reads, but cannot be written, whoever runs the test.
    const QString name = QString(250, u'n') + QStringLiteral(".ini");
    // The name is 250 n's plus ".ini", 254 characters in all.
    settings(QStringLiteral("Title=kept\r\n"), name);
    const QByteArray before = m_dir.readBytes(name);
    StartupPaths paths = shared();
    paths.SettingsFileName = name;
    Settings s;
    QStringList notices;
    // The optional notices list collects problems that do not stop the load. The empty return
    // means success even though the default could not be saved.
    EXPECT_EQ(LoadSettings(m_dir.folder(), paths, s, &notices), QString());
    EXPECT_EQ(s.Title, QStringLiteral("kept"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("MesBoardGraphic"))) << notices[0].toStdString();
    // The failed write leaves the file's bytes exactly as before.
    EXPECT_EQ(m_dir.readBytes(name), before);
}

TEST_F(StartupTest, ANumberOutside16BitsIsAFailureNamingTheKey) {
    // 40000 is above 32767, -32769 is below -32768, and 1e9 reads as 1,000,000,000. Each is
    // outside the 16-bit range.
    for (const char16_t* line : {u"RTime=40000\r\n", u"MrqColor=-32769\r\n", u"Only=1e9\r\n"}) {
        settings(S(line));
        Settings s;
        const QString error = LoadSettings(m_dir.folder(), shared(), s);
        // The text before the first '=' is the key, and the error must name it between 「 and 」.
        const QString key = S(line).section(u'=', 0, 0);
        EXPECT_TRUE(error.contains(u'「' + key + u'」')) << error.toStdString();
    }
}

TEST_F(StartupTest, SplashOnlyWhenSplashSvIsOne) {
    settings(QStringLiteral("SplashSV=1\r\nSplash= splash.jpg \r\n"));
    // The Splash value is trimmed and joined to graphic\system\.
    EXPECT_EQ(SplashPicture(m_dir.folder(), shared()),
              m_dir.path(QStringLiteral("graphic\\system\\splash.jpg")));
    // The empty case writes only the header, so SplashSV is absent. Absent, empty and 0 all give
    // no picture.
    for (const char16_t* value : {u"SplashSV=0\r\n", u"SplashSV=\r\n", u""}) {
        settings(S(value));
        EXPECT_EQ(SplashPicture(m_dir.folder(), shared()), std::nullopt);
    }
}

TEST_F(StartupTest, CoreFallsBackToTheTitleAndReportsMalformedAlarmsOnce) {
    // There is no today file, so the Title becomes today's message.
    settings(QStringLiteral("Title=いつもの\r\n") + S(kKao12));
    m_dir.writeRecords(QStringLiteral("alarm\\everyday.txt"),
                       {QStringLiteral(";header"), QStringLiteral("9:99@nbroken@nx.wav"),
                        QStringLiteral("23:59@nok@nteam\\a.wav")});
    // 08:00 on 5 January 2002, so 23:59 is the next alarm that lies ahead.
    FakeClock clock(QDateTime(QDate(2002, 1, 5), QTime(8, 0)));
    const Result<CalendarCore> core = LoadCalendarCore(m_dir.folder(), shared(), clock);
    ASSERT_TRUE(core.ok()) << core.error.toStdString();
    EXPECT_EQ(core.value.settings.TodayMessage, S(u"いつもの"));
    EXPECT_EQ(core.value.settings.NextAlarmTime, QStringLiteral("23:59"));
    // Today and ShownDate both start at the clock's time.
    EXPECT_EQ(core.value.settings.Today, clock.now());
    EXPECT_EQ(core.value.settings.ShownDate, clock.now());
    // The ";header" record is not counted. The 9:99 record is the one problem, reported once with
    // its text.
    ASSERT_EQ(core.value.problems.size(), 1);
    EXPECT_TRUE(core.value.problems[0].contains(QStringLiteral("9:99@nbroken@nx.wav")));
}

TEST_F(StartupTest, CoreFailsWithoutTwelveFaceMarks) {
    settings(QStringLiteral("Title=x\r\n"));
    FakeClock clock(QDateTime(QDate(2002, 1, 5), QTime(8, 0)));
    const Result<CalendarCore> core = LoadCalendarCore(m_dir.folder(), shared(), clock);
    EXPECT_FALSE(core.ok());
    // The error names the missing key between 「 and 」.
    EXPECT_TRUE(core.error.contains(QStringLiteral("「Kao」")));
}

// A folder whose files an editor saved as UTF-8 with the byte order mark, as the other platform's
// editors do: the calendar starts with its settings, messages, face-marks and alarms.
TEST_F(StartupTest, AFolderSavedAsUtf8StartsWithEverythingItHolds) {
    const QByteArray mark("\xEF\xBB\xBF");
    // Every file below begins with the byte order mark, and its text is UTF-8.
    m_dir.writeBytes(QStringLiteral("tvnk.ini"),
                     mark + (S(u"[CONFIG]\r\nTitle=\"  引用  \"\r\n") + S(kKao12)).toUtf8());
    m_dir.writeBytes(QStringLiteral("alarm\\today.txt"),
                     mark + S(u"\";ﾌｧｲﾙ形式合わせ\"\r\n\"2002/01/05--今日は休み～\"\r\n").toUtf8());
    m_dir.writeBytes(QStringLiteral("alarm\\everyday.txt"),
                     mark + S(u"\";ﾌｧｲﾙ形式合わせ\"\r\n\"09:00@n会議です@nteam\\a.wav\"\r\n").toUtf8());
    // A day file whose only record gives the day's face mark, 3.
    m_dir.writeBytes(QStringLiteral("alarm\\sc_20020105.txt"), mark + QByteArray("\";3\"\r\n"));
    FakeClock clock(QDateTime(QDate(2002, 1, 5), QTime(8, 0)));
    const Result<CalendarCore> core = LoadCalendarCore(m_dir.folder(), shared(), clock);
    ASSERT_TRUE(core.ok()) << core.error.toStdString();
    // The quotes are removed and the leading spaces dropped, while the two trailing spaces stay.
    EXPECT_EQ(core.value.settings.Title, S(u"引用  "));
    EXPECT_EQ(core.value.catalogues.FaceMark(11), QStringLiteral("l"));
    EXPECT_EQ(core.value.settings.TodayMessage, S(u"今日は休み～"));
    EXPECT_EQ(core.value.settings.NextAlarmTime, QStringLiteral("09:00"));
    EXPECT_EQ(core.value.settings.NextAlarmMessage, S(u"会議です"));
    // The mark must not turn a header record into a reported problem.
    EXPECT_TRUE(core.value.problems.isEmpty()) << core.value.problems.join(u'\n').toStdString();
    EXPECT_EQ(ReadDayFaceMark(m_dir.path(QStringLiteral("alarm\\sc_20020105.txt"))).value, 3);
    // The default the start writes leaves one section, and the file CP932.
    const QByteArray settingsAfter = m_dir.readBytes(QStringLiteral("tvnk.ini"));
    // After the load the file has no mark, is CP932, and gains the default at the end of its
    // single [CONFIG] section.
    EXPECT_EQ(FromCp932(settingsAfter), S(u"[CONFIG]\r\nTitle=\"  引用  \"\r\n") + S(kKao12) +
                                            QStringLiteral("MesBoardGraphic=mesboard.bmp\r\n"));

    // Not UTF-8 behind the mark: the start names the file and the byte, not a missing key.
    m_dir.writeBytes(QStringLiteral("tvnk.ini"),
                     mark + ToCp932(S(u"[CONFIG]\r\nTitle=予定\r\n") + S(kKao12)));
    // CP932 bytes after the UTF-8 mark must fail on decoding, before any key is looked up. The
    // error names the file path and UTF-8, not Kao.
    const Result<CalendarCore> refused = LoadCalendarCore(m_dir.folder(), shared(), clock);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains(m_dir.path(QStringLiteral("tvnk.ini"))))
        << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains(S(u"UTF-8"))) << refused.error.toStdString();
    EXPECT_FALSE(refused.error.contains(QStringLiteral("Kao"))) << refused.error.toStdString();
}
