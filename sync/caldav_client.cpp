/*
 * A blocking CalDAV client built on QNetworkAccessManager. Each public call builds a WebDAV XML
 * request with Body and hands it to Impl::send. send runs a local event loop until the reply ends,
 * enforcing the timeout, the size limit, the redirect rules and TLS errors. Impl::multistatus then
 * requires a 207 answer and parses it with MultistatusReader into DavResponse records. discover
 * goes from principal to calendar-home-set to the calendar listing, and changesSince combines
 * sync-collection reports, a fallback full listing and batched calendar-multiget fetches. Impl
 * holds the state every call shares: the credentials, handed to each reply at most once, and the
 * per-method request counts.
 */
#include "caldav_client.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSslError>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace pemika {
namespace {

// Matched against QXmlStreamReader::namespaceUri() in is(), so the prefixes a server chooses don't
// matter; Body declares these same URIs as D, C and CS.
const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
const QString kCalendarServer = QStringLiteral("http://calendarserver.org/ns/");

// Hrefs asked for in one calendar-multiget: a few hundred kilobytes of events per answer.
constexpr int kMultigetBatch = 100;
// The resources one calendar may hold; a listing beyond this is no calendar of a person.
constexpr qsizetype kMaxResources = 100'000;
// The rounds of a sync-collection REPORT that the server cut short (507) before it is given up.
constexpr int kMaxSyncRounds = 50;
// No CalDAV answer nests deeper than a dozen elements; the reader stops far before its stack does.
constexpr int kMaxXmlDepth = 64;

// Every URL in a message goes through this, so a user name or password embedded in the URL never
// appears in the text.
QString Shown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

// What one <response> of a multistatus says, from its propstats whose status is 2xx.
struct DavResponse {
    QString href;   // absolute, resolved against the request's URL
    int status = 0; // of the response itself (sync-collection's removed members); 0: none
    // Each string field stays empty unless a 2xx propstat carried that property; merge never
    // overwrites a filled field with an empty one.
    QString principal;
    QString home;
    QString displayName;
    QString ctag;
    QString syncToken;
    QString etag;
    QByteArray data;
    // Separates an empty calendar-data element from an absent one, since data alone can't tell
    // them apart.
    bool hasData = false;
    // True when resourcetype contained a CalDAV <calendar> child.
    bool calendar = false;
    // Separates "no component set was sent", which callers treat as holding events, from a set
    // that lists no components.
    bool hasComponentSet = false;
    QStringList components;
};

struct Multistatus {
    QList<DavResponse> responses;
    QString syncToken;  // of the multistatus itself (sync-collection)
    int httpStatus = 0; // of a refused request; 0 when no answer came
};

// Takes the second whitespace-separated token, e.g. "HTTP/1.1  404 Not Found" gives 404; a line
// with one token or a non-numeric code gives 0.
int StatusCode(const QString& line) {
    // "HTTP/1.1 200 OK"
    const QStringList parts = line.simplified().split(u' ');
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

class MultistatusReader {
public:
    MultistatusReader(const QByteArray& body, const QUrl& base) : m_xml(body), m_base(base) {}

    // The root must be DAV:multistatus. Its <response> children become DavResponse records and its
    // own <sync-token> is kept. Every other child is passed over through skip(), which is
    // depth-limited.
    Result<Multistatus> read() {
        Multistatus result;
        if (!m_xml.readNextStartElement() || !is(kDav, u"multistatus"))
            return fail(QStringLiteral("multistatus がありません"));
        while (m_xml.readNextStartElement()) {
            if (is(kDav, u"response")) {
                DavResponse response;
                if (!readResponse(response))
                    return fail(m_error);
                result.responses.append(std::move(response));
                // The check follows the append, so exactly 100,000 responses pass and the
                // 100,001st fails the whole answer.
                if (result.responses.size() > kMaxResources)
                    return fail(QStringLiteral("項目が %L1 を超えます").arg(kMaxResources));
            } else if (is(kDav, u"sync-token")) {
                // The multistatus-level token that sync-collection returns for the next round, as
                // opposed to a collection's sync-token property.
                result.syncToken = text();
            } else {
                skip();
            }
        }
        // Covers both malformed XML and the error skip() raises for deep nesting, because
        // raiseError puts the reader into the error state.
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        if (!m_error.isEmpty())
            return fail(m_error);
        return Result<Multistatus>::success(std::move(result));
    }

private:
    // Both the namespace and the local name must match, so e.g. an <href> outside the DAV:
    // namespace counts as unknown and is skipped.
    bool is(const QString& ns, QStringView name) const {
        return m_xml.namespaceUri() == ns && m_xml.name() == name;
    }
    Result<Multistatus> fail(const QString& reason) const { return Result<Multistatus>::failure(reason); }

    // IncludeChildElements joins the text of any nested elements; trimming lets etags and status
    // lines compare without surrounding whitespace.
    QString text() { return m_xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed(); }

    // Skips the element, counting its depth: readElementText would recurse nowhere, but
    // skipCurrentElement takes any depth and the limit belongs to the reader.
    void skip() {
        // Depth 1 stands for the element the reader is already on. With the cursor at <a> in
        // <a><b/></a>: b's start gives 2, b's end gives 1, a's end gives 0 and the loop stops. The
        // limit counts from the skipped element, not from the document root.
        int depth = 1;
        while (depth > 0 && !m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement && ++depth > kMaxXmlDepth) {
                // Stored before raising so read() reports this message. raiseError makes every
                // enclosing readNextStartElement loop return false, which unwinds them all.
                m_error = QStringLiteral("XML の入れ子が深すぎます");
                m_xml.raiseError(m_error);
                return;
            }
            if (token == QXmlStreamReader::EndElement)
                --depth;
        }
    }

    QString href() {
        const QString written = text();
        return m_base.resolved(QUrl(written)).toString(QUrl::FullyEncoded);
    }

    // The first <href> inside the current element.
    QString innerHref() {
        QString found;
        while (m_xml.readNextStartElement()) {
            if (is(kDav, u"href") && found.isEmpty())
                found = href();
            else
                skip();
        }
        return found;
    }

    // A response-level href and status are taken as they come. Each propstat is parsed into its
    // own DavResponse and merged only under a 2xx status, so the 404 propstats for properties the
    // server lacks add nothing. Returns false only when the reader is in error.
    bool readResponse(DavResponse& response) {
        while (m_xml.readNextStartElement()) {
            if (is(kDav, u"href")) {
                response.href = href();
            } else if (is(kDav, u"status")) {
                response.status = StatusCode(text());
            } else if (is(kDav, u"propstat")) {
                DavResponse props;
                // A propstat without a status line keeps 0 and is therefore dropped at the 2xx
                // check.
                int status = 0;
                while (m_xml.readNextStartElement()) {
                    if (is(kDav, u"prop"))
                        readProps(props);
                    else if (is(kDav, u"status"))
                        status = StatusCode(text());
                    else
                        skip();
                }
                if (status >= 200 && status < 300)
                    merge(response, props);
            } else {
                skip();
            }
        }
        return !m_xml.hasError();
    }

    // With several 2xx propstats the later non-empty values win. calendar is OR-ed, and data and
    // the component list are replaced only by a propstat that actually carried them.
    static void merge(DavResponse& into, const DavResponse& props) {
        auto take = [](QString& to, const QString& from) {
            if (!from.isEmpty())
                to = from;
        };
        take(into.principal, props.principal);
        take(into.home, props.home);
        take(into.displayName, props.displayName);
        take(into.ctag, props.ctag);
        take(into.syncToken, props.syncToken);
        take(into.etag, props.etag);
        if (props.hasData) {
            into.data = props.data;
            into.hasData = true;
        }
        into.calendar = into.calendar || props.calendar;
        if (props.hasComponentSet) {
            into.hasComponentSet = true;
            into.components = props.components;
        }
    }

    // Every property not listed here is consumed by skip(), so the reader always ends on the
    // <prop> end tag.
    void readProps(DavResponse& props) {
        while (m_xml.readNextStartElement()) {
            if (is(kDav, u"current-user-principal")) {
                props.principal = innerHref();
            } else if (is(kCalDav, u"calendar-home-set")) {
                props.home = innerHref();
            } else if (is(kDav, u"displayname")) {
                props.displayName = text();
            } else if (is(kCalendarServer, u"getctag")) {
                props.ctag = text();
            } else if (is(kDav, u"sync-token")) {
                props.syncToken = text();
            } else if (is(kDav, u"getetag")) {
                props.etag = text();
            } else if (is(kCalDav, u"calendar-data")) {
                // Kept as the server wrote it; the XML reader has already undone the escapes.
                props.data = m_xml.readElementText().toUtf8();
                props.hasData = true;
            } else if (is(kDav, u"resourcetype")) {
                // readNextStartElement stops on each child's start tag, so skip() is needed even
                // for an empty <C:calendar/> to pass its end tag before the next child.
                while (m_xml.readNextStartElement()) {
                    if (is(kCalDav, u"calendar"))
                        props.calendar = true;
                    skip();
                }
            } else if (is(kCalDav, u"supported-calendar-component-set")) {
                props.hasComponentSet = true;
                while (m_xml.readNextStartElement()) {
                    if (is(kCalDav, u"comp"))
                        props.components.append(m_xml.attributes().value(QStringLiteral("name")).toString());
                    skip();
                }
            } else {
                skip();
            }
        }
    }

    // Reads straight from the response body; m_base is the reply's final URL, used only to resolve
    // hrefs.
    QXmlStreamReader m_xml;
    QUrl m_base;
    // Set by skip() when nesting is too deep; read() returns it as the failure reason.
    QString m_error;
};

// The XML bodies of the requests.
class Body {
public:
    // The three namespaces are declared before the root start element, so they land on the root
    // and every child is written with a short prefix.
    Body(const QString& ns, const QString& root) : m_xml(&m_bytes) {
        m_xml.writeStartDocument();
        m_xml.writeNamespace(kDav, QStringLiteral("D"));
        m_xml.writeNamespace(kCalDav, QStringLiteral("C"));
        m_xml.writeNamespace(kCalendarServer, QStringLiteral("CS"));
        m_xml.writeStartElement(ns, root);
    }
    // Writes <D:prop> holding one empty element per (namespace, name) pair; returns *this so calls
    // can be chained before done().
    Body& props(const QList<std::pair<QString, QString>>& names) {
        m_xml.writeStartElement(kDav, QStringLiteral("prop"));
        for (const auto& [ns, name] : names)
            m_xml.writeEmptyElement(ns, name);
        m_xml.writeEndElement();
        return *this;
    }
    // The writer escapes value, so a sync token or href with & or < stays valid XML.
    Body& element(const QString& ns, const QString& name, const QString& value) {
        m_xml.writeTextElement(ns, name, value);
        return *this;
    }
    // writeEndDocument closes every element still open, so callers never close the root
    // themselves; call it once, last.
    QByteArray done() {
        m_xml.writeEndDocument();
        return m_bytes;
    }

private:
    // Declared before m_xml, whose constructor takes its address; the constructor body writes into
    // it only after both exist.
    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};

// Asked for by both discover's home listing and calendar(); each property feeds one Calendar field
// there.
const QList<std::pair<QString, QString>> kCalendarProps = {
    {kDav, QStringLiteral("resourcetype")},
    {kDav, QStringLiteral("displayname")},
    {kCalendarServer, QStringLiteral("getctag")},
    {kDav, QStringLiteral("sync-token")},
    {kCalDav, QStringLiteral("supported-calendar-component-set")},
};

bool IsLoopback(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Server text that holds a calendar: a byte order mark and blank lines may come first.
bool IsCalendarText(const QByteArray& data) {
    // A UTF-8 byte order mark is dropped and whitespace trimmed; then the first 15 bytes must
    // equal BEGIN:VCALENDAR ignoring case, so "begin:vcalendar\r\n..." passes and "BEGIN:VEVENT"
    // fails.
    QByteArrayView view(data);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    view = view.trimmed();
    return view.size() >= 15 &&
           QByteArrayView(view.first(15)).compare("BEGIN:VCALENDAR", Qt::CaseInsensitive) == 0;
}

// Trailing slashes are chopped first, so "/cal/home/work/" gives "work"; a path of "/" gives an
// empty string.
QString LastSegment(const QUrl& url) {
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    return path.section(u'/', -1);
}

} // namespace

struct CalDavClient::Impl {
    QUrl server;
    QString user;
    QString password;
    Options options;
    // Owned here; the authenticationRequired connection uses the manager itself as its context, so
    // the connection is gone once the manager is destroyed.
    std::unique_ptr<QNetworkAccessManager> network;
    // Per HTTP method, the number of requests that passed the URL check; requestCounts exposes it.
    QHash<QString, int> counts;
    // Replies already given the credentials once: a second ask means they were refused.
    QSet<QNetworkReply*> answered;

    // status comes from the HTTP status attribute; body is bounded by options.maxResponseBytes.
    struct Reply {
        int status = 0;
        QByteArray body;
        QString etag;
        // The base MultistatusReader resolves hrefs against, so relative hrefs point at the server
        // that actually answered.
        QUrl url; // after redirects
    };

    Result<Reply> send(const QString& method, const QUrl& url, const QByteArray& body,
                       const QList<std::pair<QByteArray, QByteArray>>& headers);
    Result<Multistatus> multistatus(const QString& method, const QUrl& url, const QByteArray& depth,
                                    const QByteArray& body);
};

CalDavClient::CalDavClient(const QUrl& server, const QString& user, const QString& password, Options options)
    : m_impl(std::make_unique<Impl>()) {
    // User info is removed so credentials travel only through the authenticator; this host is the
    // one the auth handler and the redirect check compare against.
    m_impl->server = server.adjusted(QUrl::RemoveUserInfo);
    m_impl->user = user;
    m_impl->password = password;
    m_impl->options = std::move(options);
    m_impl->network = std::make_unique<QNetworkAccessManager>();
    // Credentials are given to the first ask of a request of this server's host only.
    QObject::connect(m_impl->network.get(), &QNetworkAccessManager::authenticationRequired,
                     m_impl->network.get(),
                     [impl = m_impl.get()](QNetworkReply* reply, QAuthenticator* auth) {
                         // Leaving the authenticator unfilled lets Qt end the reply with
                         // AuthenticationRequiredError, which send reports as a wrong user name or
                         // password. Other hosts never receive the credentials.
                         if (impl->answered.contains(reply) ||
                             reply->url().host().compare(impl->server.host(), Qt::CaseInsensitive) != 0)
                             return;
                         impl->answered.insert(reply);
                         auth->setUser(impl->user);
                         auth->setPassword(impl->password);
                     });
}
// Delegates with default-constructed Options.
CalDavClient::CalDavClient(const QUrl& server, const QString& user, const QString& password)
    : CalDavClient(server, user, password, Options{}) {}
CalDavClient::~CalDavClient() = default;

QString CalDavClient::CheckServerUrl(const QUrl& url) {
    const QString shown = Shown(url);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("サーバーの URL「%1」が正しくありません").arg(shown);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return {};
    if (scheme == u"http") {
        if (IsLoopback(url.host()))
            return {};
        return QStringLiteral(
                   "暗号化されていない http:// はこのコンピューターの中のサーバーにしか使えません: "
                   "パスワードと予定が読まれてしまいます。https:// を使ってください (%1)")
            .arg(shown);
    }
    return QStringLiteral("サーバーの URL「%1」は http:// でも https:// でもありません").arg(shown);
}

Result<CalDavClient::Impl::Reply>
CalDavClient::Impl::send(const QString& method, const QUrl& url, const QByteArray& body,
                         const QList<std::pair<QByteArray, QByteArray>>& headers) {
    using R = Result<Reply>;
    // Request URLs include hrefs taken from server answers, so each one is checked again; a
    // refused URL is neither counted nor passed to beforeRequest.
    if (const QString refused = CheckServerUrl(url); !refused.isEmpty())
        return R::failure(refused);
    ++counts[method];
    if (options.beforeRequest)
        options.beforeRequest(method, url);

    QNetworkRequest request(url);
    // With the user-verified policy Qt waits for redirectAllowed before following each hop, so the
    // redirected handler below decides; at most 5 hops.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // Content-Type is sent only with a body: iCalendar for PUT, XML for PROPFIND and REPORT.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          method == u"PUT" ? QByteArrayLiteral("text/calendar; charset=utf-8")
                                           : QByteArrayLiteral("application/xml; charset=utf-8"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    // Declared before the reply, so the reply is destroyed first and never outlives the device it
    // uploads from.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    std::unique_ptr<QNetworkReply> reply(
        network->sendCustomRequest(request, method.toLatin1(), buffer.get()));

    QByteArray received;
    bool tooLarge = false;
    bool timedOut = false;
    QString redirectRefused;
    QStringList sslErrors;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting makes the reply emit finished, which ends the loop; timedOut then selects the
    // message.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // Once the total passes the limit, the data is dropped and the reply aborted; any later
    // readyRead is ignored.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (tooLarge)
            return;
        received += reply->readAll();
        if (received.size() > options.maxResponseBytes) {
            tooLarge = true;
            received.clear();
            reply->abort();
        }
    });
    // Rejects an oversized answer from its Content-Length before the body arrives; without that
    // header toLongLong gives 0 and nothing happens.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > options.maxResponseBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        QString why = CheckServerUrl(target);
        if (why.isEmpty() && url.scheme().toLower() == u"https" && target.scheme().toLower() != u"https")
            why = QStringLiteral("https:// から http:// への転送は受け付けません (%1)").arg(Shown(target));
        if (why.isEmpty() && target.host().compare(server.host(), Qt::CaseInsensitive) != 0)
            why = QStringLiteral("別のサーバー「%1」への転送は受け付けません").arg(target.host());
        if (!why.isEmpty()) {
            redirectRefused = why;
            reply->abort();
            return;
        }
        emit reply->redirectAllowed();
    });
    // No error is ignored here, so the handshake fails and these texts explain why.
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            sslErrors.append(error.errorString());
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(options.timeoutMs);
    // A reply that has already finished won't emit finished again, so the loop is entered only
    // when it hasn't.
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    // Collects bytes that arrived after the last readyRead; skipped when the reply was aborted for
    // size or time.
    if (!tooLarge && !timedOut && reply->isOpen())
        received += reply->readAll();
    // Removing the entry keeps the set from holding a deleted pointer, and keeps a later reply at
    // the same address from being taken as already answered.
    answered.remove(reply.get());

    const QString shown = Shown(url);
    // An abort also leaves status 0, so the flags are checked first to give the specific reason
    // rather than "cannot connect".
    if (tooLarge)
        return R::failure(QStringLiteral("サーバーの応答が大きすぎます (%L1 バイトを超えます) (%2)")
                              .arg(options.maxResponseBytes)
                              .arg(shown));
    if (timedOut)
        return R::failure(QStringLiteral("サーバーが %1 秒以内に応答しませんでした (%2)")
                              .arg(options.timeoutMs / 1000.0)
                              .arg(shown));
    if (!redirectRefused.isEmpty())
        return R::failure(redirectRefused);
    if (!sslErrors.isEmpty())
        return R::failure(QStringLiteral("サーバーの証明書を確認できません (%1): %2")
                              .arg(shown, sslErrors.join(QStringLiteral("、"))));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || reply->error() == QNetworkReply::AuthenticationRequiredError)
        return R::failure(QStringLiteral("ユーザー名またはパスワードが違います (%1)").arg(shown));
    // No HTTP status at all: the server was unreachable or the connection failed.
    if (status == 0)
        return R::failure(
            QStringLiteral("サーバーに接続できません (%1): %2").arg(shown, reply->errorString()));
    // Every other status, 4xx and 5xx included, counts as success here; each caller judges the
    // status itself.
    Reply answer;
    answer.status = status;
    answer.body = std::move(received);
    // Empty when the server sends no ETag header.
    answer.etag = QString::fromLatin1(reply->rawHeader("ETag"));
    answer.url = reply->url();
    return R::success(std::move(answer));
}

// Transport failures come back with httpStatus 0. A non-207 answer fails with httpStatus set,
// which lets discover, changesSince and etag tell "the server refused" from "no answer".
Result<Multistatus> CalDavClient::Impl::multistatus(const QString& method, const QUrl& url,
                                                    const QByteArray& depth, const QByteArray& body) {
    const Result<Reply> reply = send(method, url, body, {{"Depth", depth}});
    if (!reply.ok())
        return Result<Multistatus>::failure(reply.error);
    if (reply.value.status != 207) {
        Result<Multistatus> failed =
            Result<Multistatus>::failure(QStringLiteral("サーバーが %1 を受け付けません (HTTP %2) (%3)")
                                             .arg(method)
                                             .arg(reply.value.status)
                                             .arg(Shown(url)));
        failed.value.httpStatus = reply.value.status;
        return failed;
    }
    // Parsed against the final URL after redirects, not the URL asked for.
    Result<Multistatus> parsed = MultistatusReader(reply.value.body, reply.value.url).read();
    if (!parsed.ok())
        parsed.error = QStringLiteral("サーバーの応答が CalDAV のものではありません (%1): %2")
                           .arg(Shown(url), parsed.error);
    return parsed;
}

Result<QList<CalDavClient::Calendar>> CalDavClient::discover() {
    using R = Result<QList<Calendar>>;
    const QByteArray principalBody = Body(kDav, QStringLiteral("propfind"))
                                         .props({{kDav, QStringLiteral("current-user-principal")}})
                                         .done();
    // An answer without a principal, or an HTTP error, sends discovery on to the well-known
    // address; a refused password or an unreachable server ends it.
    bool answered = false;
    auto principalOf = [&](const QUrl& url) -> Result<QString> {
        const Result<Multistatus> answer =
            m_impl->multistatus(QStringLiteral("PROPFIND"), url, "0", principalBody);
        answered = answer.ok() || answer.value.httpStatus != 0;
        if (!answer.ok())
            return Result<QString>::failure(answer.error);
        for (const DavResponse& response : answer.value.responses) {
            if (!response.principal.isEmpty())
                return Result<QString>::success(response.principal);
        }
        return Result<QString>::success({});
    };
    // Example: the server gives 404 here, the well-known address answers 207 with a principal, and
    // discovery continues with that principal.
    Result<QString> principal = principalOf(m_impl->server);
    if (!principal.ok() && !answered)
        return R::failure(principal.error);
    if (principal.value.isEmpty()) {
        const Result<QString> wellKnown =
            principalOf(m_impl->server.resolved(QUrl(QStringLiteral("/.well-known/caldav"))));
        // When the well-known attempt also yields no principal: its transport failure is returned
        // first; otherwise an HTTP error from the first attempt; otherwise both answered without a
        // principal and the server is taken as not CalDAV.
        if (wellKnown.ok() && !wellKnown.value.isEmpty())
            principal = wellKnown;
        else if (!wellKnown.ok() && !answered)
            return R::failure(wellKnown.error);
        else if (!principal.ok())
            return R::failure(principal.error);
        else
            return R::failure(QStringLiteral("CalDAV サーバーではないようです: ユーザーの情報 "
                                             "(current-user-principal) がありません (%1)")
                                  .arg(Shown(m_impl->server)));
    }

    // Already absolute, because the reader resolved it against the answering URL.
    const QUrl principalUrl(principal.value);
    const Result<Multistatus> homeAnswer =
        m_impl->multistatus(QStringLiteral("PROPFIND"), principalUrl, "0",
                            Body(kDav, QStringLiteral("propfind"))
                                .props({{kCalDav, QStringLiteral("calendar-home-set")}})
                                .done());
    if (!homeAnswer.ok())
        return R::failure(homeAnswer.error);
    QString home;
    // The first response that names a home wins.
    for (const DavResponse& response : homeAnswer.value.responses) {
        if (!response.home.isEmpty()) {
            home = response.home;
            break;
        }
    }
    if (home.isEmpty())
        return R::failure(
            QStringLiteral("予定表の場所 (calendar-home-set) がありません (%1)").arg(Shown(principalUrl)));

    const QUrl homeUrl(home);
    const Result<Multistatus> listing =
        m_impl->multistatus(QStringLiteral("PROPFIND"), homeUrl, "1",
                            Body(kDav, QStringLiteral("propfind")).props(kCalendarProps).done());
    if (!listing.ok())
        return R::failure(listing.error);
    QList<Calendar> calendars;
    for (const DavResponse& response : listing.value.responses) {
        if (!response.calendar)
            continue;
        Calendar calendar;
        // A trailing slash is added so the URL names a collection, e.g. ".../home/work" becomes
        // ".../home/work/".
        calendar.url = response.href.endsWith(u'/') ? response.href : response.href + u'/';
        calendar.name =
            response.displayName.isEmpty() ? LastSegment(QUrl(calendar.url)) : response.displayName;
        calendar.ctag = response.ctag;
        calendar.syncToken = response.syncToken;
        // A calendar that declares no component set is assumed to hold events. One whose set lacks
        // VEVENT, e.g. VTODO only, is left out of the list.
        calendar.events = !response.hasComponentSet || response.components.contains(QStringLiteral("VEVENT"));
        if (calendar.events)
            calendars.append(calendar);
    }
    return R::success(calendars);
}

// Reads one calendar at a known URL. The url is returned exactly as given, without discover's
// slash normalisation, and the first calendar-typed response is used. Unlike discover, a calendar
// without events is still returned, with events false.
Result<CalDavClient::Calendar> CalDavClient::calendar(const QString& url) {
    using R = Result<Calendar>;
    const QUrl target(url);
    const Result<Multistatus> answer =
        m_impl->multistatus(QStringLiteral("PROPFIND"), target, "0",
                            Body(kDav, QStringLiteral("propfind")).props(kCalendarProps).done());
    if (!answer.ok())
        return R::failure(answer.error);
    for (const DavResponse& response : answer.value.responses) {
        if (!response.calendar)
            continue;
        Calendar calendar;
        calendar.url = url;
        calendar.name = response.displayName.isEmpty() ? LastSegment(target) : response.displayName;
        calendar.ctag = response.ctag;
        calendar.syncToken = response.syncToken;
        calendar.events = !response.hasComponentSet || response.components.contains(QStringLiteral("VEVENT"));
        return R::success(calendar);
    }
    return R::failure(QStringLiteral("予定表ではありません (%1)").arg(Shown(target)));
}

namespace {

// Listing of a collection: its members' etags and the collection's own sync token.
struct Listing {
    QList<CalDavClient::Resource> resources;
    QString syncToken;
};

} // namespace

// Returns members with their etags but no data. The collection itself, any href ending in '/'
// (sub-collections) and entries without an etag are left out.
Result<QList<CalDavClient::Resource>> CalDavClient::list(const QString& calendarUrl) {
    const QUrl target(calendarUrl);
    const Result<Multistatus> answer = m_impl->multistatus(
        QStringLiteral("PROPFIND"), target, "1",
        Body(kDav, QStringLiteral("propfind"))
            .props({{kDav, QStringLiteral("getetag")}, {kDav, QStringLiteral("resourcetype")}})
            .done());
    if (!answer.ok())
        return Result<QList<Resource>>::failure(answer.error);
    const QString self = target.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
    QList<Resource> resources;
    for (const DavResponse& response : answer.value.responses) {
        if (QUrl(response.href).toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash) == self ||
            response.href.endsWith(u'/') || response.etag.isEmpty())
            continue;
        resources.append(Resource{response.href, response.etag, {}});
    }
    return Result<QList<Resource>>::success(resources);
}

// known maps each href the caller holds to its etag. A token means sync-collection rounds; an
// empty token, or one of the refusal statuses below, means a full PROPFIND listing compared
// against known. Either way, new or changed hrefs are then fetched in multiget batches.
Result<CalDavClient::Changes> CalDavClient::changesSince(const QString& calendarUrl, const QString& syncToken,
                                                         const QHash<QString, QString>& known) {
    using R = Result<Changes>;
    const QUrl target(calendarUrl);
    Changes changes;
    QStringList fetch;
    bool listed = syncToken.isEmpty();
    if (!listed) {
        QString token = syncToken;
        // Carries across rounds so an href reported in several rounds is handled only the first
        // time.
        QSet<QString> seen;
        // Each round sends the token the previous answer gave; reaching round 50 fails the whole
        // call.
        for (int round = 0;; ++round) {
            if (round == kMaxSyncRounds)
                return R::failure(
                    QStringLiteral("サーバーの変更の一覧が終わりません (%1)").arg(Shown(target)));
            const QByteArray body = Body(kDav, QStringLiteral("sync-collection"))
                                        .element(kDav, QStringLiteral("sync-token"), token)
                                        .element(kDav, QStringLiteral("sync-level"), QStringLiteral("1"))
                                        .props({{kDav, QStringLiteral("getetag")}})
                                        .done();
            const Result<Multistatus> answer =
                m_impl->multistatus(QStringLiteral("REPORT"), target, "0", body);
            if (!answer.ok()) {
                // A token the server no longer knows (valid-sync-token) or a server without the
                // REPORT: the listing says the same, only longer.
                const int status = answer.value.httpStatus;
                // Results gathered in earlier rounds are dropped because the listing recomputes
                // everything; changes.changed is still empty at this point.
                if (status == 403 || status == 409 || status == 400 || status == 405 || status == 501 ||
                    status == 412 || status == 415) {
                    listed = true;
                    fetch.clear();
                    changes.removed.clear();
                    break;
                }
                return R::failure(answer.error);
            }
            bool truncated = false;
            const QString self = target.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
            for (const DavResponse& response : answer.value.responses) {
                // The collection's own entry carries status 507 when the server cut the report
                // short; the next round continues from the new token.
                if (QUrl(response.href).toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash) == self) {
                    truncated = truncated || response.status == 507;
                    continue;
                }
                if (seen.contains(response.href))
                    continue;
                seen.insert(response.href);
                // A removed member is reported only if the caller knew it; removals of unknown
                // hrefs are ignored.
                if (response.status == 404) {
                    if (known.contains(response.href))
                        changes.removed.append(response.href);
                } else if (!response.etag.isEmpty() && known.value(response.href) != response.etag) {
                    fetch.append(response.href);
                }
            }
            token = answer.value.syncToken;
            // Example: round 0's self entry has status 507 and token T2, so round 1 sends T2;
            // without 507, or without a new token, the loop ends.
            if (!truncated || token.isEmpty())
                break;
        }
        // The token of the last answer, which is empty if the server sent none.
        changes.syncToken = token;
    }
    if (listed) {
        const QByteArray body = Body(kDav, QStringLiteral("propfind"))
                                    .props({{kDav, QStringLiteral("getetag")},
                                            {kDav, QStringLiteral("resourcetype")},
                                            {kDav, QStringLiteral("sync-token")}})
                                    .done();
        const Result<Multistatus> answer = m_impl->multistatus(QStringLiteral("PROPFIND"), target, "1", body);
        if (!answer.ok())
            return R::failure(answer.error);
        const QString self = target.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
        QSet<QString> present;
        // The collection's own entry supplies the sync token, empty if the server lacks that
        // property; members are filtered as in list().
        for (const DavResponse& response : answer.value.responses) {
            if (QUrl(response.href).toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash) == self) {
                changes.syncToken = response.syncToken;
                continue;
            }
            if (response.href.endsWith(u'/') || response.etag.isEmpty())
                continue;
            present.insert(response.href);
            if (known.value(response.href) != response.etag)
                fetch.append(response.href);
        }
        // Any known href missing from the listing is reported removed, including one the server
        // listed without an etag.
        for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
            if (!present.contains(it.key()))
                changes.removed.append(it.key());
        }
        // Set only on the listing path, where removed comes from comparing the whole collection
        // with known.
        changes.complete = true;
    }
    // Checked before any fetch request is sent.
    if (fetch.size() > kMaxResources)
        return R::failure(
            QStringLiteral("予定表の予定が %L1 件を超えます (%2)").arg(kMaxResources).arg(Shown(target)));

    // For example, 250 hrefs give batches [0,100), [100,200) and [200,250). Only the encoded path
    // is sent; the reader resolves the answered hrefs back to full URLs so they can match asked.
    for (qsizetype from = 0; from < fetch.size(); from += kMultigetBatch) {
        Body body(kCalDav, QStringLiteral("calendar-multiget"));
        body.props({{kDav, QStringLiteral("getetag")}, {kCalDav, QStringLiteral("calendar-data")}});
        const QList<QString> batch = fetch.mid(from, kMultigetBatch);
        QSet<QString> asked(batch.begin(), batch.end());
        for (const QString& href : batch)
            body.element(kDav, QStringLiteral("href"), QUrl(href).path(QUrl::FullyEncoded));
        const Result<Multistatus> answer =
            m_impl->multistatus(QStringLiteral("REPORT"), target, "1", body.done());
        if (!answer.ok())
            return R::failure(answer.error);
        for (const DavResponse& response : answer.value.responses) {
            // remove() returns true only for an href of this batch that is not yet answered, so
            // unasked or repeated responses are skipped.
            if (!asked.remove(response.href))
                continue;
            if (response.status == 404 || !response.hasData) {
                // Gone between the listing and the fetch.
                if (known.contains(response.href))
                    changes.removed.append(response.href);
                continue;
            }
            // Data that doesn't start with BEGIN:VCALENDAR goes to unreadable rather than changed.
            if (!IsCalendarText(response.data)) {
                changes.unreadable.append(response.href);
                continue;
            }
            changes.changed.append(Resource{response.href, response.etag, response.data});
        }
        // An href the server left out of its answer is treated like a 404: reported removed if
        // known, otherwise dropped.
        for (const QString& missing : std::as_const(asked)) {
            if (known.contains(missing))
                changes.removed.append(missing);
        }
    }
    return R::success(std::move(changes));
}

// An empty ifMatch sends If-None-Match: *, so the PUT only creates and never overwrites. Otherwise
// If-Match makes the write depend on the given etag. A 412 is a success with an empty etag and the
// second field true; any 2xx returns the ETag header, which is empty if the server sends none.
Result<CalDavClient::PutResult> CalDavClient::put(const QString& resourceUrl, const QByteArray& ics,
                                                  const QString& ifMatch) {
    using R = Result<PutResult>;
    const QUrl target(resourceUrl);
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (ifMatch.isEmpty())
        headers.append({QByteArrayLiteral("If-None-Match"), QByteArrayLiteral("*")});
    else
        headers.append({QByteArrayLiteral("If-Match"), ifMatch.toLatin1()});
    const Result<Impl::Reply> reply = m_impl->send(QStringLiteral("PUT"), target, ics, headers);
    if (!reply.ok())
        return R::failure(reply.error);
    if (reply.value.status == 412)
        return R::success(PutResult{{}, true});
    if (reply.value.status < 200 || reply.value.status >= 300)
        return R::failure(QStringLiteral("サーバーが予定を受け付けません (HTTP %1) (%2)")
                              .arg(reply.value.status)
                              .arg(Shown(target)));
    return R::success(PutResult{reply.value.etag, false});
}

// If-Match is sent only when given. A 412 means the etag no longer matched and returns false; a
// 404 counts as already deleted and returns true, as does any 2xx.
Result<bool> CalDavClient::remove(const QString& resourceUrl, const QString& ifMatch) {
    const QUrl target(resourceUrl);
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!ifMatch.isEmpty())
        headers.append({QByteArrayLiteral("If-Match"), ifMatch.toLatin1()});
    const Result<Impl::Reply> reply = m_impl->send(QStringLiteral("DELETE"), target, {}, headers);
    if (!reply.ok())
        return Result<bool>::failure(reply.error);
    if (reply.value.status == 412)
        return Result<bool>::success(false);
    if (reply.value.status == 404 || (reply.value.status >= 200 && reply.value.status < 300))
        return Result<bool>::success(true);
    return Result<bool>::failure(QStringLiteral("サーバーが予定を削除しません (HTTP %1) (%2)")
                                     .arg(reply.value.status)
                                     .arg(Shown(target)));
}

// A 404 gives an empty string, meaning the resource is absent; other failures are passed on.
// Otherwise the first non-empty etag is returned, or an empty string if none came.
Result<QString> CalDavClient::etag(const QString& resourceUrl) {
    const QUrl target(resourceUrl);
    const Result<Multistatus> answer = m_impl->multistatus(
        QStringLiteral("PROPFIND"), target, "0",
        Body(kDav, QStringLiteral("propfind")).props({{kDav, QStringLiteral("getetag")}}).done());
    if (!answer.ok() && answer.value.httpStatus == 404)
        return Result<QString>::success({});
    if (!answer.ok())
        return Result<QString>::failure(answer.error);
    for (const DavResponse& response : answer.value.responses) {
        if (!response.etag.isEmpty())
            return Result<QString>::success(response.etag);
    }
    return Result<QString>::success({});
}

// A reference to the live map: it keeps growing across calls and stays valid only as long as the
// client exists.
const QHash<QString, int>& CalDavClient::requestCounts() const {
    return m_impl->counts;
}

} // namespace pemika
