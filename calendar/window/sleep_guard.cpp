/*
 * Holds a delay lock on sleep from the login manager over D-Bus: start connects to the system bus
 * or a given address, listens for PrepareForSleep and asks for the lock without waiting. When
 * sleep begins, the before-sleep callback runs and its ready function drops the lock. After the
 * resume, a new lock is requested.
 */
#include "calendar/window/sleep_guard.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace pemika {

Login1Manager::Login1Manager(const QDBusConnection& bus, QObject* parent)
    : QDBusAbstractInterface(QString::fromLatin1(kService), QString::fromLatin1(kPath), kInterface, bus,
                             parent) {}

SleepGuard::SleepGuard(QString busAddress, BeforeSleep beforeSleep, std::function<void()> resumed,
                       QObject* parent)
    : QObject(parent), m_address(std::move(busAddress)), m_beforeSleep(std::move(beforeSleep)),
      m_resumed(std::move(resumed)) {}

SleepGuard::~SleepGuard() {
    m_manager.reset();
    m_bus.reset();
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

bool SleepGuard::start() {
    if (m_bus)
        return m_bus->isConnected();
    if (m_address.isEmpty()) {
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::systemBus());
    } else {
        // A connection to an address needs a name unique in the process; the object's address
        // gives one, and the destructor disconnects by that name.
        m_connectionName = QStringLiteral("pemika-sleep-guard-%1").arg(reinterpret_cast<quintptr>(this));
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_connectionName));
    }
    if (!m_bus->isConnected()) {
        qInfo(
            "No bus to the login manager (%s): the wake-up alarm is not re-armed before the computer sleeps",
            qUtf8Printable(m_bus->lastError().message()));
        return false;
    }
    m_manager = std::make_unique<Login1Manager>(*m_bus);
    connect(m_manager.get(), &Login1Manager::PrepareForSleep, this, &SleepGuard::onPrepareForSleep);
    takeLock();
    return true;
}

void SleepGuard::takeLock() {
    // Skipped before start, while a lock is held, or while a request is still pending, so at most
    // one Inhibit call is out at a time.
    if (!m_manager || m_lock.isValid() || m_asking)
        return;
    m_asking = true;
    // Asked without waiting: the window thread never blocks on the bus.
    const QDBusPendingCall call = m_manager->asyncCall(
        QStringLiteral("Inhibit"), QStringLiteral("sleep"), QStringLiteral("Pemika"),
        QStringLiteral("Sets the wake-up alarm for the next alarm"), QStringLiteral("delay"));
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError()) {
            qInfo("The login manager gave no sleep lock (%s): the wake-up alarm is not re-armed before "
                  "the computer sleeps",
                  qUtf8Printable(reply.error().message()));
            emit lockChanged(false);
            return;
        }
        m_lock = reply.value();
        emit lockChanged(m_lock.isValid());
    });
}

void SleepGuard::releaseLock() {
    if (!m_lock.isValid())
        return;
    // Closing the descriptor is what lets the sleep go on.
    m_lock = QDBusUnixFileDescriptor();
    emit lockChanged(false);
}

void SleepGuard::onPrepareForSleep(bool sleeping) {
    if (sleeping) {
        // Each sleep gets a new number, so a ready from an earlier sleep finds m_sleep changed and
        // keeps the lock; for example, sleep 1's ready arriving after the resume (m_sleep 2)
        // releases nothing.
        const quint64 sleep = ++m_sleep;
        if (!m_beforeSleep) {
            releaseLock();
            return;
        }
        m_beforeSleep([this, sleep] {
            if (sleep == m_sleep)
                releaseLock();
        });
        return;
    }
    // Advancing on resume too makes a ready still pending from the sleep that just ended stale, so
    // it cannot drop the lock taken next.
    ++m_sleep;
    takeLock();
    if (m_resumed)
        m_resumed();
}

} // namespace pemika
