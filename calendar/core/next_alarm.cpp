#include "next_alarm.h"

#include "calendar/core/schedule_files.h"
#include "foundation/record_file.h"
#include "foundation/text.h"

#include <optional>

namespace pemika {
namespace {

int MinuteOfDay(QStringView hhmm) {
    return ((hhmm[0].unicode() - u'0') * 10 + (hhmm[1].unicode() - u'0')) * 60 +
           (hhmm[3].unicode() - u'0') * 10 + (hhmm[4].unicode() - u'0');
}

// One schedule file's records, read once, and what it knows about them.
struct ScheduleFile {
    QString name;
    QStringList records;

    static ScheduleFile Read(const ProgramFolder& folder, const QString& alarmFolder, const QString& name,
                             NextAlarmSearch& search) {
        const Result<QStringList> read = ReadRecordFile(folder.path(alarmFolder + name));
        if (!read.ok() && search.error.isEmpty())
            search.error = read.error;
        return ScheduleFile{name, read.value};
    }

    // Non-comment records in order, as parsed alarms; a malformed one is reported and passed
    // over. `visit` returns false to stop. A blank record is handed on as nullopt.
    template <typename Visit> void forEachAlarm(NextAlarmSearch& search, Visit&& visit) const {
        for (const QString& record : records) {
            if (IsCommentRecord(record))
                continue;
            if (IsBlank(record)) {
                if (!visit(std::optional<AlarmRecord>()))
                    return;
                continue;
            }
            std::optional<AlarmRecord> alarm = ParseAlarmRecord(record);
            if (!alarm) {
                search.problems.append(
                    QStringLiteral("「%1」のアラーム「%2」は読めないため飛ばしました").arg(name, record));
                continue;
            }
            if (!visit(alarm))
                return;
        }
    }
};

struct Candidate {
    AlarmRecord alarm;
    int minute = 0;
};

} // namespace

NextAlarmSearch FindNextAlarm(const ProgramFolder& folder, const QString& alarmFolder, const QDateTime& now,
                              const QString& title) {
    NextAlarmSearch search;
    const QDate today = now.date();
    const QDate tomorrow = today.addDays(1);
    const int nowMinute = now.time().hour() * 60 + now.time().minute();

    const ScheduleFile everyday = ScheduleFile::Read(folder, alarmFolder, EverydayFileName(), search);

    // Today: the every-day file's first alarm after now (a blank record ends the file), then the
    // day file and the weekday file, each replacing the candidate only when strictly earlier.
    std::optional<Candidate> candidate;
    everyday.forEachAlarm(search, [&](const std::optional<AlarmRecord>& alarm) {
        if (!alarm)
            return false;
        const int minute = MinuteOfDay(alarm->time);
        if (minute <= nowMinute)
            return true;
        candidate = Candidate{*alarm, minute};
        return false;
    });
    auto earlierToday = [&](const ScheduleFile& file) {
        file.forEachAlarm(search, [&](const std::optional<AlarmRecord>& alarm) {
            if (!alarm)
                return true;
            const int minute = MinuteOfDay(alarm->time);
            if (minute <= nowMinute || (candidate && minute >= candidate->minute))
                return true;
            candidate = Candidate{*alarm, minute};
            return false;
        });
    };
    earlierToday(ScheduleFile::Read(folder, alarmFolder, DayFileName(today), search));
    earlierToday(ScheduleFile::Read(folder, alarmFolder, WeekFileName(WeekdayIndex(today)), search));

    if (candidate && !IsBlank(candidate->alarm.file)) {
        search.alarm =
            NextAlarm{candidate->alarm.time, candidate->alarm.message, candidate->alarm.file, today};
        search.problems.removeDuplicates();
        return search;
    }

    // Tomorrow: only each file's first alarm counts; it is that file's earliest.
    candidate.reset();
    auto firstOfTomorrow = [&](const ScheduleFile& file) {
        file.forEachAlarm(search, [&](const std::optional<AlarmRecord>& alarm) {
            if (alarm) {
                const int minute = MinuteOfDay(alarm->time);
                if (!candidate || minute < candidate->minute)
                    candidate = Candidate{*alarm, minute};
            }
            return false;
        });
    };
    firstOfTomorrow(everyday);
    firstOfTomorrow(ScheduleFile::Read(folder, alarmFolder, DayFileName(tomorrow), search));
    firstOfTomorrow(ScheduleFile::Read(folder, alarmFolder, WeekFileName(WeekdayIndex(tomorrow)), search));

    if (candidate)
        search.alarm =
            NextAlarm{candidate->alarm.time, candidate->alarm.message, candidate->alarm.file, tomorrow};
    else
        search.alarm = NextAlarm{QStringLiteral("-"), title, QString(), QDate()};
    search.problems.removeDuplicates(); // the every-day file is walked twice
    return search;
}

NextAlarmSearch UpdateNextAlarm(const ProgramFolder& folder, const QString& alarmFolder, const QDateTime& now,
                                Settings& settings) {
    NextAlarmSearch search = FindNextAlarm(folder, alarmFolder, now, settings.Title);
    settings.NextAlarmTime = search.alarm.time;
    settings.NextAlarmMessage = search.alarm.message;
    settings.NextAlarmFile = search.alarm.file;
    settings.NextAlarmDate = search.alarm.date;
    return search;
}

QDateTime NextAlarmAt(const Settings& settings, const QDateTime& now) {
    if (!settings.NextAlarmDate.isValid() || !IsAlarmTime(settings.NextAlarmTime))
        return {};
    QDateTime due = now; // same time zone as the clock
    due.setDate(settings.NextAlarmDate);
    due.setTime(QTime(settings.NextAlarmTime.left(2).toInt(), settings.NextAlarmTime.mid(3, 2).toInt()));
    return due;
}

bool IsNextAlarmDue(const Settings& settings, const QDateTime& now) {
    const QDateTime due = NextAlarmAt(settings, now);
    return due.isValid() && now >= due;
}

} // namespace pemika
