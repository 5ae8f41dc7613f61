#include "foundation/profile_file.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

const QString kConfig = QStringLiteral("CONFIG");

class ProfileFile : public ::testing::Test {
protected:
    QString file() const { return m_dir.path(QStringLiteral("tvnk.ini")); }
    void write(const char16_t* text) const { m_dir.write(QStringLiteral("tvnk.ini"), S(text)); }
    QString read(const char16_t* key) const { return ReadIni(kConfig, S(key), file()); }
    QString text() const { return FromCp932(m_dir.readBytes(QStringLiteral("tvnk.ini"))); }
    TempProgramFolder m_dir;
};

} // namespace

TEST_F(ProfileFile, ReadsValuesTheWayTheStoredFilesExpect) {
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
    EXPECT_EQ(read(u"Quoted"), S(u"  kept inside  "));
    EXPECT_EQ(read(u"Single"), S(u"x"));
    EXPECT_EQ(read(u"Half"), S(u"\"open"));
    EXPECT_EQ(read(u"KEIMES1"), S(u"朝です@crlfおはよう"));
    EXPECT_EQ(read(u"Hidden"), QString());
    EXPECT_EQ(read(u"Dup"), S(u"first"));
    EXPECT_EQ(read(u"Later"), QString()); // only the first matching section counts
    EXPECT_EQ(ReadIni(kConfig, QStringLiteral("Title"), m_dir.path(QStringLiteral("none.ini"))), QString());
}

TEST_F(ProfileFile, LongValuesReadWhole) {
    // A long member list must not be cut at 254 bytes and then saved back cut.
    QString members;
    for (int i = 0; i < 60; ++i)
        members += S(u"メンバー") + QString::number(i) + u',';
    ASSERT_GT(ToCp932(members).size(), 254);
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("Member"), members, file()), QString());
    EXPECT_EQ(read(u"Member"), members);
}

TEST_F(ProfileFile, WriteCreatesTheFileAndTheSection) {
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("MrqColor"), QStringLiteral("2"), file()), QString());
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")), QByteArray("[CONFIG]\r\nMrqColor=2\r\n"));

    write(u"[Other]\r\na=1");
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("Only"), QStringLiteral("0"), file()), QString());
    EXPECT_EQ(text(), S(u"[Other]\r\na=1\r\n\r\n[CONFIG]\r\nOnly=0\r\n"));
}

TEST_F(ProfileFile, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    write(u"; 設定\r\n[CONFIG]\r\nTitle = 予定\r\nmrqcolor=3\r\n  ; note\r\nOnly=1\r\n\r\n[Other]\nx=1\n");
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("MrqColor"), QStringLiteral("5"), file()), QString());
    EXPECT_EQ(text(), S(u"; 設定\r\n[CONFIG]\r\nTitle = 予定\r\nmrqcolor=5\r\n  ; "
                        u"note\r\nOnly=1\r\n\r\n[Other]\r\nx=1\r\n"));
    // A new key goes to the end of its section, before the blank line that closes it.
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("MesBoardGraphic"), QStringLiteral("mesboard.bmp"), file()),
              QString());
    EXPECT_EQ(read(u"MesBoardGraphic"), S(u"mesboard.bmp"));
    EXPECT_TRUE(text().contains(S(u"Only=1\r\nMesBoardGraphic=mesboard.bmp\r\n\r\n[Other]")));
}

TEST_F(ProfileFile, BytesThatAreNotCp932SurviveARewriteOfAnotherKey) {
    QByteArray bytes("[CONFIG]\r\nOdd=\xFD\xFE\r\nA=1\r\n");
    m_dir.writeBytes(QStringLiteral("tvnk.ini"), bytes);
    ASSERT_EQ(WriteIni(kConfig, QStringLiteral("A"), QStringLiteral("2"), file()), QString());
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")), QByteArray("[CONFIG]\r\nOdd=\xFD\xFE\r\nA=2\r\n"));
}

TEST_F(ProfileFile, WriteRefusesALineBreakAndReportsAnUnwritableFile) {
    write(u"[CONFIG]\r\nTitle=a\r\n");
    EXPECT_FALSE(WriteIni(kConfig, QStringLiteral("Title"), S(u"x\r\nOnly=9"), file()).isEmpty());
    EXPECT_EQ(read(u"Title"), S(u"a"));
    EXPECT_EQ(read(u"Only"), QString());
    EXPECT_FALSE(
        WriteIni(kConfig, QStringLiteral("Title"), S(u"x"), m_dir.path(QStringLiteral("no/such/dir.ini")))
            .isEmpty());
}
