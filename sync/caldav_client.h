#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace pemika {

// A CalDAV client (RFC 4791, RFC 6578) over Qt Network. Every call blocks until the server
// answered or the time allowed ran out, running a local event loop: use it on a worker thread
// (or in a command-line program), never on a window thread. One client belongs to one thread.
// Errors name the URL and say what failed in the user's language: the server cannot be
// reached, the user name or password is wrong (401), a certificate error (shown, never
// ignored), a refused plain "http://" URL, an answer that is not CalDAV.
class CalDavClient {
public:
    struct Options {
        int timeoutMs = 30000;              // per request, from its start to its last byte
        qint64 maxResponseBytes = 64 << 20; // a longer answer is an error, not a memory hog
        // Called before each request goes out, with its method and URL (tests stop the server
        // between two requests here).
        std::function<void(const QString& method, const QUrl& url)> beforeRequest;
    };
    CalDavClient(const QUrl& server, const QString& user, const QString& password, Options options);
    CalDavClient(const QUrl& server, const QString& user, const QString& password);
    ~CalDavClient();
    CalDavClient(const CalDavClient&) = delete;
    CalDavClient& operator=(const CalDavClient&) = delete;

    // Plain "http://" is refused unless the host is the loopback (127.0.0.0/8, ::1, "localhost");
    // a URL that is not http(s) is refused too. Empty when the URL may be used.
    static QString CheckServerUrl(const QUrl& url);

    struct Calendar {
        QString url;        // absolute, ends with "/"
        QString name;       // display name; the last path segment when the server gives none
        QString ctag;       // CalendarServer getctag; empty when not offered
        QString syncToken;  // empty when the server does not offer sync-collection
        bool events = true; // the calendar accepts VEVENT (supported-calendar-component-set)
        bool operator==(const Calendar&) const = default;
    };
    // current-user-principal, calendar-home-set, then PROPFIND depth 1 of the home: the
    // account's calendars, in the server's order (only those that hold events).
    Result<QList<Calendar>> discover();
    // PROPFIND depth 0 of one calendar: its display name, ctag and sync token.
    Result<Calendar> calendar(const QString& url);

    struct Resource {
        QString href;    // absolute URL of the resource
        QString etag;    // as the server gave it, quotes included
        QByteArray data; // the iCalendar text; empty in listings
    };
    struct Changes {
        QList<Resource> changed; // new or changed since, with their data
        QStringList removed;     // hrefs gone since
        QString syncToken;       // the new token; empty when the server offers none
        // The whole listing was compared with `known` (no token, or the server refused it):
        // `removed` names every href of `known` the server no longer has.
        bool complete = false;
        // Hrefs of resources whose data is no iCalendar text; they are in neither list.
        QStringList unreadable;
    };
    // What changed since `syncToken` (sync-collection REPORT) or, when the server offers no
    // token or refuses the old one, a listing of every resource's etag compared with `known`
    // (href to etag). Changed resources are fetched with calendar-multiget in batches.
    Result<Changes> changesSince(const QString& calendarUrl, const QString& syncToken,
                                 const QHash<QString, QString>& known);
    // Every resource of the calendar with its etag, without data (PROPFIND depth 1).
    Result<QList<Resource>> list(const QString& calendarUrl);

    // PUT of one resource. `ifMatch` empty: the resource must be new (If-None-Match: *);
    // otherwise If-Match with it. Returns the new etag (empty when the server sends none).
    // A precondition failure (412) is reported in `preconditionFailed`, not as an error text.
    struct PutResult {
        QString etag;
        bool preconditionFailed = false;
    };
    Result<PutResult> put(const QString& resourceUrl, const QByteArray& ics, const QString& ifMatch);
    // DELETE with If-Match when `ifMatch` is not empty; a resource already gone is success.
    // False when the resource changed since `ifMatch` (412): nothing was deleted.
    Result<bool> remove(const QString& resourceUrl, const QString& ifMatch);
    // The resource's etag as the server has it now (PROPFIND depth 0); empty when it is gone.
    Result<QString> etag(const QString& resourceUrl);

    // Requests sent so far, by method ("PUT", "DELETE", "REPORT", "PROPFIND", "GET").
    const QHash<QString, int>& requestCounts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pemika
