#include "icalendar.h"

#include "calendar/core/alarm_folder_lock.h"

#include "calendar/core/schedule_files.h"
#include "config/core/ics_common.h"
#include "config/core/ics_text.h"
#include "config/core/ics_zones.h"
#include "config/core/import_alarms.h"
#include "foundation/atomic_file.h"
#include "foundation/cp932.h"
#include "foundation/record_file.h"
#include "foundation/stored_file.h"
#include "foundation/text.h"

#include <libical/ical.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace pemika {
namespace {

using namespace ics;

constexpr qsizetype kMessageBytes = 40;
constexpr qsizetype kAdMessageBytes = 130;

// What one file may cost, whatever it holds. A repeating event rings at most once an hour on
// average over the year it is taken for; no calendar sets alarms more often than that, and a
// rule that does ("FREQ=SECONDLY") would otherwise fill the memory from a few bytes.
constexpr int kMaxOccurrencesPerEvent = 366 * 24;
// The dated alarms all repeating events of a file may become together.
constexpr int kMaxOccurrences = 250'000;
// The steps of libical's recurrence iterator for the whole file, about two seconds of them: a
// series with a COUNT is stepped through from its start, and one from long ago that repeats
// every second would otherwise take hours to reach today.
constexpr qint64 kMaxRecurrenceSteps = 1'000'000;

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

// The characters of `text` that code page 932 cannot hold, each once, in order.
QString CharsWithoutCp932(const QString& text) {
    QString missing;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        if (!FirstCharWithoutCp932(character).isEmpty() && !missing.contains(character))
            missing += character;
        i += width;
    }
    return missing;
}

// A message as a record can hold it, with what was changed to fit said in `notes`: "@n"
// separates a record's fields, so it cannot stand in a message.
QString RecordText(const QString& text, qsizetype bytes, QStringList& notes) {
    QString line = OneLine(text);
    if (line.contains(QStringLiteral("@n"))) {
        line.replace(QStringLiteral("@n"), QStringLiteral("＠n"));
        notes.append(QStringLiteral("「@n」を「＠n」にしました"));
    }
    if (const QString missing = CharsWithoutCp932(line); !missing.isEmpty())
        notes.append(QStringLiteral("CP932 にない文字を「?」にしました: %1").arg(missing));
    bool cut = false;
    line = FitBytes(line, bytes, &cut);
    if (cut)
        notes.append(QStringLiteral("メッセージを切り詰めました"));
    return line;
}

// Each event stays one line of the log, whatever its summary or libical's reason holds.
QString LogLine(QString text) {
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

QString Notes(const QStringList& notes) {
    return notes.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(notes.join(QStringLiteral("、")));
}

// One file of the alarm folder that the import adds records to.
struct Target {
    QString name;
    QByteArray read;           // the file's bytes as planned from; none when new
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

    // The error names a file of the alarm folder that could not be read. `notes` says what was
    // changed in the record to fit, on the event's own line of the log.
    QString add(const QString& fileName, const QString& record, const QByteArray& seed, const QString& label,
                const QString& notes) {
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
        // The log shows what is stored, "?" for what code page 932 cannot hold included.
        m_plan.lines.append(QStringLiteral("追加しました: %1 %2").arg(target->name, FromCp932(bytes)) +
                            notes);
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

    QString addAdMessage(QDate date, const AdMessage& content, const QString& label, const QString& notes) {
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
        m_plan.lines.append(QStringLiteral("追加しました: %1").arg(name) + notes);
        return {};
    }

    void skip(const QString& label, const QString& reason) {
        ++m_plan.skipped;
        m_plan.lines.append(LogLine(QStringLiteral("スキップしました: %1: %2").arg(label, reason)));
    }
    // Something of the file that is no event, said once on a line of its own.
    void note(const QString& text) { m_plan.lines.append(LogLine(text)); }

    void needMedia() { m_plan.needsMedia = true; }

    // The budget of the whole file for repeating events; see kMaxRecurrenceSteps.
    qint64& steps() { return m_steps; }
    int& occurrences() { return m_occurrences; }

    Result<IcsImportPlan> finish() {
        for (const Target& target : std::as_const(m_targets)) {
            if (target.added.isEmpty() && !target.create)
                continue;
            const Result<QByteArray> bytes =
                FormatRecordBytes(MergeAlarmRecords(target.current, target.added, target.keyBytes));
            if (!bytes.ok())
                return Result<IcsImportPlan>::failure(bytes.error);
            m_plan.files.append({target.name, bytes.value, target.read, target.added, target.keyBytes});
        }
        for (auto it = m_adMessages.constBegin(); it != m_adMessages.constEnd(); ++it)
            m_plan.files.append({it.key(), it.value(), QByteArray(), {}, 0});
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
                const Result<QByteArray> bytes = ReadStoredFile(QDir(m_dir).filePath(*existing));
                if (!bytes.ok())
                    return bytes.error;
                made.read = bytes.value;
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

    QString m_dir;
    QHash<QString, QString> m_existing; // lower-case name -> name in the folder
    QMap<QString, Target> m_targets;
    QMap<QString, QByteArray> m_adMessages;
    IcsImportPlan m_plan;
    qint64 m_steps = 0;
    int m_occurrences = 0;
};

// ---- times ----

// A date and time as the file writes it, before any zone is applied.
struct Written {
    QDate date;
    QTime time; // midnight for a date
    bool isDate = false;
    bool utc = false;
    QByteArray tzid; // empty for a floating time and for UTC
};

// libical keeps what it reads field by field, "T250000" and year -27 included; only a real date
// and time is a time here. A leap second counts as the second before it.
std::optional<Written> ReadWritten(const icaltimetype& t, icalproperty* property) {
    if (icaltime_is_null_time(t))
        return std::nullopt;
    // The alarm folder names its files by four-digit years.
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    Written written{date, QTime(0, 0), t.is_date != 0, icaltime_is_utc(t) != 0, {}};
    if (!t.is_date) {
        if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
            return std::nullopt;
        written.time = QTime(t.hour, t.minute, std::min(t.second, 59));
    }
    if (property && !written.utc) {
        if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
            written.tzid = QByteArray(icalparameter_get_tzid(tzid));
    }
    return written;
}

QString Shown(const icaltimetype& t) {
    return icaltime_is_null_time(t) ? QStringLiteral("日時なし") : FromIcal(icaltime_as_ical_string(t));
}

// When an alarm set from a written time rings.
struct Moment {
    qint64 utc = 0;
    QDate date; // on the clock of the user's zone
    QTime time;
};

class Times {
public:
    Times(Zones& zones, const QTimeZone& user) : m_zones(zones), m_user(user), m_userZone(user, nullptr) {}

    // The error names a zone neither the file nor the system knows.
    std::optional<Moment> moment(const Written& written, QString* error) {
        if (written.utc)
            return at(QDateTime(written.date, written.time, QTimeZone::utc()).toSecsSinceEpoch());
        // A floating time is a clock time wherever the user is; a time of the user's own zone
        // keeps its clock time too, as the user's own alarms do, even where summer time skips it.
        if (written.tzid.isEmpty())
            return Moment{m_userZone.toUtc(written.date, written.time), written.date, written.time};
        const Zone* zone = m_zones.find(written.tzid);
        if (!zone) {
            *error = QStringLiteral("タイムゾーン「%1」がわかりません").arg(QString::fromUtf8(written.tzid));
            return std::nullopt;
        }
        if (zone->known().isValid() && zone->known().id() == m_user.id())
            return Moment{zone->toUtc(written.date, written.time), written.date, written.time};
        return at(zone->toUtc(written.date, written.time));
    }

    Moment at(qint64 utc) const {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(utc, m_user);
        return Moment{utc, local.date(), local.time()};
    }

    // The first moment of `date` in the user's zone.
    qint64 startOf(QDate date) const { return m_userZone.toUtc(date, QTime(0, 0)); }

private:
    Zones& m_zones;
    QTimeZone m_user;
    Zone m_userZone;
};

// ---- one event and its occurrences ----

// An occurrence of a series: when it rings, and which component of the file gives its text.
struct Occurrence {
    qint64 id = 0; // the moment the series' own rule gives it: what a RECURRENCE-ID names
    QDate idDate;  // that moment's date as the series writes it, for exceptions given as dates
    Moment at;
    icalcomponent* source = nullptr;
};

struct Window {
    qint64 from = 0; // the start of today in the user's zone
    qint64 to = 0;   // a year later
    QDate first;     // today
    QDate end;       // a year later, not included
};

struct Expansion {
    QList<Occurrence> occurrences; // within the window, in time order
    bool repeats = false;          // by a rule (RRULE) or added dates (RDATE)
    bool endless = true;           // every rule runs without COUNT or UNTIL
    bool extraDates = false;       // RDATE: dates no rule gives
    bool beyond = false;           // an exception past the window, which no repeating alarm can keep
    int counted = 0;               // occurrences of the rules from just before the window on
    QString refusal;               // the event is skipped for this
};

struct Override {
    icalcomponent* event;
    Written id;
    Moment idAt;
    bool future = false; // RANGE=THISANDFUTURE
    bool cancelled = false;
};

bool Cancelled(icalcomponent* event) {
    return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

bool Matches(const Occurrence& occurrence, const Written& id, const Moment& idAt) {
    return id.isDate ? occurrence.idDate == id.date : occurrence.id == idAt.utc;
}
bool FromOn(const Occurrence& occurrence, const Written& id, const Moment& idAt) {
    return id.isDate ? occurrence.idDate >= id.date : occurrence.id >= idAt.utc;
}

struct IteratorFree {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

class Expander {
public:
    Expander(Times& times, Planner& planner, const Window& window)
        : m_times(times), m_planner(planner), m_window(window) {}

    // The occurrences of `master` (starting `start`) with its `overrides` applied, within the
    // window when it repeats, or its one occurrence wherever it is when it does not.
    Expansion expand(icalcomponent* master, const Written& start, const QList<icalcomponent*>& overrides) {
        Expansion x;
        x.repeats = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY) ||
                    icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY);
        m_bounded = x.repeats;
        QString error;
        const std::optional<Moment> first = m_times.moment(start, &error);
        if (!first)
            return refuse(x, error);
        if (!x.repeats) {
            add(x, Occurrence{first->utc, start.date, *first, master});
        } else {
            if (!icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY))
                add(x, Occurrence{first->utc, start.date, *first, master});
            for (icalproperty* rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); rule;
                 rule = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
                if (!expandRule(x, icalproperty_get_rrule(rule), start))
                    return x;
            }
            if (!addDates(x, master, start))
                return x;
        }
        if (!exclude(x, master))
            return x;
        if (!applyOverrides(x, overrides))
            return x;
        std::sort(x.occurrences.begin(), x.occurrences.end(),
                  [](const Occurrence& a, const Occurrence& b) { return a.at.utc < b.at.utc; });
        if (m_bounded) {
            m_planner.occurrences() += static_cast<int>(x.occurrences.size());
            if (m_planner.occurrences() > kMaxOccurrences)
                return refuse(
                    x, QStringLiteral("ファイル全体の繰り返しが %L1 回を超えます").arg(kMaxOccurrences));
        }
        return x;
    }

private:
    Expansion& refuse(Expansion& x, const QString& reason) {
        x.occurrences.clear();
        x.refusal = reason;
        return x;
    }

    bool inWindow(qint64 utc) const { return !m_bounded || (utc >= m_window.from && utc < m_window.to); }

    bool add(Expansion& x, const Occurrence& occurrence) {
        if (!inWindow(occurrence.at.utc))
            return true;
        if (x.occurrences.size() >= kMaxOccurrencesPerEvent) {
            refuse(x, QStringLiteral("1年に %L1 回を超えて繰り返します").arg(kMaxOccurrencesPerEvent));
            return false;
        }
        x.occurrences.append(occurrence);
        return true;
    }

    // The rule's clock times are those of the start's zone; each becomes a moment on its own,
    // so an occurrence keeps its clock time there across that zone's summer time.
    bool expandRule(Expansion& x, icalrecurrencetype rule, const Written& start) {
        if (rule.freq == ICAL_NO_RECURRENCE) {
            refuse(x, QStringLiteral("繰り返しの規則が読めません"));
            return false;
        }
        const int count = rule.count;
        std::optional<Written> until;
        std::optional<Moment> untilAt;
        if (!icaltime_is_null_time(rule.until)) {
            until = ReadWritten(rule.until, nullptr);
            if (!until) {
                refuse(x, QStringLiteral("繰り返しの終わり (UNTIL) が正しくありません"));
                return false;
            }
            if (!until->isDate && !until->utc)
                until->tzid = start.tzid;
            QString error;
            if (!until->isDate && !(untilAt = m_times.moment(*until, &error))) {
                refuse(x, error);
                return false;
            }
        }
        if (count > 0 || until)
            x.endless = false;
        // COUNT and UNTIL are applied here, against the moments: libical compares them with
        // clock times that carry no zone.
        rule.count = 0;
        rule.until = icaltime_null_time();
        icaltimetype first = icaltime_null_time();
        first.year = start.date.year();
        first.month = start.date.month();
        first.day = start.date.day();
        first.hour = start.time.hour();
        first.minute = start.time.minute();
        first.second = start.time.second();
        std::unique_ptr<icalrecur_iterator, IteratorFree> iterator(icalrecur_iterator_new(rule, first));
        if (!iterator) {
            refuse(x, QStringLiteral("繰り返しの規則が読めません"));
            return false;
        }
        // A day on either side: the start's zone and the user's may be a day apart.
        const QDate before = m_window.first.addDays(-2);
        const QDate after = m_window.end.addDays(2);
        // Without a COUNT the occurrences before the window do not matter: libical jumps to it.
        // It cannot with a COUNT, which then bounds the steps; BYSETPOS it gets wrong from there.
        if (count == 0 && start.date < before && rule.by_set_pos[0] == ICAL_RECURRENCE_ARRAY_MAX) {
            icaltimetype from = icaltime_null_time();
            from.year = before.year();
            from.month = before.month();
            from.day = before.day();
            icalrecur_iterator_set_start(iterator.get(), from);
        }
        for (int n = 1;; ++n) {
            if (++m_planner.steps() > kMaxRecurrenceSteps) {
                refuse(x, QStringLiteral("繰り返しが多すぎて数えきれません (ファイル全体で %L1 回まで)")
                              .arg(kMaxRecurrenceSteps));
                return false;
            }
            const icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next) || (count > 0 && n > count))
                return true;
            std::optional<Written> clock = ReadWritten(next, nullptr);
            if (!clock || clock->date > after)
                return true;
            if (until && until->isDate && clock->date > until->date)
                return true;
            if (clock->date < before && !until)
                continue;
            // Counted from just before the window, before any zone is worked out: a rule that
            // rings every second reaches the limit within hours of its clock.
            if (clock->date >= before && ++x.counted > kMaxOccurrencesPerEvent + 2 * 24) {
                refuse(x, QStringLiteral("1年に %L1 回を超えて繰り返します").arg(kMaxOccurrencesPerEvent));
                return false;
            }
            clock->tzid = start.tzid;
            clock->utc = start.utc;
            QString error;
            const std::optional<Moment> at = m_times.moment(*clock, &error);
            if (!at) {
                refuse(x, error);
                return false;
            }
            if (untilAt && at->utc > untilAt->utc)
                return true;
            if (!add(x, Occurrence{at->utc, clock->date, *at, nullptr}))
                return false;
        }
    }

    // RDATE: moments of their own, with their own TZID; a PERIOD starts the occurrence.
    bool addDates(Expansion& x, icalcomponent* master, const Written& start) {
        for (icalproperty* rdate = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); rdate;
             rdate = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
            x.extraDates = true;
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            const icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            std::optional<Written> written = ReadWritten(time, rdate);
            if (!written) {
                refuse(x, QStringLiteral("RDATE が正しくありません: %1").arg(Shown(time)));
                return false;
            }
            if (written->isDate) {
                written->isDate = false;
                written->time = start.time;
                written->tzid = start.tzid;
                written->utc = start.utc;
            }
            QString error;
            const std::optional<Moment> at = m_times.moment(*written, &error);
            if (!at) {
                refuse(x, error);
                return false;
            }
            if (m_bounded && at->utc >= m_window.to)
                x.beyond = true;
            if (!add(x, Occurrence{at->utc, written->date, *at, nullptr}))
                return false;
        }
        return true;
    }

    bool exclude(Expansion& x, icalcomponent* master) {
        for (icalproperty* exdate = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); exdate;
             exdate = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype time = icalproperty_get_exdate(exdate);
            const std::optional<Written> written = ReadWritten(time, exdate);
            if (!written) {
                refuse(x, QStringLiteral("EXDATE が正しくありません: %1").arg(Shown(time)));
                return false;
            }
            Moment at;
            if (!written->isDate) {
                QString error;
                const std::optional<Moment> found = m_times.moment(*written, &error);
                if (!found) {
                    refuse(x, error);
                    return false;
                }
                at = *found;
            }
            if (m_bounded && (written->isDate ? written->date >= m_window.end : at.utc >= m_window.to))
                x.beyond = true;
            x.occurrences.removeIf([&](const Occurrence& o) { return Matches(o, *written, at); });
        }
        return true;
    }

    // A RECURRENCE-ID replaces the occurrence it names with its own event, or cancels it; with
    // RANGE=THISANDFUTURE its text and its shift in time apply to every later occurrence too.
    bool applyOverrides(Expansion& x, const QList<icalcomponent*>& events) {
        QList<Override> overrides;
        for (icalcomponent* event : events) {
            icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            const icaltimetype time = icalproperty_get_recurrenceid(id);
            const std::optional<Written> written = ReadWritten(time, id);
            if (!written) {
                refuse(x, QStringLiteral("RECURRENCE-ID が正しくありません: %1").arg(Shown(time)));
                return false;
            }
            Override made{event, *written, {}, false, Cancelled(event)};
            QString error;
            if (!written->isDate) {
                const std::optional<Moment> at = m_times.moment(*written, &error);
                if (!at) {
                    refuse(x, error);
                    return false;
                }
                made.idAt = *at;
            }
            if (icalparameter* range = icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER))
                made.future = icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
            if (m_bounded && (written->isDate ? written->date >= m_window.end : made.idAt.utc >= m_window.to))
                x.beyond = true;
            overrides.append(made);
        }
        std::stable_sort(overrides.begin(), overrides.end(), [](const Override& a, const Override& b) {
            return a.id.date != b.id.date ? a.id.date < b.id.date : a.idAt.utc < b.idAt.utc;
        });
        for (const Override& o : std::as_const(overrides)) {
            if (!o.future)
                continue;
            if (o.cancelled) {
                x.occurrences.removeIf(
                    [&](const Occurrence& occurrence) { return FromOn(occurrence, o.id, o.idAt); });
                continue;
            }
            const std::optional<qint64> shift = this->shift(x, o);
            if (!shift)
                return false;
            for (Occurrence& occurrence : x.occurrences) {
                if (FromOn(occurrence, o.id, o.idAt)) {
                    occurrence.at = m_times.at(occurrence.id + *shift);
                    occurrence.source = o.event;
                }
            }
        }
        for (const Override& o : std::as_const(overrides)) {
            if (o.future)
                continue;
            x.occurrences.removeIf(
                [&](const Occurrence& occurrence) { return Matches(occurrence, o.id, o.idAt); });
            if (o.cancelled)
                continue;
            icalproperty* dtstart = icalcomponent_get_first_property(o.event, ICAL_DTSTART_PROPERTY);
            const icaltimetype time = dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time();
            const std::optional<Written> written = ReadWritten(time, dtstart);
            if (!dtstart || !written || written->isDate) {
                refuse(
                    x,
                    QStringLiteral("RECURRENCE-ID の予定の開始日時が正しくありません: %1").arg(Shown(time)));
                return false;
            }
            QString error;
            const std::optional<Moment> at = m_times.moment(*written, &error);
            if (!at) {
                refuse(x, error);
                return false;
            }
            if (!add(x, Occurrence{o.idAt.utc, o.id.date, *at, o.event}))
                return false;
        }
        x.occurrences.removeIf([this](const Occurrence& occurrence) { return !inWindow(occurrence.at.utc); });
        return true;
    }

    // How far a THISANDFUTURE override moves the occurrences it covers.
    std::optional<qint64> shift(Expansion& x, const Override& o) {
        icalproperty* dtstart = icalcomponent_get_first_property(o.event, ICAL_DTSTART_PROPERTY);
        const std::optional<Written> written =
            dtstart ? ReadWritten(icalproperty_get_dtstart(dtstart), dtstart) : std::nullopt;
        if (!written || written->isDate || o.id.isDate)
            return 0;
        QString error;
        const std::optional<Moment> at = m_times.moment(*written, &error);
        if (!at) {
            refuse(x, error);
            return std::nullopt;
        }
        return at->utc - o.idAt.utc;
    }

    Times& m_times;
    Planner& m_planner;
    const Window& m_window;
    bool m_bounded = false;
};

// ---- what an event becomes ----

QString Label(icalcomponent* event) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    return QStringLiteral("「%1」(%2)")
        .arg(FromIcal(icalcomponent_get_summary(event)),
             Shown(dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time()));
}

// The first line libical refused in the event itself; what it refused in a VALARM does not
// matter, since alarms of the file are not read.
QString FirstError(icalcomponent* event) {
    icalproperty* error = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY);
    return error ? FromIcal(icalproperty_get_xlicerror(error)) : QString();
}

// An alarm's fields from one component of the file: the series' own event or one that
// overrides an occurrence of it.
struct Alarm {
    QString message;
    QString media;
    QByteArray faceMark; // the day file's first record
    QString notes;
};

class EventImporter {
public:
    EventImporter(Planner& planner, Times& times, const IcsOptions& options, const Window& window)
        : m_planner(planner), m_times(times), m_options(options), m_window(window) {}

    // The error names a file of the alarm folder that could not be read; an event that cannot
    // be imported is skipped with its reason instead.
    QString import(icalcomponent* master, const QList<icalcomponent*>& overrides) {
        const QString label = Label(master);
        for (icalcomponent* event : QList<icalcomponent*>{master} + overrides) {
            if (const QString error = FirstError(event); !error.isEmpty()) {
                m_planner.skip(Label(event), QStringLiteral("読めない行があります: %1").arg(error));
                return {};
            }
        }
        icalproperty* dtstart = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
        if (!dtstart) {
            m_planner.skip(label, QStringLiteral("開始日時がありません"));
            return {};
        }
        const std::optional<Written> start = ReadWritten(icalproperty_get_dtstart(dtstart), dtstart);
        if (!start) {
            m_planner.skip(label, QStringLiteral("開始日時が正しくありません"));
            return {};
        }
        if (Cancelled(master)) {
            m_planner.skip(label, QStringLiteral("取り消された予定です"));
            return {};
        }
        const QString kind = XProperty(master, kKindProperty).trimmed().toUpper();
        if (kind == kDayMessageKind || kind == kAdMessageKind || kind == kFaceMarkKind)
            return importDay(master, kind, start->date, label);
        if (start->isDate) {
            m_planner.skip(label, QStringLiteral("終日の予定はアラームにしません"));
            return {};
        }

        Expander expander(m_times, m_planner, m_window);
        Expansion x = expander.expand(master, *start, overrides);
        if (!x.refusal.isEmpty()) {
            m_planner.skip(label, x.refusal);
            return {};
        }
        if (x.occurrences.isEmpty()) {
            m_planner.skip(label, x.repeats ? QStringLiteral("今日から1年以内に繰り返しがありません")
                                            : QStringLiteral("取り消された予定です"));
            return {};
        }
        QHash<icalcomponent*, Alarm> alarms;
        for (Occurrence& occurrence : x.occurrences) {
            if (!occurrence.source)
                occurrence.source = master;
            if (alarms.contains(occurrence.source))
                continue;
            QString refusal;
            const std::optional<Alarm> alarm = alarmOf(occurrence.source, &refusal);
            if (!alarm) {
                m_planner.skip(Label(occurrence.source), refusal);
                return {};
            }
            alarms.insert(occurrence.source, *alarm);
        }
        if (x.repeats && !x.extraDates && x.endless && !x.beyond) {
            if (const std::optional<QMap<QString, QList<int>>> pattern = Pattern(x, master)) {
                const Alarm& alarm = alarms[master];
                for (auto it = pattern->constBegin(); it != pattern->constEnd(); ++it) {
                    const QString record = AlarmRecord{it.key(), alarm.message, alarm.media}.text();
                    const QList<QString> files =
                        it->size() == 7 ? QList<QString>{EverydayFileName()} : weekFiles(*it);
                    for (const QString& file : files) {
                        if (const QString error =
                                m_planner.add(file, record, ToCp932(kHeaderRecord), label, alarm.notes);
                            !error.isEmpty())
                            return error;
                    }
                }
                return {};
            }
        }
        // A series without an end that no repeating alarm holds rings for the year taken; the
        // log says so once, on its first record.
        QString yearNote;
        if (x.repeats && x.endless && !x.extraDates)
            yearNote = QStringLiteral("終わりのない繰り返しを %1 までの日付のアラームにしました")
                           .arg(DateText(m_window.end.addDays(-1)));
        for (const Occurrence& occurrence : std::as_const(x.occurrences)) {
            const Alarm& alarm = alarms[occurrence.source];
            const QString record =
                AlarmRecord{occurrence.at.time.toString(QStringLiteral("HH:mm")), alarm.message, alarm.media}
                    .text();
            QString notes = alarm.notes;
            if (!yearNote.isEmpty())
                notes = notes.isEmpty() ? QStringLiteral(" (%1)").arg(yearNote)
                                        : notes.chopped(1) + QStringLiteral("、%1)").arg(yearNote);
            yearNote.clear();
            if (const QString error = m_planner.add(DayFileName(occurrence.at.date), record, alarm.faceMark,
                                                    Label(occurrence.source), notes);
                !error.isEmpty())
                return error;
        }
        return {};
    }

private:
    static QList<QString> weekFiles(const QList<int>& weekdays) {
        QList<QString> files;
        for (const int weekday : weekdays)
            files.append(WeekFileName(weekday));
        return files;
    }

    // The clock times of a series that an every-day or weekday alarm holds exactly: for each
    // time, the weekdays it rings on (Sunday 0), when it rings on every such day of the window
    // and on no other, with the series' own text throughout. None when the series moves with
    // summer time, starts later, skips a day or has an occurrence changed.
    std::optional<QMap<QString, QList<int>>> Pattern(const Expansion& x, icalcomponent* master) const {
        QMap<QString, QSet<QDate>> days;
        for (const Occurrence& occurrence : x.occurrences) {
            if (occurrence.source != master)
                return std::nullopt;
            days[occurrence.at.time.toString(QStringLiteral("HH:mm"))].insert(occurrence.at.date);
        }
        std::array<int, 7> inWindow{};
        for (QDate d = m_window.first; d < m_window.end; d = d.addDays(1))
            ++inWindow[WeekdayIndex(d)];
        QMap<QString, QList<int>> pattern;
        for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
            std::array<bool, 7> on{};
            for (const QDate& d : *it)
                on[WeekdayIndex(d)] = true;
            qsizetype expected = 0;
            QList<int> weekdays;
            for (int w = 0; w < 7; ++w) {
                if (on[w]) {
                    expected += inWindow[w];
                    weekdays.append(w);
                }
            }
            if (it->size() != expected)
                return std::nullopt;
            pattern.insert(it.key(), weekdays);
        }
        return pattern;
    }

    std::optional<Alarm> alarmOf(icalcomponent* event, QString* refusal) {
        Alarm alarm;
        QStringList notes;
        alarm.message = RecordText(FromIcal(icalcomponent_get_summary(event)), kMessageBytes, notes);
        alarm.notes = Notes(notes);
        if (HasXProperty(event, kMediaProperty)) {
            alarm.media = OneLine(XProperty(event, kMediaProperty).trimmed());
            if (!IsMemberMediaPath(alarm.media) || !CharsWithoutCp932(alarm.media).isEmpty()) {
                *refusal = QStringLiteral(
                               "再生するファイル「%1」はメンバーのディレクトリの中のファイルではありません")
                               .arg(alarm.media);
                return std::nullopt;
            }
        } else {
            alarm.media = m_options.media;
        }
        if (alarm.media.isEmpty()) {
            m_planner.needMedia();
            *refusal = QStringLiteral("再生するファイルが選ばれていません");
            return std::nullopt;
        }
        alarm.faceMark = FaceMarkRecord(event);
        return alarm;
    }

    static QByteArray FaceMarkRecord(icalcomponent* event) {
        QString faceMark = XProperty(event, kFaceMarkProperty).trimmed();
        static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
        if (!digits.match(faceMark).hasMatch())
            faceMark = QStringLiteral("0");
        return ToCp932(u';' + faceMark);
    }

    // All-day events that stand for a day's message, extended message or face-mark.
    QString importDay(icalcomponent* event, const QString& kind, QDate day, const QString& label) {
        QStringList notes;
        if (kind == kDayMessageKind) {
            const QString message = TrimSpaces(
                RecordText(TrimSpaces(FromIcal(icalcomponent_get_summary(event))), kMessageBytes, notes));
            if (IsBlank(message)) {
                m_planner.skip(label, QStringLiteral("メッセージが空です"));
                return {};
            }
            return m_planner.add(TodayFileName(), DateText(day) + QStringLiteral("--") + message,
                                 ToCp932(kHeaderRecord), label, Notes(notes));
        }
        if (kind == kAdMessageKind) {
            QString message = FromIcal(icalcomponent_get_description(event));
            message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(u'\r', u'\n')
                .replace(u'"', u'\'');
            message.replace(u'\n', QStringLiteral("\r\n"));
            if (const QString missing = CharsWithoutCp932(message); !missing.isEmpty())
                notes.append(QStringLiteral("CP932 にない文字を「?」にしました: %1").arg(missing));
            bool cut = false;
            message = FitBytes(message, kAdMessageBytes, &cut);
            // A cut between CR and LF would leave a line end no reader takes as one.
            if (message.endsWith(u'\r'))
                message.chop(1);
            if (cut)
                notes.append(QStringLiteral("メッセージを切り詰めました"));
            QString first = OneLine(XProperty(event, kMediaProperty).trimmed());
            if (!first.isEmpty() && first != kNoFirstAlarm && !IsMemberMediaPath(first)) {
                m_planner.skip(
                    label, QStringLiteral(
                               "再生するファイル「%1」はメンバーのディレクトリの中のファイルではありません")
                               .arg(first));
                return {};
            }
            const AdMessage content{
                message, first,
                RecordText(XProperty(event, kFirstAlarmMessageProperty), kMessageBytes, notes)};
            return m_planner.addAdMessage(day, content, label, Notes(notes));
        }
        return m_planner.addFaceMarkDay(DayFileName(day), FaceMarkRecord(event), label);
    }

    Planner& m_planner;
    Times& m_times;
    const IcsOptions& m_options;
    const Window& m_window;
};

} // namespace

Result<IcsImportPlan> PlanIcsImport(const QByteArray& ics, const QString& name, const QString& alarmDir,
                                    const IcsOptions& options) {
    const Result<IcsText> text = PrepareIcsText(ics, name);
    if (!text.ok())
        return Result<IcsImportPlan>::failure(text.error);
    Component calendar(icalparser_parse_string(text.value.calendar.constData()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return Result<IcsImportPlan>::failure(QStringLiteral("%1: iCalendar として読めません").arg(name));

    Planner planner(alarmDir);
    for (icalproperty* error = icalcomponent_get_first_property(calendar.get(), ICAL_XLICERROR_PROPERTY);
         error; error = icalcomponent_get_next_property(calendar.get(), ICAL_XLICERROR_PROPERTY))
        planner.note(
            QStringLiteral("読めない行を飛ばしました: %1").arg(FromIcal(icalproperty_get_xlicerror(error))));

    // The events of a series share their UID: the first without a RECURRENCE-ID is the series,
    // the others replace or cancel its occurrences. Another event under a UID already taken is
    // an event of its own, as some programs write them.
    struct Series {
        qsizetype master = -1;
        QList<qsizetype> overrides;
    };
    const QList<IcsText::Event>& events = text.value.events;
    QList<Series> series;
    QHash<QByteArray, qsizetype> byUid;
    for (qsizetype e = 0; e < events.size(); ++e) {
        const QByteArray& uid = events[e].uid;
        qsizetype index = uid.isEmpty() ? -1 : byUid.value(uid, -1);
        if (index < 0) {
            index = series.size();
            series.append(Series{});
            if (!uid.isEmpty())
                byUid.insert(uid, index);
        }
        if (events[e].overrides)
            series[index].overrides.append(e);
        else if (series[index].master < 0)
            series[index].master = e;
        else
            series.append(Series{e, {}});
    }

    Zones zones(calendar.get());
    Times times(zones, options.zone);
    const QDate end = options.today.addYears(1);
    const Window window{times.startOf(options.today), times.startOf(end), options.today, end};
    EventImporter importer(planner, times, options, window);
    // One series at a time in libical's memory: the whole file at once takes it over ten times
    // the file's size.
    auto parse = [&](qsizetype e) -> Component {
        Component event(icalparser_parse_string(events[e].text.constData()));
        if (event && icalcomponent_isa(event.get()) == ICAL_VEVENT_COMPONENT)
            return event;
        planner.skip(QStringLiteral("%1 の %2 行目の予定").arg(name).arg(events[e].line),
                     QStringLiteral("iCalendar として読めません"));
        return nullptr;
    };
    for (const Series& s : std::as_const(series)) {
        if (s.master < 0) {
            // Occurrences whose series is not in the file stand on their own.
            for (const qsizetype e : s.overrides) {
                const Component event = parse(e);
                if (!event)
                    continue;
                if (const QString error = importer.import(event.get(), {}); !error.isEmpty())
                    return Result<IcsImportPlan>::failure(error);
            }
            continue;
        }
        std::vector<Component> parsed;
        QList<icalcomponent*> overrides;
        for (const qsizetype e : s.overrides) {
            if (Component event = parse(e)) {
                overrides.append(event.get());
                parsed.push_back(std::move(event));
            }
        }
        const Component master = parse(s.master);
        if (!master)
            continue;
        if (const QString error = importer.import(master.get(), overrides); !error.isEmpty())
            return Result<IcsImportPlan>::failure(error);
    }
    return planner.finish();
}

QString ApplyIcsImport(const IcsImportPlan& plan, const ProgramFolder& folder, const QString& alarmFolder,
                       bool clearBackup, QStringList* notes) {
    if (plan.files.isEmpty())
        return {};
    const QString alarmDir = folder.path(alarmFolder);
    if (!QFileInfo(alarmDir).isDir())
        return QStringLiteral("アラームディレクトリ「%1」が存在しません").arg(alarmDir);
    const QString nothingChanged = QStringLiteral("\r\nアラームファイルは何も変更していません");
    // From the backup to the last rename: the backup is the state the import changed, and no save
    // of the calendar falls between a read here and the write over it.
    const AlarmFolderLock lock(alarmDir);
    if (!lock.held())
        return lock.error() + nothingChanged;
    if (const QString error = BackUpAlarmFolder(folder, alarmFolder, clearBackup); !error.isEmpty())
        return error + nothingChanged;
    AtomicFileBatch batch;
    for (const IcsImportPlan::File& file : plan.files) {
        const QString path = QDir(alarmDir).filePath(file.name);
        // The plan may be old: the window asks its questions between the plan and this.
        const Result<QByteArray> now = ReadStoredFile(path);
        if (!now.ok())
            return now.error + nothingChanged;
        QByteArray bytes = file.bytes;
        if (now.value != file.read) {
            if (file.keyBytes == 0 || file.added.isEmpty()) {
                // An extended message, or a face-mark alone, where there was none: the file
                // another program wrote since wins, as an existing one does in the plan.
                if (notes)
                    notes->append(
                        QStringLiteral("%1 はほかのプログラムが書いたため、そのままにしました").arg(path));
                continue;
            }
            const Result<QByteArray> merged =
                FormatRecordBytes(MergeAlarmRecords(SplitRecords(now.value), file.added, file.keyBytes));
            if (!merged.ok())
                return merged.error + nothingChanged;
            bytes = merged.value;
            if (notes)
                notes->append(
                    QStringLiteral("%1 はほかのプログラムが書き換えていたため、いまの内容に追加しました")
                        .arg(path));
        }
        if (const QString error = batch.stage(path, bytes); !error.isEmpty())
            return error + nothingChanged;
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
