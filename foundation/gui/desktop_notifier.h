#pragma once

#include "foundation/desktop.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace pemika {

// Desktop notifications through the freedesktop notification service on the session bus. The
// calls never wait for the bus: an alarm's start must not stall on a slow or absent service.
// Where no service (or no bus) is, nothing is shown and nothing fails.
class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    // `desktopEntry` names the program's desktop entry ("pemika"): the desktop takes the program's
    // name and icon from it.
    DesktopNotifier(QDBusConnection bus, QString appName, QString desktopEntry, QObject* parent = nullptr);

    // `picture` is a file path or empty. `onActivated` runs when the user activates the
    // notification; `action` names that activation where the desktop shows it as a button.
    void notify(const QString& summary, const QString& body, const QString& picture,
                std::function<void()> onActivated, const QString& action = QStringLiteral("開く"));
    // One that stays (the `resident` hint, no expiry) until acted on or withdrawn, with `actions`
    // as its buttons. Returns the handle withdraw() takes, known before the service answers.
    quint32 notifyResident(const QString& summary, const QString& body, const QString& picture,
                           QList<Desktop::NotificationAction> actions, std::function<void()> onActivated);
    void withdraw(quint32 handle);

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    struct Open {
        quint32 handle = 0;
        std::function<void()> activated;
        QList<Desktop::NotificationAction> actions;
    };
    void close(uint id);
    // `activation` names the click on the notification itself where the desktop shows it.
    quint32 send(const QString& summary, const QString& body, const QString& picture, Open open,
                 bool resident, const QString& activation);

    QDBusConnection m_bus;
    QString m_appName;
    QString m_desktopEntry;
    // By the service's id.
    QHash<uint, Open> m_open;
    // The service's id of each handle, once it answered; a handle withdrawn before is closed then.
    QHash<quint32, uint> m_ids;
    QSet<quint32> m_unanswered;
    QSet<quint32> m_withdrawnEarly;
    quint32 m_lastHandle = 0;
};

} // namespace pemika
