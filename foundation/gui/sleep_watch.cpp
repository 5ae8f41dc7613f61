/*
 * Subscribes to the login manager's PrepareForSleep signal and keeps a sleep delay lock, a file
 * descriptor asked for without blocking. When sleep is announced it runs the callback and drops
 * the lock; when waking is announced it asks for a new lock, so the next sleep finds one held
 * again.
 */
#include "foundation/gui/sleep_watch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace pemika {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

SleepWatch::SleepWatch(QDBusConnection bus, std::function<void()> beforeSleep, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_beforeSleep(std::move(beforeSleep)) {
    // Without a connected bus neither the signal nor the lock is set up, and the callback never
    // runs.
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this,
                  SLOT(prepareForSleep(bool)));
    takeLock();
}

void SleepWatch::takeLock() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Pemika") << QStringLiteral("アラームの記録")
         << QStringLiteral("delay");
    // Never waited for: the start and the window thread must not stall on the bus.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
        // A failed call leaves no lock: the system then sleeps without waiting, though the
        // callback still runs when the signal arrives.
        if (!reply.isError())
            m_lock = reply.value();
        done->deleteLater();
    });
}

void SleepWatch::prepareForSleep(bool starting) {
    if (!starting) {
        takeLock();
        return;
    }
    if (m_beforeSleep)
        m_beforeSleep();
    // Closing the lock's descriptor lets the system sleep.
    m_lock = QDBusUnixFileDescriptor();
}

} // namespace pemika
