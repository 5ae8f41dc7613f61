/*
 * Runs a radicale process for tests. The constructor writes a plain-text users file and a config
 * that names a free local port and a storage folder inside a temporary folder, then start launches
 * the server and waits until the port accepts connections. request sends one authenticated HTTP
 * call and blocks on a local event loop. makeCalendar, put and remove build on request and record
 * gtest failures for unexpected statuses, and stop may run repeatedly, with start able to run
 * again after it.
 */
#pragma once

// A CalDAV server of the test's own: Debian's radicale on 127.0.0.1, its storage, users and
// log in a temporary folder, started with its own configuration and nothing of the system's.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace pemika::testing {

class RadicaleServer {
public:
    // Credentials of the only user, written as user:password in plain text because the config sets
    // htpasswd_encryption to plain; request sends the same pair.
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "secret-pw";

    RadicaleServer() {
        QFile users(m_dir.filePath(QStringLiteral("users")));
        EXPECT_TRUE(users.open(QIODevice::WriteOnly));
        users.write(QByteArray(kUser) + ':' + kPassword + '\n');
        users.close();
        // The port is chosen before the config is written, since the config names it.
        m_port = FreePort();
        QFile config(m_dir.filePath(QStringLiteral("config")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                    "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\n"
                                    "htpasswd_encryption = plain\ndelay = 0\n"
                                    "[rights]\ntype = owner_only\n"
                                    "[storage]\nfilesystem_folder = %3\n"
                                    "[web]\ntype = none\n"
                                    "[logging]\nlevel = info\nmask_passwords = True\n")
                         .arg(m_port)
                         .arg(users.fileName(), storage())
                         .toUtf8());
        config.close();
        start();
    }
    ~RadicaleServer() { stop(); }
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // Starts it (again, on the same port and storage) and waits until it takes connections.
    void start() {
        // A new QProcess for each start replaces the earlier one, so start works again after stop.
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        // Output is appended, so the log keeps every run and logText shows all of them in failure
        // messages.
        m_process->setStandardOutputFile(log(), QIODevice::Append);
        m_process->start(QStringLiteral("/usr/bin/radicale"),
                         {QStringLiteral("--config"), m_dir.filePath(QStringLiteral("config"))});
        ASSERT_TRUE(m_process->waitForStarted(10'000)) << m_process->errorString().toStdString();
        QElapsedTimer waited;
        waited.start();
        // Probes about every 250 ms (a 200 ms connect wait plus a 50 ms sleep) for up to 20 s, and
        // stops at once with the log if radicale has exited. These fatal checks return only from
        // start, so the constructor carries on after them.
        while (waited.elapsed() < 20'000) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (probe.waitForConnected(200))
                return;
            ASSERT_EQ(m_process->state(), QProcess::Running) << "radicale ended: " << logText().toStdString();
            QThread::msleep(50);
        }
        FAIL() << "radicale did not answer on port " << m_port << ": " << logText().toStdString();
    }
    void stop() {
        // Does nothing when the server was never started or has already ended, so the destructor
        // after an explicit stop does nothing; terminate gets 5 s before kill.
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5'000)) {
            m_process->kill();
            m_process->waitForFinished(5'000);
        }
    }

    // The path is appended as given, so it should begin with a slash; the default gives the server
    // root.
    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    // The user's calendar collection `name`, as the client names it.
    QString calendarUrl(const QString& name) const {
        return url(QStringLiteral("/%1/%2/").arg(QLatin1String(kUser), name)).toString();
    }
    QString storage() const { return m_dir.filePath(QStringLiteral("collections")); }
    QString log() const { return m_dir.filePath(QStringLiteral("radicale.log")); }
    QString logText() const {
        QFile in(log());
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }

    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    // One request as the user, with Basic credentials sent at once.
    Answer request(const QByteArray& method, const QString& url, const QByteArray& body = {},
                   const QList<std::pair<QByteArray, QByteArray>>& headers = {},
                   int timeoutMs = 20'000) const {
        // A manager and an event loop for each call keep the request synchronous. The loop quits
        // on finished or after timeoutMs, and a reply with no status by then yields status 0.
        QNetworkAccessManager network;
        QNetworkRequest request{QUrl(url)};
        // Credentials go with the first request rather than waiting for a 401 challenge.
        request.setRawHeader("Authorization", "Basic " + (QByteArray(kUser) + ':' + kPassword).toBase64());
        // A body's content type follows the method: iCalendar for PUT and XML for anything else,
        // such as MKCALENDAR.
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              method == "PUT" ? QByteArrayLiteral("text/calendar; charset=utf-8")
                                              : QByteArrayLiteral("application/xml"));
        // Extra headers are applied last, so one whose name is already set replaces the earlier
        // value.
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                      reply->rawHeader("ETag")};
    }

    // A calendar collection of the user for events; its URL.
    QString makeCalendar(const QString& name, const QString& displayName,
                         const QByteArray& components = "<C:comp name=\"VEVENT\"/>") const {
        // The display name is HTML-escaped before it goes into the XML, and components defaults to
        // events only.
        const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                                "<D:set><D:prop><D:displayname>" +
                                displayName.toHtmlEscaped().toUtf8() +
                                "</D:displayname><C:supported-calendar-component-set>" + components +
                                "</C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>";
        const Answer answer = request("MKCALENDAR", calendarUrl(name), body);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return calendarUrl(name);
    }
    // Puts an event's calendar; the new etag.
    QByteArray put(const QString& url, const QByteArray& ics) const {
        const Answer answer = request("PUT", url, ics);
        // 201 when the resource is new, 204 when it replaced an existing one.
        EXPECT_TRUE(answer.status == 201 || answer.status == 204)
            << url.toStdString() << ": " << answer.status << " " << answer.body.toStdString();
        return answer.etag;
    }
    void remove(const QString& url) const {
        const Answer answer = request("DELETE", url);
        EXPECT_TRUE(answer.status == 200 || answer.status == 204)
            << url.toStdString() << ": " << answer.status;
    }

private:
    // Port 0 lets the system pick a free local port; the listener closes when probe goes out of
    // scope, leaving the port for radicale.
    static quint16 FreePort() {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        return probe.serverPort();
    }

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

} // namespace pemika::testing
