/*
 * Turns the alarm folder's record files into one iCalendar text through libical. ExportIcs sorts
 * the folder's names into dated day files, weekday files, extended message files and the every-day
 * and today files. It then feeds each record to Writer, which owns the VCALENDAR and builds timed
 * or all-day events into it. Writer decides once, from the zone, whether times are written as UTC,
 * under a plain zone name with its VTIMEZONE, or floating. Records that are not alarms or dated
 * messages are reported and left out; a file that cannot be read ends the export with its error.
 */
#include "icalendar.h"

#include "calendar/core/schedule_files.h"
#include "config/core/ics_common.h"
#include "foundation/record_file.h"
#include "foundation/text.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace pemika {
namespace {

using namespace ics;

// The pattern only checks for eight digits; the caller also checks that they form a real date, so
// a name whose digits are no calendar date matches here but is still left out.
const QRegularExpression& DayFilePattern() {
    static const QRegularExpression pattern(QStringLiteral("^sc_(\\d{8})\\.txt$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}
// Only the digits 0 to 6 match, which keeps the weekday index used with IcalWeekday in range.
const QRegularExpression& WeekFilePattern() {
    static const QRegularExpression pattern(QStringLiteral("^week([0-6])\\.txt$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}
const QRegularExpression& AdMessagePattern() {
    static const QRegularExpression pattern(QStringLiteral("^AdMessage_(\\d{8})\\.txt$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Gives an invalid QDate for digits that are no date, which the callers test with isValid.
QDate StampDate(const QString& stamp) {
    return QDate::fromString(stamp, QStringLiteral("yyyyMMdd"));
}

// weekday is used directly as the index, 0 giving SU and 6 giving SA; there is no check, so it
// must lie in 0..6.
const char* IcalWeekday(int weekday) {
    static const char* const names[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    return names[weekday];
}

// The names under which the tz database and Qt spell UTC itself. libical describes some of them
// as a zone of their own, which other programs would take for a zone with a history.
bool IsUtcName(const QByteArray& id) {
    static constexpr std::string_view kNames[] = {
        "UTC",   "Etc/UTC",   "UCT",   "Etc/UCT",   "Universal", "Etc/Universal",
        "Zulu",  "Etc/Zulu",  "GMT",   "Etc/GMT",   "GMT0",      "Etc/GMT0",
        "GMT+0", "Etc/GMT+0", "GMT-0", "Etc/GMT-0", "Greenwich", "Etc/Greenwich"};
    // The zone id's bytes are compared as they are, so the match is case-sensitive: "utc" is not
    // taken for a UTC name.
    const std::string_view name(id.constData(), static_cast<size_t>(id.size()));
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Whether the zone's clock has never differed from UTC's, as for a fixed offset of zero.
bool OffsetAlwaysZero(const QTimeZone& zone) {
    // A zone with daylight time, or whose standard offset at the epoch is not zero, fails at once
    // without scanning its transitions.
    if (zone.hasDaylightTime() ||
        zone.standardTimeOffset(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc())) != 0)
        return false;
    // With no transition data, the zero offset just checked is taken to hold at all times.
    if (!zone.hasTransitions())
        return true;
    // Every transition the zone reports from year 1 to 9999 is scanned; a single nonzero offset
    // among them rules the zone out.
    const QDateTime first = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime last = QDateTime(QDate(9999, 12, 31), QTime(0, 0), QTimeZone::utc());
    const QTimeZone::OffsetDataList transitions = zone.transitions(first, last);
    return std::all_of(transitions.begin(), transitions.end(),
                       [](const QTimeZone::OffsetData& data) { return data.offsetFromUtc == 0; });
}

// Holds a reference to the options, so it must not outlive them. The calendar is owned through
// m_calendar, and each event it returns belongs to that calendar: callers may add properties to it
// but must not free it.
class Writer {
public:
    explicit Writer(const IcsOptions& options)
        : m_options(options), m_calendar(icalcomponent_new_vcalendar()) {
        icalcomponent_add_property(m_calendar.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(m_calendar.get(), icalproperty_new_prodid("-//Pemika//pemika_config//JA"));
        const QByteArray id = options.zone.id();
        // An empty id skips libical's lookup. A name libical does not know leaves described null,
        // so times stay floating unless the zone proves to be UTC.
        icaltimezone* zone = id.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(id.constData());
        icalcomponent* described = zone ? icaltimezone_get_component(zone) : nullptr;
        // A TZID needs a VTIMEZONE beside it, and libical has none for UTC: its times are
        // written as UTC ("Z"), which every reader knows without one.
        if (IsUtcName(id) || (!described && options.zone.isValid() && OffsetAlwaysZero(options.zone))) {
            // UTC wins even when libical describes the zone, so no VTIMEZONE is written for a UTC
            // name.
            m_utc = true;
        } else if (described) {
            // libical knows the zones by their IANA names; its own TZID carries a prefix that
            // other programs would not recognise, so the zone goes out under its plain name.
            icalcomponent* vtimezone = icalcomponent_new_clone(described);
            // Only the TZID inside the clone is renamed; once added, the clone belongs to the
            // calendar.
            if (icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY))
                icalproperty_set_tzid(tzid, id.constData());
            icalcomponent_add_component(m_calendar.get(), vtimezone);
            // A non-empty m_tzid makes each timed event carry a TZID parameter that points at this
            // VTIMEZONE.
            m_tzid = id;
        }
    }

    // A timed event at `date` `time`; `rule` is an RRULE value or empty.
    icalcomponent* timed(const QString& uid, QDate date, const QString& time, const QString& message,
                         const QString& rule) {
        icalcomponent* event = begin(uid, message);
        icaltimetype start = icaltime_null_time();
        start.year = date.year();
        start.month = date.month();
        start.day = date.day();
        // time is read as "HH:MM": characters 0 and 1 give the hour and 3 and 4 the minute, so
        // "07:30" gives hour 7 and minute 30; seconds stay 0.
        start.hour = time.left(2).toInt();
        start.minute = time.mid(3, 2).toInt();
        // In UTC mode the start takes libical's UTC zone, so it is written with a trailing Z and
        // no TZID.
        if (m_utc)
            start.zone = icaltimezone_get_utc_timezone();
        icalproperty* dtstart = icalproperty_new_dtstart(start);
        // Without a zone libical knows, the times stay floating: the clock time on any machine.
        if (!m_tzid.isEmpty())
            icalproperty_add_parameter(dtstart, icalparameter_new_tzid(m_tzid.constData()));
        icalcomponent_add_property(event, dtstart);
        if (!rule.isEmpty())
            icalcomponent_add_property(
                event, icalproperty_new_rrule(icalrecurrencetype_from_string(Utf8(rule).constData())));
        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // A zero-length trigger makes the alarm go off at the event's start itself.
        icalcomponent_add_property(alarm, icalproperty_new_trigger(icaltriggertype_from_string("PT0S")));
        // A display alarm must say something; an empty message shows the program's name.
        const QString shown = message.isEmpty() ? QStringLiteral("Pemika") : message;
        icalcomponent_add_property(alarm, icalproperty_new_description(Utf8(shown).constData()));
        icalcomponent_add_component(event, alarm);
        return event;
    }

    icalcomponent* allDay(const QString& uid, QDate date, const QString& summary, const QString& kind) {
        icalcomponent* event = begin(uid, summary);
        // icaltime_null_date marks the value as a date only, so DTSTART is written as a DATE
        // without time or zone.
        icaltimetype start = icaltime_null_date();
        start.year = date.year();
        start.month = date.month();
        start.day = date.day();
        icalcomponent_add_property(event, icalproperty_new_dtstart(start));
        addX(event, kKindProperty, kind);
        return event;
    }

    // iCalendar has no empty values: an empty text is left out and reads back as empty.
    static void addX(icalcomponent* event, const char* name, const QString& value) {
        if (value.isEmpty())
            return;
        icalproperty* property = icalproperty_new_x(Utf8(value).constData());
        icalproperty_set_x_name(property, name);
        icalcomponent_add_property(event, property);
    }

    QByteArray text() const {
        // The _r call returns a string the caller owns, hence the free after copying it into the
        // QByteArray.
        char* text = icalcomponent_as_ical_string_r(m_calendar.get());
        QByteArray bytes(text);
        std::free(text);
        return bytes;
    }

private:
    icalcomponent* begin(const QString& uid, const QString& summary) {
        icalcomponent* event = icalcomponent_new_vevent();
        icalcomponent_add_property(event, icalproperty_new_uid(Utf8(uid).constData()));
        // DTSTAMP is always written in UTC, whatever the export zone, from options.stamp converted
        // with toUTC.
        const QDateTime stamp = m_options.stamp.toUTC();
        icaltimetype dtstamp =
            icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
        icalcomponent_add_property(event, icalproperty_new_dtstamp(dtstamp));
        if (!summary.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_summary(Utf8(summary).constData()));
        // Each event joins the calendar as soon as it is begun, so the text lists events in the
        // order they were created.
        icalcomponent_add_component(m_calendar.get(), event);
        return event;
    }

    const IcsOptions& m_options;
    Component m_calendar;
    QByteArray m_tzid;
    bool m_utc = false;
};

// For example "sc_20240105.txt" with key "07:30" gives "sc_20240105.txt-07:30@pemika".
QString Uid(const QString& file, const QString& key) {
    return QStringLiteral("%1-%2@pemika").arg(file, key);
}

} // namespace

// media stays empty here; the command line fills it when an import names a member's file.
IcsOptions CurrentIcsOptions() {
    const QDateTime now = QDateTime::currentDateTime();
    return IcsOptions{QTimeZone::systemTimeZone(), now.date(), now, {}};
}

Result<IcsExport> ExportIcs(const QString& alarmDir, const IcsOptions& options) {
    Writer writer(options);
    IcsExport result;
    const QDir dir(alarmDir);
    QStringList dayFiles, weekFiles, adFiles;
    QString everyday, today;
    // Names are listed sorted and matched case-insensitively; a name fitting none of the patterns
    // is ignored. If two names match the every-day or today file, the later one in the listing is
    // the one kept.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        // name.mid(3, 8) is the eight digits after "sc_".
        if (DayFilePattern().match(name).hasMatch() && StampDate(name.mid(3, 8)).isValid())
            dayFiles.append(name);
        else if (WeekFilePattern().match(name).hasMatch())
            weekFiles.append(name);
        else if (AdMessagePattern().match(name).hasMatch() && StampDate(name.mid(10, 8)).isValid())
            adFiles.append(name);
        else if (name.compare(EverydayFileName(), Qt::CaseInsensitive) == 0)
            everyday = name;
        else if (name.compare(TodayFileName(), Qt::CaseInsensitive) == 0)
            today = name;
    }
    auto read = [&dir](const QString& name) { return ReadRecordFile(dir.filePath(name)); };
    // Reports a record that does not parse as an alarm; the export goes on with the next one.
    auto skipped = [&result](const QString& name, const QString& record) {
        result.lines.append(
            QStringLiteral("書き出しませんでした: %1 %2: アラームの形ではありません").arg(name, record));
    };

    for (const QString& name : std::as_const(dayFiles)) {
        const Result<QStringList> records = read(name);
        if (!records.ok())
            return Result<IcsExport>::failure(records.error);
        const QDate date = StampDate(name.mid(3, 8));
        QString faceMark;
        int alarms = 0;
        for (qsizetype i = 0; i < records.value.size(); ++i) {
            const QString& text = records.value[i];
            // A comment as the very first record holds the day's face-mark, taken without its
            // leading comment character; comments anywhere else are dropped.
            if (i == 0 && IsCommentRecord(text)) {
                faceMark = text.mid(1);
                continue;
            }
            if (IsCommentRecord(text))
                continue;
            const std::optional<AlarmRecord> alarm = ParseAlarmRecord(text);
            if (!alarm) {
                skipped(name, text);
                continue;
            }
            // The face-mark belongs to the whole day file, so it is attached to every alarm of
            // that day.
            icalcomponent* event =
                writer.timed(Uid(name, alarm->time), date, alarm->time, alarm->message, QString());
            Writer::addX(event, kMediaProperty, alarm->file);
            Writer::addX(event, kFaceMarkProperty, faceMark);
            ++alarms;
            result.lines.append(QStringLiteral("書き出しました: %1 %2").arg(name, text));
        }
        // A day file with no exportable alarm, whether it holds only a face-mark or nothing, still
        // becomes an all-day FACE-MARK event, so the file is not lost from the export. An empty
        // face-mark adds no X property.
        if (alarms == 0) {
            icalcomponent* event = writer.allDay(Uid(name, QStringLiteral("face-mark")), date,
                                                 QStringLiteral("顔マーク %1").arg(faceMark), kFaceMarkKind);
            Writer::addX(event, kFaceMarkProperty, faceMark);
            result.lines.append(QStringLiteral("書き出しました: %1 ;%2").arg(name, faceMark));
        }
    }

    // Turns every alarm of a repeating file into a timed event starting on firstDay under the
    // given rule. Unlike day files, a leading comment is not read as a face-mark. Returns the read
    // error, or empty on success.
    auto repeating = [&](const QString& name, QDate firstDay, const QString& rule) -> QString {
        const Result<QStringList> records = read(name);
        if (!records.ok())
            return records.error;
        for (const QString& text : records.value) {
            if (IsCommentRecord(text))
                continue;
            const std::optional<AlarmRecord> alarm = ParseAlarmRecord(text);
            if (!alarm) {
                skipped(name, text);
                continue;
            }
            icalcomponent* event =
                writer.timed(Uid(name, alarm->time), firstDay, alarm->time, alarm->message, rule);
            Writer::addX(event, kMediaProperty, alarm->file);
            result.lines.append(QStringLiteral("書き出しました: %1 %2").arg(name, text));
        }
        return {};
    };
    if (!everyday.isEmpty()) {
        if (const QString error = repeating(everyday, options.today, QStringLiteral("FREQ=DAILY"));
            !error.isEmpty())
            return Result<IcsExport>::failure(error);
    }
    for (const QString& name : std::as_const(weekFiles)) {
        // name.mid(4, 1) is the digit after "week", already limited to 0..6 by the pattern.
        const int weekday = name.mid(4, 1).toInt();
        // A weekly rule starts on one of its own days.
        QDate firstDay = options.today;
        // Steps forward from today until WeekdayIndex matches, which takes at most six days, so
        // DTSTART falls on a day the rule itself produces.
        while (WeekdayIndex(firstDay) != weekday)
            firstDay = firstDay.addDays(1);
        if (const QString error =
                repeating(name, firstDay,
                          QStringLiteral("FREQ=WEEKLY;BYDAY=%1").arg(QLatin1String(IcalWeekday(weekday))));
            !error.isEmpty())
            return Result<IcsExport>::failure(error);
    }

    if (!today.isEmpty()) {
        const Result<QStringList> records = read(today);
        if (!records.ok())
            return Result<IcsExport>::failure(records.error);
        for (const QString& text : records.value) {
            if (IsCommentRecord(text))
                continue;
            // A today record holds its date in the first ten places, "--" at places 11 and 12 and
            // the message from place 13, as in "2024/01/05 --Message"; anything else is reported
            // and skipped.
            const QDate date =
                QDate::fromString(TrimSpaces(LeftBytes(text, 10)), QStringLiteral("yyyy/MM/dd"));
            if (!date.isValid() || MidBytes(text, 11, 2) != QStringLiteral("--")) {
                result.lines.append(
                    QStringLiteral("書き出しませんでした: %1 %2: 日付のメッセージの形ではありません")
                        .arg(today, text));
                continue;
            }
            writer.allDay(Uid(today, DateStamp(date)), date, MidBytes(text, 13), kDayMessageKind);
            result.lines.append(QStringLiteral("書き出しました: %1 %2").arg(today, text));
        }
    }

    // Each extended message becomes one all-day event: the whole message goes in DESCRIPTION and
    // its first line in SUMMARY.
    for (const QString& name : std::as_const(adFiles)) {
        const Result<AdMessage> content = LoadAdMessage(dir.filePath(name));
        if (!content.ok())
            return Result<IcsExport>::failure(content.error);
        QString message = content.value.message;
        // CR LF is turned into LF first, so that section can split off the first line and
        // DESCRIPTION holds single line ends.
        message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        icalcomponent* event = writer.allDay(Uid(name, QStringLiteral("message")), StampDate(name.mid(10, 8)),
                                             message.section(u'\n', 0, 0), kAdMessageKind);
        // An empty message adds no DESCRIPTION, just as addX leaves out empty values.
        if (!message.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_description(Utf8(message).constData()));
        Writer::addX(event, kMediaProperty, content.value.firstAlarm);
        Writer::addX(event, kFirstAlarmMessageProperty, content.value.firstAlarmMessage);
        result.lines.append(QStringLiteral("書き出しました: %1").arg(name));
    }

    // The text is built only after every file is done; any earlier failure returns without text.
    result.text = writer.text();
    return Result<IcsExport>::success(result);
}

} // namespace pemika
