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

// UTF-16 units, lone surrogates included, which a literal cannot hold.
QString Units(std::initializer_list<char16_t> units) {
    QString out;
    for (char16_t unit : units)
        out.append(QChar(unit));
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

TEST(Cp932, EveryByteReadIsWrittenBackAsItWasAndNothingAfterABadByteIsLost) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"lead byte at the end", Bytes({'a', 0x82}), Units({u'a', 0xDC82})},
        {"lead byte before a byte that is no trail", Bytes({0x82, 0x20, 'b'}), Units({0xDC82, u' ', u'b'})},
        {"lead byte before DEL", Bytes({0x81, 0x7F}), Units({0xDC81, 0x7F})},
        {"pair the code page leaves empty", Bytes({0x85, 0x40, 'x'}), Units({0xDC85, u'@', u'x'})},
        {"two lone lead bytes", Bytes({0xEF, 0xFC}), Units({0xDCEF, 0xDCFC})},
        {"0x80", Bytes({0x80}), Units({0x0080})},
        {"0xA0", Bytes({0xA0, 'a'}), Units({0xF8F0, u'a'})},
        {"0xFD 0xFE 0xFF", Bytes({0xFD, 'c', 0xFE, 0xFF, 0x82, 0xA0}),
         Units({0xF8F1, u'c', 0xF8F2, 0xF8F3, u'あ'})},
        {"user-defined area", Bytes({0xF0, 0x40}), Units({0xE000})},
    };
    for (const Case& c : cases) {
        const QString text = FromCp932(c.bytes);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(ToCp932(text), c.bytes) << c.name;
        EXPECT_EQ(FirstCharWithoutCp932(text), QString()) << c.name;
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << c.name;
    }
}

TEST(Cp932, ALoneLeadByteBeforeACharacterHeldTwiceReadsBackTheSame) {
    // "ⅱ" is 0xEE 0xF0 and 0xFA 0x41; iconv writes the latter, which after a lone 0xEE would read
    // as 0xEE 0xFA "￤" and a lone 0x41. After a lone lead byte the other form is written.
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray written;
    } cases[] = {
        {"NEC's form after a lone 0xEE", Bytes({0xEE, 0xEE, 0xF0}), Bytes({0xEE, 0xEE, 0xF0})},
        {"a row of lone 0xEE", Bytes({0xEE, 0xEE, 0xEE, 0xEE, 0xF0, '@'}),
         Bytes({0xEE, 0xEE, 0xEE, 0xEE, 0xF0, '@'})},
        {"without a lone lead byte, iconv's form", Bytes({'a', 0xEE, 0xF0}), Bytes({'a', 0xFA, 0x41})},
        // 0xFC 0x4B would read as 0x81 0xFC "◯".
        {"a kanji of NEC's selection after a lone 0x81", Bytes({0x81, 0xEE, 0xEC}),
         Bytes({0x81, 0xEE, 0xEC})},
    };
    for (const Case& c : cases) {
        const QString text = FromCp932(c.bytes);
        EXPECT_EQ(ToCp932(text).toHex(' '), c.written.toHex(' ')) << c.name;
        EXPECT_EQ(FromCp932(ToCp932(text)), text) << c.name;
    }
}

TEST(Cp932, OnlyTheEscapesOfLeadBytesStandForBytes) {
    // Lone surrogates a read never makes have no CP932 form, as before.
    EXPECT_EQ(ToCp932(Units({0xDC41, 0xDCA1, 0xDCFD, 0xD800})), QByteArray("????"));
    EXPECT_EQ(FirstCharWithoutCp932(Units({u'o', u'k', 0xDCA1})), Units({0xDCA1}));
    // Typed, the other platform's characters for the single bytes are those bytes.
    EXPECT_EQ(ToCp932(u"\u0080\uF8F0\uF8F3"), Bytes({0x80, 0xA0, 0xFF}));
}

TEST(Cp932, AByteReadOnItsOwnIsOneByteWideAndNeverSplit) {
    const QByteArray bytes = Bytes({'a', 0x85, 0x40, 0x82, 0xA0, 0x82});
    // a, the lone 0x85, "@", "あ", the lone 0x82 at the end.
    const qsizetype widths[] = {1, 1, 1, 2, 0, 1};
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (widths[at] > 0) {
            EXPECT_EQ(Cp932CharWidth(bytes, at), widths[at]) << at;
        }
    }
    EXPECT_EQ(Cp932CharBoundaryBefore(bytes, 2), 2);
    EXPECT_EQ(Cp932CharBoundaryBefore(bytes, 4), 3);
    EXPECT_EQ(Cp932CharBoundaryBefore(bytes, 6), 6);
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
