#pragma once

#include "calendar/core/next_alarm.h"

#include <QDateTime>

namespace pemika {

// The moment of the first alarm after `after` within `days` days of its date, in `zoneOf`'s time
// zone; invalid when there is none. The engine's own search, day after day: a computer asleep
// for a long weekend still wakes for Monday's alarm.
QDateTime FindWakeMoment(const ProgramFolder& folder, const QString& alarmFolder, const WallMinute& after,
                         const QDateTime& zoneOf, int days = 7);

// What the calendar's message bar and pemika_config's basic settings page say when pemika_wake
// cannot wake the computer, with the one command that gives it the capability it needs.
QString WakeUnavailableText(const QString& reason, const QString& helper);

} // namespace pemika
