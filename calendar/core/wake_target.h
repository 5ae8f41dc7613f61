#pragma once

#include "calendar/core/next_alarm.h"

#include <QDateTime>

namespace pemika {

// The moment of the first alarm after `after` within `days` days of its date, in `zoneOf`'s time
// zone; invalid when there is none. The engine's own search, day after day: a computer asleep
// for a long weekend still wakes for Monday's alarm.
QDateTime FindWakeMoment(const ProgramFolder& folder, const QString& alarmFolder, const WallMinute& after,
                         const QDateTime& zoneOf, int days = 7);

} // namespace pemika
