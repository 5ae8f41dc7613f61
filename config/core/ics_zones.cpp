/*
 * Resolves the TZIDs of an iCalendar file to zones and converts between local clock times and UTC
 * moments in them. Zones::find resolves each TZID once and caches the answer, a miss included. It
 * prefers the file's own VTIMEZONE when libical read it without errors and it has a STANDARD or
 * DAYLIGHT part, keeping the system zone KnownZone finds beside it. Otherwise it uses that system
 * zone alone. Zone::offsetAt asks libical or Qt, and toUtc is built only on offsetAt.
 */
#include "ics_zones.h"

#include <QDateTime>

namespace pemika::ics {
namespace {

// Searches depth first through every nested component for the X-LIC-ERROR property libical adds
// where it refused a line.
bool HasErrors(icalcomponent* component) {
    if (icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY))
        return true;
    for (icalcomponent* part = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        if (HasErrors(part))
            return true;
    }
    return false;
}

// A VTIMEZONE that says when its offsets apply; one without a STANDARD or DAYLIGHT part, or with
// a line libical refused, is no definition to trust over the zone's name.
bool Usable(icaltimezone* zone) {
    icalcomponent* component = zone ? icaltimezone_get_component(zone) : nullptr;
    if (!component || HasErrors(component))
        return false;
    return icalcomponent_get_first_component(component, ICAL_XSTANDARD_COMPONENT) ||
           icalcomponent_get_first_component(component, ICAL_XDAYLIGHT_COMPONENT);
}

QTimeZone ByName(const QByteArray& id) {
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return {};
    return QTimeZone(id);
}

} // namespace

int Zone::offsetAt(qint64 utc) const {
    if (m_own) {
        // The moment as a UTC time with no zone attached, which libical's offset lookup in the
        // file's VTIMEZONE expects.
        icaltimetype at = icaltime_from_timet_with_zone(static_cast<time_t>(utc), 0, nullptr);
        return icaltimezone_get_utc_offset_of_utc_time(m_own, &at, nullptr);
    }
    return m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()));
}

qint64 Zone::toUtc(QDate date, QTime time) const {
    const qint64 clock = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    constexpr qint64 kDay = 24 * 60 * 60;
    // Offsets a day before and a day after stand for the offsets on either side of a change near
    // the asked time.
    const int before = offsetAt(clock - kDay);
    const int after = offsetAt(clock + kDay);
    const qint64 early = clock - before;
    const qint64 late = clock - after;
    // Example, +1 to +2 at 01:00 UTC: for 02:30, early is 01:30 UTC, where the offset is already
    // +2, and late is 00:30 UTC, still +1. Neither shows, so the gap case gives 01:30 UTC, which
    // reads 03:30.
    const bool earlyShows = offsetAt(early) == before;
    const bool lateShows = offsetAt(late) == after;
    // In a repeated hour both candidates show the clock time, and the smaller one is the first
    // pass.
    if (earlyShows && lateShows)
        return std::min(early, late);
    if (earlyShows)
        return early;
    if (lateShows)
        return late;
    return early; // in the gap: the offset before it carries the time past the jump
}

QTimeZone KnownZone(const QByteArray& tzid) {
    const QByteArray id = tzid.trimmed();
    if (QTimeZone zone = ByName(id); zone.isValid())
        return zone;
    // A prefix of path segments: try each tail, the longest first.
    for (qsizetype slash = id.indexOf('/'); slash >= 0; slash = id.indexOf('/', slash + 1)) {
        if (QTimeZone zone = ByName(id.mid(slash + 1)); zone.isValid())
            return zone;
    }
    // An unknown Windows name maps to an empty id, which ByName turns into an invalid zone.
    return ByName(QTimeZone::windowsIdToDefaultIanaId(id));
}

const Zone* Zones::find(const QByteArray& tzid) {
    auto found = m_found.find(tzid);
    if (found == m_found.end()) {
        std::optional<Zone> zone;
        icaltimezone* own = icalcomponent_get_timezone(m_calendar, tzid.constData());
        const QTimeZone known = KnownZone(tzid);
        if (Usable(own))
            zone.emplace(known, own);
        else if (known.isValid())
            zone.emplace(known, nullptr);
        // A miss is cached as well, so a TZID naming no zone is not looked up again.
        found = m_found.insert(tzid, zone);
    }
    return found->has_value() ? &**found : nullptr;
}

} // namespace pemika::ics
