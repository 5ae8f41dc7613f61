// What an imported calendar rings over a year, against a second reading of the same file: the
// Python icalendar and recurring_ical_events libraries, through tests/config/ics_expand.py. Each
// case imports one file into an empty alarm folder and walks the next-alarm search minute by
// minute, as the calendar does; the reference must list the same minutes.
#include "calendar/core/next_alarm.h"
#include "config/core/icalendar.h"

#include "temp_program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Debian's own interpreter: it has the python3-icalendar and python3-recurring-ical-events
// modules, which another python3 on PATH may lack. The script lies beside this file.
#ifndef PEMIKA_SYSTEM_PYTHON
#define PEMIKA_SYSTEM_PYTHON "/usr/bin/python3"
#endif
#ifndef PEMIKA_ICS_EXPAND
#define PEMIKA_ICS_EXPAND PEMIKA_FIXTURES "/../config/ics_expand.py"
#endif

using namespace pemika;
using pemika::testing::TempProgramFolder;

namespace {

const QString kAlarm = QStringLiteral("alarm\\user1\\");
const QDate kToday(2026, 12, 14); // a Monday
const QDate kEnd = kToday.addYears(1);

// The clock an event's times are written in.
struct EventZone {
    QByteArray label; // in the case's name
    QByteArray tzid;  // empty: UTC or floating
    bool utc = false; // times end in "Z"
    bool vtimezone = false;

    QByteArray time(QDateTime clock) const {
        return clock.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + (utc ? "Z" : "");
    }
    // One property line. `clock` is a clock time of this zone, carried in a UTC QDateTime only so
    // that adding to it never meets a change of offset.
    QByteArray property(const char* name, QDateTime clock, const char* parameters = "") const {
        QByteArray line = name;
        if (!tzid.isEmpty())
            line += ";TZID=" + tzid;
        return line + parameters + ':' + time(clock) + "\r\n";
    }
};

QDateTime Clock(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// Zone definitions in the form calendar services write them: the rules of the years in use.
QByteArray VTimeZone(const QByteArray& tzid) {
    if (tzid == "Asia/Tokyo")
        return "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nX-LIC-LOCATION:Asia/Tokyo\r\n"
               "BEGIN:STANDARD\r\nTZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\nTZNAME:JST\r\n"
               "DTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    if (tzid == "Europe/Berlin")
        return "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\n"
               "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
               "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
               "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
               "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
               "END:VTIMEZONE\r\n";
    if (tzid == "America/New_York")
        return "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nX-LIC-LOCATION:America/New_York\r\n"
               "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
               "DTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
               "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
               "DTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
               "END:VTIMEZONE\r\n";
    ADD_FAILURE() << "no VTIMEZONE written for " << tzid.toStdString();
    return {};
}

// A VEVENT of half an hour; `more` holds its other lines.
QByteArray Event(const EventZone& zone, const char* uid, QDateTime start, const QByteArray& more) {
    return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "@pemika.test\r\nDTSTAMP:20261201T120000Z\r\n" +
           zone.property("DTSTART", start) + zone.property("DTEND", start.addSecs(30 * 60)) + more +
           "END:VEVENT\r\n";
}

struct Rule {
    const char* name;
    QByteArray (*events)(const EventZone&);
};

const Rule kRules[] = {
    {"WeeklyMondayWednesday0830",
     [](const EventZone& z) {
         return Event(z, "standup", Clock(2026, 12, 14, 8, 30),
                      "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\nSUMMARY:Stand-up\r\n");
     }},
    {"Daily0030",
     [](const EventZone& z) {
         return Event(z, "pill", Clock(2026, 12, 1, 0, 30), "RRULE:FREQ=DAILY\r\nSUMMARY:Pill\r\n");
     }},
    // Half an hour before midnight: an hour or more away it is another weekday.
    {"WeeklyFriday2330",
     [](const EventZone& z) {
         return Event(z, "late", Clock(2026, 12, 11, 23, 30),
                      "RRULE:FREQ=WEEKLY;BYDAY=FR\r\nSUMMARY:Late\r\n");
     }},
    // Begins seven weeks after today: nothing may ring before.
    {"DailyFromFebruary0900",
     [](const EventZone& z) {
         return Event(z, "later", Clock(2027, 2, 1, 9, 0), "RRULE:FREQ=DAILY\r\nSUMMARY:Later\r\n");
     }},
    // One day left out, one moved two hours on a summer day, one cancelled.
    {"DailyWithExceptions0900",
     [](const EventZone& z) {
         return Event(z, "exceptions", Clock(2026, 12, 1, 9, 0),
                      "RRULE:FREQ=DAILY\r\n" + z.property("EXDATE", Clock(2027, 1, 20, 9, 0)) +
                          "SUMMARY:Daily\r\n") +
                Event(z, "exceptions", Clock(2027, 4, 14, 11, 0),
                      z.property("RECURRENCE-ID", Clock(2027, 4, 14, 9, 0)) +
                          "SEQUENCE:1\r\nSUMMARY:Daily moved\r\n") +
                Event(z, "exceptions", Clock(2027, 8, 18, 9, 0),
                      z.property("RECURRENCE-ID", Clock(2027, 8, 18, 9, 0)) +
                          "SEQUENCE:1\r\nSTATUS:CANCELLED\r\nSUMMARY:Daily cancelled\r\n");
     }},
    // From 1 March on, the series and every later occurrence an hour later.
    {"WeeklyMovedFromMarch1800",
     [](const EventZone& z) {
         return Event(z, "course", Clock(2026, 12, 14, 18, 0),
                      "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nSUMMARY:Course\r\n") +
                Event(z, "course", Clock(2027, 3, 1, 19, 0),
                      z.property("RECURRENCE-ID", Clock(2027, 3, 1, 18, 0), ";RANGE=THISANDFUTURE") +
                          "SEQUENCE:1\r\nSUMMARY:Course later\r\n");
     }},
};

struct Case {
    std::string name;
    QByteArray userZone;
    QByteArray ics;
};
// Names the case where GoogleTest would print its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

QByteArray Calendar(const EventZone& zone, const Rule& rule) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
           "PRODID:-//Pemika tests//recurrence//EN\r\nCALSCALE:GREGORIAN\r\n" +
           (zone.vtimezone ? VTimeZone(zone.tzid) : QByteArray()) + rule.events(zone) + "END:VCALENDAR\r\n";
}

std::string ShortName(const QByteArray& iana) {
    return iana.mid(iana.lastIndexOf('/') + 1).toStdString();
}

// Every rule seen from each user zone in the other two zones and in UTC; the first two rules also
// in the user's own zone and in floating time. Zoned times alternate between a VTIMEZONE in the
// file and a bare TZID, so that every pair of zones meets both forms across the rules.
std::vector<Case> AllCases() {
    const QByteArray zones[] = {"Asia/Tokyo", "Europe/Berlin", "America/New_York"};
    std::vector<Case> cases;
    for (int r = 0; r < static_cast<int>(std::size(kRules)); ++r) {
        const Rule& rule = kRules[r];
        int zoned = 0;
        for (const QByteArray& user : zones) {
            std::vector<EventZone> forms;
            for (const QByteArray& other : zones) {
                if (other != user) {
                    const bool vtimezone = (zoned++ + r) % 2 == 0;
                    forms.push_back({ShortName(other).c_str(), other, false, vtimezone});
                }
            }
            forms.push_back({"Utc", {}, true, false});
            if (r < 2) {
                forms.push_back({"Own", user, false, r == 0});
                forms.push_back({"Floating", {}, false, false});
            }
            for (const EventZone& form : forms) {
                std::string name = rule.name + form.label.toStdString();
                if (!form.tzid.isEmpty())
                    name += form.vtimezone ? "Vtimezone" : "Tzid";
                name += "In" + ShortName(user);
                std::erase(name, '_'); // "New_York": GoogleTest keeps '_' for its own separators
                cases.push_back({name, user, Calendar(form, rule)});
            }
        }
    }
    return cases;
}

// The reference's minutes for `icsPath` on the clock of `zone`, or why there are none.
Result<QStringList> Expand(const QString& icsPath, const QByteArray& zone) {
    const QString python = QStringLiteral(PEMIKA_SYSTEM_PYTHON);
    if (!QFileInfo(python).isExecutable())
        return Result<QStringList>::failure(
            python + QStringLiteral(" is missing: scripts/setup installs python3, python3-icalendar and "
                                    "python3-recurring-ical-events"));
    QProcess process;
    process.start(python,
                  {QDir::cleanPath(QStringLiteral(PEMIKA_ICS_EXPAND)), icsPath, QString::fromLatin1(zone),
                   kToday.toString(Qt::ISODate), kEnd.toString(Qt::ISODate)});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return Result<QStringList>::failure(QStringLiteral("ics_expand.py did not finish: ") +
                                            process.errorString());
    if (process.exitCode() != 0)
        return Result<QStringList>::failure(QStringLiteral("ics_expand.py failed (exit %1): %2")
                                                .arg(process.exitCode())
                                                .arg(QString::fromUtf8(process.readAllStandardError())));
    return Result<QStringList>::success(
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts));
}

// Every minute in the window at which the calendar would ring, found as the calendar finds its
// next alarm: from each alarm to the next. Problems the search reports are failures.
QStringList RungMinutes(const ProgramFolder& folder) {
    QStringList rung;
    const WallMinute last{kEnd.addDays(-1), WallMinute::kMinutesPerDay - 1};
    WallMinute after{kToday.addDays(-1), WallMinute::kMinutesPerDay - 1};
    while (after < last) {
        const NextAlarmSearch search = FindNextAlarm(folder, kAlarm, after, QStringLiteral("title"));
        EXPECT_TRUE(search.problems.isEmpty() && search.error.isEmpty())
            << search.problems.join(u'\n').toStdString() << search.error.toStdString();
        if (!search.alarm.date.isValid()) {
            // The search looked at the rest of `after`'s day and the whole next one.
            after = WallMinute{after.date.addDays(1), WallMinute::kMinutesPerDay - 1};
            continue;
        }
        const QTime time = QTime::fromString(search.alarm.time, QStringLiteral("HH:mm"));
        const WallMinute at{search.alarm.date, time.hour() * 60 + time.minute()};
        if (at > last)
            break;
        rung.append(at.date.toString(Qt::ISODate) + u' ' + search.alarm.time);
        after = at;
    }
    return rung;
}

// The first few of `lines`, and how many there are.
std::string Some(const QStringList& lines) {
    constexpr int kShown = 6;
    std::string text = std::to_string(lines.size());
    for (int i = 0; i < std::min<int>(kShown, lines.size()); ++i)
        text += "\n    " + lines[i].toStdString();
    if (lines.size() > kShown)
        text += "\n    ...";
    return text;
}

QStringList Without(const QStringList& from, const QStringList& sortedOut) {
    QStringList left;
    std::set_difference(from.begin(), from.end(), sortedOut.begin(), sortedOut.end(),
                        std::back_inserter(left));
    return left;
}

const Case& FindCase(const std::string& name) {
    static const std::vector<Case> cases = AllCases();
    const auto found =
        std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == name; });
    if (found == cases.end())
        throw std::invalid_argument("no case " + name);
    return *found;
}

// The reference itself, on answers worked out by hand: a wrong one would blame the import for
// the libraries' faults.
TEST(IcsExpandReferenceTest, GivesTheOccurrencesWorkedOutByHand) {
    struct Expectation {
        const char* name;
        std::vector<const char16_t*> present;
        std::vector<const char16_t*> absent;
        qsizetype count;
    };
    const Expectation expectations[] = {
        // Berlin's 08:30 is 16:30 in Tokyo, 15:30 from the last Sunday of March (28th) to the
        // last Sunday of October (31st); 52 weeks and the Monday of the 53rd.
        {"WeeklyMondayWednesday0830BerlinVtimezoneInTokyo",
         {u"2026-12-14 16:30", u"2027-03-24 16:30", u"2027-03-29 15:30", u"2027-10-27 15:30",
          u"2027-11-01 16:30", u"2027-12-13 16:30"},
         {u"2027-03-29 16:30", u"2027-11-01 15:30"},
         105},
        // Berlin's 00:30 on the day summer time begins is still winter time.
        {"Daily0030BerlinTzidInTokyo",
         {u"2027-03-28 08:30", u"2027-03-29 07:30", u"2027-10-31 07:30", u"2027-11-01 08:30"},
         {u"2027-03-29 08:30"},
         365},
        // New York keeps summer time two weeks longer at each end than Berlin.
        {"WeeklyMondayWednesday0830BerlinTzidInNewYork",
         {u"2027-03-10 02:30", u"2027-03-15 03:30", u"2027-03-29 02:30", u"2027-10-27 02:30",
          u"2027-11-01 03:30", u"2027-11-08 02:30"},
         {},
         105},
        // Friday 23:30 in New York is Saturday 13:30 (summer 12:30) in Tokyo.
        {"WeeklyFriday2330NewYorkTzidInTokyo",
         {u"2026-12-19 13:30", u"2027-03-13 13:30", u"2027-03-20 12:30", u"2027-11-06 12:30",
          u"2027-11-13 13:30"},
         {u"2026-12-18 23:30"},
         52},
        {"DailyFromFebruary0900UtcInBerlin",
         {u"2027-02-01 10:00", u"2027-03-27 10:00", u"2027-03-28 11:00"},
         {u"2027-01-31 10:00"},
         316},
        {"DailyWithExceptions0900TokyoVtimezoneInBerlin",
         {u"2027-01-19 01:00", u"2027-01-21 01:00", u"2027-04-14 04:00", u"2027-08-19 02:00"},
         {u"2027-01-20 01:00", u"2027-04-14 02:00", u"2027-08-18 02:00"},
         363},
        {"WeeklyMovedFromMarch1800BerlinVtimezoneInNewYork",
         {u"2027-02-22 12:00", u"2027-03-01 13:00", u"2027-03-08 13:00", u"2027-03-15 14:00",
          u"2027-03-29 13:00"},
         {u"2027-03-01 12:00", u"2027-03-08 12:00"},
         53},
        {"Daily0030FloatingInNewYork",
         {u"2026-12-14 00:30", u"2027-03-14 00:30", u"2027-12-13 00:30"},
         {},
         365},
    };
    for (const Expectation& e : expectations) {
        SCOPED_TRACE(e.name);
        const Case& c = FindCase(e.name);
        TempProgramFolder dir;
        dir.writeBytes(QStringLiteral("case.ics"), c.ics);
        const Result<QStringList> lines = Expand(dir.path(QStringLiteral("case.ics")), c.userZone);
        ASSERT_TRUE(lines.ok()) << lines.error.toStdString();
        for (const char16_t* line : e.present)
            EXPECT_TRUE(lines.value.contains(QString::fromUtf16(line)))
                << QString::fromUtf16(line).toStdString();
        for (const char16_t* line : e.absent)
            EXPECT_FALSE(lines.value.contains(QString::fromUtf16(line)))
                << QString::fromUtf16(line).toStdString();
        EXPECT_EQ(lines.value.size(), e.count);
    }
}

class ImportedYearTest : public ::testing::TestWithParam<Case> {};

TEST_P(ImportedYearTest, RingsAtEveryOccurrenceAndNowhereElse) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.name + " (alarms in " + c.userZone.toStdString() + ")");
    TempProgramFolder dir;
    dir.mkdir(kAlarm);
    dir.writeBytes(QStringLiteral("case.ics"), c.ics);

    const Result<QStringList> expected = Expand(dir.path(QStringLiteral("case.ics")), c.userZone);
    ASSERT_TRUE(expected.ok()) << expected.error.toStdString();
    // Each rule has occurrences every week of the year: an empty answer is a broken reference.
    ASSERT_GE(expected.value.size(), 50);

    const QTimeZone zone(c.userZone);
    const IcsOptions options{zone, kToday, QDateTime(kToday, QTime(10, 0), zone),
                             QStringLiteral("team\\a.wav")};
    const Result<IcsImportPlan> plan =
        PlanIcsImport(c.ics, QStringLiteral("case.ics"), dir.path(kAlarm), options);
    ASSERT_TRUE(plan.ok()) << plan.error.toStdString();
    ASSERT_EQ(ApplyIcsImport(plan.value, dir.folder(), kAlarm, false), QString());

    // Both lists are in time order, each minute once.
    const QStringList rung = RungMinutes(dir.folder());
    if (rung != expected.value) {
        ADD_FAILURE() << "\n  rings where the calendar has no occurrence: "
                      << Some(Without(rung, expected.value))
                      << "\n  no alarm for an occurrence: " << Some(Without(expected.value, rung))
                      << "\n  the import said: " << Some(plan.value.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Year, ImportedYearTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace
