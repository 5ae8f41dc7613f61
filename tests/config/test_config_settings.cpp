// The configuration program's settings: start-up files, member tables and list lines, and what
// the two settings pages read and write.
#include "config/core/basic_settings.h"
#include "config/core/config_start.h"
#include "config/core/member_list.h"
#include "config/core/screen_settings.h"
#include "foundation/cp932.h"
#include "foundation/profile_file.h"

#include "temp_program_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// The settings file as text, CR LF kept.
QString FileText(const TempProgramFolder& dir, const QString& name = QStringLiteral("tvnk.ini")) {
    // Decodes the test folder's bytes from CP932, the settings files' stored form, so Japanese
    // text can be compared as it is written.
    return FromCp932(dir.readBytes(name));
}

// The key names of a settings file, in file order.
QStringList KeyOrder(const QString& text) {
    QStringList keys;
    // Lines are split at CR LF. Section headers carry no "=" and are skipped, so the keys of all
    // sections come out as one list.
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Requiring eq > 0 also passes over a line that begins with "=".
        if (const qsizetype eq = line.indexOf(u'='); eq > 0)
            keys.append(line.left(eq));
    }
    return keys;
}

} // namespace

TEST(ConfigStart, UserFilesAreMadeOnceAndTheSharedOnesWithoutAUser) {
    TempProgramFolder dir;
    dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=shared\r\n"));
    dir.mkdir(QStringLiteral("alarm"));

    // With no user, the shared settings file and the root alarm folder are used, and the current
    // user stays empty.
    const Result<ConfigPaths> none = PrepareConfigFiles(dir.folder(), QString());
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value.SettingsFileName, QStringLiteral("tvnk.ini"));
    EXPECT_EQ(none.value.AlarmFolder, QStringLiteral("alarm\\"));
    EXPECT_TRUE(none.value.CurrentUser.isEmpty());

    const Result<ConfigPaths> user = PrepareConfigFiles(dir.folder(), QStringLiteral(" user1 "));
    ASSERT_TRUE(user.ok()) << user.error.toStdString();
    EXPECT_EQ(user.value.CurrentUser, QStringLiteral("user1"));
    EXPECT_EQ(user.value.SettingsFileName, QStringLiteral("user1_tvnk.ini"));
    EXPECT_EQ(user.value.AlarmFolder, QStringLiteral("alarm\\user1\\"));
    // A new user's settings start as a byte-for-byte copy of the shared file.
    EXPECT_EQ(dir.readBytes(QStringLiteral("user1_tvnk.ini")), dir.readBytes(QStringLiteral("tvnk.ini")));
    EXPECT_TRUE(QFileInfo(dir.path(QStringLiteral("alarm\\user1"))).isDir());

    // An existing per-user file is the user's own: nothing is copied over it.
    WriteIni(QStringLiteral("CONFIG"), QStringLiteral("Title"), QStringLiteral("mine"),
             dir.path(QStringLiteral("user1_tvnk.ini")));
    ASSERT_TRUE(PrepareConfigFiles(dir.folder(), QStringLiteral("user1")).ok());
    // Reading back "mine" after the second start shows the template is copied only while the
    // user's file is absent.
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("Title"),
                      dir.path(QStringLiteral("user1_tvnk.ini"))),
              QStringLiteral("mine"));

    // Without the shared template a new user cannot start; the message names the file.
    TempProgramFolder empty;
    const Result<ConfigPaths> missing = PrepareConfigFiles(empty.folder(), QStringLiteral("user1"));
    EXPECT_FALSE(missing.ok());
    // The error text contains the template's file name.
    EXPECT_TRUE(missing.error.contains(QStringLiteral("tvnk.ini")));
}

TEST(ConfigStart, AProgramFolderWithABackslashInItsPathIsTheConfigurationsToo) {
    // Off Windows "a\b" is one folder's name: the configuration must not take it for two and fall
    // back to the user's folder.
    TempProgramFolder base;
    // The folder is named "a\b" with a literal backslash and sits under "x".
    const QString folder = base.path(QString()) + QStringLiteral("x/a\\b/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("alarm")));
    QFile settings(folder + QStringLiteral("tvnk.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(ToCp932(S(u"[CONFIG]\r\nMember=さくら,\r\nMemberDir=sample,\r\n")));
    settings.close();

    // The last install place, a "home" folder under the test base, is checked below to still not
    // exist, which shows no fallback to it was made.
    const Result<ProgramFolder> opened =
        OpenProgramFolder(InstallPlaces{folder, QString(), QString(), base.path(QStringLiteral("home"))});
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    EXPECT_EQ(opened.value.root(), folder);
    // program() resolves under the same root, so the backslash did not split the path.
    EXPECT_EQ(opened.value.program(u"pemika"), folder + QStringLiteral("pemika"));
    const Result<ConfigPaths> paths = PrepareConfigFiles(opened.value, QStringLiteral("user1"));
    ASSERT_TRUE(paths.ok()) << paths.error.toStdString();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("alarm/user1")).isDir());
    const MemberTables members = LoadMembers(opened.value.path(paths.value.SettingsFileName));
    // Member tables start with an empty entry, so "sample" sits at index 1.
    EXPECT_EQ(members.MemberDirs, (QStringList{QString(), QStringLiteral("sample")}));
    EXPECT_FALSE(QFileInfo::exists(base.path(QStringLiteral("home"))));
}

TEST(ConfigStart, MemberTablesFollowTheCommasAndTheFolderList) {
    // Each case gives the Member and MemberDir values and the names and folders expected after the
    // leading empty entry.
    struct Case {
        const char16_t* member;
        const char16_t* memberDir;
        QStringList names;
        QStringList dirs;
    };
    const Case cases[] = {
        {u"さくら,もも,", u"sample,team,", {S(u"さくら"), S(u"もも")}, {S(u"sample"), S(u"team")}},
        // Text after the last comma is no entry.
        {u"さくら,もも", u"sample,team", {S(u"さくら")}, {S(u"sample")}},
        {u"", u"", {}, {}},
        // Fewer names than folders: the count follows the folders, the names are empty.
        {u"さくら,", u"sample,team,", {S(u"さくら"), QString()}, {S(u"sample"), S(u"team")}},
        // Entries keep their own blanks; the value as a whole is trimmed.
        {u"  a ,b,  ", u" x ,y,", {S(u"a "), S(u"b")}, {S(u"x "), S(u"y")}},
    };
    // Example for the last case: "  a ,b,  " is trimmed to "a ,b,", which splits into "a " and
    // "b"; the empty text after the final comma makes no entry.
    for (const Case& c : cases) {
        TempProgramFolder dir;
        dir.write(
            QStringLiteral("tvnk.ini"),
            QStringLiteral("[CONFIG]\r\nMember=%1\r\nMemberDir=%2\r\n").arg(S(c.member), S(c.memberDir)));
        const MemberTables tables = LoadMembers(dir.path(QStringLiteral("tvnk.ini")));
        SCOPED_TRACE(S(c.member).toStdString());
        // MemberCount follows the folder list, as in the case where one name meets two folders.
        EXPECT_EQ(tables.MemberCount, c.dirs.size());
        // Index 0 is always an empty placeholder, so members are numbered from 1.
        EXPECT_EQ(tables.MemberNames, QStringList{QString()} + c.names);
        EXPECT_EQ(tables.MemberDirs, QStringList{QString()} + c.dirs);
    }
}

// Names are padded with spaces to 20 CP932 bytes before "-- " and the folder; a longer name is not
// cut.
TEST(MemberList, EntriesPadTheNameToTwentyBytesAndSplitBack) {
    // Five half-width characters: fifteen spaces before the mark.
    EXPECT_EQ(MemberListEntry(u"abcde", u"kei"),
              QStringLiteral("abcde") + QString(15, u' ') + QStringLiteral("-- kei"));
    // Full-width characters count two bytes each.
    EXPECT_EQ(MemberListEntry(u" さくら ", u"sample"), S(u"さくら") + QString(14, u' ') + S(u"-- sample"));
    // Twenty full-width characters are forty bytes: no spaces at all.
    const QString wide = QString(20, QChar(0x3042));
    // Forty bytes already pass twenty, so there is no padding and the mark follows the name
    // directly.
    EXPECT_EQ(MemberListEntry(wide, u"kei"), wide + QStringLiteral("-- kei"));
    // Splitting at the first "--" gives back both parts without the padding, even a folder with a
    // space in it.
    EXPECT_EQ(SplitMemberListEntry(MemberListEntry(wide, u"kei")),
              (MemberListParts{wide, QStringLiteral("kei")}));
    EXPECT_EQ(SplitMemberListEntry(MemberListEntry(u"abcde", u"my dir")),
              (MemberListParts{QStringLiteral("abcde"), QStringLiteral("my dir")}));
    // A half-width katakana is one byte.
    EXPECT_EQ(MemberListEntry(u"ｻｸﾗ", u"s"), S(u"ｻｸﾗ") + QString(17, u' ') + QStringLiteral("-- s"));
}

TEST(MemberList, NamesThatWouldBreakTheStoredListsAreRefused) {
    struct Case {
        const char16_t* name;
        const char16_t* dir;
        bool accepted;
    };
    // Each case is one name and folder, with whether AddMemberEntry takes them.
    const Case cases[] = {
        {u"さくら", u"sample", true},
        {u"a-b", u"my-dir", true},
        {u"a,b", u"kei", false},                  // would split into two members
        {u"a--b", u"kei", false},                 // the line splits at the first "--"
        {u"abcdefghijklmnopqrs-", u"kei", false}, // twenty bytes ending in "-" meet the mark
        {u"a\"b", u"kei", false},
        {u"a@nb", u"kei", false},
        {u"kei", u"a,b", false},
        {u"kei", u"a--b", false},
        {u"kei", u"..", false},
        {u"kei", u"../etc", false},
        {u"kei", u"a\\b", false},
        {u"kei", u"a/b", false},
        {u"kei", u"c:", false},
        {u"kei", u"a\"b", false},
        {u"kei", u"a@nb", false},
        {u"kei", u".", false}, // "movie" itself: its pictures would be renamed
        {u"kei", u" . ", false},
        {u"kei", u".hidden", true},
        {u"kei", u"a*b", false}, // names Windows refuses
        {u"kei", u"a?b", false},
        {u"kei", u"a<b", false},
        {u"kei", u"a>b", false},
        {u"kei", u"a|b", false},
        {u"Zoë", u"zoe", false}, // no CP932 form: stored as "?"
        {u"kei", u"café", false},
        {u"kei", u"😀", false},
        {u"ｻｸﾗ～①", u"ﾃﾞｨﾚｸﾄﾘ", true}, // CP932 has these
    };
    // A fresh list for each case. An accepted pair adds exactly one line; a refused pair adds none
    // and returns a message.
    for (const Case& c : cases) {
        QStringList entries;
        const QString problem = AddMemberEntry(entries, S(c.name), S(c.dir));
        SCOPED_TRACE((S(c.name) + u' ' + S(c.dir)).toStdString());
        EXPECT_EQ(problem.isEmpty(), c.accepted) << problem.toStdString();
        EXPECT_EQ(entries.size(), c.accepted ? 1 : 0);
    }
    // The message names the character it refuses, whole.
    QStringList entries;
    // "ë" has no CP932 form, and the message quotes it between 「 and 」.
    EXPECT_NE(AddMemberEntry(entries, S(u"Zoë"), QStringLiteral("zoe")).indexOf(S(u"「ë」")), -1);
    // The emoji is a surrogate pair in UTF-16. The quote holds both halves, not just one of them.
    EXPECT_NE(AddMemberEntry(entries, QStringLiteral("kei"), S(u"x😀")).indexOf(S(u"「😀」")), -1);
    // IsUsableMemberDir refuses empty and blank folders, which AddMemberEntry instead passes over
    // without a message.
    EXPECT_FALSE(IsUsableMemberDir(u""));
    EXPECT_FALSE(IsUsableMemberDir(u"  "));
    EXPECT_FALSE(IsUsableMemberDir(u"../x"));
    EXPECT_TRUE(IsUsableMemberDir(u"back"));
}

TEST(MemberList, AddIgnoresBlanksAndRefusesTheSameLineTwice) {
    QStringList entries;
    // A blank name or an empty folder gives no message and adds nothing.
    EXPECT_TRUE(AddMemberEntry(entries, QStringLiteral("  "), QStringLiteral("kei")).isEmpty());
    EXPECT_TRUE(AddMemberEntry(entries, QStringLiteral("kei"), QString()).isEmpty());
    EXPECT_TRUE(entries.isEmpty());

    // Name and folder are trimmed before comparing, so "kei" and "k" match the line made from "
    // kei " and " k ".
    EXPECT_TRUE(AddMemberEntry(entries, QStringLiteral(" kei "), QStringLiteral(" k ")).isEmpty());
    EXPECT_EQ(AddMemberEntry(entries, QStringLiteral("kei"), QStringLiteral("k")),
              S(u"メンバーリストに同じものが存在します"));
    // One folder under two names, one name with two folders: both are different lines.
    EXPECT_TRUE(AddMemberEntry(entries, QStringLiteral("kei2"), QStringLiteral("k")).isEmpty());
    EXPECT_TRUE(AddMemberEntry(entries, QStringLiteral("kei"), QStringLiteral("k2")).isEmpty());
    // The duplicate was not added, so three lines remain.
    EXPECT_EQ(entries.size(), 3);
}

TEST(BasicSettings, ConfirmWritesTheKeysInOrderWithACommaAfterEachEntry) {
    TempProgramFolder dir;
    dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nSplashSV=1\r\n"));
    const QString file = dir.path(QStringLiteral("tvnk.ini"));
    // Values: a title with blanks, a message with the "@crlf" mark, one entry with a twenty-wide
    // name, and both flags on.
    BasicSettings values{
        QStringLiteral("  My title "),
        S(u"消すよ@crlf本当に？"),
        S(u" 警告2 "),
        S(u"警告3"),
        {MemberListEntry(u"さくら", u"sample"), MemberListEntry(QString(20, QChar(0x3042)), u"team")},
        true,
        true};
    ASSERT_TRUE(SaveBasicSettings(file, values).isEmpty());
    // Missing keys are appended after the existing SplashSV, in the page's order. Title and
    // KeiMes3 are trimmed and "@crlf" is kept as text. Each name and each folder is followed by a
    // comma. The twenty-wide name is stored without padding, and the flags are written as 1.
    EXPECT_EQ(FileText(dir), S(u"[CONFIG]\r\nSplashSV=1\r\nTitle=My title\r\nKeiMes2=消すよ@crlf本当に？\r\n"
                               u"KeiMes3=警告2\r\nKeiMes5=警告3\r\n") +
                                 S(u"Member=さくら,") + QString(20, QChar(0x3042)) +
                                 S(u",\r\nMemberDir=sample,team,\r\nSyukujituAuto=1\r\nWakeSV=1\r\n"));
    // Reading back gives the same entries, rebuilt from the Member and MemberDir lists.
    EXPECT_EQ(LoadMembers(file).MemberDirs, (QStringList{QString(), S(u"sample"), S(u"team")}));
    const BasicSettings loaded = LoadBasicSettings(file, LoadMembers(file));
    EXPECT_EQ(loaded.entries, values.entries);
    EXPECT_TRUE(loaded.SyukujituAuto);
    EXPECT_TRUE(loaded.WakeSV);

    // An empty list writes empty values; existing keys are rewritten where they stand.
    values.entries.clear();
    values.SyukujituAuto = false;
    values.WakeSV = false;
    ASSERT_TRUE(SaveBasicSettings(file, values).isEmpty());
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("Member"), file), QString());
    // These keys already exist, so they are rewritten in place and stay at the end of the file.
    EXPECT_TRUE(
        FileText(dir).endsWith(QStringLiteral("Member=\r\nMemberDir=\r\nSyukujituAuto=0\r\nWakeSV=0\r\n")));
    EXPECT_FALSE(LoadBasicSettings(file, LoadMembers(file)).SyukujituAuto);
    EXPECT_FALSE(LoadBasicSettings(file, LoadMembers(file)).WakeSV);
    // Empty lists give no members.
    EXPECT_EQ(LoadMembers(file).MemberCount, 0);
}

TEST(BasicSettings, AWriteThatFailsIsReportedWithTheKey) {
    TempProgramFolder dir;
    // A folder where the file should be: nothing can be written there.
    dir.mkdir(QStringLiteral("tvnk.ini"));
    const QString error = SaveBasicSettings(dir.path(QStringLiteral("tvnk.ini")), BasicSettings{});
    // The message names the key Title as well as the file.
    EXPECT_TRUE(error.contains(QStringLiteral("Title"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("tvnk.ini"))) << error.toStdString();
}

TEST(BasicSettings, ConfirmWritesOnlyWhatThePageChangedSoNewerKeysOfTheOtherProgramStay) {
    TempProgramFolder dir;
    dir.write(QStringLiteral("tvnk.ini"), S(u"[CONFIG]\r\nTitle=予定\r\nKeiMes2=二\r\nMember=さくら,\r\n"
                                            u"MemberDir=sample,\r\nSyukujituAuto=0\r\nWakeSV=0\r\n"));
    const QString file = dir.path(QStringLiteral("tvnk.ini"));
    // `loaded` is the page's state when it was shown.
    const BasicSettings loaded = LoadBasicSettings(file, LoadMembers(file));
    // The other program's write after the page was shown.
    ASSERT_EQ(
        WriteIniKeys(file, {{QStringLiteral("CONFIG"), QStringLiteral("KeiMes2"), S(u"他方"), {}},
                            {QStringLiteral("CONFIG"), QStringLiteral("WakeSV"), QStringLiteral("1"), {}}}),
        QString());
    BasicSettings values = loaded;
    values.Title = S(u" 新しい題 ");
    values.SyukujituAuto = true;
    // With `loaded` as the baseline, only Title and SyukujituAuto differ from it, so only they are
    // written. KeiMes2 and WakeSV keep the other program's values.
    ASSERT_EQ(SaveBasicSettings(file, values, loaded), QString());
    EXPECT_EQ(FileText(dir), S(u"[CONFIG]\r\nTitle=新しい題\r\nKeiMes2=他方\r\nMember=さくら,\r\n"
                               u"MemberDir=sample,\r\nSyukujituAuto=1\r\nWakeSV=1\r\n"));
}

TEST(ScreenSettings, ConfirmWritesOnlyWhatThePageChanged) {
    TempProgramFolder dir;
    dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nWPSE1=a.jpg\r\nWP1=b.jpg\r\n"));
    const QString file = dir.path(QStringLiteral("tvnk.ini"));
    const ScreenSettings loaded = LoadScreenSettings(file);
    // Another write to WPSE1 after the page loaded; the expected file keeps c.jpg.
    ASSERT_EQ(WriteIni(QStringLiteral("CONFIG"), QStringLiteral("WPSE1"), QStringLiteral("c.jpg"), file),
              QString());
    ScreenSettings values = loaded;
    // pictures[4] is stored as WP1 and colours[5] as CalBackColor2, as the expected file shows.
    values.pictures[4] = QStringLiteral("jan.bmp");
    values.colours[5] = QStringLiteral("001,002,003");
    ASSERT_EQ(SaveScreenSettings(file, values, loaded), QString());
    EXPECT_EQ(FileText(dir),
              QStringLiteral("[CONFIG]\r\nWPSE1=c.jpg\r\nWP1=jan.bmp\r\nCalBackColor2=001,002,003\r\n"));
    // Nothing changed: nothing written, not even a missing file.
    EXPECT_EQ(SaveScreenSettings(dir.path(QStringLiteral("none.ini")), loaded, loaded), QString());
    EXPECT_FALSE(dir.exists(QStringLiteral("none.ini")));
}

TEST(ScreenSettings, ColoursReadFromTheirByteColumns) {
    struct Case {
        const char16_t* value;
        ColourParts colour;
    };
    // Columns are split at commas. A column that is not a number reads as 0, one out of range is
    // clamped to 0..255, and a missing column reads as 0. Example: "12a,034,x56" gives 0, 34, 0.
    const Case cases[] = {
        {u"255,000,128", {255, 0, 128}}, {u"255", {255, 0, 0}},           {u"", {0, 0, 0}},
        {u"   ,abc,012", {0, 0, 12}},    {u"999,-20,300", {255, 0, 255}}, {u"12a,034,x56", {0, 34, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.value).toStdString());
        EXPECT_EQ(ReadColour(S(c.value)), c.colour);
    }
    // FormatColour pads each part to three digits.
    EXPECT_EQ(FormatColour({255, 0, 128}), QStringLiteral("255,000,128"));
    EXPECT_EQ(FormatColour({0, 0, 0}), QStringLiteral("000,000,000"));
}

TEST(ScreenSettings, DescriptionsNameTheSlotAndTheItem) {
    // Slot 3 is the winter wallpaper; slots 4 to 15 are the January to December calendar pictures.
    EXPECT_EQ(SlotDescription(3), S(u"カレンダー画面で日付が冬(１月～３月)の時の背景画像を設定します"));
    EXPECT_EQ(SlotDescription(4), S(u"１月のカレンダー画像を設定します\nカレンダー画像とは、カレンダーの左側"
                                    u"に表示している画像のことです"));
    EXPECT_TRUE(SlotDescription(15).startsWith(S(u"１２月のカレンダー画像を設定します\n")));
    // There are sixteen slots, and index 0 is the spring wallpaper.
    EXPECT_EQ(PictureSlotNames().size(), 16);
    EXPECT_EQ(PictureSlotNames()[0], S(u"春の壁紙(４月～６月)"));
    EXPECT_EQ(PictureSlotNames()[15], S(u"１２月のカレンダー画像"));
    EXPECT_EQ(ColorItemNames()[5], S(u"カレンダーラインカラー"));
    EXPECT_EQ(ItemDescription(5),
              S(u"数字が書いてある所の背景色以外の場所の部分の色です\nそれがラインカラーになります"));
    // "～" is the full-width tilde, 0x81 0x60 in the stored form.
    EXPECT_TRUE(ToCp932(PictureSlotNames()[0]).contains(QByteArray("\x81\x60")));
}

TEST(ScreenSettings, ConfirmWritesAllTwentyTwoKeysInOrder) {
    TempProgramFolder dir;
    // The calendar's own spelling "Wp3" is kept when the key is rewritten.
    dir.write(QStringLiteral("tvnk.ini"),
              QStringLiteral("[CONFIG]\r\nWp3=old.jpg\r\nSc1FontColorSE2=255,000,128\r\n"
                             "CalBackColor1=   ,abc,012\r\n[OTHER]\r\nx=1\r\n"));
    const QString file = dir.path(QStringLiteral("tvnk.ini"));
    // pictures[6] reads the key spelled "Wp3", and colours[1] reads Sc1FontColorSE2.
    ScreenSettings values = LoadScreenSettings(file);
    EXPECT_EQ(values.pictures[6], QStringLiteral("old.jpg"));
    EXPECT_EQ(values.colours[1], QStringLiteral("255,000,128"));
    values.pictures[0] = QStringLiteral(" spring.jpg ");
    // Only pictures[0] changed, but with no baseline given every key is written.
    ASSERT_TRUE(SaveScreenSettings(file, values).isEmpty());

    const QString text = FileText(dir);
    // Existing keys keep their place. The rest follow in slot order, skipping those already
    // present, and go before the [OTHER] section, whose x stays last. 4 WPSE, 12 WP, 4
    // Sc1FontColorSE and 2 CalBackColor keys make the 22.
    QStringList expected{QStringLiteral("Wp3"), QStringLiteral("Sc1FontColorSE2"),
                         QStringLiteral("CalBackColor1")};
    for (int n = 1; n <= 4; ++n)
        expected.append(QStringLiteral("WPSE%1").arg(n));
    for (int n = 1; n <= 12; ++n) {
        if (n != 3)
            expected.append(QStringLiteral("WP%1").arg(n));
    }
    for (int n = 1; n <= 4; ++n) {
        if (n != 2)
            expected.append(QStringLiteral("Sc1FontColorSE%1").arg(n));
    }
    expected.append(QStringLiteral("CalBackColor2"));
    expected.append(QStringLiteral("x"));
    EXPECT_EQ(KeyOrder(text), expected);
    EXPECT_TRUE(text.contains(QStringLiteral("WPSE1=spring.jpg\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Sc1FontColorSE2=255,000,128\r\n")));
    // The rewritten "Wp3" key still reads back as the same picture.
    EXPECT_EQ(LoadScreenSettings(file).pictures[6], QStringLiteral("old.jpg"));
}
