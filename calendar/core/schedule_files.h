#pragma once

#include "foundation/program_folder.h"
#include "foundation/result.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pemika {

// The first record of "everyday.txt", the weekday files and "today.txt".
inline constexpr QStringView kHeaderRecord = u";ﾌｧｲﾙ形式合わせ";
// The first alarm of an extended message file when the date has none.
inline constexpr QStringView kNoFirstAlarm = u"\\Nothing";

// Text forms of a date: "yyyy/mm/dd" and the file-name stamp "yyyymmdd".
QString DateText(QDate date);
QString DateStamp(QDate date);
// 0 Sunday ... 6 Saturday.
int WeekdayIndex(QDate date);

// File names inside the alarm folder (bare names, no folder).
QString DayFileName(QDate date);   // "sc_yyyymmdd.txt"
QString EverydayFileName();        // "everyday.txt"
QString WeekFileName(int weekday); // "week0.txt" ... "week6.txt"
QString TodayFileName();           // "today.txt"
QString WeekWallpaperFileName();   // "weekwallpaper.txt", in the program folder
// "SUN" ... "SAT" for 0 (Sunday) ... 6; the labels of the weekday files and dialogs.
QString WeekdayLabel(int weekday);
QString AdMessageFileName(QDate date); // "AdMessage_yyyymmdd.txt"
// The folder in the alarm folder that holds one folder per server calendar: "caldav\". A
// subscribed calendar's folder holds alarm files of the same names as the user's own.
QString CalDavFolderName();

// "hh:mm" with hour 00..23 and minute 00..59, two digits each.
bool IsAlarmTime(QStringView text);

// An alarm record: time, "@n", message, "@n", media file relative to the movie folder.
struct AlarmRecord {
    QString time;
    QString message;
    QString file;

    QString text() const;
    bool operator==(const AlarmRecord&) const = default;
};
// Empty when the record has no valid time or lacks a separator.
std::optional<AlarmRecord> ParseAlarmRecord(QStringView record);

// A record that belongs in an alarm list: neither a comment (the header, a day file's face-mark)
// nor blank. Files from elsewhere hold blank records (an empty line, an empty "", the record after
// an extra line end at the end); the every-day reading stops at the first one, so a list drops
// them when it is loaded and its files are written without them.
bool IsAlarmListRecord(QStringView record);
bool IsAlarmListRecord(QByteArrayView record);

// A day file: the face-mark record ";n", then alarm records in list order, blank ones left out.
// Always written.
QString WriteDayFile(const QString& path, int faceMark, const QStringList& alarmRecords);
// "everyday.txt" or a weekday file: the header, then the alarm records, blank ones left out. A
// list without any writes nothing and leaves the file as it was. Returns the description of a
// failure.
QString WriteAlarmListFile(const QString& path, const QStringList& alarmRecords);
// The face-mark number of a day file, read from its first record ";n" (a first record without a
// number gives 0); none when the date has no day file.
Result<std::optional<int>> ReadDayFaceMark(const QString& path);
// The face-mark number in a day file's first record (0 when it holds none).
int FaceMarkOfRecord(const QString& record);

// "today.txt": "yyyy/mm/dd--message" records after the header, in date order.
// The message of `date`: the first matching record (or the last, as the day dialog reads it).
Result<QString> ReadTodayMessage(const QString& path, QDate date, bool lastMatch = false);
// Rewrites the file with `date`'s record replaced by `message` (trimmed), or removed when the
// message is blank; the other dates' records are kept, all sorted, blank records left out.
QString WriteTodayMessage(const QString& path, QDate date, const QString& message);
// The same two from the file's records as read a moment before, for a writer that looks at the
// date's message before it replaces it.
QString TodayMessageOf(const QStringList& records, QDate date, bool lastMatch = false);
QString WriteTodayMessage(const QString& path, const QStringList& records, QDate date,
                          const QString& message);

// The extended message file of a date: three records.
struct AdMessage {
    QString message;    // may hold CR LF
    QString firstAlarm; // member folder "\" file, or "\Nothing"
    QString firstAlarmMessage;
    bool operator==(const AdMessage&) const = default;
};
// Three empty texts when the file is missing; missing records read as empty texts.
Result<AdMessage> LoadAdMessage(const QString& path);
// A blank first alarm is written as "\Nothing".
QString WriteAdMessage(const QString& path, const AdMessage& content);

// "weekwallpaper.txt": seven records "SUN:path" ... "SAT:path", Sunday first. A missing file or
// missing records read as empty paths.
using WeekWallpapers = std::array<QString, 7>;
Result<WeekWallpapers> ReadWeekWallpapers(const QString& path);
QString WriteWeekWallpapers(const QString& path, const WeekWallpapers& paths);

// Member folder and file name of a stored media path "folder\file"; the member folder is
// empty when the path has no backslash.
struct MediaPath {
    QString memberDir;
    QString file;
};
MediaPath SplitMediaPath(QStringView stored);
// Whether a stored media path names a file inside a member's folder of the movie folder:
// "folder\file" and nothing else. Both names hold something besides spaces and dots; no second
// backslash, no "/", no ":" (a drive or a stream), no control character, no "@n". A record
// written elsewhere may name any file on the machine; only these are played.
bool IsMemberMediaPath(QStringView stored);

// The folders of the server calendars kept in the alarm folder `alarmFolder` (stored relative
// form ending in "\"): "<alarmFolder>caldav\<name>\" for each folder there, in name order. The
// alarms ring from these besides the user's own files.
QStringList SubscribedAlarmFolders(const ProgramFolder& folder, const QString& alarmFolder);
// The first member (1..count) whose trimmed folder is the trimmed `memberDir`; 0 when none.
int MemberOfFolder(const QStringList& memberDirs, int memberCount, QStringView memberDir);

} // namespace pemika
