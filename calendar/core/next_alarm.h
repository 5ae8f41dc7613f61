#pragma once

#include "calendar/core/settings.h"
#include "foundation/program_folder.h"

#include <QDateTime>
#include <QStringList>

namespace pemika {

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

// The earliest alarm after `now`'s minute today, from "everyday.txt", today's day file and
// today's weekday file; failing that, the first alarm of tomorrow. At equal times the
// every-day alarm wins over the day file's, and the day file's over the weekday file's.
// `title` is the message of an empty slot. Opens at most five files.
NextAlarmSearch FindNextAlarm(const ProgramFolder& folder, const QString& alarmFolder, const QDateTime& now,
                              const QString& title);

// Fills the slot of `settings` (NextAlarmTime, NextAlarmMessage, NextAlarmFile, NextAlarmDate).
NextAlarmSearch UpdateNextAlarm(const ProgramFolder& folder, const QString& alarmFolder, const QDateTime& now,
                                Settings& settings);

// The moment the slot is due, in `now`'s time zone; invalid when there is no alarm.
QDateTime NextAlarmAt(const Settings& settings, const QDateTime& now);

// Due once the clock has reached the slot's date and minute, however late: a minute missed
// while the computer slept or the engine was busy still rings.
bool IsNextAlarmDue(const Settings& settings, const QDateTime& now);

} // namespace pemika
