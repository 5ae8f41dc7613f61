// Where the programs keep their files, and the start-at-login entry.
#include "foundation/autostart.h"
#include "foundation/new_files.h"
#include "foundation/program_folder.h"

#include "temp_program_folder.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <functional>

#include <unistd.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Every file under `root` with its bytes, by relative path.
QMap<QString, QByteArray> Tree(const QString& root) {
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

QStringList Folders(const QString& root) {
    QStringList folders;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(QDir(root).relativeFilePath(it.next()));
    folders.sort();
    return folders;
}

// An installed layout: bin/ with the executables only, lib/pemika/ with the player program,
// share/pemika/ with the template, and the user's data folder not made yet.
struct Layout {
    Layout() {
        m_prefix.write(QStringLiteral("bin\\pemika"), QStringLiteral("ELF"));
        m_prefix.write(QStringLiteral("lib\\pemika\\pemika_play"), QStringLiteral("ELF"));
        m_prefix.write(QStringLiteral("share\\pemika\\tvnk.ini"), S(u"[CONFIG]\r\nTitle=ぺみか\r\n"));
        m_prefix.write(QStringLiteral("share\\pemika\\graphic\\system\\button1.jpg"), QStringLiteral("jpg"));
        m_prefix.write(QStringLiteral("share\\pemika\\movie\\sample\\sample0.jpg"), QStringLiteral("jpg"));
        m_prefix.mkdir(QStringLiteral("share\\pemika\\alarm"));
        m_places =
            InstallPlaces{m_prefix.path(QStringLiteral("bin")), m_prefix.path(QStringLiteral("lib\\pemika")),
                          m_prefix.path(QStringLiteral("share\\pemika")),
                          m_home.path(QStringLiteral(".local\\share\\pemika"))};
    }

    TempProgramFolder m_prefix;
    TempProgramFolder m_home;
    InstallPlaces m_places;
};

class InstalledLayout : public ::testing::Test, protected Layout {};

} // namespace

TEST_F(InstalledLayout, FirstStartMakesTheUsersFolderFromTheTemplateAndLeavesThePrefixAlone) {
    const QMap<QString, QByteArray> prefixBefore = Tree(m_prefix.path(QString()));

    const Result<ProgramFolder> opened = OpenProgramFolder(m_places);
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    const ProgramFolder& folder = opened.value;
    EXPECT_EQ(folder.root(), m_home.path(QStringLiteral(".local\\share\\pemika\\")));
    EXPECT_EQ(folder.program(u"pemika_config"), m_prefix.path(QStringLiteral("bin\\pemika_config")));
    EXPECT_EQ(folder.helper(u"pemika_play"), m_prefix.path(QStringLiteral("lib\\pemika\\pemika_play")));

    // The same layout and bytes as the template, empty folders included, and nothing left beside it.
    EXPECT_EQ(Tree(folder.root()), Tree(m_places.templates));
    EXPECT_EQ(Folders(folder.root()), Folders(m_places.templates));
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

TEST_F(InstalledLayout, AFolderThatCannotBeMadeIsNamed) {
    struct Case {
        const char* what;
        std::function<void(Layout&)> spoil;
    };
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

TEST(UnwritablePaths, NamesEachFolderAndFileThatCannotBeWritten) {
    if (geteuid() == 0)
        GTEST_SKIP()
            << "root writes everything; the end-to-end run of the installed package checks this as nobody";
    TempProgramFolder dir;
    dir.write(QStringLiteral("user_tvnk.ini"), QStringLiteral("[CONFIG]\r\n"));
    dir.mkdir(QStringLiteral("alarm\\user"));
    const QStringList stored{QStringLiteral("user_tvnk.ini"), QStringLiteral("alarm\\user\\"),
                             QStringLiteral("missing.ini")};
    EXPECT_TRUE(UnwritablePaths(dir.folder(), stored).isEmpty());
    EXPECT_TRUE(UnwritableWarning({}).isEmpty());

    QFile::setPermissions(dir.path(QStringLiteral("user_tvnk.ini")), QFile::ReadOwner);
    QFile::setPermissions(dir.path(QStringLiteral("alarm\\user")), QFile::ReadOwner | QFile::ExeOwner);
    const QStringList found = UnwritablePaths(dir.folder(), stored);
    EXPECT_EQ(found, (QStringList{dir.path(QStringLiteral("user_tvnk.ini")),
                                  dir.path(QStringLiteral("alarm\\user\\"))}));
    EXPECT_TRUE(UnwritableWarning(found).contains(dir.path(QStringLiteral("user_tvnk.ini"))));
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

TEST(Autostart, WritesAValidEntryAndRemovesIt) {
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is not installed (scripts/setup installs it)";
    TempProgramFolder dir;
    const QString file = dir.path(QStringLiteral("config\\autostart\\pemika.desktop"));
    const QString program = S(u"/home/a b/ぺみか 100%/pemika");

    ASSERT_EQ(SetAutostart(file, true, program), QString());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(S(u"\nExec=\"/home/a b/ぺみか 100%%/pemika\"\n"))) << text.toStdString();
    QProcess validate;
    validate.start(validator, {file});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0)
        << validate.readAllStandardOutput().toStdString() << validate.readAllStandardError().toStdString();

    EXPECT_EQ(SetAutostart(file, false, program), QString());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(SetAutostart(file, false, program), QString()) << "turning off what is off is no failure";
}
