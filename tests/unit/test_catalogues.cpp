/*
 * Checks how LoadCatalogues turns the [CONFIG] keys of tvnk.ini, the picture folders under
 * "movie\", the alarm folder's today.txt and message.txt into Catalogues and Settings. Each test
 * builds a TempProgramFolder and goes through Load, which rewrites tvnk.ini on every call, so one
 * folder can be loaded again with other keys. Besides the loaded lists and counts, the tests check
 * that look-ups past the end give the empty text and that each load failure names the key or file
 * at fault.
 */
#include "calendar/core/catalogues.h"
#include "calendar/core/schedule_files.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

const StartupPaths kShared{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"), QStringLiteral("movie\\")};

// The error text is empty on success; the two outputs are filled by the same call.
struct Loaded {
    QString error;
    Catalogues catalogues;
    Settings settings;
};

Loaded Load(const TempProgramFolder& dir, const QString& keys, QDate today = QDate(2002, 1, 5)) {
    dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\n") + keys);
    Loaded loaded;
    loaded.error = LoadCatalogues(dir.folder(), kShared, today, loaded.catalogues, loaded.settings);
    return loaded;
}

// Twelve comma-ended face marks, the fewest a load accepts, so tests about other keys do not fail
// on Kao.
const QString kKao = QStringLiteral("Kao=a,b,c,d,e,f,g,h,i,j,k,l,\r\n");

} // namespace

// Only entries followed by a comma are taken: "Member=A,B" keeps A and drops B. Member lists start
// with an empty slot 0, so "x,,y," gives four entries and MemberCount 3. Holidays have no such
// slot: an empty key gives {""} and count -1, one entry gives count 0.
TEST(Catalogues, ListsTakeEveryCommaEndedEntry) {
    TempProgramFolder dir;
    const Loaded l = Load(dir, kKao + QStringLiteral("Member=A,B\r\nMemberDir=x,,y,\r\nSyukujitu=\r\n"));
    ASSERT_EQ(l.error, QString());
    EXPECT_EQ(l.catalogues.MemberNames, (QStringList{QString(), S(u"A")}));
    EXPECT_EQ(l.catalogues.MemberDirs, (QStringList{QString(), S(u"x"), QString(), S(u"y")}));
    EXPECT_EQ(l.catalogues.MemberCount, 3);
    EXPECT_EQ(l.catalogues.Holidays, QStringList{QString()});
    EXPECT_EQ(l.catalogues.HolidayCount, -1);
    // Look-ups past the end give the empty text.
    EXPECT_EQ(l.catalogues.MemberName(2), QString());
    EXPECT_EQ(l.catalogues.MemberName(-1), QString());
    EXPECT_EQ(l.catalogues.FaceMark(12), QString());
    EXPECT_EQ(l.catalogues.Holiday(5), QString());
    EXPECT_EQ(l.catalogues.Message(3), QString());
    EXPECT_EQ(l.catalogues.MemberPicture(0, 9), QString());
    EXPECT_EQ(l.catalogues.MemberPictureCount(9), -1);

    const Loaded h = Load(dir, kKao + QStringLiteral("Syukujitu=01/01,\r\n"));
    EXPECT_EQ(h.catalogues.Holidays, QStringList{S(u"01/01")});
    EXPECT_EQ(h.catalogues.HolidayCount, 0);
}

// Accepted entries are two-digit month and day with a slash, a real date in a leap year (02/29
// yes, 02/30 and 04/31 no), outer spaces allowed; "-" and "-2xyz" after the slash are also
// accepted.
TEST(Catalogues, HolidayEntriesNoMonthCanShowAreNamed) {
    struct Case {
        const char16_t* entry;
        bool read;
    } cases[] = {
        {u"01/01", true},  {u"02/29", true},  {u" 12/31 ", true}, {u"05/-", true},   {u"01/-2xyz", true},
        {u"13/01", false}, {u"00/10", false}, {u"02/30", false},  {u"04/31", false}, {u"1/05", false},
        {u"01-05", false}, {u"01/5", false},  {u"01/055", false}, {u"ab/cd", false}, {u"元日", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHolidayEntry(QString::fromUtf16(c.entry)), c.read)
            << QString::fromUtf16(c.entry).toStdString();

    TempProgramFolder dir;
    // Unreadable entries are collected trimmed, in file order; empty entries and readable ones are
    // not listed.
    const Loaded l = Load(dir, kKao + S(u"Syukujitu=01/01, 13/01 ,05/-,,元日,\r\n"));
    ASSERT_EQ(l.error, QString());
    EXPECT_EQ(l.catalogues.UnreadHolidays, (QStringList{S(u"13/01"), S(u"元日")}));
    const QString text = UnreadHolidaysText(l.catalogues.UnreadHolidays);
    EXPECT_TRUE(text.contains(S(u"Syukujitu"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S(u"「13/01」「元日」"))) << text.toStdString();
    EXPECT_EQ(UnreadHolidaysText({}), QString());
}

TEST(Catalogues, FaceMarksNeedTwelveEntries) {
    TempProgramFolder dir;
    // Extra entries past twelve are tolerated; index 11 is the twelfth.
    const Loaded thirteen = Load(dir, QStringLiteral("Kao=a,b,c,d,e,f,g,h,i,j,k,(^_^),m,\r\n"));
    ASSERT_EQ(thirteen.error, QString());
    EXPECT_EQ(thirteen.catalogues.FaceMark(11), S(u"(^_^)"));
    const Loaded eleven = Load(dir, QStringLiteral("Kao=a,b,c,d,e,f,g,h,i,j,k,\r\n"));
    EXPECT_TRUE(eleven.error.contains(QStringLiteral("「Kao」"))) << eleven.error.toStdString();
}

// team2.jpg is missing, so team counts only 0 and 1 (count 1); band0 to band4 gives 4; a folder
// with no pictures gives -1. MemberPicture takes the picture number first and the member index
// second.
TEST(Catalogues, MemberPicturesStopAtTheFirstGap) {
    TempProgramFolder dir;
    for (const char* name : {"team0.jpg", "team1.jpg", "team3.jpg"})
        dir.write(QStringLiteral("movie\\team\\") + QString::fromLatin1(name), QStringLiteral("jpg"));
    for (int p = 0; p < 5; ++p)
        dir.write(QStringLiteral("movie\\band\\band%1.jpg").arg(p), QStringLiteral("jpg"));
    const Loaded l = Load(dir, kKao + QStringLiteral("MemberDir=team,band,nobody,\r\n"));
    ASSERT_EQ(l.error, QString());
    EXPECT_EQ(l.catalogues.MemberPictureCount(0), 1);
    EXPECT_EQ(l.catalogues.MemberPictureCount(1), 4);
    EXPECT_EQ(l.catalogues.MemberPictureCount(2), -1);
    EXPECT_EQ(l.catalogues.MemberPicture(1, 0), dir.path(QStringLiteral("movie\\team\\team1.jpg")));
    EXPECT_EQ(l.catalogues.MemberPicture(2, 0), QString());
    EXPECT_EQ(l.catalogues.MemberPicture(4, 1), dir.path(QStringLiteral("movie\\band\\band4.jpg")));
}

// The folder name and the file-name prefix both keep "a%2b" as written; a%2b0 and a%2b1 give count
// 1.
TEST(Catalogues, FolderNamesHoldingPercentAndADigitFindTheirPictures) {
    TempProgramFolder dir;
    for (int p = 0; p < 2; ++p)
        dir.write(QStringLiteral("movie\\a%2b\\a%2b") + QString::number(p) + QStringLiteral(".jpg"),
                  QStringLiteral("jpg"));
    const Loaded l = Load(dir, kKao + QStringLiteral("MemberDir=a%2b,\r\n"));
    ASSERT_EQ(l.error, QString());
    EXPECT_EQ(l.catalogues.MemberPictureCount(0), 1);
    EXPECT_EQ(l.catalogues.MemberPicture(1, 0), dir.path(QStringLiteral("movie\\a%2b\\a%2b1.jpg")));
}

TEST(Catalogues, ASettingsFileThatCannotBeReadIsNamedWithTheReason) {
    TempProgramFolder dir;
    // A folder where the file belongs: unreadable even for an administrator.
    dir.mkdir(QStringLiteral("tvnk.ini"));
    Loaded l;
    l.error = LoadCatalogues(dir.folder(), kShared, QDate(2002, 1, 5), l.catalogues, l.settings);
    EXPECT_TRUE(l.error.contains(dir.path(QStringLiteral("tvnk.ini")))) << l.error.toStdString();
    // The load stops at the unreadable file, before any key is checked.
    EXPECT_FALSE(l.error.contains(QStringLiteral("Kao"))) << l.error.toStdString();
}

TEST(Catalogues, TodaysMessageAndTheMessageBarTexts) {
    TempProgramFolder dir;
    dir.writeRecords(QStringLiteral("alarm\\today.txt"),
                     {kHeaderRecord.toString(), S(u"2002/01/05--おはよう")});
    dir.write(QStringLiteral("message.txt"), QStringLiteral("hello, world\r\n\"  padded  \"\r\n"));
    const Loaded today = Load(dir, kKao);
    EXPECT_EQ(today.settings.TodayMessage, S(u"おはよう"));
    EXPECT_EQ(today.catalogues.Messages, (QStringList{S(u"hello"), S(u"world"), S(u"padded")}));
    EXPECT_EQ(today.catalogues.MessageCount, 3);

    QFile::remove(dir.path(QStringLiteral("message.txt")));
    // With no message file and a day with no record, Messages holds one empty text and
    // MessageCount is 0.
    const Loaded other = Load(dir, kKao, QDate(2002, 1, 6));
    EXPECT_EQ(other.settings.TodayMessage, QString());
    EXPECT_EQ(other.catalogues.Messages, QStringList{QString()});
    EXPECT_EQ(other.catalogues.MessageCount, 0);
}
