// The sleep watch against a login manager of the test's own on a private bus: it hands out delay
// locks as pipes and announces sleep as the real one does.
#include "foundation/gui/sleep_watch.h"

#include "private_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace pemika;
using pemika::testing::PrivateBus;

namespace {

// Exported slots answer as the login1 Manager interface. Each Inhibit call is logged and answered
// with the write end of a fresh pipe, and the read end is kept so the test can tell when the
// holder has let the lock go.
class FakeLoginManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Closes the read end of every lock handed out.
    ~FakeLoginManager() override {
        for (int fd : readEnds)
            ::close(fd);
    }
    // One entry per Inhibit call, its four arguments joined by '|', in call order.
    QStringList requests;
    // The manager's end of each lock handed out: it reads end of file once the holder let go.
    QList<int> readEnds;

    // The lock is numbered in the order of the Inhibit calls, so 0 is the first. The poll has a
    // zero timeout and never blocks. A held lock is not readable and gives false. Once every write
    // end is closed, the read returns 0 bytes (end of file) and the result is true.
    bool released(int lock) const {
        pollfd watch{readEnds.at(lock), POLLIN, 0};
        char byte = 0;
        return ::poll(&watch, 1, 0) == 1 && ::read(readEnds.at(lock), &byte, 1) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        requests.append(QStringList{what, who, why, mode}.join(u'|'));
        int ends[2];
        // If the pipe cannot be made, an invalid descriptor goes back and nothing is logged in
        // readEnds.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        readEnds.append(ends[0]);
        // The lock wraps a duplicate of the write end. Closing the original right after leaves the
        // caller's copy as the only writer, so released() turns true exactly when the watch closes
        // it.
        QDBusUnixFileDescriptor lock(ends[1]); // a copy of it goes to the caller
        ::close(ends[1]);
        return lock;
    }
};

} // namespace

// A real dbus-daemon runs on a private bus. The fake manager is registered as
// org.freedesktop.login1 on one connection, and the watch uses a second connection, so calls and
// signals cross the bus as between two processes.
TEST(SleepWatch, RunsBeforeSleepAndHoldsTheSystemBackOnlyUntilThen) {
    PrivateBus bus;
    // An empty address means the daemon never started, and the test stops there.
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start (scripts/setup installs it)";
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("login"));
    ASSERT_TRUE(service.isConnected());
    FakeLoginManager manager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));

    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("calendar"));
    {
        int sleeps = 0;
        SleepWatch watch(client, [&] { ++sleeps; });
        // holdsLock turns true only once the Inhibit reply has come back, so the event loop is
        // spun for up to ten seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.holdsLock(); }, 10000));
        EXPECT_EQ(manager.requests, QStringList{QStringLiteral("sleep|Pemika|アラームの記録|delay")});
        EXPECT_FALSE(manager.released(0));

        // Sends PrepareForSleep from the manager's connection: true before sleeping, false on
        // waking.
        auto announce = [&](bool starting) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                                             QStringLiteral("PrepareForSleep"));
            signal << starting;
            service.send(signal);
        };
        announce(true);
        // The callback runs once on the true signal. By then the watch has dropped its lock, which
        // lets the system sleep.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sleeps == 1; }, 5000));
        EXPECT_FALSE(watch.holdsLock());
        EXPECT_TRUE(manager.released(0));

        // Awake again: a new lock for the next sleep.
        announce(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.holdsLock(); }, 5000));
        // Waking makes the watch ask for a second lock. The callback does not run again.
        EXPECT_EQ(manager.requests.size(), 2);
        EXPECT_EQ(sleeps, 1);
    }
    // The named connections are dropped after the watch's scope has ended, so later tests do not
    // reuse them.
    QDBusConnection::disconnectFromBus(QStringLiteral("calendar"));
    QDBusConnection::disconnectFromBus(QStringLiteral("login"));
}

TEST(SleepWatch, WithoutALoginManagerNothingHappens) {
    // A connection named "none" was never opened, so it is not connected: no lock is asked for and
    // holdsLock stays false.
    SleepWatch offline(QDBusConnection(QStringLiteral("none")), [] {});
    EXPECT_FALSE(offline.holdsLock());
}

#include "test_sleep_watch.moc"
