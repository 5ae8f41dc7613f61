#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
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

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_appName;
    QString m_desktopEntry;
    QHash<uint, std::function<void()>> m_open;
};

} // namespace pemika
