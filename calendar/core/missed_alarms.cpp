/*
 * Finds the alarms that came due while the program was not running, and keeps the last handled
 * minute as a single record in a file of the alarm folder. Between walks a cursor forward, asking
 * the next-alarm search for the alarm after the cursor and moving to each one found, until it
 * passes the end minute. One ScheduleFileCache serves the whole walk. SinceRemembered starts that
 * walk from the minute Remembered reads back. DescribeMissedAlarm and the two text functions turn
 * a report into list lines, a bar line and a notification body.
 */
#include "missed_alarms.h"

#include "calendar/core/schedule_files.h"
#include "foundation/record_file.h"
#include "foundation/text.h"

namespace pemika {
namespace {

const QString kMinuteFormat = QStringLiteral("yyyy/MM/dd");

// Writes the form ParseMinute reads back: minute 545 gives " 09:05" after the date.
QString MinuteText(const WallMinute& minute) {
    return minute.date.toString(kMinuteFormat) + QStringLiteral(" %1:%2")
                                                     .arg(minute.minute / 60, 2, 10, QLatin1Char('0'))
                                                     .arg(minute.minute % 60, 2, 10, QLatin1Char('0'));
}

std::optional<WallMinute> ParseMinute(const QString& text) {
    // Needs exactly one space between the date and the time: two spaces give three parts and so no
    // minute.
    const QStringList parts = text.trimmed().split(u' ');
    if (parts.size() != 2)
        return std::nullopt;
    const QDate date = QDate::fromString(parts[0], kMinuteFormat);
    const QTime time = QTime::fromString(parts[1], QStringLiteral("hh:mm"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return WallMinute{date, time.hour() * 60 + time.minute()};
}

} // namespace

MissedAlarmLine DescribeMissedAlarm(const MissedAlarm& missed, const Catalogues& catalogues) {
    const NextAlarm& alarm = missed.alarm;
    // The member is found from the folder part of the alarm's file path; a result of 0 or less
    // leaves the member text empty.
    const int member =
        MemberOfFolder(catalogues.MemberDirs, catalogues.MemberCount, SplitMediaPath(alarm.file).memberDir);
    return MissedAlarmLine{alarm.date.toString(kMinuteFormat), alarm.time,
                           member > 0 ? catalogues.MemberName(member) : QString(), TrimSpaces(alarm.message),
                           alarm.file};
}

QString MissedAlarmsBarText(const MissedAlarmReport& report) {
    return QStringLiteral("起動していない間のアラーム: %1 件").arg(report.total());
}

QString MissedAlarmsNotificationText(const MissedAlarmReport& report, const Catalogues& catalogues) {
    QStringList lines;
    // Only the first kNotified alarms get a line. With 8 listed and 2 older, the total is 10, five
    // lines are built and the last line says 5 more.
    for (const MissedAlarm& missed : report.alarms.mid(0, MissedAlarmReport::kNotified)) {
        const MissedAlarmLine line = DescribeMissedAlarm(missed, catalogues);
        QStringList parts{line.time};
        // Dates only where the alarms span days: most reports are of one morning.
        if (missed.alarm.date != report.alarms.last().alarm.date)
            parts.front() = missed.alarm.date.toString(QStringLiteral("MM/dd ")) + line.time;
        if (!line.member.isEmpty())
            parts.append(line.member);
        parts.append(line.message);
        lines.append(parts.join(QStringLiteral("  ")));
    }
    if (const int rest = report.total() - static_cast<int>(lines.size()); rest > 0)
        lines.append(QStringLiteral("ほか %1 件").arg(rest));
    return lines.join(u'\n');
}

MissedAlarms::MissedAlarms(ProgramFolder folder, QString alarmFolder, const Clock& clock)
    : m_folder(std::move(folder)), m_alarmFolder(std::move(alarmFolder)), m_clock(clock) {}

QString MissedAlarms::filePath() const {
    return m_folder.path(m_alarmFolder + FileName());
}

MissedAlarmReport MissedAlarms::Between(const WallMinute& after, const WallMinute& through,
                                        const WallMinute& except) const {
    MissedAlarmReport report;
    // An empty or backward range, for example after the clock was set back, gives an empty report.
    if (!after.isValid() || !through.isValid() || through <= after)
        return report;
    const WallMinute counted{through.date.addDays(-kCountedDays), through.minute};
    const WallMinute listed{through.date.addDays(-kListedDays), through.minute};
    // Starting no earlier than kCountedDays before `through` caps how many days of files a long
    // absence reads.
    WallMinute cursor = std::max(after, counted);
    // A search per alarm: over a long absence thousands of them, which must not read the same
    // files thousands of times on the window thread.
    ScheduleFileCache files;
    while (cursor < through) {
        const NextAlarmSearch search = FindNextAlarm(m_folder, m_alarmFolder, cursor, QString(), files);
        report.problems += search.problems;
        // A Settings value is filled only so NextAlarmMinute can judge the found alarm. The "-"
        // time of an empty search gives an invalid minute.
        Settings slot;
        slot.NextAlarmTime = search.alarm.time;
        slot.NextAlarmDate = search.alarm.date;
        const WallMinute found = NextAlarmMinute(slot);
        if (!found.isValid()) {
            // Nothing today or tomorrow: the search looks no further than that.
            cursor = WallMinute{cursor.date.addDays(1), WallMinute::kMinutesPerDay - 1};
            continue;
        }
        if (found > through)
            break;
        // The cursor also moves past the excepted minute, so the next search starts strictly after
        // it and cannot find it again.
        cursor = found;
        if (found == except)
            continue;
        if (found <= listed)
            ++report.older;
        else
            report.alarms.append(MissedAlarm{found, search.alarm});
    }
    // Each search reports again the problems of files that earlier searches have already passed.
    report.problems.removeDuplicates();
    return report;
}

MissedAlarmReport MissedAlarms::SinceRemembered() const {
    const std::optional<WallMinute> remembered = Remembered();
    if (!remembered)
        return {};
    return Between(*remembered, ReachedMinute(m_clock.now()));
}

std::optional<WallMinute> MissedAlarms::Remembered() const {
    const Result<QStringList> read = ReadRecordFile(filePath());
    for (const QString& record : read.value) {
        if (IsCommentRecord(record))
            continue;
        return ParseMinute(record);
    }
    return std::nullopt;
}

QString MissedAlarms::Remember(const WallMinute& minute) {
    // m_written changes only after a successful write, so a failed write is tried again on the
    // next call with that minute.
    if (!minute.isValid() || m_written == minute)
        return {};
    const QString error = WriteRecordFile(filePath(), {MinuteText(minute)});
    if (error.isEmpty())
        m_written = minute;
    return error;
}

} // namespace pemika
