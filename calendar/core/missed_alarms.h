#pragma once

#include "calendar/core/catalogues.h"
#include "calendar/core/next_alarm.h"
#include "foundation/clock.h"
#include "foundation/program_folder.h"

#include <QList>
#include <QString>

#include <optional>

namespace pemika {

struct MissedAlarm {
    WallMinute minute;
    NextAlarm alarm;
};

struct MissedAlarmReport {
    // In the order they came due; at most a week of them.
    QList<MissedAlarm> alarms;
    // Further back than the week listed: counted, not listed.
    int older = 0;
    // Records passed over because they are malformed, each naming its file.
    QStringList problems;

    int total() const { return static_cast<int>(alarms.size()) + older; }
    bool isEmpty() const { return total() == 0; }

    static constexpr int kNotified = 5;
};

// What a line of the list shows of a missed alarm.
struct MissedAlarmLine {
    QString date; // "yyyy/MM/dd"
    QString time; // "hh:mm"
    QString member;
    QString message;
    QString file; // as stored, "dir\\name"
};

MissedAlarmLine DescribeMissedAlarm(const MissedAlarm& missed, const Catalogues& catalogues);
// The message bar's one line about them.
QString MissedAlarmsBarText(const MissedAlarmReport& report);
// The notification's body: the first few, time, member and message, and how many more there are.
QString MissedAlarmsNotificationText(const MissedAlarmReport& report, const Catalogues& catalogues);

// The alarms that came due while Pemika was off or asleep, and the minute it remembers having
// handled last, kept in a file of the user's alarm folder so it outlives the process.
class MissedAlarms {
public:
    MissedAlarms(ProgramFolder folder, QString alarmFolder, const Clock& clock);

    // The alarms of the minutes after `after` up to and including `through`, each minute's as the
    // next-alarm search finds it, leaving out `except` (one the late-alarm rule still rings).
    MissedAlarmReport Between(const WallMinute& after, const WallMinute& through,
                              const WallMinute& except = {}) const;
    // What came due after the remembered minute up to now's minute: the search at start-up looks
    // only past now's minute. Nothing on a first start or when the clock was set back.
    MissedAlarmReport SinceRemembered() const;

    std::optional<WallMinute> Remembered() const;
    // Returns the description of a failure, or the empty text.
    QString Remember(const WallMinute& minute);

    static QString FileName() { return QStringLiteral("lastminute.txt"); }
    // Listed in full; older ones are only counted.
    static constexpr int kListedDays = 7;
    // Counting further back than this would read years of files at a start after a long absence.
    static constexpr int kCountedDays = 366;

private:
    QString filePath() const;

    ProgramFolder m_folder;
    QString m_alarmFolder;
    const Clock& m_clock;
    // The last minute written: an unchanged minute is not written again.
    mutable std::optional<WallMinute> m_written;
};

} // namespace pemika
