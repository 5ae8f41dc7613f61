/*
 * Keeps the put-off alarms in "snooze.txt" as records "yyyy/mm/dd hh:mm@nmessage@nfile" after a
 * header. Each record is read back as a SnoozedAlarm whose minute comes from the date and the
 * alarm's time. Adding or taking an alarm reads the whole file, edits the list and writes it back
 * sorted by minute. The sort is stable, so alarms at the same minute keep their order, and an
 * empty list removes the file. EarliestSnooze relies on that order and takes the first entry.
 */
#include "calendar/core/snooze_store.h"

#include "foundation/record_file.h"

#include <QFile>

#include <algorithm>

namespace pemika {
namespace {

constexpr qsizetype kStampLength = 16; // "yyyy/mm/dd hh:mm"

// "hh:mm" of a minute of the day.
QString TimeText(int minute) {
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QChar(u'0')).arg(minute % 60, 2, 10, QChar(u'0'));
}

std::optional<SnoozedAlarm> ParseSnooze(QStringView record) {
    // The record must be longer than the 16-character stamp and have a space at index 10. The
    // alarm record starts at index 11, with its time as the stamp's second half.
    if (record.size() <= kStampLength || record[10] != u' ')
        return std::nullopt;
    const QDate date = QDate::fromString(record.left(10).toString(), QStringLiteral("yyyy/MM/dd"));
    std::optional<AlarmRecord> alarm = ParseAlarmRecord(record.mid(11));
    if (!date.isValid() || !alarm)
        return std::nullopt;
    // ParseAlarmRecord has already checked the time, so both toInt calls succeed. For example,
    // "07:45" gives 7 * 60 + 45 = 465.
    const int minute = alarm->time.left(2).toInt() * 60 + alarm->time.mid(3, 2).toInt();
    return SnoozedAlarm{WallMinute{date, minute}, std::move(*alarm)};
}

void SortByMinute(QList<SnoozedAlarm>& snoozes) {
    std::stable_sort(snoozes.begin(), snoozes.end(),
                     [](const SnoozedAlarm& a, const SnoozedAlarm& b) { return a.at < b.at; });
}

} // namespace

QString SnoozeFileName() {
    return QStringLiteral("snooze.txt");
}

Result<QList<SnoozedAlarm>> ReadSnoozes(const QString& path) {
    const Result<QStringList> records = ReadRecordFile(path);
    Result<QList<SnoozedAlarm>> result;
    // A read failure is kept, but any records that came back are still parsed. An unreadable
    // record is reported only when there is no other error, and the report names the first such
    // record.
    result.error = records.error;
    QStringList unreadable;
    for (const QString& record : records.value) {
        if (IsCommentRecord(record) || record.trimmed().isEmpty())
            continue;
        if (std::optional<SnoozedAlarm> snooze = ParseSnooze(record))
            result.value.append(std::move(*snooze));
        else
            unreadable.append(record);
    }
    if (!unreadable.isEmpty() && result.error.isEmpty())
        result.error =
            QStringLiteral("「%1」の「%2」は読めないため飛ばしました").arg(path, unreadable.first());
    SortByMinute(result.value);
    return result;
}

QString WriteSnoozes(const QString& path, QList<SnoozedAlarm> snoozes) {
    // An empty folder stays as the user left it: no file that only says nothing is put off.
    if (snoozes.isEmpty()) {
        // A file that is already missing is not an error.
        if (QFile::exists(path) && !QFile::remove(path))
            return QStringLiteral("「%1」を削除できません").arg(path);
        return {};
    }
    SortByMinute(snoozes);
    QStringList records{kHeaderRecord.toString()};
    for (const SnoozedAlarm& snooze : snoozes)
        records.append(DateText(snooze.at.date) + u' ' + snooze.alarm.text());
    return WriteRecordFile(path, records);
}

QString AddSnooze(const QString& path, const WallMinute& at, const QString& message, const QString& file) {
    Result<QList<SnoozedAlarm>> snoozes = ReadSnoozes(path);
    // An unreadable record is dropped here rather than kept: it could never ring anyway.
    snoozes.value.append(SnoozedAlarm{at, AlarmRecord{TimeText(at.minute), message, file}});
    return WriteSnoozes(path, std::move(snoozes.value));
}

QString TakeSnooze(const QString& path, const SnoozedAlarm& snooze) {
    Result<QList<SnoozedAlarm>> snoozes = ReadSnoozes(path);
    // Only the first equal entry is removed. When none matches, the function returns an empty text
    // and writes nothing.
    const qsizetype index = snoozes.value.indexOf(snooze);
    if (index < 0)
        return {};
    snoozes.value.removeAt(index);
    return WriteSnoozes(path, std::move(snoozes.value));
}

std::optional<SnoozedAlarm> EarliestSnooze(const ProgramFolder& folder, const QString& alarmFolder) {
    const Result<QList<SnoozedAlarm>> snoozes = ReadSnoozes(folder.path(alarmFolder + SnoozeFileName()));
    // The warning does not stop the search: any snoozes that were read are still used.
    if (!snoozes.ok())
        qWarning("%s", qUtf8Printable(snoozes.error));
    if (snoozes.value.isEmpty())
        return std::nullopt;
    return snoozes.value.first();
}

} // namespace pemika
