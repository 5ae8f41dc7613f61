#include "calendar/window/sleep_guard.h"

#include "private_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <utility>

using namespace pemika;
using pemika::testing::PrivateBus;

namespace {

template <typename Done> bool RunUntil(Done done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A stand-in for logind's Manager: hands out one end of a pipe per lock and keeps the other, so
// that a test sees when the calendar closes its end.
class FakeLoginManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLoginManager() override {
        for (int fd : m_kept)
            ::close(fd);
    }

    QStringList requests;

    // Whether the lock handed out last is still held by someone.
    bool lastLockHeld() const {
        if (m_kept.isEmpty())
            return false;
        pollfd p{m_kept.back(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0; // the writing end closed shows as hang-up
    }
    int locksGiven() const { return static_cast<int>(m_kept.size()); }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        requests << QStringList{what, who, why, mode}.join(u'|');
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        m_kept.append(ends[0]);
        QDBusUnixFileDescriptor handed(ends[1]); // duplicates it
        ::close(ends[1]);
        return handed;
    }

private:
    QList<int> m_kept;
};

} // namespace

TEST(SleepGuard, HoldsADelayLockAndLetsGoOnlyOnceTheWakeAlarmIsReadyThenTakesAnother) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";

    QDBusConnection logind = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-logind"));
    ASSERT_TRUE(logind.isConnected());
    FakeLoginManager manager;
    ASSERT_TRUE(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    std::function<void()> ready;
    int resumed = 0;
    {
        SleepGuard guard(
            bus.address, [&](std::function<void()> r) { ready = std::move(r); }, [&] { ++resumed; });
        ASSERT_TRUE(guard.start());
        ASSERT_TRUE(RunUntil([&] { return guard.holdsLock(); }));
        EXPECT_EQ(manager.requests, QStringList{QStringLiteral(
                                        "sleep|Pemika|Sets the wake-up alarm for the next alarm|delay")});
        EXPECT_TRUE(manager.lastLockHeld());

        const auto prepareForSleep = [&](bool start) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                                             QStringLiteral("PrepareForSleep"));
            signal << start;
            ASSERT_TRUE(logind.send(signal));
        };

        // The lock stays until the calendar says the wake-up alarm is set.
        prepareForSleep(true);
        ASSERT_TRUE(RunUntil([&] { return bool(ready); }));
        RunUntil([] { return false; }, 100);
        EXPECT_TRUE(manager.lastLockHeld());
        ready();
        EXPECT_FALSE(guard.holdsLock());
        EXPECT_TRUE(RunUntil([&] { return !manager.lastLockHeld(); }));
        EXPECT_EQ(resumed, 0);

        // Back from sleep: a new lock, and the calendar told at once.
        prepareForSleep(false);
        ASSERT_TRUE(RunUntil([&] { return guard.holdsLock() && resumed == 1; }));
        EXPECT_EQ(manager.locksGiven(), 2);
        EXPECT_TRUE(manager.lastLockHeld());

        // An answer that comes after the next resume must not drop the new lock.
        prepareForSleep(true);
        ASSERT_TRUE(RunUntil([&] { return bool(ready); }));
        std::function<void()> late = std::exchange(ready, {});
        prepareForSleep(false);
        ASSERT_TRUE(RunUntil([&] { return resumed == 2 && manager.locksGiven() == 2 && guard.holdsLock(); }));
        late();
        EXPECT_TRUE(guard.holdsLock());
    }
    // Gone with the calendar.
    EXPECT_TRUE(RunUntil([&] { return !manager.lastLockHeld(); }));
}

TEST(SleepGuard, WithoutALoginManagerItSaysSoInTheLogOnlyAndHoldsNothing) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    {
        // No bus at that address.
        SleepGuard guard(QStringLiteral("unix:path=/nonexistent/bus"), {}, {});
        EXPECT_FALSE(guard.start());
        EXPECT_FALSE(guard.holdsLock());
    }
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    // A bus, but nobody owns the login manager's name.
    SleepGuard guard(bus.address, {}, {});
    bool answered = false;
    QObject::connect(&guard, &SleepGuard::lockChanged, &guard, [&](bool held) {
        answered = true;
        EXPECT_FALSE(held);
    });
    ASSERT_TRUE(guard.start());
    EXPECT_TRUE(RunUntil([&] { return answered; }));
    EXPECT_FALSE(guard.holdsLock());
}

#include "test_sleep_guard.moc"
