/*
 * Runs a CalDAV sync for each configured account while holding a folder lock. Subscribed calendars
 * are fetched incrementally into a per-calendar state file and cache, planned into alarm files by
 * the ICS importer, and written into that calendar's folder. A publish URL gets the whole alarm
 * folder exported and mirrored to the server as one resource per event. SyncAccounts and
 * SyncAccountWithPassword both take the SyncLock first and return with its error when it is not
 * held. AccountSync runs every subscription before the publish, appending one CalendarSync per
 * calendar and its log lines to a shared SyncOutcome. State and cache are written only after the
 * alarm files succeed, so a failed run leaves the previous state to be retried.
 */
#include "sync_run.h"

#include "calendar/core/schedule_files.h"
#include "config/core/icalendar.h"
#include "config/core/ics_common.h"
#include "config/core/ics_text.h"
#include "foundation/atomic_file.h"
#include "foundation/file_lock.h"
#include "foundation/record_file.h"

#include <libical/ical.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace pemika {
namespace {

// The files a calendar's folder holds besides its alarm files.
const QString kStateFile = QStringLiteral("caldav.txt");
// The server's raw iCalendar texts by href, kept so that an incremental sync can replan every
// resource without fetching the unchanged ones.
const QString kCacheFile = QStringLiteral("caldav.cache");
// Only the publish calendar's folder holds this file; it records which resources this account put
// on the server.
const QString kPublishedFile = QStringLiteral("published.txt");
// Lives in the CalDAV parent folder rather than in a calendar's folder, so one lock covers every
// account and calendar.
const QString kLockFile = QStringLiteral("sync.lock");
// A sync of a large calendar over a slow line takes a minute or two; a lock older than this was
// left by a program that no longer runs it.
constexpr int kStaleLockMs = 10 * 60 * 1000;
// ReadCache refuses any non-empty file that does not begin with these bytes, so a foreign file is
// never parsed as a cache.
const QByteArray kCacheHeader = QByteArrayLiteral("PEMIKA-CALDAV-CACHE 1\r\n");

using ics::Component;

// libical's _r serializer returns a heap string that the caller owns; it is copied into a
// QByteArray and freed here, so callers never handle the raw pointer.
QByteArray IcalText(icalcomponent* component) {
    char* text = icalcomponent_as_ical_string_r(component);
    QByteArray bytes(text);
    std::free(text);
    return bytes;
}

// Etags, tokens and ctags are the server's and may hold double quotes, which end a record, or
// characters code page 932 has not: they are stored with "%" escapes, as is "%" itself.
QString Escape(const QString& value) {
    // These ASCII punctuation characters pass through unchanged, and toPercentEncoding never
    // escapes letters, digits or -._~. Everything else becomes %XX, including double quotes, %,
    // spaces and every non-ASCII UTF-8 byte, so the result is pure ASCII. Example: a"b%c becomes
    // a%22b%25c.
    static const QByteArray kept = QByteArrayLiteral("!#$&'()*+,/:;<=>?@[\\]^`{|}");
    return QString::fromLatin1(value.toUtf8().toPercentEncoding(kept));
}
// Inverse of Escape: the record can be read as Latin-1 only because Escape wrote ASCII, and the
// decoded bytes are then read back as UTF-8.
QString Unescape(const QString& value) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1()));
}

// Decides which files in a folder belong to the alarm set. WriteAlarmFiles and RemoveStaleFolders
// delete only matching files, so a file that does not match is never touched. Case is ignored:
// Week3.TXT matches, but week7.txt does not.
bool IsAlarmFileName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^(sc_.*|everyday|week[0-6]|today|AdMessage_.*)\\.txt$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

// The user, then '@', then only the host part of the server URL, so the path and port are left
// out. It names the account in every CalendarSync and in password errors.
QString AccountLabel(const SyncAccount& account) {
    return account.user + u'@' + QUrl(account.server).host();
}

// ---- a subscription's state and cache ----

struct SubscriptionState {
    // The calendar URL this state belongs to. subscribe discards both state and cache when it
    // differs from the subscription's URL.
    QString url;
    // ctag and token as last stored; when both equal the server's, the calendar counts as
    // unchanged.
    QString ctag;
    QString token;
    // The day the alarm files were last planned. The calendar is replanned once a day even when
    // the server is unchanged, because the plan depends on today.
    QDate planned;
    // Kept per href. The cache must hold exactly these hrefs, or subscribe treats both state and
    // cache as lost.
    QMap<QString, QString> etags; // href -> etag
};

// The records of a state file: `head` records, then groups of `group` records each; a file cut
// short is an error naming it. A missing file reads as no records.
Result<QStringList> ReadStateRecords(const QString& path, qsizetype head, qsizetype group) {
    Result<QStringList> records = ReadRecordFile(path);
    if (!records.ok() || records.value.isEmpty())
        return records;
    const qsizetype size = records.value.size();
    // Example: with head 4 and group 2, six records are accepted, while seven fail with an error
    // naming record 7.
    if (size < head || (size - head) % group != 0)
        return Result<QStringList>::failure(
            QStringLiteral("「%1」の %2 個目のレコードで終わっています").arg(path).arg(size));
    return records;
}

// Records: the URL, the ctag, the sync token, the date last planned for, then href and etag of
// each resource.
Result<SubscriptionState> ReadState(const QString& path) {
    // A head of 4 and groups of 2 match what WriteState writes: URL, ctag, token and date, then
    // href/etag pairs.
    const Result<QStringList> records = ReadStateRecords(path, 4, 2);
    if (!records.ok())
        return Result<SubscriptionState>::failure(records.error);
    SubscriptionState state;
    const QStringList& r = records.value;
    // No records means no earlier sync. The default state has an empty URL, which never equals a
    // subscription's URL, so subscribe fetches the whole calendar.
    if (r.isEmpty())
        return Result<SubscriptionState>::success(state);
    state.url = Unescape(r[0]);
    state.ctag = Unescape(r[1]);
    state.token = Unescape(r[2]);
    // An unreadable date gives an invalid QDate, which never equals today; the only cost is one
    // more replan.
    state.planned = QDate::fromString(r[3], QStringLiteral("yyyy/MM/dd"));
    // ReadStateRecords has already checked that the pairs are complete. A duplicate href keeps its
    // later etag, because insert replaces.
    for (qsizetype i = 4; i + 1 < r.size(); i += 2)
        state.etags.insert(Unescape(r[i]), Unescape(r[i + 1]));
    return Result<SubscriptionState>::success(state);
}

QString WriteState(const QString& path, const SubscriptionState& state) {
    // ReadState parses the date as yyyy/MM/dd, so DateText's output must keep that form for the
    // date to survive a round trip.
    QStringList records{Escape(state.url), Escape(state.ctag), Escape(state.token), DateText(state.planned)};
    // QMap iterates in href order, so the same state always writes the same records.
    for (auto it = state.etags.constBegin(); it != state.etags.constEnd(); ++it)
        records << Escape(it.key()) << Escape(it.value());
    return WriteRecordFile(path, records);
}

// The server's texts as it sent them (UTF-8 iCalendar), each after a line with its href and its
// length in bytes: no text can be taken for another's or for a line of the file, whatever it holds.
using Cache = QMap<QString, QByteArray>; // href -> iCalendar text

// Walks the bytes one record at a time. Each header line is an escaped href, a space and a byte
// length, and the text must be followed by CRLF. Example: for a header "x 5" at offset a, the text
// is the 5 bytes after its CRLF, and the next record starts at a+3+2+5+2 = a+12.
Result<Cache> ReadCache(const QString& path) {
    const Result<QByteArray> bytes = ReadFileBytes(path);
    if (!bytes.ok())
        return Result<Cache>::failure(bytes.error);
    Cache cache;
    const QByteArray& b = bytes.value;
    // Empty input is an empty cache, not a format error.
    if (b.isEmpty())
        return Result<Cache>::success(cache);
    if (!b.startsWith(kCacheHeader))
        return Result<Cache>::failure(QStringLiteral("「%1」は予定の控えのファイルではありません").arg(path));
    qsizetype at = kCacheHeader.size();
    while (at < b.size()) {
        const qsizetype end = b.indexOf("\r\n", at);
        // A header without CRLF, or without exactly one space, leaves head empty or the wrong
        // size, so number stays false and the record fails below. An escaped href cannot hold a
        // space, because Escape turns spaces into %20.
        const QList<QByteArray> head = end < 0 ? QList<QByteArray>() : b.mid(at, end - at).split(' ');
        bool number = false;
        const qsizetype length = head.size() == 2 ? head[1].toLongLong(&number) : -1;
        // The bounds test keeps mid from reading past the end. The error gives the byte offset
        // where the bad record starts, and the whole cache is refused rather than partly kept.
        if (!number || length < 0 || end + 2 + length + 2 > b.size() ||
            b.mid(end + 2 + length, 2) != QByteArrayView("\r\n"))
            return Result<Cache>::failure(
                QStringLiteral("「%1」の %2 バイト目が壊れています").arg(path).arg(at));
        // When the same href appears twice, its later text wins.
        cache.insert(Unescape(QString::fromUtf8(head[0])), b.mid(end + 2, length));
        at = end + 2 + length + 2;
    }
    return Result<Cache>::success(cache);
}

// Writes the layout that ReadCache reads back. The length counts raw bytes, so a text holding
// CRLFs, or lines that look like headers, is still framed exactly.
QByteArray FormatCache(const Cache& cache) {
    QByteArray bytes = kCacheHeader;
    for (auto it = cache.constBegin(); it != cache.constEnd(); ++it) {
        bytes += Escape(it.key()).toLatin1() + ' ' + QByteArray::number(it.value().size()) + "\r\n";
        bytes += it.value() + "\r\n";
    }
    return bytes;
}

// ---- planning ----

struct CalendarPlan {
    IcsImportPlan plan;
    // Lines already carrying the calendar prefix, ready for the outcome log.
    QStringList log;
    // Counts cached resources that parsed and went into the combined calendar, not events or
    // occurrences.
    int events = 0;
};

// Every cached resource as one calendar: the planner then bounds the repetitions of the whole
// calendar, and one pass costs a fraction of one per resource (measured: 5,000 events). A
// resource that cannot be read is named with its href and left out.
Result<CalendarPlan> PlanCalendar(const Cache& cache, const QString& prefix, const IcsOptions& options) {
    CalendarPlan result;
    // The planner names its input this, and the log rewrite below matches on that name.
    const QString name = QStringLiteral("calendar.ics");
    // Each VTIMEZONE is kept once per TZID, in first-seen order. When two resources define the
    // same TZID, the first resource's definition is the one used.
    QByteArray timezones;
    QSet<QByteArray> zoneIds;
    // The line of each event's BEGIN in the combined text, with its href and its own line, so
    // the planner's words about an event name the resource it came from.
    QMap<qsizetype, std::pair<QString, qsizetype>> origins;
    // The events of each readable resource, with their lines inside that resource. They are held
    // until every zone is gathered, because the zones must come before the events in the combined
    // text.
    struct Part {
        QString href;
        QList<IcsText::Event> events;
    };
    QList<Part> parts;
    for (auto it = cache.constBegin(); it != cache.constEnd(); ++it) {
        // The display form of the href, used in the messages that PrepareIcsText and this loop
        // write.
        const QString shown = QUrl(it.key()).toDisplayString();
        const Result<IcsText> text = PrepareIcsText(it.value(), shown);
        if (!text.ok()) {
            result.log.append(prefix + QStringLiteral("読み込めない予定を飛ばしました: %1").arg(text.error));
            continue;
        }
        // The prepared text is parsed again only to pull out its VTIMEZONE components.
        const Component head(icalparser_parse_string(text.value.calendar.constData()));
        if (!head || icalcomponent_isa(head.get()) != ICAL_VCALENDAR_COMPONENT) {
            result.log.append(
                prefix +
                QStringLiteral("読み込めない予定を飛ばしました: %1: iCalendar として読めません").arg(shown));
            continue;
        }
        for (icalcomponent* zone = icalcomponent_get_first_component(head.get(), ICAL_VTIMEZONE_COMPONENT);
             zone; zone = icalcomponent_get_next_component(head.get(), ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
            const QByteArray id = tzid ? QByteArray(icalproperty_get_tzid(tzid)) : QByteArray();
            if (id.isEmpty() || zoneIds.contains(id))
                continue;
            zoneIds.insert(id);
            timezones += IcalText(zone);
        }
        parts.append(Part{it.key(), text.value.events});
        // Counts resources, so a resource holding several events counts once.
        ++result.events;
    }
    QByteArray combined =
        QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pemika//caldav//JA\r\n");
    combined += timezones;
    qsizetype line = combined.count('\n') + 1;
    for (const Part& part : std::as_const(parts)) {
        for (const IcsText::Event& event : part.events) {
            origins.insert(line, {part.href, event.line});
            combined += event.text;
            // event.text must end in a newline for the next event's BEGIN line to be counted
            // correctly.
            line += event.text.count('\n');
        }
    }
    combined += "END:VCALENDAR\r\n";

    // The planner gets a fresh temporary directory as its folder argument; the directory is
    // created empty and removed when this function returns.
    const QTemporaryDir empty;
    if (!empty.isValid())
        return Result<CalendarPlan>::failure(
            QStringLiteral("一時ディレクトリを作れません: %1").arg(empty.errorString()));
    // A planner failure fails the whole calendar; a single unreadable event comes back only as a
    // log line.
    Result<IcsImportPlan> planned = PlanIcsImport(combined, name, empty.path(), options);
    if (!planned.ok())
        return Result<CalendarPlan>::failure(prefix + planned.error);
    static const QRegularExpression unreadable(
        QStringLiteral("^スキップしました: calendar\\.ics の (\\d+) 行目の予定: (.*)$"));
    for (QString& logLine : planned.value.lines) {
        const QRegularExpressionMatch match = unreadable.match(logLine);
        if (match.hasMatch()) {
            const auto origin = origins.constFind(match.captured(1).toLongLong());
            if (origin != origins.constEnd())
                logLine = QStringLiteral("スキップしました: %1 の %2 行目の予定: %3")
                              .arg(QUrl(origin->first).toDisplayString())
                              .arg(origin->second)
                              .arg(match.captured(2));
        }
        result.log.append(prefix + logLine);
    }
    result.plan = std::move(planned.value);
    return Result<CalendarPlan>::success(std::move(result));
}

// Writes the plan as the whole of the folder's alarm files. Returns whether any file changed,
// or the failures.
Result<bool> WriteAlarmFiles(const QString& dir, const IcsImportPlan& plan) {
    // Stages only the files whose bytes differ and commits them as one batch. Alarm files the plan
    // no longer names are deleted only after a clean commit. A commit failure returns before any
    // deletion, so a failed write never also loses the old alarms.
    bool changed = false;
    AtomicFileBatch batch;
    QSet<QString> planned;
    for (const IcsImportPlan::File& file : plan.files) {
        // Names are compared lowercased, matching the case-insensitive pattern, so a file that
        // differs from a planned one only in case is kept.
        planned.insert(file.name.toLower());
        const QString path = QDir(dir).filePath(file.name);
        const Result<QByteArray> current = ReadFileBytes(path);
        // Identical bytes skip the write. The exists test makes a missing file count as changed
        // even when its planned content is empty and the read came back empty.
        if (current.ok() && current.value == file.bytes && QFileInfo::exists(path))
            continue;
        // A staging error returns before commit is reached.
        if (const QString error = batch.stage(path, file.bytes); !error.isEmpty())
            return Result<bool>::failure(error);
        changed = true;
    }
    QStringList failures;
    // commit reports failures per file; they are joined into one message.
    for (const AtomicFileBatch::Failure& failure : batch.commit())
        failures.append(failure.description);
    if (!failures.isEmpty())
        return Result<bool>::failure(failures.join(QStringLiteral("、")));
    // Only plain files directly in the folder that match IsAlarmFileName are candidates, so the
    // state, cache and published files stay.
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        if (!IsAlarmFileName(name) || planned.contains(name.toLower()))
            continue;
        // The first file that cannot be removed stops the run with an error; any later stale files
        // stay until the next sync.
        if (!QFile::remove(QDir(dir).filePath(name)))
            return Result<bool>::failure(
                QStringLiteral("「%1」を削除できません").arg(QDir(dir).filePath(name)));
        changed = true;
    }
    return Result<bool>::success(changed);
}

// ---- one account ----

class AccountSync {
public:
    // Keeps references to the account, context and outcome, so all three must outlive the object.
    // The client is built from the server URL, user and password.
    AccountSync(const SyncAccount& account, const QString& password, const SyncContext& context,
                SyncOutcome& outcome)
        : m_account(account), m_context(context), m_outcome(outcome),
          m_client(QUrl(account.server), account.user, password, context.client) {}

    // Subscriptions go first, in their configured order, then the publish. Each appends one
    // CalendarSync, so the list lines up with what FailAccount produces for the same account.
    void run() {
        for (const Subscription& subscription : m_account.subscriptions)
            m_outcome.calendars.append(subscribe(subscription));
        if (!m_account.publishUrl.isEmpty())
            m_outcome.calendars.append(publish());
    }

private:
    // Fills in only the identifying fields; every return path of subscribe and publish then sets
    // the line.
    CalendarSync start(const QString& name, bool subscribed) const {
        CalendarSync sync;
        sync.account = AccountLabel(m_account);
        sync.calendar = name;
        sync.subscribed = subscribed;
        return sync;
    }
    // Marks the calendar failed and logs its line. It returns the same object, so callers can
    // write return fail(...).
    CalendarSync& fail(CalendarSync& sync, const QString& reason) {
        sync.ok = false;
        sync.line = QStringLiteral("「%1」: %2").arg(sync.calendar, reason);
        m_outcome.log.append(sync.line);
        return sync;
    }
    QString prefix(const QString& name) const { return QStringLiteral("「%1」: ").arg(name); }

    // The calendar's folder under the alarm folder, named by CalendarFolderName;
    // RemoveStaleFolders derives its kept names from the same function.
    QString folderOf(const QString& url) const {
        return m_context.folder.path(m_context.alarmFolder + CalendarFolderName(m_account, url));
    }
    // Made when there is something to write: a sync refused at its first request leaves nothing.
    static QString makeFolder(const QString& dir) {
        // Returns an empty string on success, else the message to fail with.
        return QDir().mkpath(dir) ? QString() : QStringLiteral("フォルダー「%1」を作れません").arg(dir);
    }

    // Loads state and cache, compares the server's ctag and token, fetches only the changes,
    // replans the whole cache into alarm files, then saves the cache and then the state. Nothing
    // is saved before the alarm files are written, so a failure earlier leaves the old state, and
    // the next run asks for the same changes again.
    CalendarSync subscribe(const Subscription& subscription) {
        const QString name = subscription.name.isEmpty() ? subscription.url : subscription.name;
        CalendarSync sync = start(name, true);
        const QString dir = folderOf(subscription.url);
        const QString statePath = QDir(dir).filePath(kStateFile);
        const QString cachePath = QDir(dir).filePath(kCacheFile);

        // A state or cache that cannot be read costs a whole fetch, nothing more.
        Result<SubscriptionState> state = ReadState(statePath);
        if (!state.ok())
            m_outcome.log.append(prefix(name) + state.error + QStringLiteral(": 全部取り直します"));
        Result<Cache> cache = ReadCache(cachePath);
        if (!cache.ok())
            m_outcome.log.append(prefix(name) + cache.error + QStringLiteral(": 全部取り直します"));
        // State and cache are used only together, and only when they describe the same calendar
        // and the same hrefs: same URL, same count, and every state href present in the cache.
        // Example: 3 etags and 3 cached texts where one href differs fail the check; both are
        // cleared, and the request below starts from an empty token with no known etags.
        bool whole = state.ok() && cache.ok() && state.value.url == subscription.url &&
                     state.value.etags.size() == cache.value.size();
        for (auto it = state.value.etags.constBegin(); whole && it != state.value.etags.constEnd(); ++it)
            whole = cache.value.contains(it.key());
        if (!whole) {
            state.value = SubscriptionState{};
            cache.value.clear();
        }
        SubscriptionState& s = state.value;
        Cache& c = cache.value;

        const Result<CalDavClient::Calendar> calendar = m_client.calendar(subscription.url);
        if (!calendar.ok())
            return fail(sync, calendar.error);
        // At least one of ctag and token must be non-empty on the server; with both empty, nothing
        // can show that the calendar is unchanged, so it is always fetched.
        const bool unchanged = whole &&
                               (!calendar.value.ctag.isEmpty() || !calendar.value.syncToken.isEmpty()) &&
                               calendar.value.ctag == s.ctag && calendar.value.syncToken == s.token;
        // Unchanged and already planned today, so nothing is written. Unchanged but last planned
        // on an earlier day skips the fetch yet still replans from the cache.
        if (unchanged && s.planned == m_context.today) {
            sync.ok = true;
            sync.line = prefix(name) + QStringLiteral("変更なし");
            return sync;
        }
        if (!unchanged) {
            // The client gets both the stored token and the stored etags by href.
            const QHash<QString, QString> known(s.etags.constBegin(), s.etags.constEnd());
            const Result<CalDavClient::Changes> changes =
                m_client.changesSince(subscription.url, s.token, known);
            // On a failed fetch the alarm files and state from the last run stay as they are,
            // which the message tells the user.
            if (!changes.ok())
                return fail(sync, changes.error + QStringLiteral("\u3000前回のアラームのままです"));
            // Removals, changes and unreadable resources are each applied to the cache and the
            // etags together, so their href sets stay equal for the next whole check.
            for (const QString& href : changes.value.removed) {
                c.remove(href);
                s.etags.remove(href);
            }
            for (const CalDavClient::Resource& resource : changes.value.changed) {
                c.insert(resource.href, resource.data);
                s.etags.insert(resource.href, resource.etag);
            }
            // A resource that is not iCalendar is dropped and logged instead of failing the
            // calendar.
            for (const QString& href : changes.value.unreadable) {
                c.remove(href);
                s.etags.remove(href);
                m_outcome.log.append(prefix(name) +
                                     QStringLiteral("%1 は iCalendar のデータではないので飛ばしました")
                                         .arg(QUrl(href).toDisplayString()));
            }
            s.url = subscription.url;
            s.ctag = calendar.value.ctag;
            // A token from the changes reply is preferred; without one, the calendar's own token
            // is stored.
            s.token = changes.value.syncToken.isEmpty() ? calendar.value.syncToken : changes.value.syncToken;
        }

        const IcsOptions options{m_context.zone, m_context.today, m_context.stamp, subscription.media};
        const Result<CalendarPlan> plan = PlanCalendar(c, prefix(name), options);
        if (!plan.ok())
            return fail(sync, plan.error);
        m_outcome.log.append(plan.value.log);
        // The folder is made only now, after the server has answered and planning has succeeded.
        if (const QString error = makeFolder(dir); !error.isEmpty())
            return fail(sync, error);
        const Result<bool> written = WriteAlarmFiles(dir, plan.value.plan);
        if (!written.ok())
            return fail(sync, written.error);
        sync.changedFiles = written.value;
        // Set before saving, so the stored state records today's plan.
        s.planned = m_context.today;
        // Cache before state. If the state write then fails, the next run reads the old state with
        // the new cache: a changed href set fails the whole check and forces a full fetch;
        // otherwise the old token is sent again.
        if (const QString error = WriteFileAtomic(cachePath, FormatCache(c)); !error.isEmpty())
            return fail(sync, error);
        if (const QString error = WriteState(statePath, s); !error.isEmpty())
            return fail(sync, error);
        sync.ok = true;
        // The count is of resources, not of alarm files.
        sync.line = prefix(name) + (written.value ? QStringLiteral("%1件の予定、アラームを更新しました")
                                                  : QStringLiteral("%1件の予定、変更なし"))
                                       .arg(plan.value.events);
        // The calendar still counts as synced even when some events could not become alarms.
        if (plan.value.plan.needsMedia)
            sync.line +=
                QStringLiteral(" (再生するファイルが選ばれていないので、アラームにならない予定があります)");
        return sync;
    }

    // ---- publish ----

    struct Outgoing {
        // The publish URL plus a name made from the UID. It is joined without a separator, so the
        // publish URL must end with a slash for the name to land inside the collection.
        QString href;
        QString uid;
        QByteArray text;
        // Hex SHA-256 of the text without its DTSTAMP lines and, for a repeating event, without
        // its DTSTART date. It is compared with the stored hash to decide whether to PUT.
        QString hash;
    };

    // The export split into one calendar per event, each with the zone its times name.
    Result<QList<Outgoing>> outgoing(const QByteArray& exported) const {
        // Parses the export once, copies its PRODID into a shared head, collects each VTIMEZONE by
        // TZID, then builds one calendar per VEVENT.
        const Component calendar(icalparser_parse_string(exported.constData()));
        if (!calendar)
            return Result<QList<Outgoing>>::failure(QStringLiteral("書き出した予定を読めません"));
        QByteArray head = QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
        // The serialized property is a heap string that the caller must free, as in IcalText.
        if (icalproperty* prodid = icalcomponent_get_first_property(calendar.get(), ICAL_PRODID_PROPERTY)) {
            char* line = icalproperty_as_ical_string_r(prodid);
            head += line;
            std::free(line);
        }
        QMap<QByteArray, QByteArray> zones;
        for (icalcomponent* zone =
                 icalcomponent_get_first_component(calendar.get(), ICAL_VTIMEZONE_COMPONENT);
             zone; zone = icalcomponent_get_next_component(calendar.get(), ICAL_VTIMEZONE_COMPONENT)) {
            if (icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY))
                zones.insert(icalproperty_get_tzid(tzid), IcalText(zone));
        }
        QList<Outgoing> result;
        QSet<QString> uids;
        for (icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
             event; event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
            const QString uid = QString::fromUtf8(icalcomponent_get_uid(event));
            // Events without a UID are skipped, and so are later events repeating a UID. The href
            // comes from the UID, so two such events would overwrite each other on the server.
            if (uid.isEmpty() || uids.contains(uid))
                continue;
            uids.insert(uid);
            const QByteArray body = IcalText(event);
            QByteArray text = head;
            for (auto zone = zones.constBegin(); zone != zones.constEnd(); ++zone) {
                // A zone goes with the event when the event's text holds TZID= followed by that
                // zone's id.
                if (body.contains("TZID=" + zone.key()))
                    text += zone.value();
            }
            text += body + "END:VCALENDAR\r\n";
            // The export stamps every event and starts a repeating one today: neither is a change,
            // or every alarm would go to the server again each day.
            const bool repeats = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) != nullptr;
            // Matches the eight-digit date after the colon and keeps whatever follows it.
            // DTSTART;TZID=X:YYYYMMDDThhmmss hashes as DTSTART;TZID=X:Thhmmss, and a date-only
            // DTSTART:YYYYMMDD hashes as DTSTART:. Moving a repeating event's start day leaves the
            // hash as it was, while changing its time of day does not.
            static const QRegularExpression startDate(QStringLiteral(":\\d{8}(T|\\r|$)"));
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // The hash covers the head and the zones too, so a changed zone definition also sends
            // the event again.
            for (const QByteArray& line : text.split('\n')) {
                if (line.startsWith("DTSTAMP"))
                    continue;
                if (repeats && line.startsWith("DTSTART"))
                    hash.addData(QString::fromUtf8(line).replace(startDate, QStringLiteral(":\\1")).toUtf8());
                else
                    hash.addData(line);
            }
            // The first 32 hex digits of the UID's SHA-256. The same UID always maps to the same
            // href, which is how a later run finds its own resource again.
            const QString name = QString::fromLatin1(
                QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
            result.append(
                Outgoing{m_account.publishUrl + QStringLiteral("pemika-") + name + QStringLiteral(".ics"),
                         uid, text, QString::fromLatin1(hash.result().toHex())});
        }
        return Result<QList<Outgoing>>::success(result);
    }

    struct Published {
        // The etag the server gave after this account's last PUT; it is sent as the precondition
        // of the next PUT or delete.
        QString etag;
        // The Outgoing hash of what was last sent.
        QString hash;
    };

    struct PublishState {
        QString ctag; // the calendar's after this account's last publish
        QMap<QString, Published> resources;
        // Compares ctag, the href set, and each etag and hash; publish uses it only to skip
        // rewriting a file that has not changed.
        bool operator==(const PublishState& other) const {
            if (ctag != other.ctag || resources.keys() != other.resources.keys())
                return false;
            for (auto it = resources.constBegin(); it != resources.constEnd(); ++it) {
                const Published& theirs = other.resources.value(it.key());
                if (it.value().etag != theirs.etag || it.value().hash != theirs.hash)
                    return false;
            }
            return true;
        }
    };

    // Records: the URL, the calendar's ctag, then href, etag and content hash of each resource
    // this account put there.
    static Result<PublishState> readPublished(const QString& path) {
        // A head of 2 (URL and ctag) and groups of 3 (href, etag, hash). The URL record is not
        // read back into the state.
        const Result<QStringList> records = ReadStateRecords(path, 2, 3);
        if (!records.ok())
            return Result<PublishState>::failure(records.error);
        PublishState state;
        const QStringList& r = records.value;
        if (r.isEmpty())
            return Result<PublishState>::success(state);
        state.ctag = Unescape(r[1]);
        for (qsizetype i = 2; i + 2 < r.size(); i += 3)
            state.resources.insert(Unescape(r[i]), Published{Unescape(r[i + 1]), r[i + 2]});
        return Result<PublishState>::success(state);
    }
    QString writePublished(const QString& path, const PublishState& state) const {
        // Always writes the account's current publish URL as the first record.
        QStringList records{Escape(m_account.publishUrl), Escape(state.ctag)};
        for (auto it = state.resources.constBegin(); it != state.resources.constEnd(); ++it)
            records << Escape(it.key()) << Escape(it.value().etag) << it.value().hash;
        return WriteRecordFile(path, records);
    }

    // PUT over whatever the server holds now: the resource is ours (its name comes from our UID)
    // and someone changed it since.
    Result<QString> replace(const Outgoing& resource) {
        // The current etag is fetched so that the PUT overwrites exactly that version. A second
        // precondition failure means the resource changed again in between; it is reported, not
        // retried.
        const Result<QString> current = m_client.etag(resource.href);
        if (!current.ok())
            return current;
        const Result<CalDavClient::PutResult> put = m_client.put(resource.href, resource.text, current.value);
        if (!put.ok())
            return Result<QString>::failure(put.error);
        if (put.value.preconditionFailed)
            return Result<QString>::failure(QStringLiteral("%1 はサーバーで変更され続けています")
                                                .arg(QUrl(resource.href).toDisplayString()));
        return Result<QString>::success(put.value.etag);
    }

    // Refuses a calendar that is also subscribed, checks the URL, and exports the whole alarm
    // folder. It reconciles the stored record with the server when the ctag moved, PUTs new and
    // changed events, and deletes events no longer exported, then stores the record.
    CalendarSync publish() {
        const QString name = m_account.publishName.isEmpty() ? m_account.publishUrl : m_account.publishName;
        CalendarSync sync = start(name, false);
        // Subscribing and publishing the same URL would feed the published events back in as
        // alarms, so the publish is refused.
        for (const Subscription& subscription : m_account.subscriptions) {
            if (subscription.url == m_account.publishUrl)
                return fail(sync,
                            QStringLiteral("この予定表は購読もしているので書き出しません: 書き出した予定が"
                                           "アラームとして戻ってきます"));
        }
        if (const QString refused = CalDavClient::CheckServerUrl(QUrl(m_account.publishUrl));
            !refused.isEmpty())
            return fail(sync, refused);
        const QString dir = folderOf(m_account.publishUrl);
        if (const QString error = makeFolder(dir); !error.isEmpty())
            return fail(sync, error);
        const QString statePath = QDir(dir).filePath(kPublishedFile);
        Result<PublishState> state = readPublished(statePath);
        if (!state.ok())
            return fail(sync, state.error);
        // Kept only to tell whether the record needs writing at the end.
        const PublishState before = state.value;
        // An alarm folder that is not there (a disk not mounted) is no empty folder: publishing
        // it would delete every published event.
        const QString alarmDir = m_context.folder.path(m_context.alarmFolder);
        if (!QFileInfo(alarmDir).isDir())
            return fail(sync, QStringLiteral("アラームフォルダー「%1」がありません").arg(alarmDir));
        const Result<IcsExport> exported =
            ExportIcs(alarmDir, IcsOptions{m_context.zone, m_context.today, m_context.stamp, {}});
        if (!exported.ok())
            return fail(sync, exported.error);
        const Result<QList<Outgoing>> resources = outgoing(exported.value.text);
        if (!resources.ok())
            return fail(sync, resources.error);

        // What others did to the calendar since: one small request tells whether anything did.
        const Result<CalDavClient::Calendar> server = m_client.calendar(m_account.publishUrl);
        if (!server.ok())
            return fail(sync, server.error);
        QMap<QString, Published>& published = state.value.resources;
        // An empty server ctag, or one that differs from the ctag stored after this account's last
        // publish, means someone else may have changed the calendar, so it is listed in full;
        // equal ctags skip the listing.
        if (server.value.ctag.isEmpty() || server.value.ctag != state.value.ctag) {
            const Result<QList<CalDavClient::Resource>> listed = m_client.list(m_account.publishUrl);
            if (!listed.ok())
                return fail(sync, listed.error);
            QHash<QString, QString> onServer;
            for (const CalDavClient::Resource& resource : listed.value)
                onServer.insert(resource.href, resource.etag);
            // Entries are erased while iterating, so the iterator comes from erase rather than
            // from ++.
            for (auto it = published.begin(); it != published.end();) {
                const auto there = onServer.constFind(it.key());
                if (there == onServer.constEnd()) {
                    // Deleted there (by the phone, say): Pemika's alarm is still there, so it goes
                    // back as new.
                    m_outcome.log.append(prefix(name) +
                                         QStringLiteral("%1 はサーバーで削除されていたので書き直します")
                                             .arg(QUrl(it.key()).toDisplayString()));
                    it = published.erase(it);
                    continue;
                }
                // Changed there: sent again over the stored etag, which the server refuses, and then
                // replaced (and said so).
                if (*there != it.value().etag)
                    it.value().hash.clear();
                ++it;
            }
        }
        // Stored now, before any PUT; if anything is sent, it is replaced below by the ctag read
        // after the publish.
        state.value.ctag = server.value.ctag;
        int added = 0, updated = 0, removed = 0;
        QString error;
        QSet<QString> current;
        for (const Outgoing& resource : resources.value) {
            current.insert(resource.href);
            const auto old = published.constFind(resource.href);
            // Unchanged content is skipped by comparing hashes, without asking the server.
            if (old != published.constEnd() && old->hash == resource.hash)
                continue;
            const Result<CalDavClient::PutResult> put = m_client.put(
                resource.href, resource.text, old == published.constEnd() ? QString() : old->etag);
            if (!put.ok()) {
                error = put.error;
                break;
            }
            QString etag = put.value.etag;
            if (put.value.preconditionFailed) {
                const Result<QString> replaced = replace(resource);
                if (!replaced.ok()) {
                    error = replaced.error;
                    break;
                }
                etag = replaced.value;
                m_outcome.log.append(
                    prefix(name) +
                    QStringLiteral("「%1」はサーバーで変更されていたので置き換えました").arg(resource.uid));
            }
            // A PUT reply without an etag is followed by a request for it, so the record has an
            // etag to send next time.
            if (etag.isEmpty()) {
                const Result<QString> fetched = m_client.etag(resource.href);
                if (!fetched.ok()) {
                    error = fetched.error;
                    break;
                }
                etag = fetched.value;
            }
            (old == published.constEnd() ? added : updated) += 1;
            published.insert(resource.href, Published{etag, resource.hash});
        }
        // Deletions run only when every PUT succeeded.
        if (error.isEmpty()) {
            // keys() is a copy, so entries can be removed from published inside the loop.
            for (const QString& href : published.keys()) {
                if (current.contains(href))
                    continue;
                Result<bool> gone = m_client.remove(href, published.value(href).etag);
                // remove answering ok with false is taken to mean the resource changed on the
                // server; it is removed again over its current etag and logged.
                if (gone.ok() && !gone.value) {
                    const Result<QString> etag = m_client.etag(href);
                    gone = etag.ok() ? m_client.remove(href, etag.value) : Result<bool>::failure(etag.error);
                    if (gone.ok())
                        m_outcome.log.append(
                            prefix(name) +
                            QStringLiteral(
                                "%1 はサーバーで変更されていましたが、アラームがなくなったので削除しました")
                                .arg(QUrl(href).toDisplayString()));
                }
                if (!gone.ok()) {
                    error = gone.error;
                    break;
                }
                // A resource is dropped from the record only once its deletion succeeded.
                ++removed;
                published.remove(href);
            }
        }
        // The calendar's ctag after this publish, so that the next one knows its own changes from
        // others'. Unknown after a failure: the next publish then lists the calendar.
        if (added + updated + removed > 0) {
            const Result<CalDavClient::Calendar> after = m_client.calendar(m_account.publishUrl);
            // Example: three PUTs followed by a failed delete store an empty ctag, which never
            // matches, so the next publish lists the calendar.
            state.value.ctag = error.isEmpty() && after.ok() ? after.value.ctag : QString();
        }
        // What was sent is recorded even when the rest failed: a resource put there must stay ours.
        // An unchanged state is not written again.
        if (!(state.value == before)) {
            if (const QString stateError = writePublished(statePath, state.value);
                !stateError.isEmpty() && error.isEmpty())
                error = stateError;
        }
        if (!error.isEmpty())
            return fail(sync, error);
        sync.ok = true;
        // The message counts every exported event, sent or not.
        if (added + updated + removed == 0)
            sync.line = prefix(name) + QStringLiteral("%1件の予定、変更なし").arg(resources.value.size());
        else
            sync.line =
                prefix(name) + QStringLiteral("%1件の予定を書き出しました (追加 %2、更新 %3、削除 %4)")
                                   .arg(resources.value.size())
                                   .arg(added)
                                   .arg(updated)
                                   .arg(removed);
        m_outcome.log.append(sync.line);
        return sync;
    }

    // References, so the account, context and outcome passed to the constructor must outlive
    // run().
    const SyncAccount& m_account;
    const SyncContext& m_context;
    SyncOutcome& m_outcome;
    CalDavClient m_client;
};

// Every calendar of the account fails for `reason`, which names the account.
void FailAccount(const SyncAccount& account, const QString& reason, SyncOutcome& outcome) {
    // Produces the same calendars in the same order as AccountSync::run; ok is never set here, so
    // it keeps CalendarSync's default.
    auto add = [&](const QString& name, bool subscribed) {
        CalendarSync sync;
        sync.account = AccountLabel(account);
        sync.calendar = name;
        sync.subscribed = subscribed;
        sync.line = QStringLiteral("「%1」: %2").arg(name, reason);
        outcome.calendars.append(sync);
        outcome.log.append(sync.line);
    };
    for (const Subscription& subscription : account.subscriptions)
        add(subscription.name.isEmpty() ? subscription.url : subscription.name, true);
    if (!account.publishUrl.isEmpty())
        add(account.publishName.isEmpty() ? account.publishUrl : account.publishName, false);
}

// Runs only while the SyncLock is held. A server URL that CheckServerUrl refuses fails every
// calendar of the account before any request is made.
void SyncAccountLocked(const SyncAccount& account, const QString& password, const SyncContext& context,
                       SyncOutcome& outcome) {
    if (const QString refused = CalDavClient::CheckServerUrl(QUrl(account.server)); !refused.isEmpty()) {
        FailAccount(account, refused, outcome);
        return;
    }
    AccountSync(account, password, context, outcome).run();
}

// Folders of calendars no account syncs any more: their alarms stop ringing. Only the files a
// sync writes are removed, then the folder if that left it empty.
void RemoveStaleFolders(const QList<SyncAccount>& accounts, const SyncContext& context,
                        SyncOutcome& outcome) {
    // Each kept calendar is reduced to the second backslash-separated part of its
    // CalendarFolderName, lowercased, and compared with the lowercased names of the parent's
    // subfolders.
    QSet<QString> kept;
    auto keep = [&](const SyncAccount& account, const QString& url) {
        kept.insert(CalendarFolderName(account, url).section(u'\\', 1, 1).toLower());
    };
    for (const SyncAccount& account : accounts) {
        for (const Subscription& subscription : account.subscriptions)
            keep(account, subscription.url);
        if (!account.publishUrl.isEmpty())
            keep(account, account.publishUrl);
    }
    // Only folders directly under the CalDAV parent are considered, so alarm files elsewhere in
    // the alarm folder are never touched.
    const QDir parent(context.folder.path(context.alarmFolder + CalDavFolderName()));
    for (const QString& name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (kept.contains(name.toLower()))
            continue;
        QDir dir(parent.filePath(name));
        bool removedAll = true;
        // Hidden files are listed too. Files this code did not write are left in place, which
        // keeps the folder and reports it as not removable.
        for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden)) {
            if (IsAlarmFileName(file) || file == kStateFile || file == kCacheFile || file == kPublishedFile)
                removedAll = QFile::remove(dir.filePath(file)) && removedAll;
        }
        // rmdir fails while any file remains, and that is reported too.
        if (removedAll && parent.rmdir(name))
            outcome.log.append(
                QStringLiteral("同期しなくなった予定表のアラームを削除しました (%1)").arg(dir.path()));
        else
            outcome.log.append(
                QStringLiteral("同期しなくなった予定表のフォルダー「%1」を削除できません").arg(dir.path()));
    }
}

// Both programs sync the same folder; one sync at a time holds it.
class SyncLock {
public:
    // On every failure it sets outcome.error and holds no lock; held() is how callers tell.
    SyncLock(const SyncContext& context, SyncOutcome& outcome) {
        // The alarm folder itself is never made here: a folder that is not there (a disk not
        // mounted) must not turn into an empty one that the publish would mirror to the server.
        const QString alarmDir = context.folder.path(context.alarmFolder);
        if (!QFileInfo(alarmDir).isDir()) {
            outcome.error = QStringLiteral("アラームフォルダー「%1」がありません").arg(alarmDir);
            return;
        }
        const QString parent = context.folder.path(context.alarmFolder + CalDavFolderName());
        if (!QDir().mkpath(parent)) {
            outcome.error = QStringLiteral("フォルダー「%1」を作れません").arg(parent);
            return;
        }
        const QString lockFile = QDir(parent).filePath(kLockFile);
        // lockWaitMs and kStaleLockMs go to FileLock as its waiting and staleness limits.
        m_lock = std::make_unique<FileLock>(lockFile, context.lockWaitMs, kStaleLockMs);
        if (!m_lock->held()) {
            outcome.error =
                m_lock->outcome() == FileLock::Outcome::Busy
                    ? QStringLiteral("別の同期が実行中なので同期しませんでした (%1)").arg(lockFile)
                    : QStringLiteral("同期のロック「%1」を作れません").arg(lockFile);
            // Dropping the pointer makes held() false for a lock that was not obtained.
            m_lock.reset();
        }
    }
    bool held() const { return m_lock != nullptr; }

private:
    // Destroyed with the SyncLock at the end of the function that made it.
    std::unique_ptr<FileLock> m_lock;
};

} // namespace

// Fails on a lock or setup error, or when any calendar failed; no calendars and no error count as
// ok.
bool SyncOutcome::ok() const {
    if (!error.isEmpty())
        return false;
    for (const CalendarSync& calendar : calendars) {
        if (!calendar.ok)
            return false;
    }
    return true;
}

// One clock reading gives both today and stamp, so the date and the UTC stamp agree, and every
// calendar in the run uses the same values.
SyncContext CurrentSyncContext(const ProgramFolder& folder, const QString& alarmFolder) {
    const QDateTime now = QDateTime::currentDateTime();
    SyncContext context;
    context.folder = folder;
    context.alarmFolder = alarmFolder;
    context.zone = QTimeZone::systemTimeZone();
    context.today = now.date();
    context.stamp = now.toUTC();
    return context;
}

// Accounts with nothing to sync are skipped without reading a password. A failed read or an empty
// password fails only that account. Stale folders are removed after all accounts, still under the
// lock, and even when some accounts failed.
SyncOutcome SyncAccounts(const QList<SyncAccount>& accounts, SecretStore& secrets,
                         const SyncContext& context) {
    SyncOutcome outcome;
    const SyncLock lock(context, outcome);
    if (!lock.held()) {
        // The lock error is logged as well as stored, so both callers' logs show why nothing ran.
        outcome.log.append(outcome.error);
        return outcome;
    }
    for (const SyncAccount& account : accounts) {
        if (account.subscriptions.isEmpty() && account.publishUrl.isEmpty())
            continue;
        const Result<QString> password = secrets.read(SecretKey(account));
        if (!password.ok()) {
            FailAccount(account,
                        QStringLiteral("アカウント「%1」のパスワードを読めません: %2")
                            .arg(AccountLabel(account), password.error),
                        outcome);
            continue;
        }
        if (password.value.isEmpty()) {
            FailAccount(
                account,
                QStringLiteral("アカウント「%1」のパスワードが保存されていません").arg(AccountLabel(account)),
                outcome);
            continue;
        }
        SyncAccountLocked(account, password.value, context, outcome);
    }
    RemoveStaleFolders(accounts, context, outcome);
    return outcome;
}

// Syncs one account with a password it is given, under the same lock. It leaves other folders
// alone, because without the full account list it cannot tell which of them are stale.
SyncOutcome SyncAccountWithPassword(const SyncAccount& account, const QString& password,
                                    const SyncContext& context) {
    SyncOutcome outcome;
    const SyncLock lock(context, outcome);
    if (!lock.held()) {
        outcome.log.append(outcome.error);
        return outcome;
    }
    SyncAccountLocked(account, password, context, outcome);
    return outcome;
}

} // namespace pemika
