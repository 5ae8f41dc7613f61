#include "fuzz_bodies.h"

#include "calendar/core/schedule_files.h"
#include "calendar/core/snooze_store.h"
#include "calendar/core/weekday_wallpaper.h"
#include "config/core/icalendar.h"
#include "foundation/atomic_file.h"
#include "foundation/cp932.h"
#include "foundation/fake_desktop.h"
#include "foundation/profile_file.h"
#include "foundation/program_folder.h"
#include "foundation/record_file.h"
#include "foundation/stored_file.h"
#include "foundation/text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pemika::fuzz {
namespace {

[[noreturn]] void PrintAndAbort(std::string_view target, const QString& what) {
    std::fprintf(stderr, "fuzz_%.*s: %s\n", static_cast<int>(target.size()), target.data(),
                 what.toLocal8Bit().constData());
    std::abort();
}

FailureHandler g_onFailure = PrintAndAbort;

class Checker {
public:
    explicit Checker(std::string_view target) : m_target(target) {}

    void operator()(bool ok, const char* what) const {
        if (!ok)
            fail(QString::fromUtf8(what));
    }
    [[noreturn]] void fail(const QString& what) const {
        g_onFailure(m_target, what);
        std::abort(); // a handler that returns would let the body run on past a broken promise
    }

private:
    std::string_view m_target;
};

// The text a rewrite stores for `text`: what has no CP932 form comes back as "?"; text read
// from bytes comes back as it was.
QString AsStored(QStringView text) {
    return FromCp932(ToCp932(text));
}

QStringList AsStored(const QStringList& texts) {
    QStringList stored;
    for (const QString& text : texts)
        stored.append(AsStored(text));
    return stored;
}

bool HasQuote(const QStringList& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.contains(u'"'); });
}

// Every reader refuses a file that begins with the UTF-8 mark but cannot be read as UTF-8 (or
// holds a character CP932 has not), with the same words: true when `input` is such a file and
// the reader's `error` says so; the body stops there.
bool RefusedAsUtf8(const Checker& check, QByteArrayView input, const QString& path, const QString& error) {
    const Result<QByteArray> stored = DecodeStoredFile(input.toByteArray(), path);
    if (stored.ok())
        return false;
    check(error == stored.error,
          "a file that cannot be read as UTF-8 was read, or refused for another reason");
    return true;
}

// One folder per process for the readers that take a path; each target rewrites its own file
// in it for every input.
QString ScratchFolder(const Checker& check) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pemika-fuzz-XXXXXX"));
    check(dir.isValid(), "no scratch folder under $TMPDIR");
    return dir.path() + u'/';
}

QString WriteScratch(const Checker& check, const QString& name, QByteArrayView input) {
    const QString path = ScratchFolder(check) + name;
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(input.data(), input.size()) == input.size(),
          "cannot write the scratch file");
    return path;
}

QByteArray ScratchBytes(const Checker& check, const QString& path) {
    const Result<QByteArray> bytes = ReadFileBytes(path);
    check(bytes.ok(), "cannot read the scratch file back");
    return bytes.value;
}

// A byte of the input that picks among choices: the fuzzer reaches the end of the input easily,
// and a seed file keeps its content.
unsigned char ChoiceByte(QByteArrayView input, qsizetype fromEnd) {
    return fromEnd < input.size() ? static_cast<unsigned char>(input[input.size() - 1 - fromEnd]) : 0;
}

// The input as UTF-16 units, low byte first: any text a text box could hold, lone surrogates
// included.
QString Utf16Of(QByteArrayView input) {
    QString text;
    text.reserve(input.size() / 2);
    for (qsizetype i = 0; i + 1 < input.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(input[i]) |
                                                static_cast<unsigned char>(input[i + 1]) << 8)));
    return text;
}

// Hands its bytes out in runs, as a pipe or a slow disk may: a read that asks for more gets
// only the rest of the current run.
class ChunkedDevice final : public QIODevice {
public:
    ChunkedDevice(QByteArrayView bytes, QList<qsizetype> runs) : m_bytes(bytes), m_runs(std::move(runs)) {}

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_position);
        if (!m_runs.isEmpty())
            n = std::min<qint64>(n, m_runs[m_next++ % m_runs.size()]);
        if (n <= 0)
            return 0; // the end; an empty view has no data to copy from
        std::memcpy(data, m_bytes.data() + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArrayView m_bytes;
    QList<qsizetype> m_runs;
    qsizetype m_next = 0;
    qsizetype m_position = 0;
};

// How the record reader is fed, taken from the end of the input: the last byte's low five bits
// give the reader's piece size (1 to 32 bytes), its high three bits how many bytes before it give
// the device's runs (1 to 256 bytes each, in turn). What is before them is the file.
struct Feed {
    QByteArrayView file;
    qsizetype piece = 1;
    QList<qsizetype> runs;
};

Feed FeedOf(QByteArrayView input) {
    Feed feed;
    if (input.isEmpty())
        return feed;
    const unsigned char control = ChoiceByte(input, 0);
    feed.piece = (control & 0x1F) + 1;
    const qsizetype runCount = std::min<qsizetype>(control >> 5, input.size() - 1);
    for (qsizetype k = 0; k < runCount; ++k)
        feed.runs.append(ChoiceByte(input, 1 + k) + 1);
    feed.file = input.first(input.size() - 1 - runCount);
    return feed;
}

// The lines of a settings file as its writer keeps them: split at LF, one CR before it dropped.
QList<QByteArray> ProfileLines(QByteArrayView bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        if (end > start && bytes[end - 1] == '\r')
            --end;
        lines.append(bytes.sliced(start, end - start).toByteArray());
        start = next;
    }
    return lines;
}

bool IsSubsequence(const QList<QByteArray>& part, const QList<QByteArray>& whole) {
    qsizetype i = 0;
    for (const QByteArray& line : whole) {
        if (i < part.size() && part[i] == line)
            ++i;
    }
    return i == part.size();
}

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.sliced(begin, end - begin);
}

// Section and key names as the file's lines roughly spell them: queries that reach real
// entries. A rough name that matches nothing is a harmless query.
struct ProfileNames {
    QStringList sections{QStringLiteral("CONFIG"), QStringLiteral("Added")};
    QStringList keys{QStringLiteral("Title"), QStringLiteral("Added")};
};

ProfileNames NamesIn(QByteArrayView input) {
    constexpr qsizetype kMost = 10;
    ProfileNames names;
    for (const QByteArray& line : ProfileLines(input)) {
        const QString text = TrimBlanks(FromCp932(line));
        if (text.startsWith(u'[')) {
            const qsizetype close = text.indexOf(u']');
            const QString name = TrimBlanks(text.sliced(1, (close < 0 ? text.size() : close) - 1));
            if (names.sections.size() < kMost && !names.sections.contains(name))
                names.sections.append(name);
        } else if (const qsizetype equals = text.indexOf(u'='); equals >= 0) {
            const QString name = TrimBlanks(text.first(equals));
            if (names.keys.size() < kMost && !names.keys.contains(name))
                names.keys.append(name);
        }
    }
    return names;
}

// A name the settings writer can store so that it reads back as itself.
bool WritableName(const QString& name, bool section) {
    if (name.contains(u'\r') || name.contains(u'\n') || TrimBlanks(name) != name || AsStored(name) != name)
        return false;
    return section ? !name.contains(u']')
                   : !name.contains(u'=') && !name.startsWith(u'[') && !name.startsWith(u';');
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void SetFailureHandler(FailureHandler handler) {
    g_onFailure = handler ? handler : PrintAndAbort;
}

void RecordReader(QByteArrayView input) {
    const Checker check("record_file");
    const Feed feed = FeedOf(input);

    const QStringList whole = ParseRecords(feed.file);
    const QList<QByteArray> raw = SplitRecords(feed.file);
    check(raw.size() == whole.size(), "SplitRecords and ParseRecords count different records");
    for (qsizetype i = 0; i < raw.size(); ++i)
        check(FromCp932(raw[i]) == whole[i], "SplitRecords and ParseRecords split differently");

    // The device's bytes go through the decoding of stored files first: a file in UTF-8 with
    // the mark reads as its CP932 form, or is refused.
    ChunkedDevice device(feed.file, feed.runs);
    check(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered), "cannot open the device");
    const Result<QStringList> pieces = ReadRecords(device, QStringLiteral("fuzz"), feed.piece);
    const Result<QByteArray> stored = DecodeStoredFile(feed.file.toByteArray(), QStringLiteral("fuzz"));
    if (!stored.ok()) {
        check(!pieces.ok() && pieces.error == stored.error, "ReadRecords read what the decoding refused");
    } else {
        check(pieces.ok(), "ReadRecords failed on a device that never fails");
        check(pieces.value == (StartsWithUtf8Mark(feed.file) ? ParseRecords(stored.value) : whole),
              "records read in pieces differ from the records of the whole");
    }

    // Written back, the records read as they were; a double quote cannot be stored.
    const bool quoted = HasQuote(whole);
    const Result<QByteArray> bytes = FormatRecordBytes(raw);
    check(bytes.ok() != quoted, "FormatRecordBytes refused records without a double quote, or took one");
    if (bytes.ok())
        check(SplitRecords(bytes.value) == raw, "records written as bytes read back differently");
    const Result<QByteArray> text = FormatRecords(whole);
    check(text.ok() != quoted, "FormatRecords refused records without a double quote, or took one");
    if (text.ok())
        check(ParseRecords(text.value) == AsStored(whole), "records written as text read back differently");
}

void ProfileReadWrite(QByteArrayView input) {
    const Checker check("profile_file");
    const QString path = WriteScratch(check, QStringLiteral("settings.ini"), input);
    const ProfileSnapshot before = ProfileSnapshot::Read(path);
    if (RefusedAsUtf8(check, input, path, before.error())) {
        check(
            !WriteIni(QStringLiteral("CONFIG"), QStringLiteral("Title"), QStringLiteral("1"), path).isEmpty(),
            "WriteIni wrote into a file it cannot read");
        check(ScratchBytes(check, path) == input, "a refused write changed the file");
        return;
    }
    // The lines as the reader and the writer take them: a UTF-8 file's in their CP932 form.
    auto stored = [&](const QByteArray& bytes) { return DecodeStoredFile(bytes, path).value; };
    const QByteArray storedInput = stored(input.toByteArray());
    const ProfileNames names = NamesIn(storedInput);

    QStringList sections;
    std::copy_if(names.sections.begin(), names.sections.end(), std::back_inserter(sections),
                 [](const QString& name) { return WritableName(name, true); });
    QStringList keys;
    std::copy_if(names.keys.begin(), names.keys.end(), std::back_inserter(keys),
                 [](const QString& name) { return WritableName(name, false); });
    static const std::array<QString, 6> kValues = {QString(),
                                                   QStringLiteral("1"),
                                                   QStringLiteral("a b"),
                                                   QString::fromUtf16(u"わたしの予定"),
                                                   QStringLiteral("(^_^),(;_;),"),
                                                   QStringLiteral("C:\\pemika\\sunday.bmp")};
    const unsigned char pickSection = ChoiceByte(input, 0);
    const unsigned char pickKey = ChoiceByte(input, 1);
    const QString& section = sections[pickSection % sections.size()];
    const QString& key = keys[pickKey % keys.size()];
    const QString& value = kValues[(pickSection ^ pickKey) % kValues.size()];

    check(WriteIni(section, key, value, path).isEmpty(), "WriteIni failed on a writable name and value");
    const QByteArray written = ScratchBytes(check, path);
    const ProfileSnapshot after = ProfileSnapshot::Read(path);
    check(after.value(section, key) == value, "the value written does not read back");
    for (const QString& s : names.sections) {
        for (const QString& k : names.keys) {
            if (!(SameName(s, section) && SameName(k, key)))
                check(after.value(s, k) == before.value(s, k), "writing one key changed another");
        }
    }

    // Every other line keeps its bytes: one line is rewritten, or the key (with its section and
    // a blank line before it) is added.
    const QList<QByteArray> linesBefore = ProfileLines(storedInput);
    const QList<QByteArray> linesAfter = ProfileLines(stored(written));
    qsizetype changed = 0;
    if (linesAfter.size() == linesBefore.size()) {
        for (qsizetype i = 0; i < linesBefore.size(); ++i)
            changed += linesBefore[i] != linesAfter[i] ? 1 : 0;
    }
    const qsizetype added = linesAfter.size() - linesBefore.size();
    check((added == 0 && changed <= 1) ||
              (added >= 1 && added <= 3 && IsSubsequence(linesBefore, linesAfter)),
          "WriteIni changed lines other than the key's");
    check(written.isEmpty() || written.endsWith("\r\n"), "WriteIni left a line without CR LF");
}

void Cp932Codec(QByteArrayView input) {
    const Checker check("cp932");
    const QString text = FromCp932(input);
    check(text.size() <= input.size(), "FromCp932 made more characters than bytes");
    check(!text.contains(QChar(0xFFFD)), "a byte read as U+FFFD, which cannot be written back as it was");
    const QByteArray stored = ToCp932(text);
    // Every byte is written back as it was, but for the code page's duplicate characters, which
    // are written in iconv's one form of two bytes.
    check(stored.size() == input.size(), "the text read wrote back another number of bytes");
    const QString again = FromCp932(stored);
    check(again == text, "decode, encode, decode differs from the first decode");
    check(ToCp932(again) == stored, "encoding the codec's own text again changed its bytes");

    // A byte below 0x40 is never the second byte of a character: it reads as itself, and the
    // text read in pieces cut before such bytes is the text read whole. So nothing after a bad
    // byte is lost.
    QString pieces;
    for (qsizetype start = 0, i = 1; i <= input.size(); ++i) {
        if (i < input.size() && static_cast<unsigned char>(input[i]) >= 0x40)
            continue;
        const QString piece = FromCp932(input.sliced(start, i - start));
        const auto first = static_cast<unsigned char>(input[start]);
        check(first >= 0x40 || piece.startsWith(QChar(char16_t{first})),
              "a byte below 0x40 did not read as itself");
        pieces += piece;
        start = i;
    }
    check(pieces == text, "the text read in pieces differs from the text read whole");

    // The codec's output is whole characters, and the byte routines cut it only between them.
    QList<qsizetype> boundaries{0};
    for (qsizetype i = 0; i < again.size(); ++i)
        boundaries.append(boundaries.back() + ToCp932(again.sliced(i, 1)).size());
    check(boundaries.back() == stored.size(), "the characters encoded one by one differ from the whole");
    check(ByteLength(again) == stored.size(), "ByteLength differs from the encoded size");
    QList<qsizetype> cuts;
    for (qsizetype k = 0; k <= std::min<qsizetype>(stored.size() + 1, 40); ++k)
        cuts.append(k);
    for (qsizetype k = 1; k < 16; ++k)
        cuts.append(stored.size() * k / 16);
    for (const qsizetype cut : cuts) {
        const auto after = std::upper_bound(boundaries.begin(), boundaries.end(), cut);
        const qsizetype chars = after - boundaries.begin() - 1;
        check(Cp932CharBoundaryBefore(stored, cut) == boundaries[chars], "a cut inside a character");
        check(LeftBytes(again, cut) == again.first(chars), "LeftBytes kept other characters");
    }

    // The same bytes as UTF-16, as a text box might hand over: one stored character (a
    // character's form or "?") for every character, and the stored form is settled at once.
    // A text box never holds a lead byte's escape, which only a read makes.
    QString typed = Utf16Of(input);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const char16_t unit = typed[i].unicode();
        if (unit >= 0xDC80 && unit <= 0xDCFF && !(i > 0 && typed[i - 1].isHighSurrogate()))
            typed[i] = QChar(0xFFFD);
    }
    const QByteArray typedStored = ToCp932(typed);
    const QString typedAgain = FromCp932(typedStored);
    check(std::none_of(typedAgain.begin(), typedAgain.end(),
                       [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }),
          "ToCp932 wrote bytes that do not read as CP932");
    check(ToCp932(typedAgain) == typedStored, "encoding the stored text again changed its bytes");
    qsizetype characters = 0;
    for (qsizetype i = 0; i < typed.size(); ++i, ++characters) {
        if (typed[i].isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate())
            ++i;
        else if (typed[i].unicode() < 0x80)
            check(characters < typedAgain.size() && typedAgain[characters] == typed[i], "ASCII not kept");
    }
    check(typedAgain.size() == characters, "ToCp932 did not store one character for each");
}

void AlarmRecordParser(QByteArrayView input) {
    const Checker check("alarm_record");
    auto parse = [&](const QString& record, bool fromFile) {
        const std::optional<pemika::AlarmRecord> alarm = ParseAlarmRecord(record);
        const bool wellFormed =
            record.size() >= 5 && IsAlarmTime(record.first(5)) && record.count(QStringLiteral("@n")) >= 2;
        check(alarm.has_value() == wellFormed,
              "a record with a time and two separators is refused, or the reverse");
        if (!alarm)
            return;
        const qsizetype first = record.indexOf(QStringLiteral("@n"));
        check(alarm->time == LeftBytes(record, 5), "the time is not the first five bytes");
        check(!alarm->message.contains(QStringLiteral("@n")), "the message holds a separator");
        check(record.sliced(first) ==
                  QStringLiteral("@n") + alarm->message + QStringLiteral("@n") + alarm->file,
              "message and file are not what follows the first separator");
        check(ParseAlarmRecord(alarm->text()) == alarm,
              "the record written for an alarm reads back differently");
        // The format splits the stored bytes; the parser splits the text.
        if (fromFile)
            check(FindBytes(record, QStringLiteral("@n")) == ByteLength(record.first(first)) + 1,
                  "the byte search finds another first separator than the text search");
    };
    parse(FromCp932(input), true);
    parse(Utf16Of(input), false);
}

void TodayMessageLoader(QByteArrayView input) {
    const Checker check("today_message");
    const QString path = WriteScratch(check, TodayFileName(), input);
    const Result<QStringList> records = ReadRecordFile(path);
    if (RefusedAsUtf8(check, input, path, records.error))
        return;
    check(records.ok(), "ReadRecordFile failed on a readable file");

    QList<QDate> dates{QDate(2002, 1, 5)};
    for (const QString& record : records.value) {
        const QDate date = QDate::fromString(TrimSpaces(LeftBytes(record, 10)), QStringLiteral("yyyy/MM/dd"));
        if (date.isValid() && !dates.contains(date) && dates.size() < 4)
            dates.append(date);
    }
    for (const QDate date : dates) {
        check(ReadTodayMessage(path, date).ok() && ReadTodayMessage(path, date, true).ok(),
              "ReadTodayMessage failed on a readable file");
    }

    // A message saved for a date reads back, first or last match alike; the other dates'
    // records stay. A record with a double quote cannot be written again: the save fails whole.
    static const std::array<QString, 4> kMessages = {QStringLiteral("x"), QString::fromUtf16(u"今日は休み"),
                                                     QStringLiteral("a--b c"), QStringLiteral("(^_^)")};
    const unsigned char pick = ChoiceByte(input, 0);
    const QDate date = dates[pick % dates.size()];
    const QString& message = kMessages[pick % kMessages.size()];
    const QString dateText = DateText(date);
    QStringList others;
    for (const QString& record : records.value) {
        if (!IsCommentRecord(record) && !IsBlank(record) && LeftBytes(record, 10) != dateText)
            others.append(record);
    }
    const QString error = WriteTodayMessage(path, date, message);
    if (HasQuote(others)) {
        check(!error.isEmpty(), "a record with a double quote was written");
        check(ScratchBytes(check, path) == input, "a failed save changed the file");
        return;
    }
    check(error.isEmpty(), "WriteTodayMessage failed");
    check(ReadTodayMessage(path, date).value == message &&
              ReadTodayMessage(path, date, true).value == message,
          "the saved message does not read back");
    QStringList after = ReadRecordFile(path).value;
    check(!after.isEmpty() && after.takeFirst() == kHeaderRecord, "the header is not the first record");
    check(std::is_sorted(after.begin(), after.end()), "the records are not in text order");
    check(after.removeAll(dateText + QStringLiteral("--") + message) == 1,
          "not one record for the saved date");
    QStringList expected = AsStored(others);
    std::sort(expected.begin(), expected.end());
    std::sort(after.begin(), after.end());
    check(after == expected, "the other dates' records changed");

    check(WriteTodayMessage(path, date, QStringLiteral("  ")).isEmpty(), "WriteTodayMessage failed");
    check(ReadTodayMessage(path, date).value.isEmpty(), "a blank message left the date's record");
}

void AdMessageLoader(QByteArrayView input) {
    const Checker check("ad_message");
    const QString path = WriteScratch(check, AdMessageFileName(QDate(2002, 1, 5)), input);
    const Result<pemika::AdMessage> loaded = LoadAdMessage(path);
    if (RefusedAsUtf8(check, input, path, loaded.error))
        return;
    check(loaded.ok(), "LoadAdMessage failed on a readable file");

    // What the advanced day dialog saves unchanged reads back as it was loaded.
    const pemika::AdMessage& content = loaded.value;
    const QString firstAlarm = IsBlank(content.firstAlarm) ? kNoFirstAlarm.toString() : content.firstAlarm;
    const QString error = WriteAdMessage(path, content);
    if (HasQuote({content.message, firstAlarm, content.firstAlarmMessage})) {
        check(!error.isEmpty(), "a record with a double quote was written");
        check(ScratchBytes(check, path) == input, "a failed save changed the file");
        return;
    }
    check(error.isEmpty(), "WriteAdMessage failed");
    const Result<pemika::AdMessage> reread = LoadAdMessage(path);
    check(reread.ok() && reread.value == pemika::AdMessage{AsStored(content.message), AsStored(firstAlarm),
                                                           AsStored(content.firstAlarmMessage)},
          "the saved extended message reads back differently");
}

void WeekWallpaperReader(QByteArrayView input) {
    const Checker check("week_wallpaper");
    const QString path = WriteScratch(check, WeekWallpaperFileName(), input);
    const Result<WeekWallpapers> read = ReadWeekWallpapers(path);
    if (RefusedAsUtf8(check, input, path, read.error))
        return;
    check(read.ok(), "ReadWeekWallpapers failed on a readable file");

    // Each day of a week sets that weekday's picture or nothing.
    const ProgramFolder folder(ScratchFolder(check));
    for (int day = 0; day < 7; ++day) {
        FakeDesktop desktop;
        const QDate date = QDate(2002, 1, 6).addDays(day); // a Sunday
        check(ApplyWeekdayWallpaper(folder, date, desktop).isEmpty(), "ApplyWeekdayWallpaper failed");
        const QString& picture = read.value[day];
        check(desktop.calls.isEmpty() ||
                  (!IsBlank(picture) &&
                   desktop.calls == QStringList{QStringLiteral("SetWallpaper ") + picture}),
              "the wallpaper set is not the weekday's picture");
    }

    // What the scheduler saves unchanged reads back trimmed.
    QStringList trimmed;
    for (const QString& picture : read.value)
        trimmed.append(TrimSpaces(picture));
    const QString error = WriteWeekWallpapers(path, read.value);
    if (HasQuote(trimmed)) {
        check(!error.isEmpty(), "a record with a double quote was written");
        check(ScratchBytes(check, path) == input, "a failed save changed the file");
        return;
    }
    check(error.isEmpty(), "WriteWeekWallpapers failed");
    const Result<WeekWallpapers> reread = ReadWeekWallpapers(path);
    check(reread.ok() && QStringList(reread.value.begin(), reread.value.end()) == AsStored(trimmed),
          "the saved wallpapers read back differently");
}

void SnoozeReader(QByteArrayView input) {
    const Checker check("snooze");
    const QString path = WriteScratch(check, SnoozeFileName(), input);
    const Result<QList<SnoozedAlarm>> read = ReadSnoozes(path);
    const QList<SnoozedAlarm>& snoozes = read.value;
    for (qsizetype i = 0; i < snoozes.size(); ++i) {
        const SnoozedAlarm& snooze = snoozes[i];
        check(snooze.at.isValid() && snooze.at.minute >= 0 && snooze.at.minute < WallMinute::kMinutesPerDay,
              "a snoozed alarm without a valid minute");
        check(IsAlarmTime(snooze.alarm.time) &&
                  snooze.alarm.time.left(2).toInt() * 60 + snooze.alarm.time.mid(3, 2).toInt() ==
                      snooze.at.minute,
              "the record's time is not its minute");
        check(i == 0 || !(snooze.at < snoozes[i - 1].at), "not earliest first");
    }

    // What is read and written unchanged reads back as stored; one that cannot be stored leaves
    // the file as it was.
    QStringList texts;
    for (const SnoozedAlarm& snooze : snoozes)
        texts << snooze.alarm.message << snooze.alarm.file;
    const QString error = WriteSnoozes(path, snoozes);
    if (HasQuote(texts)) {
        check(!error.isEmpty(), "a record with a double quote was written");
        check(ScratchBytes(check, path) == input, "a failed save changed the file");
        return;
    }
    check(error.isEmpty(), "WriteSnoozes failed");
    const Result<QList<SnoozedAlarm>> reread = ReadSnoozes(path);
    check(reread.ok(), "the written file does not read back");
    check(reread.value.size() == snoozes.size(), "the written file reads back another number of alarms");
    for (qsizetype i = 0; i < snoozes.size(); ++i) {
        const SnoozedAlarm& was = snoozes[i];
        const SnoozedAlarm& now = reread.value[i];
        check(now.at == was.at && now.alarm == AlarmRecord{was.alarm.time, AsStored(was.alarm.message),
                                                           AsStored(was.alarm.file)},
              "a snoozed alarm reads back differently");
    }
}

void IcsImport(QByteArrayView input) {
    const Checker check("ics_import");
    static const QString alarmDir = [&check] {
        const QString dir = ScratchFolder(check) + QStringLiteral("ics_alarm");
        check(QDir().mkpath(dir), "cannot make the scratch alarm folder");
        return dir;
    }();
    static const QTimeZone zone("Asia/Tokyo");
    static const IcsOptions options{zone, QDate(2026, 12, 14),
                                    QDateTime(QDate(2026, 12, 14), QTime(9, 0), zone),
                                    QStringLiteral("team\\a.wav")};
    const Result<IcsImportPlan> planned =
        PlanIcsImport(input.toByteArray(), QStringLiteral("fuzz.ics"), alarmDir, options);
    check(QDir(alarmDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
          "the plan wrote into the alarm folder");
    if (!planned.ok()) {
        check(!planned.error.isEmpty(), "PlanIcsImport failed without saying why");
        return;
    }
    const IcsImportPlan& plan = planned.value;

    // The log: a line for each record added and each event skipped, each one line of the
    // command's output.
    check(plan.added >= 0 && plan.skipped >= 0, "a negative count");
    check(plan.lines.size() >= plan.added + plan.skipped,
          "fewer log lines than records added and events skipped");
    for (const QString& line : plan.lines)
        check(!line.contains(u'\n') && !line.contains(u'\r'), "a log line holds a line break");
    check(!plan.needsMedia, "an event needs a media file although the member's file was given");
    // Into an empty folder every record added is new, and a file is written only for one.
    check(plan.files.isEmpty() == (plan.added == 0), "files planned without a record added, or the reverse");

    static const QRegularExpression alarmFile(QStringLiteral("^(sc_\\d{8}|everyday|week[0-6])\\.txt$"));
    static const QRegularExpression adMessageFile(QStringLiteral("^AdMessage_\\d{8}\\.txt$"));
    QSet<QString> names;
    for (const IcsImportPlan::File& file : plan.files) {
        check(!file.name.contains(u'/') && !file.name.contains(u'\\') &&
                  !file.name.contains(QStringLiteral("..")),
              "a planned file name is not a plain name");
        const bool alarms = alarmFile.match(file.name).hasMatch();
        const bool adMessage = adMessageFile.match(file.name).hasMatch();
        check(alarms || adMessage || file.name == TodayFileName(),
              "a planned file the alarm folder does not hold");
        check(!names.contains(file.name.toLower()), "a file planned twice");
        names.insert(file.name.toLower());

        // The bytes are exactly the record format's, and read back through the file reader.
        const QList<QByteArray> raw = SplitRecords(file.bytes);
        const Result<QByteArray> again = FormatRecordBytes(raw);
        check(again.ok() && again.value == file.bytes, "a planned file is not in the record format");
        QBuffer device;
        device.setData(file.bytes);
        check(device.open(QIODevice::ReadOnly), "cannot open the buffer");
        const Result<QStringList> records = ReadRecords(device, file.name);
        check(records.ok(), "a planned file does not read back");

        // What the calendar will play is a member's file.
        if (alarms) {
            for (const QString& record : records.value) {
                if (IsCommentRecord(record))
                    continue;
                const std::optional<AlarmRecord> alarm = ParseAlarmRecord(record);
                check(alarm.has_value(), "an alarm file holds a record that is no alarm");
                check(IsMemberMediaPath(alarm->file), "an alarm plays a file outside the members' folders");
            }
        } else if (adMessage) {
            check(records.value.size() == 3, "an extended message is not three records");
            check(records.value[1] == kNoFirstAlarm || IsMemberMediaPath(records.value[1]),
                  "an extended message's first alarm is outside the members' folders");
        }
    }
}

std::span<const Target> Targets() {
    static constexpr Target kTargets[] = {
        {"record_file", RecordReader},
        {"profile_file", ProfileReadWrite},
        {"cp932", Cp932Codec},
        {"alarm_record", AlarmRecordParser},
        {"today_message", TodayMessageLoader},
        {"ad_message", AdMessageLoader},
        {"week_wallpaper", WeekWallpaperReader},
        {"ics_import", IcsImport},
        {"snooze", SnoozeReader},
    };
    return kTargets;
}

Body BodyNamed(std::string_view name) {
    for (const Target& target : Targets()) {
        if (target.name == name)
            return target.body;
    }
    return nullptr;
}

} // namespace pemika::fuzz
