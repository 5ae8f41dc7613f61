/*
 * Tests of the text helpers. They cover blank checks and trimming, decimal parsing, rounding into
 * 16 bits, and the Left/Mid/Right/Find helpers that count positions in CP932 bytes. They also
 * cover replacing, line-break markers, path splitting and width and case changes. A double-byte
 * character takes two positions, and a cut through one keeps only whole characters.
 */
#include "foundation/cp932.h"
#include "foundation/text.h"

#include <gtest/gtest.h>

using namespace pemika;

namespace {
// Turns a UTF-16 literal into a QString for comparisons.
QString S(const char16_t* text) {
    return QString::fromUtf16(text);
}
} // namespace

TEST(Text, BlankIsEmptyOrOnlySpaces) {
    EXPECT_TRUE(IsBlank(u""));
    EXPECT_TRUE(IsBlank(u"   "));
    EXPECT_FALSE(IsBlank(u" a "));
    EXPECT_FALSE(IsBlank(u"\t")); // only U+0020 pads the stored formats
    EXPECT_EQ(TrimSpaces(u"  a b  "), S(u"a b"));
}

// A text that is not wholly a decimal number gives 0, so "12abc" is 0, not 12. Hex (&H10),
// thousands commas and a bare "1e" or "-" are all refused, while an exponent, a leading '+' and a
// leading '.' are accepted. "1.23456" comes back as 1.2346, kept to four decimals.
TEST(Text, ToNumberReadsPlainDecimalsOnly) {
    struct Case {
        const char16_t* text;
        double value;
    } cases[] = {
        {u" 12 ", 12},       {u"064", 64},         {u"", 0},
        {u"abc", 0},         {u"12abc", 0},        {u"-120", -120},
        {u"1234.5", 1234.5}, {u"1.23456", 1.2346}, {u"1e3", 1000},
        {u"&H10", 0},        {u"1,000", 0},        {u"+7", 7},
        {u".5", 0.5},        {u"1e", 0},           {u"-", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ToNumber(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(Text, IntegerConversionRoundsHalvesToEvenAndChecksTheRange) {
    qint16 v = 0;
    EXPECT_TRUE(ToInt16(2.5, &v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(ToInt16(3.5, &v));
    EXPECT_EQ(v, 4);
    EXPECT_TRUE(ToInt16(-32768, &v));
    EXPECT_TRUE(ToInt16(32767, &v));
    EXPECT_FALSE(ToInt16(32768, &v));
    EXPECT_FALSE(ToInt16(-32769, &v));
}

TEST(Text, BytePositionsCountTheCp932Form) {
    EXPECT_EQ(LeftBytes(u"07:30@nhello", 5), S(u"07:30"));
    // Positions start at 1. "07:30@n" is 7 bytes, so byte 8 is 'h'. A length of 0 acts like no
    // length and takes the rest.
    EXPECT_EQ(MidBytes(u"07:30@nhello", 8, 0), S(u"hello"));
    EXPECT_EQ(MidBytes(u"07:30@nhello", 8), S(u"hello"));
    // A start past the end gives an empty string, and a length past the end is cut at the end.
    EXPECT_EQ(MidBytes(u"abc", 4), QString());
    EXPECT_EQ(MidBytes(u"abc", 2, 99), S(u"bc"));
    EXPECT_EQ(LeftBytes(u"abc", 9), S(u"abc"));
    EXPECT_EQ(RightBytes(u"abc", 9), S(u"abc"));
    EXPECT_EQ(RightBytes(u"file.wav", 3), S(u"wav"));
    // あ is two bytes and a is one: 2 + 1 = 3.
    EXPECT_EQ(ByteLength(u"あa"), 3);
    // A double-byte character counts as two positions.
    EXPECT_EQ(MidBytes(u"あいう", 3, 2), S(u"い"));
    // FindBytes returns the 1-based byte position of the match, and 0 when the text does not hold
    // it.
    EXPECT_EQ(FindBytes(u"あ,b", u","), 3);
}

TEST(Text, CutsInsideACharacterKeepWholeCharacters) {
    // a is byte 1 and あ takes bytes 2-3. Two bytes would split あ, so only "a" is kept.
    EXPECT_EQ(LeftBytes(u"aあい", 2), S(u"a"));
    EXPECT_EQ(LeftBytes(u"aあい", 4), S(u"aあ"));
    // The last three bytes are the second half of あ plus い, and only い is whole.
    EXPECT_EQ(RightBytes(u"aあい", 3), S(u"い"));
    EXPECT_EQ(MidBytes(u"aあい", 3, 3), S(u"い"));  // starts inside あ: begins at the next character
    EXPECT_EQ(MidBytes(u"aあい", 3, 2), QString()); // half of あ and half of い: nothing whole
    // Bytes 2-4 hold all of あ and half of い, which leaves あ.
    EXPECT_EQ(MidBytes(u"aあい", 2, 3), S(u"あ"));
    // A lead byte read on its own (0x85 before "@", 0x82 at the end) is one byte, kept whole.
    const QString lone = FromCp932("\x85@n\x82");
    // Each of the four bytes counts as one position.
    EXPECT_EQ(ByteLength(lone), 4);
    EXPECT_EQ(LeftBytes(lone, 1), lone.first(1));
    EXPECT_EQ(MidBytes(lone, 2, 2), S(u"@n"));
    EXPECT_EQ(RightBytes(lone, 1), lone.last(1));
    EXPECT_EQ(FindBytes(lone, u"@n"), 2);
}

TEST(Text, FindBytesMatchesOnlyWhereACharacterBegins) {
    EXPECT_EQ(FindBytes(u"a,b", u","), 2);
    EXPECT_EQ(FindBytes(u"abc", u","), 0);
    // "表" is 0x95 0x5C: its second byte is a backslash, which must not be found.
    EXPECT_EQ(FindBytes(u"表x", u"\\"), 0);
    EXPECT_EQ(FindBytes(u"表\\", u"\\"), 3);
    // "ア" is 0x83 0x41 and "@" 0x40: "@n" never matches inside a character.
    EXPECT_EQ(FindBytes(u"\u8340n@n", u"@n"), 4);
}

TEST(Text, ReplaceAllAndExpandLineBreaks) {
    EXPECT_EQ(ReplaceAll(u"07:30@nおはよう@nteam\\a.wav", u"@n", u"--"), S(u"07:30--おはよう--team\\a.wav"));
    // Matches are replaced left to right without overlap: the first "--" is replaced and the third
    // '-' is left.
    EXPECT_EQ(ReplaceAll(u"a---b", u"--", u"@n"), S(u"a@n-b"));
    // When the marker occurs, it becomes CRLF and the spaces around the pieces go, so " c "
    // becomes "c". Text with no marker comes back untouched, spaces included.
    EXPECT_EQ(ExpandLineBreaks(u"a@crlfb@crlf c ", u"@crlf"), S(u"a\r\nb\r\nc"));
    EXPECT_EQ(ExpandLineBreaks(u"  plain  ", u"@crlf"), S(u"  plain  "));
    EXPECT_EQ(ExpandLineBreaks(u"a@crlf", u"@crlf"), S(u"a\r\n"));
}

TEST(Text, SplitPath) {
    struct Case {
        const char16_t *path, *folder, *file, *root;
    } cases[] = {
        {u"C:\\a\\b.bmp", u"C:\\a\\", u"b.bmp", u"C:\\"},
        {u" b.bmp ", u"", u"b.bmp", u" b.bmp "},
        {u"/home/u/pics/mon day.bmp", u"/home/u/pics/", u"mon day.bmp", u"/"},
    };
    for (const Case& c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.folder, S(c.folder));
        EXPECT_EQ(parts.file, S(c.file));
        EXPECT_EQ(parts.root, S(c.root));
    }
}

TEST(Text, ToWideAndToUpper) {
    // Half-width katakana with a voiced mark joins into one full-width character: ｶﾞ becomes ガ.
    EXPECT_EQ(ToWide(u"A1 ｶﾞｱ"), S(u"Ａ１　ガア"));
    EXPECT_EQ(ToUpper(u"abc"), S(u"ABC"));
}

TEST(Text, UserNameAndAppFolder) {
    EXPECT_FALSE(UserName().isEmpty());
    const QString folder = AppFolder();
    // AppFolder is an absolute path with forward slashes that ends in a separator.
    EXPECT_TRUE(folder.endsWith(u'/'));
    EXPECT_TRUE(folder.startsWith(u'/'));
}
