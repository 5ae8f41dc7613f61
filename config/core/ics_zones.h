#pragma once

#include <libical/ical.h>

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace pemika::ics {

// A time zone an iCalendar file names: its own VTIMEZONE, or a zone the system knows by name.
class Zone {
public:
    Zone(QTimeZone zone, icaltimezone* own) : m_zone(std::move(zone)), m_own(own) {}

    // The zone of the system's tables the file's TZID names; invalid when only the file knows it.
    const QTimeZone& known() const { return m_zone; }
    // Seconds east of UTC at the moment `utc` (seconds since the epoch).
    int offsetAt(qint64 utc) const;
    // The moment the zone's clock shows `date` `time`. Where the clock skips it (summer time
    // begins), the moment it would show with the offset before the jump: the time moves on by
    // the gap. Where the clock shows it twice, the first pass.
    qint64 toUtc(QDate date, QTime time) const;

private:
    QTimeZone m_zone;
    icaltimezone* m_own; // owned by the calendar; null when the system's zone is used
};

// The zones a calendar's TZIDs name, each resolved once: the file's VTIMEZONE when it defines
// one; otherwise an IANA name, with the prefixes some programs put before it
// ("/mozilla.org/20050126_1/Europe/Berlin"), or a Windows zone name ("W. Europe Standard Time").
class Zones {
public:
    explicit Zones(icalcomponent* calendar) : m_calendar(calendar) {}
    // Null when the TZID names no zone this system or the file defines.
    const Zone* find(const QByteArray& tzid);

private:
    icalcomponent* m_calendar;
    QHash<QByteArray, std::optional<Zone>> m_found;
};

// The system zone a zone name stands for: an IANA name, a prefixed one or a Windows name;
// invalid when none.
QTimeZone KnownZone(const QByteArray& tzid);

} // namespace pemika::ics
