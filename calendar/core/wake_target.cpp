#include "calendar/core/wake_target.h"

#include <QTime>

namespace pemika {

QDateTime FindWakeMoment(const ProgramFolder& folder, const QString& alarmFolder, const WallMinute& after,
                         const QDateTime& zoneOf, int days) {
    if (!after.isValid())
        return {};
    const QDate last = after.date.addDays(days);
    ScheduleFileCache files;
    // Each search covers the rest of its day and the next; from a day's last minute on, only the
    // next day is new.
    for (WallMinute from = after; from.date < last;
         from = WallMinute{from.date.addDays(1), WallMinute::kMinutesPerDay - 1}) {
        const NextAlarmSearch search = FindNextAlarm(folder, alarmFolder, from, QString(), files);
        if (!search.alarm.date.isValid())
            continue;
        const QTime time = QTime::fromString(search.alarm.time, QStringLiteral("hh:mm"));
        if (!time.isValid() || search.alarm.date > last)
            return {};
        return FirstMomentOf(WallMinute{search.alarm.date, time.msecsSinceStartOfDay() / 60000}, zoneOf);
    }
    return {};
}

QString WakeUnavailableText(const QString& reason, const QString& helper) {
    return QStringLiteral("スリープ中のアラームでPCを起こせません (%1)。起こすには sudo setcap "
                          "cap_wake_alarm+ep %2 を実行してください")
        .arg(reason, helper);
}

} // namespace pemika
