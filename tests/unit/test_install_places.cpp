// Where the programs keep their files, and the start-at-login entry.
#include "calendar/core/startup.h"
#include "foundation/autostart.h"
#include "foundation/new_files.h"
#include "foundation/program_folder.h"

#include "temp_program_folder.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>
#include <latch>
#include <thread>

#include <pwd.h>
#include <unistd.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Every file under `root` with its bytes, by relative path.
QMap<QString, QByteArray> Tree(const QString& root) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
    // only work in functions returning void. An unreadable file is recorded as a failure and
    // stored with empty bytes.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return files;
}

// Tree sees only files, so this sorted list is what shows that empty folders, such as
// share/pemika/alarm, were copied too.
QStringList Folders(const QString& root) {
    QStringList folders;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(QDir(root).relativeFilePath(it.next()));
    folders.sort();
    return folders;
}

// Writes a file by its filesystem path, making the folders on the way.
void Put(const QString& path, const QByteArray& bytes) {
    // An ASSERT here returns from Put only. The test that called it carries on and fails later on
    // the missing file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// An installed layout: bin/ with the executables only, lib/pemika/ with the player program,
// share/pemika/ with the template, and the user's data folder not made yet. `under` is a folder
// of the prefix and of the home, taken as a name as it is ("a\b" is no path of two parts).
struct Layout {
    // Nothing under the home is made here, so each test starts with the user's data folder absent.
    // The empty alarm folder lets the folder comparisons prove that empty folders are copied.
    explicit Layout(const QString& under = QString()) {
        // The temporary root's path ends in a separator, so an `under` of "a\\b" gives
        // "<root>a\\b/" and then "<root>a\\b/bin/pemika".
        const QString prefix = m_prefix.path(QString()) + (under.isEmpty() ? QString() : under + u'/');
        Put(prefix + QStringLiteral("bin/pemika"), "ELF");
        Put(prefix + QStringLiteral("lib/pemika/pemika_play"), "ELF");
        // The template settings file is stored the way the program stores it, in CP932 with CR LF.
        Put(prefix + QStringLiteral("share/pemika/tvnk.ini"), ToCp932(S(u"[CONFIG]\r\nTitle=ぺみか\r\n")));
        Put(prefix + QStringLiteral("share/pemika/graphic/system/button1.jpg"), "jpg");
        Put(prefix + QStringLiteral("share/pemika/movie/sample/sample0.jpg"), "jpg");
        QDir().mkpath(prefix + QStringLiteral("share/pemika/alarm"));
        const QString home = m_home.path(QString()) + (under.isEmpty() ? QString() : under + u'/');
        // The order is executables, helpers, templates and user data. The user data path has no
        // trailing slash, while ProgramFolder::root() returns it with one.
        m_places = InstallPlaces{prefix + QStringLiteral("bin"), prefix + QStringLiteral("lib/pemika"),
                                 prefix + QStringLiteral("share/pemika"),
                                 home + QStringLiteral(".local/share/pemika")};
    }

    TempProgramFolder m_prefix;
    TempProgramFolder m_home;
    InstallPlaces m_places;
};

// Each test gets a fresh Layout through the fixture. The base is protected, so test bodies can
// reach m_prefix, m_home and m_places directly.
class InstalledLayout : public ::testing::Test, protected Layout {};

} // namespace

TEST_F(InstalledLayout, FirstStartMakesTheUsersFolderFromTheTemplateAndLeavesThePrefixAlone) {
    // Snapshot of the whole prefix, used to show that the first start writes nothing there.
    const QMap<QString, QByteArray> prefixBefore = Tree(m_prefix.path(QString()));

    const Result<ProgramFolder> opened = OpenProgramFolder(m_places);
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    const ProgramFolder& folder = opened.value;
    // root() ends with a separator. program() looks in the executables folder, while helper()
    // looks in the helpers folder.
    EXPECT_EQ(folder.root(), m_home.path(QStringLiteral(".local\\share\\pemika\\")));
    EXPECT_EQ(folder.program(u"pemika_config"), m_prefix.path(QStringLiteral("bin\\pemika_config")));
    EXPECT_EQ(folder.helper(u"pemika_play"), m_prefix.path(QStringLiteral("lib\\pemika\\pemika_play")));

    // The same layout and bytes as the template, empty folders included, and nothing left beside it.
    EXPECT_EQ(Tree(folder.root()), Tree(m_places.templates));
    EXPECT_EQ(Folders(folder.root()), Folders(m_places.templates));
    // Only "pemika" may be left beside it: no staging folder or other entry from the copy remains.
    EXPECT_EQ(QDir(m_home.path(QStringLiteral(".local\\share")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pemika")});
    EXPECT_EQ(Tree(m_prefix.path(QString())), prefixBefore);

    // A later start keeps what the user changed there.
    m_home.write(QStringLiteral(".local\\share\\pemika\\tvnk.ini"),
                 QStringLiteral("[CONFIG]\r\nTitle=mine\r\n"));
    m_prefix.write(QStringLiteral("share\\pemika\\tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=new\r\n"));
    const Result<ProgramFolder> again = OpenProgramFolder(m_places);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(Tree(again.value.root()).value(QStringLiteral("tvnk.ini")),
              QByteArray("[CONFIG]\r\nTitle=mine\r\n"));
}

// When bin holds a settings file, bin itself becomes the root, the helper is taken from bin too,
// and the user's data folder is never made.
TEST_F(InstalledLayout, AFolderBesideTheExecutableWithTheTemplateIsTheProgramFolder) {
    // The build tree, or a copy carried on a stick: the player beside the executable wins too.
    m_prefix.write(QStringLiteral("bin\\tvnk.ini"), QStringLiteral("[CONFIG]\r\n"));
    m_prefix.write(QStringLiteral("bin\\pemika_play"), QStringLiteral("ELF"));
    const Result<ProgramFolder> opened = OpenProgramFolder(m_places);
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    EXPECT_EQ(opened.value.root(), m_prefix.path(QStringLiteral("bin\\")));
    EXPECT_EQ(opened.value.helper(u"pemika_play"), m_prefix.path(QStringLiteral("bin\\pemika_play")));
    EXPECT_FALSE(QFileInfo::exists(m_places.userData));
}

// Each case spoils its own fresh Layout, so the spoils do not add up. The error has to name the
// user data path, which is the folder that could not be made.
TEST_F(InstalledLayout, AFolderThatCannotBeMadeIsNamed) {
    struct Case {
        const char* what;
        std::function<void(Layout&)> spoil;
    };
    // The template is gone, a plain file takes the folder's name, and a plain file takes the name
    // of its parent (.local/share).
    const QList<Case> cases{
        {"no template anywhere", [](Layout& t) { QDir(t.m_places.templates).removeRecursively(); }},
        {"a file in the folder's place",
         [](Layout& t) { t.m_home.write(QStringLiteral(".local\\share\\pemika"), QStringLiteral("x")); }},
        {"a file in the parent's place",
         [](Layout& t) { t.m_home.write(QStringLiteral(".local\\share"), QStringLiteral("x")); }},
    };
    for (const Case& c : cases) {
        Layout fresh;
        c.spoil(fresh);
        const Result<ProgramFolder> opened = OpenProgramFolder(fresh.m_places);
        EXPECT_FALSE(opened.ok()) << c.what;
        EXPECT_TRUE(opened.error.contains(fresh.m_places.userData))
            << c.what << ": " << opened.error.toStdString();
    }
}

// Filling is done only when the folder is empty, whether that folder is reached directly or
// through a symlink. Any other content is refused and left byte for byte as it was.
TEST_F(InstalledLayout, AnEmptyUsersFolderIsFilledAndOneWithOtherFilesIsRefused) {
    struct Case {
        const char* what;
        std::function<void(Layout&)> prepare;
        bool filled;
    };
    const QList<Case> cases{
        {"an empty folder", [](Layout& t) { QDir().mkpath(t.m_places.userData); }, true},
        {"an empty folder behind a link",
         [](Layout& t) {
             const QString elsewhere = t.m_home.path(QStringLiteral("elsewhere"));
             QDir().mkpath(elsewhere);
             QDir().mkpath(QFileInfo(t.m_places.userData).absolutePath());
             QFile::link(elsewhere, t.m_places.userData);
         },
         true},
        {"a folder with the user's files but no settings file",
         [](Layout& t) { Put(t.m_places.userData + QStringLiteral("/alarm/mine.txt"), "mine"); }, false},
        {"a folder with only a hidden file",
         [](Layout& t) { Put(t.m_places.userData + QStringLiteral("/.keep"), ""); }, false},
    };
    for (const Case& c : cases) {
        Layout fresh;
        c.prepare(fresh);
        // With the trailing slash, so it can be compared with root() directly.
        const QString user = fresh.m_places.userData + u'/';
        // Taken before opening, so the refused cases can show their files are untouched.
        const QMap<QString, QByteArray> before = Tree(user);
        const Result<ProgramFolder> opened = OpenProgramFolder(fresh.m_places);
        if (c.filled) {
            ASSERT_TRUE(opened.ok()) << c.what << ": " << opened.error.toStdString();
            EXPECT_EQ(opened.value.root(), user) << c.what;
            EXPECT_EQ(Tree(user), Tree(fresh.m_places.templates)) << c.what;
            EXPECT_EQ(Folders(user), Folders(fresh.m_places.templates)) << c.what;
            // Nothing of the staging is left beside it.
            EXPECT_TRUE(QDir(QFileInfo(fresh.m_places.userData).absolutePath())
                            .entryList({QStringLiteral(".pemika-*")}, QDir::AllEntries | QDir::Hidden)
                            .isEmpty())
                << c.what;
        } else {
            EXPECT_FALSE(opened.ok()) << c.what;
            EXPECT_TRUE(opened.error.contains(user)) << c.what << ": " << opened.error.toStdString();
            // The refusal also names the settings file it expected to find in the folder.
            EXPECT_TRUE(opened.error.contains(user + QStringLiteral("tvnk.ini")))
                << opened.error.toStdString();
            EXPECT_EQ(Tree(user), before) << c.what << ": the user's files stay as they were";
        }
    }
    // The link stays a link to the folder the user chose.
    Layout linked;
    cases[1].prepare(linked);
    ASSERT_TRUE(OpenProgramFolder(linked.m_places).ok());
    EXPECT_TRUE(QFileInfo(linked.m_places.userData).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(linked.m_home.path(QStringLiteral("elsewhere\\tvnk.ini"))));
}

// Forty rounds. Odd rounds make the user's folder empty beforehand, and even rounds leave it
// missing, so both start paths are raced.
TEST_F(InstalledLayout, TwoStartsAtOnceBothGetTheWholeFolder) {
    // Each round the two starts race on a missing folder, then on an empty one.
    for (int round = 0; round < 40; ++round) {
        Layout fresh;
        if (round % 2)
            QDir().mkpath(fresh.m_places.userData);
        // Both threads wait at the latch until the other has arrived, so their OpenProgramFolder
        // calls start as close together as the scheduler allows.
        std::latch ready(2);
        // Each thread writes only its own slot, and the slots are read only after join, so the two
        // results do not race.
        Result<ProgramFolder> results[2];
        auto start = [&](int i) {
            ready.arrive_and_wait();
            results[i] = OpenProgramFolder(fresh.m_places);
        };
        // The spawned thread fills slot 1 while this thread fills slot 0.
        std::thread other(start, 1);
        start(0);
        other.join();
        for (const Result<ProgramFolder>& r : results)
            ASSERT_TRUE(r.ok()) << "round " << round << ": " << r.error.toStdString();
        // Both starts must succeed, the folder must equal the template, and the parent must hold
        // nothing but "pemika": no staging folder left by either start.
        ASSERT_EQ(Tree(fresh.m_places.userData), Tree(fresh.m_places.templates)) << "round " << round;
        ASSERT_EQ(QDir(QFileInfo(fresh.m_places.userData).absolutePath())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("pemika")})
            << "round " << round;
    }
}

TEST(ProgramFolderPaths, ABackslashInAFolderNameIsKept) {
    // A copy carried on a stick: the program folder beside the executables.
    TempProgramFolder base;
    // The backslash is added outside path(), so it stays part of one folder name: "x/a\\b/" is a
    // folder "a\\b" inside x.
    const QString portable = base.path(QString()) + QStringLiteral("x/a\\b/");
    Put(portable + QStringLiteral("tvnk.ini"), "[CONFIG]\r\n");
    Put(portable + QStringLiteral("pemika_play"), "ELF");
    QDir().mkpath(portable + QStringLiteral("alarm"));
    // The portable folder is given as the executables folder, with no helpers and no templates.
    // The home path is given only to show it is never made.
    const Result<ProgramFolder> opened =
        OpenProgramFolder(InstallPlaces{portable, QString(), QString(), base.path(QStringLiteral("home"))});
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    EXPECT_EQ(opened.value.root(), portable);
    EXPECT_EQ(opened.value.program(u"pemika_config"), portable + QStringLiteral("pemika_config"));
    EXPECT_EQ(opened.value.helper(u"pemika_play"), portable + QStringLiteral("pemika_play"));
    // Stored paths inside the folder keep the format's backslash.
    EXPECT_EQ(opened.value.path(u"alarm\\user1\\"), portable + QStringLiteral("alarm/user1/"));
    EXPECT_FALSE(QFileInfo::exists(base.path(QStringLiteral("home"))));

    // The calendar's start makes the user's files inside it.
    ASSERT_TRUE(PrepareUserFiles(opened.value, QStringLiteral("user1")).ok());
    EXPECT_TRUE(QFileInfo(portable + QStringLiteral("user1_tvnk.ini")).isFile());
    EXPECT_TRUE(QFileInfo(portable + QStringLiteral("alarm/user1")).isDir());

    // An install whose prefix and home hold a backslash.
    Layout installed(QStringLiteral("a\\b"));
    const Result<ProgramFolder> user = OpenProgramFolder(installed.m_places);
    ASSERT_TRUE(user.ok()) << user.error.toStdString();
    EXPECT_EQ(user.value.root(), installed.m_places.userData + u'/');
    EXPECT_TRUE(user.value.root().contains(QStringLiteral("/a\\b/")));
    EXPECT_EQ(user.value.helper(u"pemika_play"), installed.m_places.helpers + QStringLiteral("/pemika_play"));
    EXPECT_EQ(user.value.program(u"pemika_config"),
              installed.m_places.executables + QStringLiteral("/pemika_config"));
    EXPECT_EQ(Tree(user.value.root()), Tree(installed.m_places.templates));
}

// The rules shown by the cases: XDG_DATA_HOME counts only when it is absolute. If it does not,
// HOME + "/.local/share" is used when HOME is absolute, and otherwise the account's home. With
// neither, userData is empty. A trailing slash collapses, so "/data/x/" gives "/data/x/pemika/".
TEST(ProgramFolderPaths, TheUsersFolderFollowsTheXdgRulesAndNeverTheRoot) {
    const QString account = QStringLiteral("/home/account");
    const struct {
        const char* what;
        QMap<QByteArray, QByteArray> variables;
        QString accountHome;
        QString userData;
    } cases[] = {
        {"an absolute XDG_DATA_HOME",
         {{"XDG_DATA_HOME", "/data/x/"}, {"HOME", "/home/u"}},
         account,
         QStringLiteral("/data/x/pemika/")},
        {"a relative XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", "data/x"}, {"HOME", "/home/u"}},
         account,
         QStringLiteral("/home/u/.local/share/pemika/")},
        {"an empty XDG_DATA_HOME",
         {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
         account,
         QStringLiteral("/home/u/.local/share/pemika/")},
        {"no HOME: the account's home", {}, account, QStringLiteral("/home/account/.local/share/pemika/")},
        {"a relative HOME: the account's home",
         {{"HOME", "u"}},
         account,
         QStringLiteral("/home/account/.local/share/pemika/")},
        {"no home at all", {}, QString(), QString()},
        {"no home at all, but an absolute XDG_DATA_HOME",
         {{"XDG_DATA_HOME", "/data/x"}},
         QString(),
         QStringLiteral("/data/x/pemika/")},
        {"a backslash in the home",
         {{"HOME", "/home/a\\b"}},
         account,
         QStringLiteral("/home/a\\b/.local/share/pemika/")},
    };
    for (const auto& c : cases) {
        // QMap::value gives an empty QByteArray for a name the case does not set, so an unset
        // variable is looked up as empty.
        const UserEnvironment environment{[&c](const char* name) { return c.variables.value(name); },
                                          [&c] { return c.accountHome; }};
        EXPECT_EQ(CurrentInstallPlaces(environment).userData, c.userData) << c.what;
    }
    // Every variable other than HOME reads as the relative "config", so XDG_CONFIG_HOME is ignored
    // and the answer falls back to HOME + "/.config".
    const UserEnvironment relativeConfig{[](const char* name) {
                                             return QByteArray(name) == "HOME" ? QByteArray("/home/u")
                                                                               : QByteArray("config");
                                         },
                                         {}};
    EXPECT_EQ(XdgBaseFolder(relativeConfig, "XDG_CONFIG_HOME", u".config"),
              QStringLiteral("/home/u/.config"));

    // With no home known the start says so, and makes nothing.
    TempProgramFolder prefix;
    // No user data path was found, so opening fails. The message says the home is unknown and
    // names the executables folder that was searched.
    const Result<ProgramFolder> opened =
        OpenProgramFolder(InstallPlaces{prefix.path(QStringLiteral("bin")), QString(), QString(), QString()});
    EXPECT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error.contains(QStringLiteral("ホームフォルダが分からない")))
        << opened.error.toStdString();
    EXPECT_TRUE(opened.error.contains(prefix.path(QStringLiteral("bin\\")))) << opened.error.toStdString();
}

TEST(ProgramFolderPaths, ThisProcessTakesItsHomeFromTheAccountWhenHomeIsUnset) {
    // qgetenv returns a null QByteArray for an unset variable, and the restore below uses isNull()
    // to tell an unset variable from one set to empty.
    const QByteArray home = qgetenv("HOME");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    qputenv("XDG_DATA_HOME", "relative/data");
    qputenv("XDG_CONFIG_HOME", "relative/config");
    // The expected home comes from the password database for this process's user.
    const QString account = QFile::decodeName(getpwuid(getuid())->pw_dir);
    const QString userData = CurrentInstallPlaces().userData;
    const QString autostart = AutostartFile();
    // The environment is restored before the EXPECTs run, so the rest of the run sees the
    // variables it started with.
    qputenv("HOME", home);
    data.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", data);
    config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
    // cleanPath removes a doubled separator, for an account whose home is "/" for example.
    EXPECT_EQ(userData, QDir::cleanPath(account + QStringLiteral("/.local/share/pemika")) + u'/');
    EXPECT_EQ(autostart, QDir::cleanPath(account + QStringLiteral("/.config/autostart/pemika.desktop")));
}

// CopyToNewFile makes the target only when it is absent. It returns an empty string both when it
// copies and when the target is already there, and the folder listing shows it leaves no temporary
// file.
TEST(NewFiles, WhatTheOtherStartMadeIsKept) {
    TempProgramFolder dir;
    dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=shared\r\n"));
    const QString from = dir.path(QStringLiteral("tvnk.ini"));

    // A copy appears whole; one already there, saved into by the other program, stays.
    const QString to = dir.path(QStringLiteral("user1_tvnk.ini"));
    EXPECT_EQ(CopyToNewFile(from, to), QString());
    EXPECT_EQ(dir.readBytes(QStringLiteral("user1_tvnk.ini")), dir.readBytes(QStringLiteral("tvnk.ini")));
    dir.write(QStringLiteral("user1_tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=mine\r\n"));
    EXPECT_EQ(CopyToNewFile(from, to), QString());
    EXPECT_EQ(dir.readBytes(QStringLiteral("user1_tvnk.ini")), QByteArray("[CONFIG]\r\nTitle=mine\r\n"));
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("tvnk.ini"), QStringLiteral("user1_tvnk.ini")}));
    // Nothing to copy from is a failure, not an empty file.
    const QString missing =
        CopyToNewFile(dir.path(QStringLiteral("missing.ini")), dir.path(QStringLiteral("x.ini")));
    EXPECT_TRUE(missing.contains(dir.path(QStringLiteral("missing.ini")))) << missing.toStdString();
    dir.mkdir(QStringLiteral("alarm"));
    EXPECT_FALSE(
        CopyToNewFile(dir.path(QStringLiteral("alarm")), dir.path(QStringLiteral("x.ini"))).isEmpty());
    EXPECT_FALSE(dir.exists(QStringLiteral("x.ini")));

    // A folder that exists is made; a failure says why.
    EXPECT_EQ(MakeFolder(dir.path(QStringLiteral("alarm\\user1\\"))), QString());
    EXPECT_EQ(MakeFolder(dir.path(QStringLiteral("alarm\\user1\\"))), QString());
    EXPECT_EQ(MakeFolder(dir.path(QStringLiteral("tvnk.ini\\"))),
              QStringLiteral("同じ名前のファイルがあります"));
    EXPECT_EQ(MakeFolder(dir.path(QStringLiteral("missing\\user1"))),
              QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// Permission bits do not stop root from writing, so the test has nothing to check under uid 0.
TEST(UnwritablePaths, NamesEachFolderAndFileThatCannotBeWritten) {
    if (geteuid() == 0)
        GTEST_SKIP()
            << "root writes everything; the end-to-end run of the installed package checks this as nobody";
    TempProgramFolder dir;
    dir.write(QStringLiteral("user_tvnk.ini"), QStringLiteral("[CONFIG]\r\n"));
    dir.mkdir(QStringLiteral("alarm\\user"));
    const QStringList stored{QStringLiteral("user_tvnk.ini"), QStringLiteral("alarm\\user\\"),
                             QStringLiteral("missing.ini")};
    // The paths are stored relative to the folder. A stored name that does not exist, missing.ini
    // here, is never reported, and UnwritableWarning of nothing is empty.
    EXPECT_TRUE(UnwritablePaths(dir.folder(), stored).isEmpty());
    EXPECT_TRUE(UnwritableWarning({}).isEmpty());

    QFile::setPermissions(dir.path(QStringLiteral("user_tvnk.ini")), QFile::ReadOwner);
    QFile::setPermissions(dir.path(QStringLiteral("alarm\\user")), QFile::ReadOwner | QFile::ExeOwner);
    const QStringList found = UnwritablePaths(dir.folder(), stored);
    // Results come in the order of the stored list, as full paths, and a folder keeps its trailing
    // separator.
    EXPECT_EQ(found, (QStringList{dir.path(QStringLiteral("user_tvnk.ini")),
                                  dir.path(QStringLiteral("alarm\\user\\"))}));
    EXPECT_TRUE(UnwritableWarning(found).contains(dir.path(QStringLiteral("user_tvnk.ini"))));
    // Write permission is given back so the temporary folder's contents can be removed, since
    // entries cannot be deleted from a directory without write permission.
    QFile::setPermissions(dir.path(QStringLiteral("alarm\\user")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(Autostart, ExecQuotesEveryCharacterThatWouldChangeTheCommand) {
    const struct {
        const char16_t* program;
        const char16_t* exec;
    } cases[] = {
        {u"/usr/bin/pemika", uR"("/usr/bin/pemika")"},
        {u"/home/a b/pemika", uR"("/home/a b/pemika")"},
        {u"/opt/100%/pe\"mi`ka$HOME", uR"("/opt/100%%/pe\\"mi\\`ka\\$HOME")"},
        {u"/opt/back\\slash/pemika", uR"("/opt/back\\\\slash/pemika")"},
        {u"/opt/ぺみか/pemika", uR"("/opt/ぺみか/pemika")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteExecArgument(S(c.program)), S(c.exec));
}

namespace {

// A program that writes its own name and each argument, one a line, to $PEMIKA_LAUNCH_RECORD.
const char kRecordingProgram[] = "#!/bin/sh\n"
                                 "printf '%s\\n' \"$0\" \"$#\" \"$@\" >\"$PEMIKA_LAUNCH_RECORD.part\"\n"
                                 "mv \"$PEMIKA_LAUNCH_RECORD.part\" \"$PEMIKA_LAUNCH_RECORD\"\n";

// Output and errors come back merged. After 30 seconds the process is killed, and a process that
// did not exit normally reports -1.
QString RunTool(const QString& tool, const QStringList& arguments, const QProcessEnvironment& environment,
                int* exitCode) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// Polls every 20 ms until the file appears or the time runs out, then returns its bytes, or an
// empty array if it cannot be opened. The script's rename makes the file appear already complete.
QByteArray WaitForFile(const QString& path, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path) && timer.elapsed() < milliseconds)
        QThread::msleep(20);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// For each awkward folder name, a recording script is installed as "pemika", an autostart entry is
// written for it, and gio launches the entry. The record must show the exact program path and zero
// arguments. desktop-file-validate runs only when it is installed.
TEST(Autostart, TheWrittenEntryStartsTheRightProgramWithNoArguments) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio is not installed (scripts/setup installs libglib2.0-bin)";
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString generator =
        QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator");

    const struct {
        const char16_t* folder;
        // systemd 252's generator unescapes a quoted Exec twice (a backslash followed by "s"
        // becomes a blank) and writes "\$" and "\`" into the unit, where systemd keeps the
        // backslash: those entries are right by the desktop entry rules and for GLib.
        bool systemdReadsIt;
    } cases[] = {
        {u"plain", true},        {u"a b", true},         {u"double\"quote", true}, {u"single'quote", true},
        {u"dollar$HOME", false}, {u"100% done", true},   {u"100%% a=b", true},     {u"ぺみか 予定", true},
        {u"back\\slash", false}, {u"back`tick`", false}, {u"a=b", true},
    };
    QTemporaryDir root;
    QTemporaryDir config; // the XDG config home of the autostart generator's run
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // gio needs no session: without a bus it starts the program itself, never on the user's desktop.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    int number = 0;
    for (const auto& c : cases) {
        const QString folder = root.path() + u'/' + S(c.folder);
        const QString program = folder + QStringLiteral("/pemika");
        SCOPED_TRACE(program.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kRecordingProgram);
        script.close();
        // gio runs the entry's program directly, so the script needs its execute bit.
        script.setPermissions(script.permissions() | QFile::ExeOwner);

        // Each case gets a numbered entry and record, pemika1.desktop and launched-1 and so on, so
        // one case cannot read another's result.
        const QString entry = config.path() + QStringLiteral("/autostart/pemika%1.desktop").arg(++number);
        ASSERT_EQ(SetAutostart(entry, true, program), QString());
        const QString record = root.path() + QStringLiteral("/launched-%1").arg(number);
        environment.insert(QStringLiteral("PEMIKA_LAUNCH_RECORD"), record);
        int exitCode = 0;
        const QString said = RunTool(gio, {QStringLiteral("launch"), entry}, environment, &exitCode);
        EXPECT_EQ(exitCode, 0) << said.toStdString();
        // "$0" is the path gio ran, "$#" is 0, and no argument lines follow.
        EXPECT_EQ(QString::fromUtf8(WaitForFile(record, 10000)), program + QStringLiteral("\n0\n"));

        if (!validator.isEmpty()) {
            const QString problems = RunTool(validator, {entry}, environment, &exitCode);
            EXPECT_EQ(exitCode, 0) << problems.toStdString();
        }
    }

    // GNOME and KDE on systemd hand the autostart folder to its generator, which drops an entry
    // whose program it cannot find, as GLib does; systemd-analyze then reads the units it wrote.
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // The systemd check is optional and runs only where both the generator and systemd-analyze
    // exist.
    if (!QFileInfo(generator).isExecutable() || analyze.isEmpty())
        return;
    QTemporaryDir units;
    QTemporaryDir checked;
    // The generator reads the entries from this config home. XDG_CONFIG_DIRS points at a folder
    // that does not exist, so no system-wide autostart entries are read.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), units.path() + QStringLiteral("/none"));
    int exitCode = 0;
    // Like any systemd generator, it is given three output folders (normal, early and late), all
    // the same one here.
    const QString said =
        RunTool(generator, {units.path(), units.path(), units.path()}, environment, &exitCode);
    EXPECT_EQ(exitCode, 0) << said.toStdString();
    QStringList unitFiles;
    // The number was incremented before each use, so entry i belongs to cases[i - 1].
    for (int i = 1; i <= number; ++i) {
        if (!cases[i - 1].systemdReadsIt)
            continue;
        // A template unit is read under a plain name.
        const QString unit = units.path() + QStringLiteral("/app-pemika%1@autostart.service").arg(i);
        const QString plain = checked.path() + QStringLiteral("/pemika%1.service").arg(i);
        EXPECT_TRUE(QFile::copy(unit, plain))
            << "no unit for " << S(cases[i - 1].folder).toStdString() << ": " << said.toStdString();
        unitFiles.append(plain);
    }
    const QString problems =
        RunTool(analyze, QStringList{QStringLiteral("verify"), QStringLiteral("--man=no")} + unitFiles,
                environment, &exitCode);
    EXPECT_EQ(exitCode, 0) << problems.toStdString();
}

// An ordinary path is only quoted. A path with a % is written with "nice -n 0" in front of the
// quoted path, whose % is doubled.
TEST(Autostart, AnOrdinaryPathKeepsThePlainExecAndTurningOffRemovesTheEntry) {
    EXPECT_EQ(AutostartExec(QStringLiteral("/usr/bin/pemika")), QStringLiteral("\"/usr/bin/pemika\""));
    EXPECT_EQ(AutostartExec(QStringLiteral("/opt/100%/pemika")),
              QStringLiteral("nice -n 0 \"/opt/100%%/pemika\""));

    TempProgramFolder dir;
    const QString file = dir.path(QStringLiteral("config\\autostart\\pemika.desktop"));
    const QString program = QStringLiteral("/usr/bin/pemika");
    ASSERT_EQ(SetAutostart(file, true, program), QString());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(SetAutostart(file, false, program), QString());
    EXPECT_FALSE(QFileInfo::exists(file));
    // Turning off when no entry exists also returns an empty string, while an empty entry path
    // gives an error instead of writing anything.
    EXPECT_EQ(SetAutostart(file, false, program), QString()) << "turning off what is off is no failure";
    EXPECT_FALSE(SetAutostart(QString(), true, program).isEmpty()) << "no home, no entry";
}
