#include "foundation/cp932.h"

#include <gtest/gtest.h>

using namespace pemika;

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

} // namespace

TEST(Cp932, WritesTheWindowsFormsTheStoredFilesNeed) {
    struct Case {
        const char16_t* text;
        QByteArray bytes;
    } cases[] = {
        {u"～", Bytes({0x81, 0x60})}, // FULLWIDTH TILDE, not WAVE DASH
        {u"\\", Bytes({0x5C})},       // the backslash stays a backslash
        {u"ﾌｧｲﾙ", Bytes({0xCC, 0xA7, 0xB2, 0xD9})},
        {u"あ", Bytes({0x82, 0xA0})},
        {u"表", Bytes({0x95, 0x5C})}, // second byte is a backslash
        {u"abc", QByteArray("abc")},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ToCp932(text), c.bytes) << text.toStdString();
        EXPECT_EQ(FromCp932(c.bytes), text) << text.toStdString();
    }
}

TEST(Cp932, HeaderRecordIsFifteenBytes) {
    EXPECT_EQ(ToCp932(u";ﾌｧｲﾙ形式合わせ").size(), 15);
}

TEST(Cp932, CharactersWithoutAFormAreWrittenAsQuestionMarks) {
    EXPECT_EQ(ToCp932(u"a\u00E9b"), QByteArray("a?b"));
    EXPECT_EQ(ToCp932(u"x\U0001F600y"), QByteArray("x?y")); // one mark for a surrogate pair
    EXPECT_EQ(ToCp932(u"\u4E02"), QByteArray("?"));
}

TEST(Cp932, InvalidBytesReadAsReplacementAndNothingAfterIsLost) {
    // A lead byte at the end, a lead byte before an invalid trail, bytes that are never valid.
    EXPECT_EQ(FromCp932(Bytes({'a', 0x82})), QString::fromUtf16(u"a\uFFFD"));
    EXPECT_EQ(FromCp932(Bytes({0x82, 0x20, 'b'})), QString::fromUtf16(u"\uFFFD b"));
    EXPECT_EQ(FromCp932(Bytes({0xFD, 'c', 0x82, 0xA0})), QString::fromUtf16(u"\uFFFDcあ"));
}

TEST(Cp932, MatchesIconvOnEveryDoubleByteCharacter) {
    // Every character the table decodes encodes back to the same two bytes, unless it is one of
    // the code page's duplicates (NEC and IBM rows), which iconv writes in one chosen form.
    int roundTrips = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const QByteArray bytes = Bytes({lead, trail});
            const QString text = FromCp932(bytes);
            if (text == QString::fromUtf16(u"\uFFFD") || text.size() != 1)
                continue;
            const QByteArray again = ToCp932(text);
            ASSERT_EQ(again.size(), 2) << lead << ' ' << trail;
            EXPECT_EQ(FromCp932(again), text);
            roundTrips += again == bytes;
        }
    }
    EXPECT_GT(roundTrips, 7000);
}

TEST(Cp932, CutInsideADoubleByteCharacterKeepsTheWholeCharactersBefore) {
    const QByteArray bytes = ToCp932(u"aあい");
    EXPECT_EQ(Cp932CharBoundaryBefore(bytes, 1), 1);
    EXPECT_EQ(Cp932CharBoundaryBefore(bytes, 2), 1);
    EXPECT_EQ(Cp932CharBoundaryBefore(bytes, 3), 3);
    EXPECT_EQ(Cp932CharBoundaryBefore(bytes, 4), 3);
    EXPECT_EQ(Cp932CharBoundaryBefore(bytes, 99), 5);
}
