#pragma once

#include "calendar/core/settings.h"
#include "foundation/program_folder.h"

#include <QDateTime>
#include <QStringList>

#include <compare>
#include <limits>
#include <memory>

namespace pemika {

// A minute as the wall clock shows it, the unit alarms are set in. The clock is no measure of
// time: where summer time begins it skips minutes, where it ends it shows an hour twice.
struct WallMinute {
    QDate date;     // null: none
    int minute = 0; // of the day, 0..1439

    bool isValid() const { return date.isValid(); }
    // Consecutive minutes have consecutive indices; none comes before every minute.
    qint64 index() const {
        return isValid() ? date.toJulianDay() * kMinutesPerDay + minute : std::numeric_limits<qint64>::min();
    }
    static WallMinute FromIndex(qint64 index);
    WallMinute previous() const { return FromIndex(index() - 1); }
    WallMinute next() const { return FromIndex(index() + 1); }
    friend bool operator==(const WallMinute& a, const WallMinute& b) { return a.index() == b.index(); }
    friend auto operator<=>(const WallMinute& a, const WallMinute& b) { return a.index() <=> b.index(); }

    static constexpr int kMinutesPerDay = 24 * 60;
};

// The first moment the clock of `zoneOf`'s time zone shows `at`: in the hour it shows twice, the
// first pass; where it skips `at`, the moment it jumps (03:00 for 02:30 when 02:00 becomes 03:00).
QDateTime FirstMomentOf(const WallMinute& at, const QDateTime& zoneOf);

// The latest minute the clock has shown by `now`. That is now's own minute, except while the clock
// shows an hour for the second time: there the first pass has already shown the whole hour.
WallMinute ReachedMinute(const QDateTime& now);

// The single next-alarm slot.
struct NextAlarm {
    QString time = QStringLiteral("-"); // "hh:mm", or "-" when there is none
    QString message;
    QString file; // relative to the movie folder
    QDate date;   // the day it rings on; null when there is none
    bool operator==(const NextAlarm&) const = default;
};

struct NextAlarmSearch {
    NextAlarm alarm;
    // Records the search passed over because they are malformed, each naming its file.
    QStringList problems;
    // A schedule file that exists but cannot be read; the slot is then built from the others.
    QString error;
};

// The schedule files of one walk over many searches (the alarms missed over a long absence, the
// days ahead of a wake-up), each read and parsed once instead of once per alarm. It holds the
// every-day and weekday files and the day files from the latest search's date on: a walk forward
// keeps a few files, however many days it covers. Files changed during the walk are not seen.
class ScheduleFileCache {
public:
    ScheduleFileCache();
    ~ScheduleFileCache();
    ScheduleFileCache(const ScheduleFileCache&) = delete;
    ScheduleFileCache& operator=(const ScheduleFileCache&) = delete;

private:
    friend struct ScheduleFileReader;
    struct Files;
    std::unique_ptr<Files> m_files;
};

// The earliest alarm after the minute `after` on its day, from "everyday.txt", that day's day
// file and its weekday file; failing that, the first alarm of the next day. At equal times the
// every-day alarm wins over the day file's, and the day file's over the weekday file's.
// `title` is the message of an empty slot. Opens at most five files.
NextAlarmSearch FindNextAlarm(const ProgramFolder& folder, const QString& alarmFolder,
                              const WallMinute& after, const QString& title);
// The same, with the files taken from `files` where an earlier search of the walk read them.
NextAlarmSearch FindNextAlarm(const ProgramFolder& folder, const QString& alarmFolder,
                              const WallMinute& after, const QString& title, ScheduleFileCache& files);
// The earliest alarm the clock has not shown yet at `now` (after `ReachedMinute(now)`).
NextAlarmSearch FindNextAlarm(const ProgramFolder& folder, const QString& alarmFolder, const QDateTime& now,
                              const QString& title);

// Fill the slot of `settings` (NextAlarmTime, NextAlarmMessage, NextAlarmFile, NextAlarmDate).
NextAlarmSearch UpdateNextAlarm(const ProgramFolder& folder, const QString& alarmFolder,
                                const WallMinute& after, Settings& settings);
NextAlarmSearch UpdateNextAlarm(const ProgramFolder& folder, const QString& alarmFolder, const QDateTime& now,
                                Settings& settings);

// The slot's date and minute; invalid when there is no alarm.
WallMinute NextAlarmMinute(const Settings& settings);

// The moment the slot is due, in `now`'s time zone (`FirstMomentOf`); invalid when there is no
// alarm.
QDateTime NextAlarmAt(const Settings& settings, const QDateTime& now);

// Due once the clock has reached the slot's date and minute, however late: a minute missed
// while the computer slept or the engine was busy still rings.
bool IsNextAlarmDue(const Settings& settings, const QDateTime& now);

} // namespace pemika
