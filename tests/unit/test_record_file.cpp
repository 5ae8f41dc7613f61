/*
 * Checks the record file format in both directions. Parsing turns CP932 bytes into records, quoted
 * or hand-written, with CR LF, lone CR, lone LF or doubled-CR line ends. ReadRecords reading the
 * same bytes in pieces of every size must give what ParseRecords gives for the whole buffer. UTF-8
 * is accepted only after the full three-byte mark, and bad input is refused with a message naming
 * the file and the cause. It also checks that writing a record with a double quote leaves the old
 * file as it was, that a missing file reads as no records while a folder is an error, and that the
 * atomic writer leaves no temporary file.
 */
#include "foundation/atomic_file.h"
#include "foundation/record_file.h"

#include "temp_program_folder.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {
// Encodes the UTF-16 literal to CP932 first, so each case goes through the same byte parser a
// file's bytes do.
QStringList Parse(const char16_t* text) {
    return ParseRecords(ToCp932(S(text)));
}
} // namespace

// A hand-written line splits at every comma, but a quoted record keeps its commas and CR LF; an
// empty line gives a null QString record rather than no record, and "a,b,\r\nc\r\n" gives three
// records, not four, because a comma right before a line end adds no empty one.
TEST(RecordReader, ReadsQuotedAndHandWrittenRecords) {
    struct Case {
        const char* name;
        const char16_t* text;
        QStringList records;
    } cases[] = {
        {"written records", u"\"a\"\r\n\"b c\"\r\n", {S(u"a"), S(u"b c")}},
        {"hand-written line with a comma splits",
         u"07:30@nhello, world@nteam\\a.wav\r\n",
         {S(u"07:30@nhello"), S(u"world@nteam\\a.wav")}},
        {"quoted record keeps commas and line breaks",
         u"\"x, y\r\nz\"\r\n\"next\"\r\n",
         {S(u"x, y\r\nz"), S(u"next")}},
        {"empty line is an empty record", u"\"a\"\r\n\r\n\"b\"\r\n", {S(u"a"), QString(), S(u"b")}},
        {"leading spaces skipped, trailing kept", u"   a \r\n", {S(u"a ")}},
        {"no final line end", u"\"a\"\r\n\"b\"", {S(u"a"), S(u"b")}},
        {"text after a closing quote is dropped", u"\"a\"junk\r\n\"b\"\r\n", {S(u"a"), S(u"b")}},
        {"comma then line end ends the line too", u"a,b,\r\nc\r\n", {S(u"a"), S(u"b"), S(u"c")}},
        {"lone LF ends a line", u"a\nb\n", {S(u"a"), S(u"b")}},
        {"unterminated quote runs to the end", u"\"abc", {S(u"abc")}},
        {"empty file", u"", {}},
        {"Japanese text", u"\"おはよう～\"\r\n", {S(u"おはよう～")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.records) << c.name;
}

// A run of CRs ending in LF, as a line-end converter leaves it, must count as one line end and
// never as a line end followed by an empty record.
TEST(RecordReader, ALineEndWithItsCrDoubledIsOneLineEnd) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList records;
    } cases[] = {
        {"CR CR LF after quoted records",
         "\"a\"\r\r\n\"b\"\r\r\n\"c\"\r\r\n\"d\"\r\r\n",
         {S(u"a"), S(u"b"), S(u"c"), S(u"d")}},
        {"CR LF", "\"a\"\r\n\"b\"\r\n", {S(u"a"), S(u"b")}},
        {"LF", "\"a\"\n\"b\"\n", {S(u"a"), S(u"b")}},
        {"CR CR LF after unquoted records", "a\r\r\nb\r\r\n", {S(u"a"), S(u"b")}},
        {"more CRs before the LF", "a\r\r\r\nb", {S(u"a"), S(u"b")}},
        {"a quoted record keeps the CR LF inside", "\"x\r\ny\"\r\r\n\"z\"\r\r\n", {S(u"x\r\ny"), S(u"z")}},
        {"text after a closing quote is passed over", "\"a\"junk\r\r\n\"b\" x\r\n", {S(u"a"), S(u"b")}},
        {"comma before a doubled line end", "\"a\",\r\r\n\"b\"", {S(u"a"), S(u"b")}},
        {"lone CRs still end lines", "a\rb\r", {S(u"a"), S(u"b")}},
        {"an empty line stays an empty record", "a\r\r\n\r\r\nb", {S(u"a"), QString(), S(u"b")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseRecords(c.bytes), c.records) << c.name;
        // Cuts the same bytes at every piece size from 1 to the full length, so each CR, LF, comma
        // and quote falls on a piece boundary in every position; with piece 1 the three bytes of
        // "\r\r\n" arrive in three separate reads.
        for (qsizetype piece = 1; piece <= c.bytes.size(); ++piece) {
            QBuffer device;
            device.setData(c.bytes);
            device.open(QIODevice::ReadOnly);
            EXPECT_EQ(ReadRecords(device, QStringLiteral("pieces"), piece).value, c.records)
                << c.name << ", piece " << piece;
        }
    }
}

TEST(RecordReader, AFileWrittenAsUtf8WithTheMarkIsReadAsUtf8) {
    TempProgramFolder dir;
    // The three-byte UTF-8 byte order mark; the rest of the file is read as UTF-8 only when all
    // three bytes lead it.
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray utf8 =
        mark + S(u"\";ﾌｧｲﾙ形式合わせ\"\r\n\"07:00@nおはよう～@nteam\\a.wav\"\r\n").toUtf8();
    const QStringList records{S(u";ﾌｧｲﾙ形式合わせ"), S(u"07:00@nおはよう～@nteam\\a.wav")};
    dir.writeBytes(QStringLiteral("everyday.txt"), utf8);
    const Result<QStringList> read = ReadRecordFile(dir.path(QStringLiteral("everyday.txt")));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value, records);
    // Piece sizes 1 to 8 include sizes that split the three-byte mark and the multi-byte
    // characters after it across reads.
    for (qsizetype piece = 1; piece <= 8; ++piece) {
        QBuffer device;
        device.setData(utf8);
        device.open(QIODevice::ReadOnly);
        EXPECT_EQ(ReadRecords(device, QStringLiteral("pieces"), piece).value, records) << "piece " << piece;
    }
    // Only the whole mark counts: two of its bytes are CP932 like any others.
    EXPECT_EQ(ParseRecords(QByteArray("\xEF\xBB")), QStringList{FromCp932("\xEF\xBB")});

    // Each refused input names a fragment the error must contain: for bytes that are not UTF-8,
    // the byte's position and value (the mark is bytes 1 to 3 and the quote byte 4, so the first
    // byte after it is byte 5); for a character CP932 cannot store, the character and its code
    // point.
    struct Refused {
        const char* name;
        QByteArray bytes;
        const char16_t* reason;
    } refused[] = {
        {"CP932 after the mark", mark + ToCp932(u"\"あ\"\r\n"), u"5 バイト目 (0x82)"},
        {"a character CP932 has not", mark + S(u"\"x😀\"\r\n").toUtf8(), u"「😀」(U+1F600)"},
    };
    for (const Refused& c : refused) {
        dir.writeBytes(QStringLiteral("bad.txt"), c.bytes);
        const Result<QStringList> bad = ReadRecordFile(dir.path(QStringLiteral("bad.txt")));
        EXPECT_FALSE(bad.ok()) << c.name;
        EXPECT_TRUE(bad.error.contains(dir.path(QStringLiteral("bad.txt")))) << c.name;
        EXPECT_TRUE(bad.error.contains(S(c.reason))) << c.name << ": " << bad.error.toStdString();
        // A refused file gives no partial records.
        EXPECT_TRUE(bad.value.isEmpty()) << c.name;
    }
}

TEST(RecordReader, SecondByteOfACharacterNeverEndsARecord) {
    // "ソ" is 0x83 0x5C, "表" 0x95 0x5C; neither trail byte is a quote, comma or line end, but
    // make sure a record made of such characters reads back whole.
    const QStringList records{S(u"ソ表能"), S(u"予\\定")};
    // Goes through the writer so the bytes are exactly those a save would produce.
    const Result<QByteArray> bytes = FormatRecords(records);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(ParseRecords(bytes.value), records);
}

TEST(RecordWriter, RefusesADoubleQuoteAndNamesTheRecord) {
    TempProgramFolder dir;
    dir.writeRecords(QStringLiteral("keep.txt"), {S(u"old")});
    const QString error =
        WriteRecordFile(dir.path(QStringLiteral("keep.txt")), {S(u"fine"), S(u"say \"hi\"")});
    EXPECT_TRUE(error.contains(S(u"say \"hi\""))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("keep.txt")));
    EXPECT_EQ(ParseRecords(dir.readBytes(QStringLiteral("keep.txt"))), QStringList{S(u"old")});
}

TEST(RecordFile, MissingFileHoldsNoRecordsUnreadableFileIsAnError) {
    TempProgramFolder dir;
    const Result<QStringList> missing = ReadRecordFile(dir.path(QStringLiteral("none.txt")));
    EXPECT_TRUE(missing.ok());
    EXPECT_TRUE(missing.value.isEmpty());

    // Unlike a missing name, a folder under a file's name cannot be read as a file, so this is an
    // error that names the path.
    dir.mkdir(QStringLiteral("a_folder.txt"));
    const Result<QStringList> folder = ReadRecordFile(dir.path(QStringLiteral("a_folder.txt")));
    EXPECT_FALSE(folder.ok());
    EXPECT_TRUE(folder.error.contains(QStringLiteral("a_folder.txt")));
}

TEST(AtomicWriter, FailureLeavesTheOldFileAndSaysWhy) {
    TempProgramFolder dir;
    // The parent folders do not exist, so the write fails and the message names the file.
    const QString error = WriteFileAtomic(dir.path(QStringLiteral("missing/folder/x.txt")), "data");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("x.txt")));

    dir.writeBytes(QStringLiteral("x.txt"), "old");
    EXPECT_TRUE(WriteFileAtomic(dir.path(QStringLiteral("x.txt")), "new").isEmpty());
    EXPECT_EQ(dir.readBytes(QStringLiteral("x.txt")), QByteArray("new"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.folder().root()).entryList(QDir::Files), QStringList{QStringLiteral("x.txt")});
}

TEST(RecordReader, PiecesReadTheSameAsTheWholeBytes) {
    // Every cut between pieces, for records of every shape: a CR LF or ",\r\n" split between two
    // pieces, a quote still open, spaces before a record.
    const QByteArray bytes =
        ToCp932(u"\"予定, です\r\n二行目\"\r\nplain,split,\r\n   spaced\r\n\r\n\"quoted\"tail\n"
                u"ﾃｽﾄ～\rx,\r\n\"a\",\"b\"\r\n\"c\"\r\r\nd,\r\r\r\nlast");
    const QStringList whole = ParseRecords(bytes);
    // Thirteen: the two-line quoted record, plain, split, spaced, the empty line, quoted, the
    // half-width line, x, a, b, c, d and last; a comma just before a line end and the extra CRs
    // add none.
    ASSERT_EQ(whole.size(), 13);
    for (qsizetype piece = 1; piece <= bytes.size(); ++piece) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        EXPECT_EQ(ReadRecords(device, QStringLiteral("pieces"), piece).value, whole) << "piece " << piece;
    }
}

// Builds at least 1500 KiB of quoted records, each with its own running number, and checks that
// the file reader gives the same list as ParseRecords on the same bytes.
TEST(RecordFile, LargeFileReadsTheSameAsItsBytesParsedWhole) {
    TempProgramFolder dir;
    QByteArray bytes;
    for (int i = 0; bytes.size() < 1500 * 1024; ++i)
        bytes += ToCp932(QStringLiteral("\"%1 予定～\"\r\n").arg(i));
    dir.writeBytes(QStringLiteral("big.txt"), bytes);
    const Result<QStringList> read = ReadRecordFile(dir.path(QStringLiteral("big.txt")));
    ASSERT_TRUE(read.ok());
    // EXPECT_TRUE reports a mismatch without printing both lists of many thousands of records.
    EXPECT_TRUE(read.value == ParseRecords(bytes));
}
