#!/usr/bin/python3
"""The minutes an iCalendar file's timed events start at, on the clock of one zone.

    ics_expand.py FILE ZONE FIRST END

FILE is an iCalendar file, ZONE the IANA zone of the clock, FIRST and END (exclusive) dates as
yyyy-mm-dd. Prints one line "yyyy-mm-dd HH:MM" per minute on ZONE's clock at which an occurrence
of a timed event starts within [FIRST 00:00, END 00:00), sorted, each once. All-day events and
cancelled occurrences are left out; floating times are clock times of ZONE.

The expansion is python3-icalendar and python3-recurring-ical-events (Debian 12: 4.0.3 and 2.0.1),
a reading of the format that shares nothing with libical. Where those libraries read a file
differently from the format's own rules, this script puts it right before or after them:

- icalendar resolves a TZID through the zone database and ignores the file's VTIMEZONE of the same
  name; the file's definition is what the file means, so its times are localised again with it.
- icalendar reads a time whose TZID it cannot resolve as floating, silently; that is an error here.
- recurring_ical_events treats RECURRENCE-ID;RANGE=THISANDFUTURE like a single moved occurrence;
  here it moves every later occurrence of its series by the same clock-time step.
- recurring_ical_events finds the occurrence a RECURRENCE-ID replaces by its date as written; the
  id is first written in the zone of its series, and a series that repeats within a day and has
  moved occurrences is refused.

Exit status: 0 with the list, 1 for a file this script refuses, 2 for wrong use or missing modules.
"""

import datetime
import os
import sys
import time

# recurring_ical_events compares floating EXDATEs through timestamp(), which reads a naive time
# in the process's zone; in UTC no naive time is skipped or repeated.
os.environ["TZ"] = "UTC"
time.tzset()

try:
    import icalendar
    import pytz
    import recurring_ical_events
except ImportError as error:
    sys.stderr.write("ics_expand.py: %s (scripts/setup installs python3-icalendar and "
                     "python3-recurring-ical-events for /usr/bin/python3)\n" % error)
    sys.exit(2)

DATETIME_PROPERTIES = ("DTSTART", "DTEND", "RECURRENCE-ID", "EXDATE", "RDATE")


class Refused(Exception):
    pass


def is_datetime(value):
    return isinstance(value, datetime.datetime)


def values_of(component, name):
    """The property values of `name`, one per line of the file."""
    found = component.get(name)
    if found is None:
        return []
    return found if isinstance(found, list) else [found]


def parse(data):
    # icalendar registers a VTIMEZONE of a name the zone database lacks only when it reaches the
    # END of it; events above it read as floating. The second parse finds it registered.
    icalendar.Calendar.from_ical(data)
    return icalendar.Calendar.from_ical(data)


def file_zones(calendar):
    zones = {}
    for vtimezone in calendar.walk("VTIMEZONE"):
        zones[str(vtimezone["TZID"])] = vtimezone.to_tz()
    return zones


def relocalise(calendar, zones):
    """Reads every zoned time with the definition its file gives, and refuses unresolved TZIDs."""
    for event in calendar.walk("VEVENT"):
        for name in DATETIME_PROPERTIES:
            for prop in values_of(event, name):
                tzid = prop.params.get("TZID")
                if tzid is None:
                    continue
                tzid = str(tzid)
                items = prop.dts if hasattr(prop, "dts") else [prop]
                for item in items:
                    if not is_datetime(item.dt):
                        continue
                    if tzid in zones:
                        item.dt = zones[tzid].localize(item.dt.replace(tzinfo=None))
                    elif item.dt.tzinfo is None:
                        raise Refused("%s of %s: TZID=%s is neither in the zone database nor a "
                                      "VTIMEZONE of the file" % (name, event.get("UID"), tzid))


def wall_shift(moment, step):
    """`moment` moved by `step` on its own zone's clock."""
    if moment.tzinfo is None:
        return moment + step
    return moment.tzinfo.localize(moment.replace(tzinfo=None) + step)


def wall_step(recurrence_id, start):
    """How far on the clock of the recurrence id's zone `start` lies from it."""
    if (recurrence_id.tzinfo is None) != (start.tzinfo is None):
        raise Refused("RECURRENCE-ID and DTSTART mix floating and zoned times")
    if recurrence_id.tzinfo is not None:
        start = start.astimezone(recurrence_id.tzinfo)
    return start.replace(tzinfo=None) - recurrence_id.replace(tzinfo=None)


def repeats_within_a_day(rule):
    if rule is None:
        return False
    frequency = str(rule.get("FREQ", [""])[0]).upper()
    return frequency in ("HOURLY", "MINUTELY", "SECONDLY") or any(
        len(rule.get(part, [])) > 1 for part in ("BYHOUR", "BYMINUTE", "BYSECOND"))


def align_recurrence_ids(calendar):
    """Writes each RECURRENCE-ID in the zone of its series' DTSTART.

    recurring_ical_events matches a moved occurrence to its series by UID and the date of the
    RECURRENCE-ID as written, against the dates of the occurrences in the series' zone: an id
    written in UTC for a morning in Tokyo names the day before, and the wrong occurrence goes.
    Being keyed by date, it also cannot tell two occurrences of one day apart."""
    series = {}
    for event in calendar.walk("VEVENT"):
        if "RECURRENCE-ID" not in event:
            series[str(event.get("UID"))] = event
    for event in calendar.walk("VEVENT"):
        recurrence = event.get("RECURRENCE-ID")
        parent = series.get(str(event.get("UID")))
        if recurrence is None or parent is None:
            continue
        if repeats_within_a_day(parent.get("RRULE")):
            raise Refused("%s: moved occurrences of a series that repeats within a day"
                          % event.get("UID"))
        start = parent["DTSTART"].dt
        zoned = [moment for moment in (recurrence.dt, start)
                 if is_datetime(moment) and moment.tzinfo is not None]
        if len(zoned) == 2:
            recurrence.dt = recurrence.dt.astimezone(start.tzinfo)


def take_future_overrides(calendar):
    """Removes the RANGE=THISANDFUTURE overrides; returns them per UID as (recurrence id, clock
    step, cancelled, own start), earliest first."""
    future = {}
    for event in list(calendar.walk("VEVENT")):
        recurrence = event.get("RECURRENCE-ID")
        if recurrence is None or str(recurrence.params.get("RANGE", "")).upper() != "THISANDFUTURE":
            continue
        recurrence_id = recurrence.dt
        start = event["DTSTART"].dt
        if not is_datetime(recurrence_id) or not is_datetime(start):
            raise Refused("RANGE=THISANDFUTURE of an all-day series")
        cancelled = str(event.get("STATUS", "")).upper() == "CANCELLED"
        future.setdefault(str(event.get("UID")), []).append(
            (recurrence_id, wall_step(recurrence_id, start), cancelled, start))
        # Components compare as dictionaries: an equal one elsewhere must stay.
        for parent in calendar.walk():
            parent.subcomponents[:] = [
                child for child in parent.subcomponents if child is not event]
    for overrides in future.values():
        overrides.sort(key=lambda override: comparable(override[0]))
    return future


def comparable(moment):
    return moment if moment.tzinfo is not None else pytz.utc.localize(moment)


def occurrence_starts(calendar, first, end):
    """(start, cancelled) of every timed occurrence that may start in [first, end) on some clock."""
    future = take_future_overrides(calendar)
    margin = datetime.timedelta(days=2)
    for overrides in future.values():
        for _, step, _, _ in overrides:
            margin = max(margin, abs(step) + datetime.timedelta(days=2))
    span_start = datetime.datetime.combine(first, datetime.time()) - margin
    span_end = datetime.datetime.combine(end, datetime.time()) + margin
    for occurrence in recurring_ical_events.of(calendar).between(span_start, span_end):
        start = occurrence["DTSTART"].dt
        if not is_datetime(start):
            continue
        cancelled = str(occurrence.get("STATUS", "")).upper() == "CANCELLED"
        overrides = future.get(str(occurrence.get("UID")), [])
        if "RECURRENCE-ID" not in occurrence:
            applying = [o for o in overrides if comparable(o[0]) <= comparable(start)]
            if applying:
                _, step, cancelled_from, _ = applying[-1]
                start = wall_shift(start, step)
                cancelled = cancelled or cancelled_from
        yield start, cancelled
    # The override's own start, even where no occurrence of the series falls on its id.
    for overrides in future.values():
        for _, _, cancelled, start in overrides:
            yield start, cancelled


def clock_minutes(path, zone_name, first, end):
    try:
        zone = pytz.timezone(zone_name)
    except pytz.UnknownTimeZoneError:
        raise Refused("unknown zone %s" % zone_name)
    with open(path, "rb") as ics:
        calendar = parse(ics.read())
    relocalise(calendar, file_zones(calendar))
    align_recurrence_ids(calendar)
    lowest = datetime.datetime.combine(first, datetime.time())
    highest = datetime.datetime.combine(end, datetime.time())
    minutes = set()
    for start, cancelled in occurrence_starts(calendar, first, end):
        if cancelled:
            continue
        clock = start if start.tzinfo is None else start.astimezone(zone).replace(tzinfo=None)
        if lowest <= clock < highest:
            minutes.add(clock.strftime("%Y-%m-%d %H:%M"))
    return sorted(minutes)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write("usage: ics_expand.py FILE ZONE FIRST END\n")
        return 2
    try:
        first = datetime.date.fromisoformat(argv[3])
        end = datetime.date.fromisoformat(argv[4])
    except ValueError as error:
        sys.stderr.write("ics_expand.py: %s\n" % error)
        return 2
    try:
        lines = clock_minutes(argv[1], argv[2], first, end)
    except (Refused, OSError, ValueError) as error:
        sys.stderr.write("ics_expand.py: %s: %s\n" % (argv[1], error))
        return 1
    sys.stdout.write("".join(line + "\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
