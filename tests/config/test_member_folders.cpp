// Renaming member pictures and creating member folders on fixture trees.
#include "config/core/member_folders.h"

#include "temp_program_folder.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Lists only regular files, sorted by name, so a folder such as the kei1.jpg folder made in the
// last test never shows up here, and every expected list below is written in sorted order.
QStringList FilesOf(const TempProgramFolder& dir, const QString& stored) {
    return QDir(dir.path(stored)).entryList(QDir::Files, QDir::Name);
}

// Each test gets a fresh temporary program folder, and every line that the renaming or creating
// code reports through its callback lands in m_log in the order it was reported.
class MemberFoldersTest : public ::testing::Test {
protected:
    // Writes a file at a relative, backslash-separated stored path. Tests give distinct bytes
    // where they follow a file through renames, and leave the default where only the name matters.
    void picture(const QString& stored, const QByteArray& bytes = "jpeg") { m_dir.writeBytes(stored, bytes); }
    void rename(const QStringList& dirs) {
        // The list handed over always starts with an extra empty entry ahead of dirs. That leading
        // entry produces no log line: an empty dirs list logs nothing at 143, while an empty name
        // placed inside dirs is reported at 119.
        RenamePictures(m_dir.folder(), QStringList{QString()} + dirs,
                       [this](const QString& line) { m_log.append(line); });
    }
    // Takes the same leading empty entry as rename, so the expectations about log lines match
    // between the two.
    void create(const QStringList& dirs) {
        CreateMemberFolders(m_dir.folder(), QStringList{QString()} + dirs,
                            [this](const QString& line) { m_log.append(line); });
    }
    // Builds the full path of a member folder under movie. Lines about skipped, created or
    // existing folders begin with this full path, while rename lines use bare file names.
    QString movie(const QString& dir) const { return m_dir.path(QStringLiteral("movie\\") + dir); }

    TempProgramFolder m_dir;
    QStringList m_log;
};

} // namespace

// Numbers start at 0 in each folder and follow name order. In mio the listing is kei0.jpg,
// mio0.jpg, x.jpg, giving mio0, mio1, mio2, so the file holding K ends up as mio0 even though a
// mio0.jpg already existed; none of the colliding renames may overwrite another picture.
TEST_F(MemberFoldersTest, PicturesGetNumbersInListingOrderAndOtherFilesKeepTheirNames) {
    picture(QStringLiteral("movie\\kei\\a.jpg"), "A");
    picture(QStringLiteral("movie\\kei\\b.jpg"), "B");
    picture(QStringLiteral("movie\\kei\\c.jpg"), "C");
    // The .bmp, .wav and .avi files get the default content and must come out with their names
    // unchanged.
    for (const QString& other : {QStringLiteral("d.bmp"), QStringLiteral("e.wav"), QStringLiteral("f.avi")})
        picture(QStringLiteral("movie\\kei\\") + other);
    picture(QStringLiteral("movie\\mio\\kei0.jpg"), "K");
    picture(QStringLiteral("movie\\mio\\mio0.jpg"), "M0");
    picture(QStringLiteral("movie\\mio\\x.jpg"), "X");

    rename({QStringLiteral("kei"), QStringLiteral("mio")});

    EXPECT_EQ(m_log,
              (QStringList{
                  S(u"a.jpg -> kei0.jpg--リネームしました"), S(u"b.jpg -> kei1.jpg--リネームしました"),
                  S(u"c.jpg -> kei2.jpg--リネームしました"), S(u"kei0.jpg -> mio0.jpg--リネームしました"),
                  S(u"mio0.jpg -> mio1.jpg--リネームしました"), S(u"x.jpg -> mio2.jpg--リネームしました")}));
    EXPECT_EQ(
        FilesOf(m_dir, QStringLiteral("movie\\kei")),
        (QStringList{QStringLiteral("d.bmp"), QStringLiteral("e.wav"), QStringLiteral("f.avi"),
                     QStringLiteral("kei0.jpg"), QStringLiteral("kei1.jpg"), QStringLiteral("kei2.jpg")}));
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\kei0.jpg")), "A");
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\kei2.jpg")), "C");
    // Pictures stay in their own member's folder, whatever their names say.
    EXPECT_EQ(
        FilesOf(m_dir, QStringLiteral("movie\\mio")),
        (QStringList{QStringLiteral("mio0.jpg"), QStringLiteral("mio1.jpg"), QStringLiteral("mio2.jpg")}));
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\mio\\mio0.jpg")), "K");
    // A member folder really named back appears at 107, so no folder of that name may appear here
    // as a by-product of renaming.
    EXPECT_FALSE(m_dir.exists(QStringLiteral("movie\\back")));
}

// Sorted order is b, b@2x, kei0, kei0@2x, z@2x. Each @2x copy follows its base picture to the
// base's new number, but z@2x has no base and is numbered as a plain picture, kei2.jpg. Only three
// log lines appear for five files because companion copies are not logged.
TEST_F(MemberFoldersTest, APicturesDenserCopyTakesItsNewNameAlongWithIt) {
    picture(QStringLiteral("movie\\kei\\b.jpg"), "B");
    picture(QStringLiteral("movie\\kei\\b@2x.jpg"), "B2");
    picture(QStringLiteral("movie\\kei\\kei0.jpg"), "0");
    picture(QStringLiteral("movie\\kei\\kei0@2x.jpg"), "02");
    picture(QStringLiteral("movie\\kei\\z@2x.jpg"), "Z2"); // no picture of its own: a picture
    rename({QStringLiteral("kei")});
    EXPECT_EQ(
        FilesOf(m_dir, QStringLiteral("movie\\kei")),
        (QStringList{QStringLiteral("kei0.jpg"), QStringLiteral("kei0@2x.jpg"), QStringLiteral("kei1.jpg"),
                     QStringLiteral("kei1@2x.jpg"), QStringLiteral("kei2.jpg")}));
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\kei0.jpg")), "B");
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\kei0@2x.jpg")), "B2");
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\kei1.jpg")), "0");
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\kei1@2x.jpg")), "02");
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\kei2.jpg")), "Z2");
    EXPECT_EQ(m_log, (QStringList{S(u"b.jpg -> kei0.jpg--リネームしました"),
                                  S(u"kei0.jpg -> kei1.jpg--リネームしました"),
                                  S(u"z@2x.jpg -> kei2.jpg--リネームしました")}));
}

// Even a picture that already has its final name, kei0.jpg, is counted and logged, renamed onto
// itself.
TEST_F(MemberFoldersTest, APictureAlreadyNamedTakesPartLikeAnyOther) {
    picture(QStringLiteral("movie\\kei\\kei0.jpg"), "0");
    picture(QStringLiteral("movie\\kei\\x.jpg"), "X");
    rename({QStringLiteral("kei")});
    EXPECT_EQ(FilesOf(m_dir, QStringLiteral("movie\\kei")),
              (QStringList{QStringLiteral("kei0.jpg"), QStringLiteral("kei1.jpg")}));
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\kei1.jpg")), "X");
    EXPECT_EQ(m_log, (QStringList{S(u"kei0.jpg -> kei0.jpg--リネームしました"),
                                  S(u"x.jpg -> kei1.jpg--リネームしました")}));
}

// The six entries are traced in order: missing has no folder; empty holds only a .bmp; ../movie
// and the empty name are rejected; back and last are each numbered from 0. Only fragments of the
// rejection lines are checked, so their exact wording may change.
TEST_F(MemberFoldersTest, MembersWithoutPicturesOrWithUnusableFoldersArePassedOver) {
    m_dir.mkdir(QStringLiteral("movie\\empty"));
    picture(QStringLiteral("movie\\empty\\only.bmp"));
    // A member folder named "back" and a stray "back" picture of another member.
    picture(QStringLiteral("movie\\back\\p.jpg"), "P");
    // A picture lying in movie itself belongs to no member folder and must keep its bytes and its
    // name.
    picture(QStringLiteral("movie\\z.jpg"), "outside");
    picture(QStringLiteral("movie\\last\\q.jpg"), "Q");

    rename({QStringLiteral("missing"), QStringLiteral("empty"), QStringLiteral("../movie"), QString(),
            QStringLiteral("back"), QStringLiteral("last")});

    // An ASSERT is used here so that the test stops before m_log[5] is read out of range.
    ASSERT_EQ(m_log.size(), 6);
    EXPECT_EQ(m_log[0],
              movie(QStringLiteral("missing")) + S(u" -> ディレクトリが存在しないため飛ばしました"));
    EXPECT_EQ(m_log[1], movie(QStringLiteral("empty")) + S(u" -> .jpgファイルが無いため飛ばしました"));
    EXPECT_TRUE(m_log[2].contains(QStringLiteral("../movie")));
    EXPECT_TRUE(m_log[3].startsWith(S(u"MemberDir「」")));
    EXPECT_EQ(m_log[4], S(u"p.jpg -> back0.jpg--リネームしました"));
    EXPECT_EQ(m_log[5], S(u"q.jpg -> last0.jpg--リネームしました"));
    EXPECT_EQ(FilesOf(m_dir, QStringLiteral("movie\\back")), QStringList{QStringLiteral("back0.jpg")});
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\z.jpg")), "outside");
    EXPECT_EQ(FilesOf(m_dir, QStringLiteral("movie\\empty")), QStringList{QStringLiteral("only.bmp")});
}

// The first call creates two folders and rejects ..; the second reports both as already present.
// Empty lists then produce no output from either function.
TEST_F(MemberFoldersTest, CreatingTwiceLogsCreatedThenPresent) {
    m_dir.mkdir(QStringLiteral("movie"));
    create({QStringLiteral("kei"), QStringLiteral("mio"), QStringLiteral("..")});
    EXPECT_EQ(m_log.mid(0, 2), (QStringList{movie(QStringLiteral("kei")) + S(u" -> 作成しました"),
                                            movie(QStringLiteral("mio")) + S(u" -> 作成しました")}));
    EXPECT_TRUE(m_log[2].contains(QStringLiteral("..")));
    EXPECT_TRUE(QFileInfo(movie(QStringLiteral("kei"))).isDir());

    m_log.clear();
    create({QStringLiteral("kei"), QStringLiteral("mio")});
    EXPECT_EQ(m_log, (QStringList{movie(QStringLiteral("kei")) + S(u" -> 存在している"),
                                  movie(QStringLiteral("mio")) + S(u" -> 存在している")}));

    m_log.clear();
    create({});
    rename({});
    EXPECT_TRUE(m_log.isEmpty());
}

// The a.jpg picture takes kei0. Then b.jpg's rename to kei1 fails because a folder holds that
// name, so b.jpg keeps its name. Next c.jpg also aims at kei1, not kei2, and fails too, giving
// three log lines.
TEST_F(MemberFoldersTest, AMoveThatFailsGoesBackToItsNameAndLeavesNoGap) {
    picture(QStringLiteral("movie\\kei\\a.jpg"), "A");
    picture(QStringLiteral("movie\\kei\\b.jpg"), "B");
    picture(QStringLiteral("movie\\kei\\c.jpg"), "C");
    // A folder holds the second number: nothing can be renamed to it, and a picture after it
    // must not take the third (the calendar stops at the first missing number).
    m_dir.mkdir(QStringLiteral("movie\\kei\\kei1.jpg"));

    rename({QStringLiteral("kei")});

    EXPECT_EQ(FilesOf(m_dir, QStringLiteral("movie\\kei")),
              (QStringList{QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("kei0.jpg")}));
    // Nothing is lost and nothing waits under a temporary name.
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\b.jpg")), "B");
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("movie\\kei\\c.jpg")), "C");
    ASSERT_EQ(m_log.size(), 3);
    EXPECT_EQ(m_log[0], S(u"a.jpg -> kei0.jpg--リネームしました"));
    // Both failure lines carry the same ending, so the loop checks each of them without fixing
    // which old name comes first.
    for (const QString& line : {m_log[1], m_log[2]}) {
        EXPECT_TRUE(line.contains(S(u"-> kei1.jpg--リネームできませんでした (元の名前のまま)")))
            << line.toStdString();
    }
}
