/*
 * Sends desktop notifications to the freedesktop notification service as asynchronous Notify
 * calls, and routes the service's ActionInvoked and NotificationClosed signals back to the
 * callbacks stored with each one. send() hands out a local handle at once and marks it unanswered;
 * when the reply brings the service's id, m_ids maps the handle to that id and m_open keeps the
 * callbacks under the id. A withdraw() that comes before the reply is remembered in
 * m_withdrawnEarly, and that notification is closed as soon as its id arrives. Entries leave
 * m_open when an action runs, when the service reports the notification closed, or on withdraw().
 */
#include "foundation/gui/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

namespace pemika {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QString appName, QString desktopEntry, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_appName(std::move(appName)),
      m_desktopEntry(std::move(desktopEntry)) {
    // Without a connection no signals are subscribed, and send() returns 0, which no real
    // notification ever gets.
    if (!m_bus.isConnected())
        return;
    // The empty service matches these signals from whichever sender emits them; the slots look
    // each id up in m_open, so ids of other programs' notifications find nothing.
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(closed(uint, uint)));
}

void DesktopNotifier::notify(const QString& summary, const QString& body, const QString& picture,
                             std::function<void()> onActivated, const QString& action) {
    // The handle is dropped: such a notification cannot be withdrawn and has no buttons beyond the
    // click on itself.
    send(summary, body, picture, Open{0, std::move(onActivated), {}}, false, action);
}

quint32 DesktopNotifier::notifyResident(const QString& summary, const QString& body, const QString& picture,
                                        QList<Desktop::NotificationAction> actions,
                                        std::function<void()> onActivated) {
    return send(summary, body, picture, Open{0, std::move(onActivated), std::move(actions)}, true,
                QStringLiteral("開く"));
}

quint32 DesktopNotifier::send(const QString& summary, const QString& body, const QString& picture, Open open,
                              bool resident, const QString& activation) {
    if (!m_bus.isConnected())
        return 0;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    if (!picture.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(picture).toString());
    // "default" is the action of a click on the notification itself.
    QStringList actions{QStringLiteral("default"), activation};
    for (const Desktop::NotificationAction& action : std::as_const(open.actions))
        actions << action.key << action.label;
    // A ringing alarm must not slip out of sight while nobody is at the screen: it stays until
    // someone acts on it, and the program takes it away when the alarm is over.
    if (resident)
        hints.insert(QStringLiteral("resident"), true);
    // 0 asks the service never to expire it; -1 leaves the timeout to the service.
    const int expiry = resident ? 0 : -1;
    // Arguments follow Notify's order: app name, replaces-id (0 for a new one), icon, summary,
    // body, actions, hints, timeout.
    call << m_appName << uint(0) << m_desktopEntry << summary << body << actions << hints << expiry;
    // Handles start at 1, so 0 never names a notification that was sent.
    const quint32 handle = ++m_lastHandle;
    open.handle = handle;
    // Marked unanswered before the call goes out, so a withdraw() right after this returns is
    // caught as early.
    m_unanswered.insert(handle);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, open = std::move(open)](QDBusPendingCallWatcher* done) {
                // Deleted later because the watcher is still emitting this signal.
                done->deleteLater();
                const QDBusPendingReply<uint> reply = *done;
                m_unanswered.remove(open.handle);
                // On an error nothing is stored, so withdraw() of this handle finds no id and does
                // nothing.
                if (reply.isError())
                    return;
                const uint id = reply.value();
                // True only when withdraw() came while the call was pending: the notification is
                // closed at once and never stored.
                if (m_withdrawnEarly.remove(open.handle)) {
                    close(id);
                    return;
                }
                m_ids.insert(open.handle, id);
                m_open.insert(id, open);
            });
    return handle;
}

void DesktopNotifier::withdraw(quint32 handle) {
    if (m_unanswered.contains(handle)) {
        m_withdrawnEarly.insert(handle);
        return;
    }
    const auto found = m_ids.constFind(handle);
    // Unknown handles (0, already closed by the service, or withdrawn before) are ignored.
    if (found == m_ids.constEnd())
        return;
    const uint id = *found;
    m_ids.erase(found);
    // Removed before closing, so the NotificationClosed signal that may follow finds nothing.
    m_open.remove(id);
    close(id);
}

void DesktopNotifier::close(uint id) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    // Nothing waits for the answer: a notification the service has dropped already is no fault.
    m_bus.asyncCall(call);
}

void DesktopNotifier::actionInvoked(uint id, const QString& action) {
    const auto found = m_open.constFind(id);
    if (found == m_open.constEnd())
        return;
    std::function<void()> run;
    // "default" is the click on the notification itself; any other key is matched against its
    // buttons.
    if (action == QStringLiteral("default")) {
        run = found->activated;
    } else {
        for (const Desktop::NotificationAction& candidate : found->actions) {
            if (candidate.key == action)
                run = candidate.run;
        }
    }
    if (!run)
        return;
    // Once only: a service may report an action again, and the alarm it was for is over.
    m_open.remove(id);
    run();
}

// The reason is ignored: however it closed, both maps forget it, so a later withdraw() does
// nothing.
void DesktopNotifier::closed(uint id, uint) {
    const auto found = m_open.constFind(id);
    if (found != m_open.constEnd()) {
        m_ids.remove(found->handle);
        m_open.erase(found);
    }
}

} // namespace pemika
