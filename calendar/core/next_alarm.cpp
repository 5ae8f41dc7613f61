#include "next_alarm.h"

#include "calendar/core/schedule_files.h"
#include "calendar/core/snooze_store.h"
#include "foundation/record_file.h"
#include "foundation/text.h"

#include <QHash>

#include <iterator>
#include <optional>

namespace pemika {
namespace {

int MinuteOfDay(QStringView hhmm) {
    return ((hhmm[0].unicode() - u'0') * 10 + (hhmm[1].unicode() - u'0')) * 60 +
           (hhmm[3].unicode() - u'0') * 10 + (hhmm[4].unicode() - u'0');
}

// One schedule file's records, read and parsed once, and what it knows about them.
struct ScheduleFile {
    // A record after the comments: an alarm, a blank record (no alarm, no problem) or a malformed
    // one (the problem the search reports when it passes it).
    struct Entry {
        std::optional<AlarmRecord> alarm;
        QString problem;
    };
    QString name;
    QList<Entry> entries;
    QString error; // the file exists but cannot be read

    static ScheduleFile Read(const ProgramFolder& folder, const QString& alarmFolder, const QString& name) {
        const Result<QStringList> read = ReadRecordFile(folder.path(alarmFolder + name));
        ScheduleFile file{name, {}, read.error};
        for (const QString& record : read.value) {
            if (IsCommentRecord(record))
                continue;
            if (IsBlank(record)) {
                file.entries.append(Entry{});
                continue;
            }
            std::optional<AlarmRecord> alarm = ParseAlarmRecord(record);
            file.entries.append(
                {alarm,
                 alarm
                     ? QString()
                     : QStringLiteral("「%1」のアラーム「%2」は読めないため飛ばしました").arg(name, record)});
        }
        return file;
    }

    // What the every-day reading, which ends at a blank record, leaves unread: the alarms after
    // the first blank record. The dialogs and the import drop blank records when they save, but
    // a file written elsewhere may hold one; its alarms are said, not silently skipped. Empty
    // when nothing is left unread.
    QString alarmsAfterBlank() const {
        qsizetype blank = -1;
        int hidden = 0;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (blank < 0 && !entries[i].alarm && entries[i].problem.isEmpty())
                blank = i;
            else if (blank >= 0 && entries[i].alarm)
                ++hidden;
        }
        if (hidden == 0)
            return {};
        return QStringLiteral(
                   "「%1」の空のレコードより後のアラーム %2 件は鳴りません (毎日のアラームは空のレコードで"
                   "読み終わります)。Input Alarm(EVERYDAY) で SAVE すると空のレコードは取り除かれます")
            .arg(name)
            .arg(hidden);
    }

    // Non-comment records in order, as parsed alarms; a malformed one is reported and passed
    // over. `visit` returns false to stop. A blank record is handed on as nullopt.
    template <typename Visit> void forEachAlarm(NextAlarmSearch& search, Visit&& visit) const {
        for (const Entry& entry : entries) {
            if (!entry.problem.isEmpty()) {
                search.problems.append(entry.problem);
                continue;
            }
            if (!visit(entry.alarm))
                return;
        }
    }
};

} // namespace

struct ScheduleFileCache::Files {
    struct Cached {
        QDate day; // a day file's date; null for the every-day and weekday files
        ScheduleFile file;
    };
    QHash<QString, Cached> read; // by alarm folder and name
    std::optional<QStringList> subscribed;
};

ScheduleFileCache::ScheduleFileCache() : m_files(std::make_unique<Files>()) {}
ScheduleFileCache::~ScheduleFileCache() = default;

// The files of one search, from the disk or from the walk's cache.
struct ScheduleFileReader {
    const ProgramFolder& folder;
    ScheduleFileCache::Files* cache = nullptr;

    static ScheduleFileReader Of(const ProgramFolder& folder, ScheduleFileCache& files) {
        return {folder, files.m_files.get()};
    }

    // A day file of a date before `day` is not asked for again by a walk that has reached it.
    void forgetDaysBefore(QDate day) const {
        if (!cache)
            return;
        for (auto it = cache->read.begin(); it != cache->read.end();)
            it = it->day.isValid() && it->day < day ? cache->read.erase(it) : std::next(it);
    }

    ScheduleFile read(const QString& alarmFolder, const QString& name, QDate day,
                      NextAlarmSearch& search) const {
        ScheduleFile file;
        if (!cache) {
            file = ScheduleFile::Read(folder, alarmFolder, name);
        } else if (const auto found = cache->read.constFind(alarmFolder + name);
                   found != cache->read.cend()) {
            file = found->file;
        } else {
            file = ScheduleFile::Read(folder, alarmFolder, name);
            cache->read.insert(alarmFolder + name, {day, file});
        }
        if (!file.error.isEmpty() && search.error.isEmpty())
            search.error = file.error;
        return file;
    }

    QStringList subscribed(const QString& alarmFolder) const {
        if (!cache)
            return SubscribedAlarmFolders(folder, alarmFolder);
        if (!cache->subscribed)
            cache->subscribed = SubscribedAlarmFolders(folder, alarmFolder);
        return *cache->subscribed;
    }
};

namespace {

struct Candidate {
    AlarmRecord alarm;
    int minute = 0;
};

constexpr qint64 kSecondMs = 1000;
constexpr qint64 kMinuteMs = 60 * kSecondMs;
constexpr qint64 kDayMs = WallMinute::kMinutesPerDay * kMinuteMs;
constexpr qint64 kUnixEpochJulianDay = 2440588;

// `at` read as if the clock showed UTC.
qint64 WallMs(const WallMinute& at) {
    return (at.date.toJulianDay() - kUnixEpochJulianDay) * kDayMs + at.minute * kMinuteMs;
}

QDateTime MomentIn(const QDateTime& zoneOf, qint64 msecsSinceEpoch) {
    QDateTime moment = zoneOf;
    moment.setMSecsSinceEpoch(msecsSinceEpoch);
    return moment;
}

int OffsetAt(const QDateTime& zoneOf, qint64 msecsSinceEpoch) {
    return MomentIn(zoneOf, msecsSinceEpoch).offsetFromUtc();
}

} // namespace

WallMinute WallMinute::FromIndex(qint64 index) {
    const qint64 day = index / kMinutesPerDay; // Julian days are positive for any date a clock shows
    return WallMinute{QDate::fromJulianDay(day), static_cast<int>(index - day * kMinutesPerDay)};
}

QDateTime FirstMomentOf(const WallMinute& at, const QDateTime& zoneOf) {
    const qint64 wall = WallMs(at);
    // No zone is 15 hours off UTC: the offsets 15 hours either side of the wall time are the ones
    // in force before and after a change of offset that could touch this minute.
    constexpr qint64 kReach = 15 * 60 * kMinuteMs;
    const int before = OffsetAt(zoneOf, wall - kReach);
    const int after = OffsetAt(zoneOf, wall + kReach);
    std::optional<qint64> first;
    for (const int offset : {before, after}) {
        const qint64 moment = wall - offset * kSecondMs;
        if (OffsetAt(zoneOf, moment) == offset && (!first || moment < *first))
            first = moment;
    }
    if (first)
        return MomentIn(zoneOf, *first);
    if (before >= after) // no jump forward near it: a zone this code does not understand
        return MomentIn(zoneOf, wall - before * kSecondMs);
    // The clock jumps over `at`. Read with the new offset it would lie before the jump, with the
    // old one after it; the jump is the first moment in between that has the new offset.
    qint64 low = wall - after * kSecondMs;
    qint64 high = wall - before * kSecondMs;
    while (high - low > kSecondMs) {
        const qint64 middle = low + (high - low) / (2 * kSecondMs) * kSecondMs;
        (OffsetAt(zoneOf, middle) == before ? low : high) = middle;
    }
    return MomentIn(zoneOf, high);
}

WallMinute ReachedMinute(const QDateTime& now) {
    const WallMinute shown{now.date(), now.time().hour() * 60 + now.time().minute()};
    if (FirstMomentOf(shown.next(), now) > now)
        return shown;
    // The second pass of an hour shown twice. First moments grow with the minute, and no clock
    // falls back a whole day: search the day after `shown`.
    qint64 reached = shown.next().index();
    qint64 notYet = shown.index() + WallMinute::kMinutesPerDay + 1;
    while (notYet - reached > 1) {
        const qint64 middle = reached + (notYet - reached) / 2;
        (FirstMomentOf(WallMinute::FromIndex(middle), now) <= now ? reached : notYet) = middle;
    }
    return WallMinute::FromIndex(reached);
}

NextAlarmSearch FindNextAlarm(const ProgramFolder& folder, const QString& alarmFolder, const QDateTime& now,
                              const QString& title) {
    return FindNextAlarm(folder, alarmFolder, ReachedMinute(now), title);
}

namespace {

// The search in one folder of alarm files (the user's own, or a server calendar's).
NextAlarmSearch FindNextAlarmIn(const ScheduleFileReader& files, const QString& alarmFolder,
                                const WallMinute& after, const QString& title) {
    NextAlarmSearch search;
    const QDate today = after.date;
    const QDate tomorrow = today.addDays(1);
    const int afterMinute = after.minute;

    const ScheduleFile everyday = files.read(alarmFolder, EverydayFileName(), QDate(), search);
    if (const QString unread = everyday.alarmsAfterBlank(); !unread.isEmpty())
        search.problems.append(unread);

    // Today, the day of `after`: the every-day file's first alarm after its minute (a blank record
    // ends the file), then the day file and the weekday file, each replacing the candidate only
    // when strictly earlier.
    std::optional<Candidate> candidate;
    everyday.forEachAlarm(search, [&](const std::optional<AlarmRecord>& alarm) {
        if (!alarm)
            return false;
        const int minute = MinuteOfDay(alarm->time);
        if (minute <= afterMinute)
            return true;
        candidate = Candidate{*alarm, minute};
        return false;
    });
    auto earlierToday = [&](const ScheduleFile& file) {
        file.forEachAlarm(search, [&](const std::optional<AlarmRecord>& alarm) {
            if (!alarm)
                return true;
            const int minute = MinuteOfDay(alarm->time);
            if (minute <= afterMinute || (candidate && minute >= candidate->minute))
                return true;
            candidate = Candidate{*alarm, minute};
            return false;
        });
    };
    earlierToday(files.read(alarmFolder, DayFileName(today), today, search));
    earlierToday(files.read(alarmFolder, WeekFileName(WeekdayIndex(today)), QDate(), search));

    if (candidate && !IsBlank(candidate->alarm.file)) {
        search.alarm =
            NextAlarm{candidate->alarm.time, candidate->alarm.message, candidate->alarm.file, today};
        search.problems.removeDuplicates();
        return search;
    }

    // Tomorrow: only each file's first alarm counts; it is that file's earliest. A blank record
    // ends the every-day file, as today; the day and weekday files pass over it, as today.
    candidate.reset();
    auto firstOfTomorrow = [&](const ScheduleFile& file, bool blankEnds) {
        file.forEachAlarm(search, [&](const std::optional<AlarmRecord>& alarm) {
            if (!alarm)
                return !blankEnds;
            const int minute = MinuteOfDay(alarm->time);
            if (!candidate || minute < candidate->minute)
                candidate = Candidate{*alarm, minute};
            return false;
        });
    };
    firstOfTomorrow(everyday, true);
    firstOfTomorrow(files.read(alarmFolder, DayFileName(tomorrow), tomorrow, search), false);
    firstOfTomorrow(files.read(alarmFolder, WeekFileName(WeekdayIndex(tomorrow)), QDate(), search), false);

    if (candidate)
        search.alarm =
            NextAlarm{candidate->alarm.time, candidate->alarm.message, candidate->alarm.file, tomorrow};
    else
        search.alarm = NextAlarm{QStringLiteral("-"), title, QString(), QDate()};
    search.problems.removeDuplicates(); // the every-day file is walked twice
    return search;
}

WallMinute MinuteOf(const NextAlarm& alarm) {
    return alarm.date.isValid() ? WallMinute{alarm.date, MinuteOfDay(alarm.time)} : WallMinute{};
}

NextAlarmSearch FindNextAlarmWith(const ScheduleFileReader& files, const QString& alarmFolder,
                                  const WallMinute& after, const QString& title) {
    NextAlarmSearch search = FindNextAlarmIn(files, alarmFolder, after, title);
    // The server calendars' alarms ring beside the user's own; at the same minute the user's own
    // alarm wins, as the every-day alarm wins over the day file's.
    for (const QString& calendar : files.subscribed(alarmFolder)) {
        NextAlarmSearch other = FindNextAlarmIn(files, calendar, after, title);
        const WallMinute candidate = MinuteOf(other.alarm);
        const WallMinute best = MinuteOf(search.alarm);
        if (candidate.isValid() && (!best.isValid() || candidate < best))
            search.alarm = other.alarm;
        search.problems << other.problems;
        if (search.error.isEmpty())
            search.error = other.error;
    }
    return search;
}

} // namespace

NextAlarmSearch FindNextAlarm(const ProgramFolder& folder, const QString& alarmFolder,
                              const WallMinute& after, const QString& title) {
    return FindNextAlarmWith(ScheduleFileReader{folder, nullptr}, alarmFolder, after, title);
}

NextAlarmSearch FindNextAlarm(const ProgramFolder& folder, const QString& alarmFolder,
                              const WallMinute& after, const QString& title, ScheduleFileCache& files) {
    const ScheduleFileReader reader = ScheduleFileReader::Of(folder, files);
    reader.forgetDaysBefore(after.date);
    return FindNextAlarmWith(reader, alarmFolder, after, title);
}

NextAlarmSearch UpdateNextAlarm(const ProgramFolder& folder, const QString& alarmFolder,
                                const WallMinute& after, Settings& settings) {
    NextAlarmSearch search = FindNextAlarm(folder, alarmFolder, after, settings.Title);
    settings.NextAlarmSnoozed = false;
    // A snoozed alarm rings however long ago its minute passed (the computer slept, Pemika was
    // closed): it was put off, not set for a time of day. At the same minute it rings first.
    if (const std::optional<SnoozedAlarm> snooze = EarliestSnooze(folder, alarmFolder)) {
        const WallMinute stored = search.alarm.date.isValid()
                                      ? WallMinute{search.alarm.date, MinuteOfDay(search.alarm.time)}
                                      : WallMinute{};
        if (!stored.isValid() || snooze->at <= stored) {
            search.alarm =
                NextAlarm{snooze->alarm.time, snooze->alarm.message, snooze->alarm.file, snooze->at.date};
            settings.NextAlarmSnoozed = true;
        }
    }
    settings.NextAlarmTime = search.alarm.time;
    settings.NextAlarmMessage = search.alarm.message;
    settings.NextAlarmFile = search.alarm.file;
    settings.NextAlarmDate = search.alarm.date;
    return search;
}

NextAlarmSearch UpdateNextAlarm(const ProgramFolder& folder, const QString& alarmFolder, const QDateTime& now,
                                Settings& settings) {
    return UpdateNextAlarm(folder, alarmFolder, ReachedMinute(now), settings);
}

WallMinute NextAlarmMinute(const Settings& settings) {
    if (!settings.NextAlarmDate.isValid() || !IsAlarmTime(settings.NextAlarmTime))
        return {};
    return WallMinute{settings.NextAlarmDate, MinuteOfDay(settings.NextAlarmTime)};
}

QDateTime NextAlarmAt(const Settings& settings, const QDateTime& now) {
    const WallMinute due = NextAlarmMinute(settings);
    return due.isValid() ? FirstMomentOf(due, now) : QDateTime();
}

bool IsNextAlarmDue(const Settings& settings, const QDateTime& now) {
    const QDateTime due = NextAlarmAt(settings, now);
    return due.isValid() && now >= due;
}

} // namespace pemika
