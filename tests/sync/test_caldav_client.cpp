// The CalDAV client against a real server: discovery, credentials, the refused URLs, the two
// ways of asking what changed, and the preconditions of PUT and DELETE.
#include "sync/caldav_client.h"

#include "radicale_server.h"
#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::RadicaleServer;
using pemika::testing::S;

namespace {

// Wraps one VEVENT in a VCALENDAR with CR LF line ends. DTSTAMP is fixed, so equal arguments give
// equal bytes. The start is passed through as given, so the tests' starts carry no zone suffix.
QByteArray Event(const QByteArray& uid, const QByteArray& start, const QByteArray& summary) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start + "\r\nSUMMARY:" + summary +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Each test gets a server of its own through this member, so calendars and resources made in one
// test are not seen by another.
class CalDavClientTest : public ::testing::Test {
protected:
    // Defaults to the server's own password, so only the wrong-password test passes one. The
    // second option is the answer size limit, as the 2000-byte test shows; here 1 << 20 =
    // 1,048,576 bytes, far above any answer these tests get.
    CalDavClient client(const QString& password = QString::fromLatin1(RadicaleServer::kPassword)) {
        return CalDavClient(m_server.url(), QString::fromLatin1(RadicaleServer::kUser), password,
                            CalDavClient::Options{5000, 1 << 20, {}});
    }
    RadicaleServer m_server;
};

TEST_F(CalDavClientTest, DiscoveryFindsTheEventCalendarsByName) {
    const QString work = m_server.makeCalendar(QStringLiteral("work"), S(u"仕事"));
    // This calendar allows only VTODO components, so discovery must skip it; the single result
    // below proves it does.
    m_server.makeCalendar(QStringLiteral("tasks"), S(u"やること"), "<C:comp name=\"VTODO\"/>");
    CalDavClient c = client();
    const Result<QList<CalDavClient::Calendar>> found = c.discover();
    ASSERT_TRUE(found.ok()) << found.error.toStdString();
    ASSERT_EQ(found.value.size(), 1);
    EXPECT_EQ(found.value[0].name, S(u"仕事"));
    EXPECT_EQ(found.value[0].url, work);
    EXPECT_FALSE(found.value[0].ctag.isEmpty());
    EXPECT_FALSE(found.value[0].syncToken.isEmpty());

    // Asking for one calendar by its URL must give the same record, ctag and sync token included,
    // as discovery gave for it.
    const Result<CalDavClient::Calendar> one = c.calendar(work);
    ASSERT_TRUE(one.ok()) << one.error.toStdString();
    EXPECT_EQ(one.value, found.value[0]);
}

// The message must name the server URL so the user knows which account failed, and must never echo
// the password text.
TEST_F(CalDavClientTest, AWrongPasswordIsSaidWithTheUrlAndNeverShown) {
    CalDavClient c = client(QStringLiteral("wrong-pw"));
    const Result<QList<CalDavClient::Calendar>> found = c.discover();
    ASSERT_FALSE(found.ok());
    EXPECT_TRUE(found.error.startsWith(S(u"ユーザー名またはパスワードが違います")))
        << found.error.toStdString();
    EXPECT_TRUE(found.error.contains(m_server.url().toString())) << found.error.toStdString();
    EXPECT_FALSE(found.error.contains(QStringLiteral("wrong-pw")));
    // One request: the credentials are offered once, not tried again and again.
    EXPECT_EQ(c.requestCounts().value(QStringLiteral("PROPFIND")), 1);
}

// Plain http is accepted only for loopback hosts (any 127.x.x.x, localhost, ::1), and https for
// any host. Other schemes, and a text with no scheme at all, are refused.
TEST_F(CalDavClientTest, PlainHttpOnlyToTheLoopback) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:5232/", true},   {"http://127.8.9.10/", true},
        {"http://localhost/", true},        {"http://[::1]:5232/", true},
        {"https://cal.example.com/", true}, {"http://cal.example.com/", false},
        {"http://192.168.1.2/", false},     {"ftp://127.0.0.1/", false},
        {"cal.example.com", false},
    };
    for (const auto& c : cases) {
        // An empty reason means the URL is allowed. The reason is printed when a case disagrees.
        const QString why = CalDavClient::CheckServerUrl(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(why.isEmpty(), c.allowed) << c.url << ": " << why.toStdString();
    }
    EXPECT_TRUE(CalDavClient::CheckServerUrl(QUrl(QStringLiteral("http://cal.example.com/")))
                    .contains(S(u"暗号化されていない http://")));

    // Refused before anything is sent, the password included.
    CalDavClient remote(QUrl(QStringLiteral("http://cal.example.com/")), QStringLiteral("alice"),
                        QStringLiteral("pw"));
    // The refusal happens before any request, and it covers put as well as discover; the empty
    // request counts show that nothing reached the network.
    EXPECT_FALSE(remote.discover().ok());
    EXPECT_FALSE(remote.put(QStringLiteral("http://cal.example.com/a.ics"), "x", {}).ok());
    EXPECT_TRUE(remote.requestCounts().isEmpty());
}

TEST_F(CalDavClientTest, ChangesByTokenAndByListingAgree) {
    const QString work = m_server.makeCalendar(QStringLiteral("work"), S(u"仕事"));
    m_server.put(work + QStringLiteral("a.ics"), Event("a", "20260310T093000", "A"));
    m_server.put(work + QStringLiteral("b.ics"), Event("b", "20260311T093000", "B"));
    CalDavClient c = client();
    // With no token and no known etags, every resource comes back with its data, and the answer
    // counts as complete.
    const Result<CalDavClient::Changes> first = c.changesSince(work, {}, {});
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    ASSERT_EQ(first.value.changed.size(), 2);
    EXPECT_TRUE(first.value.complete);
    EXPECT_FALSE(first.value.syncToken.isEmpty());
    // Maps each href to the etag first seen, so a later listing can tell changed resources from
    // unchanged ones.
    QHash<QString, QString> known;
    for (const CalDavClient::Resource& resource : first.value.changed) {
        EXPECT_TRUE(resource.data.startsWith("BEGIN:VCALENDAR")) << resource.href.toStdString();
        known.insert(resource.href, resource.etag);
    }

    m_server.put(work + QStringLiteral("a.ics"), Event("a", "20260312T100000", "A moved"));
    m_server.remove(work + QStringLiteral("b.ics"));
    m_server.put(work + QStringLiteral("c.ics"), Event("c", "20260313T093000", "C"));

    // The server's token, a token it never gave (it refuses it: the listing answers), and none.
    for (const QString& token :
         {first.value.syncToken, QStringLiteral("http://radicale.org/ns/sync/0000"), QString()}) {
        SCOPED_TRACE(token.toStdString());
        // All three paths must agree: a was changed, c is new and b was removed.
        const Result<CalDavClient::Changes> next = c.changesSince(work, token, known);
        ASSERT_TRUE(next.ok()) << next.error.toStdString();
        QStringList changed;
        for (const CalDavClient::Resource& resource : next.value.changed)
            changed.append(QUrl(resource.href).fileName());
        changed.sort();
        EXPECT_EQ(changed, (QStringList{QStringLiteral("a.ics"), QStringLiteral("c.ics")}));
        EXPECT_EQ(next.value.removed, QStringList{work + QStringLiteral("b.ics")});
        // Only the server's real token gives an incremental answer (complete false). The refused
        // token and the empty token both fall back to a full listing, which is complete.
        EXPECT_EQ(next.value.complete, token != first.value.syncToken);
        EXPECT_FALSE(next.value.syncToken.isEmpty());
    }
}

TEST_F(CalDavClientTest, AnAnswerLargerThanAllowedIsAnError) {
    const QString work = m_server.makeCalendar(QStringLiteral("work"), S(u"仕事"));
    // A 4000-byte summary makes the resource larger than the 2000-byte limit set below.
    m_server.put(work + QStringLiteral("a.ics"), Event("a", "20260310T093000", QByteArray(4000, 'x')));
    CalDavClient small(m_server.url(), QString::fromLatin1(RadicaleServer::kUser),
                       QString::fromLatin1(RadicaleServer::kPassword), CalDavClient::Options{5000, 2000, {}});
    const Result<CalDavClient::Changes> changes = small.changesSince(work, {}, {});
    // An answer over the limit must fail as a whole; a cut-off answer may not be read as a partial
    // success.
    ASSERT_FALSE(changes.ok());
    EXPECT_TRUE(changes.error.contains(S(u"大きすぎます"))) << changes.error.toStdString();
}

TEST_F(CalDavClientTest, PutAndDeleteKeepToTheirPreconditions) {
    const QString work = m_server.makeCalendar(QStringLiteral("work"), S(u"仕事"));
    const QString href = work + QStringLiteral("ours.ics");
    CalDavClient c = client();
    // An empty etag means create only. The repeated create below therefore fails its precondition,
    // because the resource exists by then.
    const Result<CalDavClient::PutResult> created = c.put(href, Event("ours", "20260310T093000", "A"), {});
    ASSERT_TRUE(created.ok()) << created.error.toStdString();
    EXPECT_FALSE(created.value.preconditionFailed);
    EXPECT_FALSE(created.value.etag.isEmpty());

    // New again: it exists. Changed with a stale etag: it was changed since.
    EXPECT_TRUE(c.put(href, Event("ours", "20260310T093000", "B"), {}).value.preconditionFailed);
    // The server copy changes behind the client's back, so created.value.etag becomes stale for
    // both the put and the remove.
    m_server.put(href, Event("ours", "20260310T093000", "C"));
    EXPECT_TRUE(
        c.put(href, Event("ours", "20260310T093000", "D"), created.value.etag).value.preconditionFailed);
    // remove answers false, not an error, when the etag no longer matches.
    const Result<bool> stale = c.remove(href, created.value.etag);
    ASSERT_TRUE(stale.ok());
    EXPECT_FALSE(stale.value);

    const Result<QString> now = c.etag(href);
    ASSERT_TRUE(now.ok());
    EXPECT_NE(now.value, created.value.etag);
    // Deleting twice with the same etag succeeds both times: a resource already gone counts as
    // removed. etag then answers empty for it.
    EXPECT_TRUE(c.remove(href, now.value).value);
    EXPECT_TRUE(c.remove(href, now.value).value) << "a resource already gone";
    EXPECT_EQ(c.etag(href).value, QString());
    // Three PUTs (create, refused create, refused change) and three DELETEs (stale, real, already
    // gone): each call sends exactly one request.
    EXPECT_EQ(c.requestCounts().value(QStringLiteral("PUT")), 3);
    EXPECT_EQ(c.requestCounts().value(QStringLiteral("DELETE")), 3);
}

TEST_F(CalDavClientTest, AStoppedServerIsAnErrorNamingTheUrl) {
    const QString work = m_server.makeCalendar(QStringLiteral("work"), S(u"仕事"));
    // The server stops after the calendar exists, so the failure is a connection error rather than
    // a missing calendar.
    m_server.stop();
    CalDavClient c = client();
    const Result<CalDavClient::Calendar> calendar = c.calendar(work);
    ASSERT_FALSE(calendar.ok());
    EXPECT_TRUE(calendar.error.contains(work)) << calendar.error.toStdString();
}

} // namespace
