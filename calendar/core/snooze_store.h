#pragma once

#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "foundation/result.h"

#include <QList>
#include <QString>

namespace pemika {

// An alarm put off by the user: it rings once more, with its own file and message, at `at`.
struct SnoozedAlarm {
    WallMinute at;
    AlarmRecord alarm; // its time is `at`'s
    bool operator==(const SnoozedAlarm&) const = default;
};

// "snooze.txt" in the alarm folder: the header, then one record per snoozed alarm,
// "yyyy/mm/dd hh:mm@nmessage@nfile". Only the alarm engine reads it; the schedule files never
// name it, so everything that walks the alarm folder by their names passes it by.
QString SnoozeFileName();

// The snoozed alarms of the file, earliest first; a missing file holds none. A record that is
// not one is named in the error and skipped, the others kept.
Result<QList<SnoozedAlarm>> ReadSnoozes(const QString& path);
// Replaces the file (atomically); with none left the file is removed. Returns the description
// of a failure.
QString WriteSnoozes(const QString& path, QList<SnoozedAlarm> snoozes);

// Puts `alarm` off to `at`. Returns the description of a failure, leaving the file as it was.
QString AddSnooze(const QString& path, const WallMinute& at, const QString& message, const QString& file);
// Takes `snooze` out, once it rings. A snooze that is not there is no failure.
QString TakeSnooze(const QString& path, const SnoozedAlarm& snooze);

// The earliest snoozed alarm of the alarm folder, or none.
std::optional<SnoozedAlarm> EarliestSnooze(const ProgramFolder& folder, const QString& alarmFolder);

} // namespace pemika
