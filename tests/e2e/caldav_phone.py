#!/usr/bin/python3
"""The phone in the CalDAV end-to-end test: a second, independent client of the same server.

usage: caldav_phone.py URL USER PASSWORD COMMAND [ARGS...]
  calendars NAME...          makes the calendars that are missing
  url CAL                    prints the calendar's URL
  add CAL WHEN               a timed event at WHEN (YYYYmmddTHHMM, local time), a daily and a
                             weekly repeating event; prints their UIDs
  change CAL                 moves the daily event to 07:45 and deletes the weekly one
  read CAL                   one line per event: SUMMARY|DTSTART|RRULE, sorted
"""
import datetime
import sys

import caldav


def calendar(principal, name):
    for cal in principal.calendars():
        if cal.name == name:
            return cal
    raise SystemExit(f"no calendar named {name}")


def event_text(uid, summary, start, rule=None):
    lines = [
        "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//phone//test//EN", "BEGIN:VEVENT",
        f"UID:{uid}", "DTSTAMP:20261201T000000Z", f"DTSTART:{start}", "DURATION:PT30M",
        f"SUMMARY:{summary}",
    ]
    if rule:
        lines.append(f"RRULE:{rule}")
    lines += ["END:VEVENT", "END:VCALENDAR", ""]
    return "\r\n".join(lines)


def main():
    url, user, password, command, *args = sys.argv[1:]
    client = caldav.DAVClient(url=url, username=user, password=password)
    principal = client.principal()
    if command == "calendars":
        have = {cal.name for cal in principal.calendars()}
        for name in args:
            if name not in have:
                principal.make_calendar(name=name)
    elif command == "url":
        print(calendar(principal, args[0]).url)
    elif command == "add":
        cal = calendar(principal, args[0])
        when = args[1]
        today = datetime.date.today().strftime("%Y%m%d")
        cal.save_event(event_text("phone-timed", "歯医者の予約", when + "00"))
        cal.save_event(event_text("phone-daily", "朝の体操", today + "T073000", "FREQ=DAILY"))
        cal.save_event(event_text("phone-weekly", "週次ミーティング", today + "T100000", "FREQ=WEEKLY"))
    elif command == "change":
        cal = calendar(principal, args[0])
        today = datetime.date.today().strftime("%Y%m%d")
        daily = cal.event_by_uid("phone-daily")
        daily.data = event_text("phone-daily", "朝の体操", today + "T074500", "FREQ=DAILY")
        daily.save()
        cal.event_by_uid("phone-weekly").delete()
    elif command == "read":
        cal = calendar(principal, args[0])
        lines = []
        for event in cal.events():
            component = event.icalendar_instance.walk("VEVENT")[0]
            start = component.get("DTSTART").dt
            start = start.strftime("%Y%m%dT%H%M") if isinstance(start, datetime.datetime) else start.strftime("%Y%m%d")
            rule = component.get("RRULE")
            rule = rule.to_ical().decode() if rule else ""
            lines.append(f"{component.get('SUMMARY')}|{start}|{rule}")
        print("\n".join(sorted(lines)))
    else:
        raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main()
