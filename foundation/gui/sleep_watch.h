#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <functional>

namespace pemika {

// Runs a function when the system is about to sleep, through the login manager's
// PrepareForSleep signal on the system bus. A delay lock, held while awake, makes the manager
// wait until the function has run (or for its own timeout). Without the manager nothing happens.
class SleepWatch final : public QObject {
    Q_OBJECT
public:
    SleepWatch(QDBusConnection bus, std::function<void()> beforeSleep, QObject* parent = nullptr);

    bool holdsLock() const { return m_lock.isValid(); }

private slots:
    void prepareForSleep(bool starting);

private:
    void takeLock();

    QDBusConnection m_bus;
    std::function<void()> m_beforeSleep;
    QDBusUnixFileDescriptor m_lock;
};

} // namespace pemika
