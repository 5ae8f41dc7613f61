/*
 * Reads and writes the text files of the alarm folder: day files, the every-day and weekday alarm
 * lists, "today.txt", extended message files and the weekday wallpaper list. It also parses and
 * checks the alarm records and media paths those files hold. Records come in through
 * ReadRecordFile or ReadRecords and go out through WriteRecordFile. Each writer builds the whole
 * record list first, usually a header or face-mark record followed by the records it keeps.
 * Writers return a description text and readers return a Result.
 */
#include "schedule_files.h"

#include "foundation/atomic_file.h"
#include "foundation/record_file.h"
#include "foundation/text.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace pemika {
namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Indexed by WeekdayIndex, so Sunday sits at 0.
constexpr QStringView kWeekLabels[7] = {u"SUN", u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT"};

} // namespace

QString DateText(QDate date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}
QString DateStamp(QDate date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}
int WeekdayIndex(QDate date) {
    // QDate::dayOfWeek gives 1 for Monday through 7 for Sunday, and % 7 moves Sunday to 0 (7 % 7 =
    // 0) while Monday stays 1.
    return date.dayOfWeek() % 7;
}

QString DayFileName(QDate date) {
    return QStringLiteral("sc_%1.txt").arg(DateStamp(date));
}
QString EverydayFileName() {
    return QStringLiteral("everyday.txt");
}
QString WeekFileName(int weekday) {
    return QStringLiteral("week%1.txt").arg(weekday);
}
QString TodayFileName() {
    return QStringLiteral("today.txt");
}

QString WeekWallpaperFileName() {
    return QStringLiteral("weekwallpaper.txt");
}

QString WeekdayLabel(int weekday) {
    return kWeekLabels[weekday].toString();
}
QString AdMessageFileName(QDate date) {
    return QStringLiteral("AdMessage_%1.txt").arg(DateStamp(date));
}

QString CalDavFolderName() {
    // It ends in a backslash like the other stored relative folders, so names can be appended
    // straight after it.
    return QStringLiteral("caldav\\");
}

QStringList SubscribedAlarmFolders(const ProgramFolder& folder, const QString& alarmFolder) {
    const QString parent = alarmFolder + CalDavFolderName();
    const QDir dir(folder.path(parent));
    QStringList folders;
    // Entries come back in name order with "." and ".." left out, and each result ends in a
    // backslash. A caldav folder that does not exist gives an empty list.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders << parent + name + u'\\';
    return folders;
}

bool IsAlarmTime(QStringView text) {
    // The length test comes first, so the indexing that follows stays in range.
    if (text.size() != 5 || text[2] != u':')
        return false;
    for (int i : {0, 1, 3, 4}) {
        if (!IsDigit(text[i]))
            return false;
    }
    // The four characters are known to be ASCII digits, so subtracting '0' gives their values. For
    // example, "07:45" gives 7 and 45, and "24:00" fails the hour test.
    const int hour = (text[0].unicode() - u'0') * 10 + (text[1].unicode() - u'0');
    const int minute = (text[3].unicode() - u'0') * 10 + (text[4].unicode() - u'0');
    return hour <= 23 && minute <= 59;
}

QString AlarmRecord::text() const {
    return time + QStringLiteral("@n") + message + QStringLiteral("@n") + file;
}

std::optional<AlarmRecord> ParseAlarmRecord(QStringView record) {
    // The separators are ASCII and never the second byte of a CP932 character, so searching the
    // text finds the same places as searching its bytes.
    if (record.size() < 5 || !IsAlarmTime(record.first(5)))
        return std::nullopt;
    // The time holds no "@", so the first separator comes after it. For example,
    // "07:45@nWake@nuser1\a.mp4" gives "07:45", "Wake" and "user1\a.mp4". The file part keeps any
    // later "@n".
    const qsizetype first = record.indexOf(u"@n");
    if (first < 0)
        return std::nullopt;
    const QStringView rest = record.sliced(first + 2);
    const qsizetype second = rest.indexOf(u"@n");
    if (second < 0)
        return std::nullopt;
    return AlarmRecord{record.first(5).toString(), rest.first(second).toString(),
                       rest.sliced(second + 2).toString()};
}

bool IsAlarmListRecord(QStringView record) {
    // The header and a day file's face-mark are comment records, so they are left out here.
    return !IsCommentRecord(record) && !IsBlank(record);
}

bool IsAlarmListRecord(QByteArrayView record) {
    // 0x20 is never the second byte of a double-byte character.
    return !IsCommentRecord(record) &&
           std::any_of(record.begin(), record.end(), [](char c) { return c != ' '; });
}

namespace {

QStringList WithoutBlanks(const QStringList& records) {
    QStringList kept;
    kept.reserve(records.size());
    for (const QString& record : records) {
        if (!IsBlank(record))
            kept.append(record);
    }
    return kept;
}

} // namespace

QString WriteDayFile(const QString& path, int faceMark, const QStringList& alarmRecords) {
    // The face-mark record comes first and is written even when no alarm record remains.
    return WriteRecordFile(path,
                           QStringList{QStringLiteral(";%1").arg(faceMark)} + WithoutBlanks(alarmRecords));
}

QString WriteAlarmListFile(const QString& path, const QStringList& alarmRecords) {
    const QStringList kept = WithoutBlanks(alarmRecords);
    // When every record is blank, the function returns an empty text without opening the file, so
    // the old contents stay.
    if (kept.isEmpty())
        return {};
    return WriteRecordFile(path, QStringList{kHeaderRecord.toString()} + kept);
}

Result<std::optional<int>> ReadDayFaceMark(const QString& path) {
    // One open per day of a shown month: a missing file is told by the open itself.
    QFile file(path);
    // A missing file shows up as a false value, not as a failure, and it gives "none".
    const Result<bool> opened = OpenForReading(file);
    if (!opened.ok())
        return Result<std::optional<int>>::failure(opened.error);
    if (!opened.value)
        return Result<std::optional<int>>::success(std::nullopt);
    const Result<QStringList> records = ReadRecords(file, path);
    if (!records.ok())
        return Result<std::optional<int>>::failure(records.error);
    // An empty file gives an empty first record, which FaceMarkOfRecord turns into 0.
    return Result<std::optional<int>>::success(FaceMarkOfRecord(records.value.value(0)));
}

int FaceMarkOfRecord(const QString& record) {
    qint32 mark = 0;
    // A text without a number, or a number that does not fit in 32 bits, gives 0.
    if (!ToInt32(ToNumber(MidBytes(record, 2)), &mark))
        mark = 0;
    return mark;
}

Result<QString> ReadTodayMessage(const QString& path, QDate date, bool lastMatch) {
    const Result<QStringList> records = ReadRecordFile(path);
    if (!records.ok())
        return Result<QString>::failure(records.error);
    return Result<QString>::success(TodayMessageOf(records.value, date, lastMatch));
}

QString TodayMessageOf(const QStringList& records, QDate date, bool lastMatch) {
    const QString wanted = DateText(date);
    QString message;
    for (const QString& record : records) {
        // The first ten bytes, trimmed, must equal the date as "yyyy/mm/dd". The message is the
        // text after the date and its two-character separator.
        if (IsCommentRecord(record) || TrimSpaces(LeftBytes(record, 10)) != wanted)
            continue;
        message = MidBytes(record, 13);
        // Without lastMatch the first match wins. With it, each later match overwrites the
        // message, so the last one is kept.
        if (!lastMatch)
            break;
    }
    return message;
}

QString WriteTodayMessage(const QString& path, QDate date, const QString& message) {
    const Result<QStringList> records = ReadRecordFile(path);
    if (!records.ok())
        return records.error;
    return WriteTodayMessage(path, records.value, date, message);
}

QString WriteTodayMessage(const QString& path, const QStringList& records, QDate date,
                          const QString& message) {
    const QString dateText = DateText(date);
    QStringList kept;
    for (const QString& record : records) {
        // A blank record holds no date's message; sorted first, it would be written first.
        if (!IsCommentRecord(record) && !IsBlank(record) && LeftBytes(record, 10) != dateText)
            kept.append(record);
    }
    if (!IsBlank(message))
        kept.append(dateText + QStringLiteral("--") + TrimSpaces(message));
    // The "yyyy/mm/dd" prefix makes this text sort follow date order. The header is added ahead of
    // the sorted records, so it stays first.
    std::sort(kept.begin(), kept.end());
    return WriteRecordFile(path, QStringList{kHeaderRecord.toString()} + kept);
}

Result<AdMessage> LoadAdMessage(const QString& path) {
    const Result<QStringList> records = ReadRecordFile(path);
    if (!records.ok())
        return Result<AdMessage>::failure(records.error);
    const QStringList& r = records.value;
    // value() gives an empty text for each record the file lacks.
    return Result<AdMessage>::success(AdMessage{r.value(0), r.value(1), r.value(2)});
}

QString WriteAdMessage(const QString& path, const AdMessage& content) {
    // Only the first alarm is replaced when blank; the message and first-alarm message are written
    // as given.
    const QString firstAlarm = IsBlank(content.firstAlarm) ? kNoFirstAlarm.toString() : content.firstAlarm;
    return WriteRecordFile(path, {content.message, firstAlarm, content.firstAlarmMessage});
}

Result<WeekWallpapers> ReadWeekWallpapers(const QString& path) {
    const Result<QStringList> records = ReadRecordFile(path);
    if (!records.ok())
        return Result<WeekWallpapers>::failure(records.error);
    WeekWallpapers paths;
    // At most seven records are read. Fewer records leave the remaining paths empty, and the first
    // five bytes, the "SUN:" label, are skipped.
    for (int k = 0; k < 7 && k < records.value.size(); ++k)
        paths[k] = MidBytes(records.value[k], 5);
    return Result<WeekWallpapers>::success(paths);
}

QString WriteWeekWallpapers(const QString& path, const WeekWallpapers& paths) {
    QStringList records;
    for (int k = 0; k < 7; ++k)
        records.append(WeekdayLabel(k) + u':' + TrimSpaces(paths[k]));
    return WriteRecordFile(path, records);
}

MediaPath SplitMediaPath(QStringView stored) {
    const qsizetype slash = stored.indexOf(u'\\');
    // Only the first backslash splits the path. For example, "a\b\c" gives "a" and "b\c", while
    // "clip.mp4" gives an empty folder.
    if (slash < 0)
        return {QString(), stored.toString()};
    return {stored.first(slash).toString(), stored.sliced(slash + 1).toString()};
}

bool IsMemberMediaPath(QStringView stored) {
    // "/" leads anywhere on Linux, ":" to a drive or a stream on Windows; the dialog writes no "@n"
    // and no control character into a record, so a path holding one came from elsewhere.
    if (stored.contains(u"@n") || stored.contains(u'/') || stored.contains(u':'))
        return false;
    for (const QChar c : stored) {
        // Rejects the C0 controls, DEL and the C1 controls.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return false;
    }
    const qsizetype slash = stored.indexOf(u'\\');
    // Exactly one backslash is allowed.
    if (slash < 0 || stored.indexOf(u'\\', slash + 1) >= 0)
        return false;
    // The readers keep the spaces the dialog trims, and Windows drops a name's trailing dots and
    // spaces: a name of only those may be the member's folder or the movie folder's parent.
    const auto isName = [](QStringView name) {
        // A name made only of spaces and dots is rejected. For example, "..\x" fails because ".."
        // is such a name.
        return std::any_of(name.begin(), name.end(), [](QChar c) { return c != u' ' && c != u'.'; });
    };
    return isName(stored.first(slash)) && isName(stored.sliced(slash + 1));
}

int MemberOfFolder(const QStringList& memberDirs, int memberCount, QStringView memberDir) {
    const QString wanted = TrimSpaces(memberDir);
    // A blank folder gives 0 rather than matching a member whose folder is also blank.
    if (wanted.isEmpty())
        return 0;
    // Index 0 of memberDirs is never compared. value() returns empty text for an index past the
    // list, and that can never equal the non-empty wanted name.
    for (int m = 1; m <= memberCount; ++m) {
        if (TrimSpaces(memberDirs.value(m)) == wanted)
            return m;
    }
    return 0;
}

} // namespace pemika
