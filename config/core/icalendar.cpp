#include "icalendar.h"

#include "calendar/core/schedule_files.h"
#include "config/core/import_alarms.h"
#include "foundation/atomic_file.h"
#include "foundation/cp932.h"
#include "foundation/record_file.h"
#include "foundation/text.h"

#include <libical/ical.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cstdlib>
#include <memory>

namespace pemika {
namespace {

constexpr const char* kMediaProperty = "X-PEMIKA-MEDIA";
constexpr const char* kFaceMarkProperty = "X-PEMIKA-FACEMARK";
constexpr const char* kKindProperty = "X-PEMIKA-KIND";
constexpr const char* kFirstAlarmMessageProperty = "X-PEMIKA-FIRST-ALARM-MESSAGE";
// All-day events stand for these; a timed event is always an alarm.
const QString kDayMessageKind = QStringLiteral("DAY-MESSAGE");
const QString kAdMessageKind = QStringLiteral("EXTENDED-MESSAGE");
const QString kFaceMarkKind = QStringLiteral("FACE-MARK");

constexpr qsizetype kMessageBytes = 40;
constexpr qsizetype kAdMessageBytes = 130;

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

QByteArray Utf8(const QString& text) {
    return text.toUtf8();
}

QString FromIcal(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

const QRegularExpression& DayFilePattern() {
    static const QRegularExpression pattern(QStringLiteral("^sc_(\\d{8})\\.txt$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}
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

QDate StampDate(const QString& stamp) {
    return QDate::fromString(stamp, QStringLiteral("yyyyMMdd"));
}

const char* IcalWeekday(int weekday) {
    static const char* const names[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    return names[weekday];
}

// ---- export ----

class Writer {
public:
    explicit Writer(const IcsOptions& options)
        : m_options(options), m_calendar(icalcomponent_new_vcalendar()) {
        icalcomponent_add_property(m_calendar.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(m_calendar.get(), icalproperty_new_prodid("-//Pemika//pemika_config//JA"));
        // libical knows the zones by their IANA names; its own TZID carries a prefix that other
        // programs would not recognise, so the zone goes out under its plain name.
        const QByteArray id = options.zone.id();
        if (icaltimezone* zone = icaltimezone_get_builtin_timezone(id.constData())) {
            icalcomponent* vtimezone = icalcomponent_new_clone(icaltimezone_get_component(zone));
            if (icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY))
                icalproperty_set_tzid(tzid, id.constData());
            icalcomponent_add_component(m_calendar.get(), vtimezone);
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
        start.hour = time.left(2).toInt();
        start.minute = time.mid(3, 2).toInt();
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
        icalcomponent_add_property(alarm, icalproperty_new_trigger(icaltriggertype_from_string("PT0S")));
        // A display alarm must say something; an empty message shows the program's name.
        const QString shown = message.isEmpty() ? QStringLiteral("Pemika") : message;
        icalcomponent_add_property(alarm, icalproperty_new_description(Utf8(shown).constData()));
        icalcomponent_add_component(event, alarm);
        return event;
    }

    icalcomponent* allDay(const QString& uid, QDate date, const QString& summary, const QString& kind) {
        icalcomponent* event = begin(uid, summary);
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
        char* text = icalcomponent_as_ical_string_r(m_calendar.get());
        QByteArray bytes(text);
        std::free(text);
        return bytes;
    }

private:
    icalcomponent* begin(const QString& uid, const QString& summary) {
        icalcomponent* event = icalcomponent_new_vevent();
        icalcomponent_add_property(event, icalproperty_new_uid(Utf8(uid).constData()));
        const QDateTime stamp = m_options.stamp.toUTC();
        icaltimetype dtstamp =
            icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
        icalcomponent_add_property(event, icalproperty_new_dtstamp(dtstamp));
        if (!summary.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_summary(Utf8(summary).constData()));
        icalcomponent_add_component(m_calendar.get(), event);
        return event;
    }

    const IcsOptions& m_options;
    Component m_calendar;
    QByteArray m_tzid;
};

QString Uid(const QString& file, const QString& key) {
    return QStringLiteral("%1-%2@pemika").arg(file, key);
}

// ---- import ----

QString XProperty(icalcomponent* event, const char* name) {
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(property), name) == 0)
            return FromIcal(icalproperty_get_x(property));
    }
    return {};
}

bool HasXProperty(icalcomponent* event, const char* name) {
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(property), name) == 0)
            return true;
    }
    return false;
}

// A record's text cannot hold a double quote or a line break; a message keeps what it can.
QString OneLine(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    line.replace(u'"', u'\'');
    return line;
}

// The text cut to `bytes` CP932 bytes at a character boundary; `cut` says whether it was.
QString FitBytes(const QString& text, qsizetype bytes, bool* cut) {
    const QByteArray stored = ToCp932(text);
    *cut = stored.size() > bytes;
    if (!*cut)
        return text;
    return FromCp932(QByteArrayView(stored).first(Cp932CharBoundaryBefore(stored, bytes)));
}

// Checks every line with libical before anything is read from the text: libical itself takes
// what it can and only marks the rest, which would lose events without saying where. Returns the
// unfolded lines that hold something: a property with an empty value ("LOCATION:"), which many
// programs write and libical refuses, says nothing and is left out.
Result<QByteArray> CheckLines(const QByteArray& ics, const QString& name) {
    // Some programs begin their UTF-8 files with a byte order mark.
    const QList<QByteArray> physical = (ics.startsWith("\xEF\xBB\xBF") ? ics.mid(3) : ics).split('\n');
    QByteArray kept;
    QList<QByteArray> stack;
    QByteArray logical;
    int logicalLine = 0;
    bool sawCalendar = false;
    auto check = [&]() -> QString {
        if (logical.isEmpty())
            return {};
        const QString where = QStringLiteral("%1 の %2 行目").arg(name).arg(logicalLine);
        const QString shown = QString::fromUtf8(logical.left(60));
        const QByteArray upper = logical.toUpper();
        if (!upper.startsWith("BEGIN:") && !upper.startsWith("END:") && logical.endsWith(':') &&
            !logical.contains('"'))
            return {};
        kept += logical + "\r\n";
        if (upper.startsWith("BEGIN:")) {
            if (stack.isEmpty() && sawCalendar)
                return QStringLiteral("%1: VCALENDAR のあとに続きがあります: %2").arg(where, shown);
            stack.append(upper.mid(6).trimmed());
            sawCalendar = true;
            if (stack.size() == 1 && stack.first() != "VCALENDAR")
                return QStringLiteral("%1: VCALENDAR で始まっていません: %2").arg(where, shown);
            return {};
        }
        if (upper.startsWith("END:")) {
            if (stack.isEmpty() || stack.last() != upper.mid(4).trimmed())
                return QStringLiteral("%1: 対応する BEGIN がありません: %2").arg(where, shown);
            stack.removeLast();
            return {};
        }
        if (stack.isEmpty())
            return QStringLiteral("%1: VCALENDAR の外にあります: %2").arg(where, shown);
        icalproperty* property = icalproperty_new_from_string(logical.constData());
        if (!property)
            return QStringLiteral("%1: 読めない行です: %2").arg(where, shown);
        icalproperty_free(property);
        return {};
    };
    for (qsizetype i = 0; i < physical.size(); ++i) {
        QByteArray line = physical[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            logical += line.mid(1);
            continue;
        }
        if (const QString error = check(); !error.isEmpty())
            return Result<QByteArray>::failure(error);
        logical = line;
        logicalLine = static_cast<int>(i) + 1;
    }
    if (const QString error = check(); !error.isEmpty())
        return Result<QByteArray>::failure(error);
    if (!sawCalendar)
        return Result<QByteArray>::failure(QStringLiteral("%1: VCALENDAR がありません").arg(name));
    if (!stack.isEmpty())
        return Result<QByteArray>::failure(QStringLiteral("%1: %2 が閉じていません (END:%2 がありません)")
                                               .arg(name, QString::fromUtf8(stack.last())));
    return Result<QByteArray>::success(kept);
}

// One file of the alarm folder that the import adds records to.
struct Target {
    QString name;
    QList<QByteArray> current; // as it stands, or its first comment record when new
    QList<QByteArray> added;
    QSet<QByteArray> keys;
    qsizetype keyBytes = 5;
    bool create = false; // written even with nothing added
};

class Planner {
public:
    explicit Planner(const QString& alarmDir) : m_dir(alarmDir) {
        for (const QString& name : QDir(alarmDir).entryList(QDir::Files))
            m_existing.insert(name.toLower(), name);
    }

    // The error names a file of the alarm folder that could not be read.
    QString add(const QString& fileName, const QString& record, const QByteArray& seed,
                const QString& label) {
        Target* target = nullptr;
        const QString error = open(fileName, seed, &target);
        if (!error.isEmpty())
            return error;
        const QByteArray bytes = ToCp932(record);
        const QByteArray key = bytes.left(target->keyBytes);
        if (target->keys.contains(key)) {
            skip(label, target->keyBytes == 10
                            ? QStringLiteral("この日のメッセージが既にあります")
                            : QStringLiteral("同じ時刻のアラームが既にあります (%1)").arg(target->name));
            return {};
        }
        target->keys.insert(key);
        target->added.append(bytes);
        ++m_plan.added;
        m_plan.lines.append(QStringLiteral("追加しました: %1 %2").arg(target->name, record) + cutNote());
        return {};
    }

    // A day with a face-mark and no alarm: its day file holds the face-mark alone.
    QString addFaceMarkDay(const QString& fileName, const QByteArray& faceMark, const QString& label) {
        if (m_existing.contains(fileName.toLower()) || m_targets.contains(fileName.toLower())) {
            skip(label, QStringLiteral("この日のファイルが既にあります (%1)").arg(fileName));
            return {};
        }
        Target* target = nullptr;
        if (const QString error = open(fileName, faceMark, &target); !error.isEmpty())
            return error;
        target->create = true;
        ++m_plan.added;
        m_plan.lines.append(QStringLiteral("追加しました: %1 %2").arg(fileName, FromCp932(faceMark)));
        return {};
    }

    QString addAdMessage(QDate date, const AdMessage& content, const QString& label) {
        const QString name = AdMessageFileName(date);
        if (m_existing.contains(name.toLower()) || m_adMessages.contains(name)) {
            skip(label, QStringLiteral("拡張メッセージが既にあります (%1)").arg(name));
            return {};
        }
        const QString first = IsBlank(content.firstAlarm) ? kNoFirstAlarm.toString() : content.firstAlarm;
        const Result<QByteArray> bytes = FormatRecords({content.message, first, content.firstAlarmMessage});
        if (!bytes.ok())
            return bytes.error;
        m_adMessages.insert(name, bytes.value);
        ++m_plan.added;
        m_plan.lines.append(QStringLiteral("追加しました: %1").arg(name) + cutNote());
        return {};
    }

    void skip(const QString& label, const QString& reason) {
        ++m_plan.skipped;
        m_plan.lines.append(QStringLiteral("スキップしました: %1: %2").arg(label, reason));
    }

    // Said on the event's own line, so that each event stays one line of the log.
    void beginEvent() { m_cut = false; }
    void markCut() { m_cut = true; }
    void needMedia() { m_plan.needsMedia = true; }

    Result<IcsImportPlan> finish() {
        for (const Target& target : std::as_const(m_targets)) {
            if (target.added.isEmpty() && !target.create)
                continue;
            const Result<QByteArray> bytes =
                FormatRecordBytes(MergeAlarmRecords(target.current, target.added, target.keyBytes));
            if (!bytes.ok())
                return Result<IcsImportPlan>::failure(bytes.error);
            m_plan.files.append({target.name, bytes.value});
        }
        for (auto it = m_adMessages.constBegin(); it != m_adMessages.constEnd(); ++it)
            m_plan.files.append({it.key(), it.value()});
        return Result<IcsImportPlan>::success(m_plan);
    }

private:
    QString open(const QString& fileName, const QByteArray& seed, Target** target) {
        const QString key = fileName.toLower();
        auto found = m_targets.find(key);
        if (found == m_targets.end()) {
            Target made;
            made.keyBytes = MergeKeyBytes(fileName);
            const auto existing = m_existing.constFind(key);
            if (existing != m_existing.constEnd()) {
                made.name = *existing;
                const Result<QByteArray> bytes = ReadFileBytes(QDir(m_dir).filePath(*existing));
                if (!bytes.ok())
                    return bytes.error;
                made.current = SplitRecords(bytes.value);
            } else {
                made.name = fileName;
                made.current = {seed};
            }
            for (const QByteArray& record : std::as_const(made.current)) {
                if (!IsCommentRecord(record))
                    made.keys.insert(record.left(made.keyBytes));
            }
            found = m_targets.insert(key, made);
        }
        *target = &*found;
        return {};
    }

    QString cutNote() const { return m_cut ? QStringLiteral(" (メッセージを切り詰めました)") : QString(); }

    QString m_dir;
    bool m_cut = false;
    QHash<QString, QString> m_existing; // lower-case name -> name in the folder
    QMap<QString, Target> m_targets;
    QMap<QString, QByteArray> m_adMessages;
    IcsImportPlan m_plan;
};

// The clock time in the alarms' zone of a point in time libical gives.
QDateTime LocalTime(const icaltimetype& time, const QTimeZone& zone) {
    // Floating, or already the alarms' zone: the clock time as written. Through UTC a time in
    // the hour that summer time skips would move, and one in the hour it repeats could.
    const bool sameZone =
        time.zone && !icaltime_is_utc(time) &&
        QByteArrayView(icaltimezone_get_tzid(const_cast<icaltimezone*>(time.zone))) == zone.id();
    if ((!time.zone && !icaltime_is_utc(time)) || sameZone) {
        return QDateTime(QDate(time.year, time.month, time.day), QTime(time.hour, time.minute, time.second),
                         zone);
    }
    const icaltimezone* from = icaltime_is_utc(time) ? icaltimezone_get_utc_timezone() : time.zone;
    return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(time, from), zone);
}

bool OnlyDays(const icalrecurrencetype& rule) {
    return rule.by_second[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_minute[0] == ICAL_RECURRENCE_ARRAY_MAX &&
           rule.by_hour[0] == ICAL_RECURRENCE_ARRAY_MAX &&
           rule.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX &&
           rule.by_year_day[0] == ICAL_RECURRENCE_ARRAY_MAX &&
           rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX &&
           rule.by_set_pos[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The weekdays (0 Sunday) of a weekly rule that has plain weekdays only, or none when it names
// positions ("the second Monday"), which only whole dates can hold.
std::optional<QList<int>> RuleWeekdays(const icalrecurrencetype& rule) {
    QList<int> days;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
            return std::nullopt;
        days.append(static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[i])) - 1);
    }
    return days;
}

// The point in time of a libical time; a floating time counts as UTC, as libical's own
// recurrence expansion counts it.
qint64 Seconds(const icaltimetype& time) {
    return icaltime_as_timet_with_zone(time, time.zone ? time.zone : icaltimezone_get_utc_timezone());
}

// The occurrences of each repeating event (by UID) that another event of the file replaces.
using Overrides = QHash<QString, QSet<qint64>>;
Overrides OverriddenOccurrences(icalcomponent* calendar) {
    Overrides overrides;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        if (icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
            overrides[FromIcal(icalcomponent_get_uid(event))].insert(
                Seconds(icalproperty_get_datetime_with_component(id, event)));
    }
    return overrides;
}

struct Occurrences {
    QList<QDateTime> times;
    const QTimeZone* zone;
    bool floating;
    QSet<qint64> replaced;
};

void CollectOccurrence(icalcomponent*, icaltime_span* span, void* data) {
    auto* found = static_cast<Occurrences*>(data);
    if (found->replaced.contains(span->start))
        return;
    if (found->floating) {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(span->start, QTimeZone::utc());
        found->times.append(QDateTime(utc.date(), utc.time(), *found->zone));
    } else {
        found->times.append(QDateTime::fromSecsSinceEpoch(span->start, *found->zone));
    }
}

QString Label(icalcomponent* event, const QString& summary) {
    const icaltimetype start = icalcomponent_get_dtstart(event);
    const QString when =
        icaltime_is_null_time(start) ? QStringLiteral("日時なし") : FromIcal(icaltime_as_ical_string(start));
    return QStringLiteral("「%1」(%2)").arg(summary, when);
}

QString ImportEvent(icalcomponent* event, Planner& planner, const IcsOptions& options,
                    const Overrides& overrides) {
    planner.beginEvent();
    const QString summary = FromIcal(icalcomponent_get_summary(event));
    const QString label = Label(event, summary);
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start)) {
        planner.skip(label, QStringLiteral("開始日時がありません"));
        return {};
    }
    const QString kind = XProperty(event, kKindProperty).trimmed().toUpper();
    const QDate day(start.year, start.month, start.day);
    bool cut = false;
    if (kind == kDayMessageKind) {
        const QString message = FitBytes(TrimSpaces(OneLine(summary)), kMessageBytes, &cut);
        if (IsBlank(message)) {
            planner.skip(label, QStringLiteral("メッセージが空です"));
            return {};
        }
        if (cut)
            planner.markCut();
        return planner.add(TodayFileName(), DateText(day) + QStringLiteral("--") + message,
                           ToCp932(kHeaderRecord), label);
    }
    if (kind == kAdMessageKind) {
        QString message = FromIcal(icalcomponent_get_description(event));
        message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'"', u'\'');
        message = FitBytes(message.replace(u'\n', QStringLiteral("\r\n")), kAdMessageBytes, &cut);
        bool cutFirst = false;
        const AdMessage content{
            message, OneLine(XProperty(event, kMediaProperty)),
            FitBytes(OneLine(XProperty(event, kFirstAlarmMessageProperty)), kMessageBytes, &cutFirst)};
        if (cut || cutFirst)
            planner.markCut();
        return planner.addAdMessage(day, content, label);
    }
    QString faceMark = XProperty(event, kFaceMarkProperty).trimmed();
    static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
    if (!digits.match(faceMark).hasMatch())
        faceMark = QStringLiteral("0");
    const QByteArray faceMarkRecord = ToCp932(u';' + faceMark);
    if (kind == kFaceMarkKind)
        return planner.addFaceMarkDay(DayFileName(day), faceMarkRecord, label);
    if (start.is_date) {
        planner.skip(label, QStringLiteral("終日の予定はアラームにしません"));
        return {};
    }

    const QString media = HasXProperty(event, kMediaProperty)
                              ? OneLine(XProperty(event, kMediaProperty).trimmed())
                              : options.media;
    if (media.isEmpty()) {
        planner.needMedia();
        planner.skip(label, QStringLiteral("再生するファイルが選ばれていません"));
        return {};
    }
    const QString message = FitBytes(OneLine(summary), kMessageBytes, &cut);
    if (cut)
        planner.markCut();
    const bool floating = !start.zone && !icaltime_is_utc(start);
    const QDateTime first = LocalTime(start, options.zone);
    auto record = [&](const QDateTime& at) {
        return AlarmRecord{at.time().toString(QStringLiteral("HH:mm")), message, media}.text();
    };

    icalproperty* ruleProperty = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    const bool extraDates = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) ||
                            icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
    if (!ruleProperty && !extraDates) {
        return planner.add(DayFileName(first.date()), record(first), faceMarkRecord, label);
    }
    if (ruleProperty && !extraDates) {
        const icalrecurrencetype rule = icalproperty_get_rrule(ruleProperty);
        const bool endless = rule.count == 0 && icaltime_is_null_time(rule.until) && rule.interval == 1;
        if (endless && rule.freq == ICAL_DAILY_RECURRENCE && OnlyDays(rule) &&
            rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX)
            return planner.add(EverydayFileName(), record(first), ToCp932(kHeaderRecord), label);
        if (endless && rule.freq == ICAL_WEEKLY_RECURRENCE && OnlyDays(rule)) {
            if (const std::optional<QList<int>> days = RuleWeekdays(rule)) {
                // The rule's weekdays are those of its own zone; the alarm's clock may be a day
                // off from them.
                const int shift = static_cast<int>(day.daysTo(first.date()));
                const QList<int> weekdays = days->isEmpty() ? QList<int>{WeekdayIndex(day)} : *days;
                for (const int weekday : weekdays) {
                    const int local = ((weekday + shift) % 7 + 7) % 7;
                    if (const QString error =
                            planner.add(WeekFileName(local), record(first), ToCp932(kHeaderRecord), label);
                        !error.isEmpty())
                        return error;
                }
                return {};
            }
        }
    }

    // Any other repetition: its occurrences from today for a year, as date alarms.
    Occurrences found{{}, &options.zone, floating, overrides.value(FromIcal(icalcomponent_get_uid(event)))};
    const QDateTime from(options.today, QTime(0, 0), options.zone);
    const QDateTime to(options.today.addYears(1), QTime(0, 0), options.zone);
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    icalcomponent_foreach_recurrence(event, icaltime_from_timet_with_zone(from.toSecsSinceEpoch(), 0, utc),
                                     icaltime_from_timet_with_zone(to.toSecsSinceEpoch(), 0, utc),
                                     CollectOccurrence, &found);
    if (found.times.isEmpty()) {
        planner.skip(label, QStringLiteral("今日から1年以内に繰り返しがありません"));
        return {};
    }
    for (const QDateTime& at : std::as_const(found.times)) {
        if (at < from || at >= to)
            continue;
        if (const QString error = planner.add(DayFileName(at.date()), record(at), faceMarkRecord, label);
            !error.isEmpty())
            return error;
    }
    return {};
}

} // namespace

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
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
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
            icalcomponent* event =
                writer.timed(Uid(name, alarm->time), date, alarm->time, alarm->message, QString());
            Writer::addX(event, kMediaProperty, alarm->file);
            Writer::addX(event, kFaceMarkProperty, faceMark);
            ++alarms;
            result.lines.append(QStringLiteral("書き出しました: %1 %2").arg(name, text));
        }
        if (alarms == 0) {
            icalcomponent* event = writer.allDay(Uid(name, QStringLiteral("face-mark")), date,
                                                 QStringLiteral("顔マーク %1").arg(faceMark), kFaceMarkKind);
            Writer::addX(event, kFaceMarkProperty, faceMark);
            result.lines.append(QStringLiteral("書き出しました: %1 ;%2").arg(name, faceMark));
        }
    }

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
        const int weekday = name.mid(4, 1).toInt();
        // A weekly rule starts on one of its own days.
        QDate firstDay = options.today;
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

    for (const QString& name : std::as_const(adFiles)) {
        const Result<AdMessage> content = LoadAdMessage(dir.filePath(name));
        if (!content.ok())
            return Result<IcsExport>::failure(content.error);
        QString message = content.value.message;
        message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        icalcomponent* event = writer.allDay(Uid(name, QStringLiteral("message")), StampDate(name.mid(10, 8)),
                                             message.section(u'\n', 0, 0), kAdMessageKind);
        if (!message.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_description(Utf8(message).constData()));
        Writer::addX(event, kMediaProperty, content.value.firstAlarm);
        Writer::addX(event, kFirstAlarmMessageProperty, content.value.firstAlarmMessage);
        result.lines.append(QStringLiteral("書き出しました: %1").arg(name));
    }

    result.text = writer.text();
    return Result<IcsExport>::success(result);
}

Result<IcsImportPlan> PlanIcsImport(const QByteArray& ics, const QString& name, const QString& alarmDir,
                                    const IcsOptions& options) {
    const Result<QByteArray> lines = CheckLines(ics, name);
    if (!lines.ok())
        return Result<IcsImportPlan>::failure(lines.error);
    Component calendar(icalparser_parse_string(lines.value.constData()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return Result<IcsImportPlan>::failure(QStringLiteral("%1: iCalendar として読めません").arg(name));
    if (icalcomponent_count_errors(calendar.get()) > 0) {
        icalproperty* error = nullptr;
        for (icalcomponent* part = calendar.get(); part && !error;
             part = icalcomponent_get_first_component(part, ICAL_ANY_COMPONENT))
            error = icalcomponent_get_first_property(part, ICAL_XLICERROR_PROPERTY);
        return Result<IcsImportPlan>::failure(
            QStringLiteral("%1: 読めない箇所があります: %2")
                .arg(name, error ? FromIcal(icalproperty_get_xlicerror(error)) : QString()));
    }

    Planner planner(alarmDir);
    const Overrides overrides = OverriddenOccurrences(calendar.get());
    for (icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        if (const QString error = ImportEvent(event, planner, options, overrides); !error.isEmpty())
            return Result<IcsImportPlan>::failure(error);
    }
    return planner.finish();
}

QString ApplyIcsImport(const IcsImportPlan& plan, const ProgramFolder& folder, const QString& alarmFolder,
                       bool clearBackup) {
    if (plan.files.isEmpty())
        return {};
    const QString alarmDir = folder.path(alarmFolder);
    if (!QFileInfo(alarmDir).isDir())
        return QStringLiteral("アラームディレクトリ「%1」が存在しません").arg(alarmDir);
    if (const QString error = BackUpAlarmFolder(folder, alarmFolder, clearBackup); !error.isEmpty())
        return error + QStringLiteral("\r\nアラームファイルは何も変更していません");
    AtomicFileBatch batch;
    for (const IcsImportPlan::File& file : plan.files) {
        if (const QString error = batch.stage(QDir(alarmDir).filePath(file.name), file.bytes);
            !error.isEmpty())
            return error + QStringLiteral("\r\nアラームファイルは何も変更していません");
    }
    QStringList failures;
    for (const AtomicFileBatch::Failure& failure : batch.commit())
        failures.append(failure.description);
    return failures.join(QStringLiteral("\r\n"));
}

Result<QString> MemberMedia(const ProgramFolder& folder, const MemberTables& members, const QString& member,
                            const QString& file) {
    QString dir;
    for (int i = 1; i <= members.MemberCount && i < members.MemberDirs.size(); ++i) {
        const QString name = i < members.MemberNames.size() ? members.MemberNames[i] : QString();
        if (!members.MemberDirs[i].isEmpty() && (member == members.MemberDirs[i] || member == name)) {
            dir = members.MemberDirs[i];
            break;
        }
    }
    if (dir.isEmpty())
        return Result<QString>::failure(QStringLiteral("メンバー「%1」は設定にありません").arg(member));
    const QString stored = dir + u'\\' + file;
    if (file.isEmpty() || file.contains(u'/') || file.contains(u'\\') ||
        !QFileInfo(folder.path(QStringLiteral("movie\\") + stored)).isFile())
        return Result<QString>::failure(
            QStringLiteral("メンバー「%1」のディレクトリにファイル「%2」がありません").arg(member, file));
    return Result<QString>::success(stored);
}

} // namespace pemika
