#pragma once

#include "private_bus.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace pemika::testing {

// A Secret Service of the test's own: gnome-keyring-daemon on a private session bus, with a
// private HOME, XDG_DATA_HOME (where it keeps "keyrings/login.keyring") and XDG_RUNTIME_DIR, so
// the user's keyring is never touched.
//
// What works on Debian 12 with gnome-keyring 42: `gnome-keyring-daemon --foreground --unlock
// --components=secrets` reads the keyring password from its standard input up to its end; with
// no keyring yet it creates the "login" keyring with that password, unlocked, and makes it the
// default collection, so stores need no prompt. The daemon is ready once it owns the bus name
// "org.freedesktop.secrets". (`--daemonize` works too, but leaves a process the test cannot end
// by its id; `--replace` would look for a daemon of the user's session.)
//
// The environment is changed for the whole process and kept: the desktop's libraries keep the
// first session bus they connected to, so one process gets one store. Create it before anything
// talks to D-Bus.
class SecretService {
public:
    SecretService() {
        if (bus.address.isEmpty())
            return;
        QDir(m_home.path()).mkpath(QStringLiteral("data"));
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataDir()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
        // No desktop of the machine may answer in its place.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        qunsetenv("KDE_FULL_SESSION");

        m_daemon.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")});
        if (!m_daemon.waitForStarted(10000))
            return;
        // Without an event loop the bytes reach the pipe only when waited for.
        m_daemon.write("test-keyring");
        m_daemon.waitForBytesWritten(5000);
        m_daemon.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && m_daemon.state() == QProcess::Running) {
            if (NameOwned()) {
                ready = true;
                return;
            }
            QThread::msleep(50);
        }
        m_daemon.waitForFinished(100);
        failure = QString::fromLocal8Bit(m_daemon.readAllStandardError());
    }
    ~SecretService() {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

    QString dataDir() const { return m_home.filePath(QStringLiteral("data")); }
    QString runtimeDir() const { return m_home.filePath(QStringLiteral("run")); }
    QString home() const { return m_home.path(); }

    // What `secret-tool` finds under the attributes (pairs of name and value), as it prints it.
    static QString SecretTool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), arguments);
        if (!tool.waitForFinished(10000))
            return QStringLiteral("(secret-tool did not answer)");
        return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    }

    PrivateBus bus;
    bool ready = false;
    QString failure; // what the daemon said when it did not become ready

private:
    // Asked with a process of its own: a D-Bus connection of the test would be kept by Qt.
    bool NameOwned() const {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--bus=") + bus.address, QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                   QStringLiteral("string:org.freedesktop.secrets")});
        return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true");
    }

    QTemporaryDir m_home;
    QProcess m_daemon;
};

} // namespace pemika::testing
