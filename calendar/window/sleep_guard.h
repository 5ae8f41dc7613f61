#pragma once

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace pemika {

// The login manager's Manager object, for its PrepareForSleep signal: a typed proxy, so that the
// signal is connected like any Qt signal.
class Login1Manager final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";

    explicit Login1Manager(const QDBusConnection& bus, QObject* parent = nullptr);

signals:
    void PrepareForSleep(bool start);
};

// Holds the login manager's "delay" lock on sleep, so that the calendar gets a moment, before the
// computer suspends, to arm the wake-up alarm; lets go once it is armed and takes a new lock after
// the resume. Without a login manager (no system bus, no logind) it does nothing and says so in
// the log only.
class SleepGuard final : public QObject {
    Q_OBJECT
public:
    // `beforeSleep` gets a function to call once everything is ready for the sleep.
    using BeforeSleep = std::function<void(std::function<void()> ready)>;

    // `busAddress`: the bus the login manager is on; empty for the system bus.
    SleepGuard(QString busAddress, BeforeSleep beforeSleep, std::function<void()> resumed,
               QObject* parent = nullptr);
    ~SleepGuard() override;

    // Connects, listens for PrepareForSleep and asks for the lock. False without a bus.
    bool start();
    bool holdsLock() const { return m_lock.isValid(); }

signals:
    // The lock was granted (or refused: `held` false), for tests and the log.
    void lockChanged(bool held);

private:
    void onPrepareForSleep(bool sleeping);
    void takeLock();
    void releaseLock();

    QString m_address;
    BeforeSleep m_beforeSleep;
    std::function<void()> m_resumed;
    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<Login1Manager> m_manager;
    QDBusUnixFileDescriptor m_lock;
    bool m_asking = false;
    // Which sleep the pending `ready` belongs to: a late answer must not drop a newer lock.
    quint64 m_sleep = 0;
};

} // namespace pemika
