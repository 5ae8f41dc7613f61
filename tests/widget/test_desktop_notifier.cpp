// Notifications on a private session bus (a dbus-daemon of the test's own) with a notification
// service that records each call, as a desktop's would receive it.
#include "foundation/gui/desktop_notifier.h"

#include "private_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::PrivateBus;

namespace {

// It stands in for a desktop's notification service. Notify records its arguments and returns 40
// plus the number of calls so far, so the first call gets id 41, the second 42 and the third 43.
class RecordingService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as received; the replaces-id argument is not kept.
    struct Call {
        QString appName, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;
    // Ids passed to CloseNotification, in the order they arrived.
    QList<uint> closed;

public slots:
    // The unnamed second uint is the id to replace, which the recorder ignores.
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        calls.append({appName, icon, summary, body, actions, hints, timeout});
        return static_cast<uint>(40 + calls.size());
    }
    void CloseNotification(uint id) { closed.append(id); }
};

// A session bus of the test's own: the developer's desktop never sees the test's notifications.
} // namespace

TEST(DesktopNotifier, SendsTheAlarmToTheServiceAndAnActivationComesBack) {
    PrivateBus bus;
    // An empty address means no daemon is running, and every later step would fail.
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start (scripts/setup installs it)";
    // The service and client use separately named connections, so the notifier's calls travel over
    // the bus to the recorder; the same names are passed to disconnectFromBus at the end.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected());
    RecordingService recorder;
    // ExportAllSlots makes both Notify and CloseNotification callable at the standard object path.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

    // The notifier sits in an inner block, so it is destroyed before the connections are closed.
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("client"));
    int activations = 0;
    {
        DesktopNotifier notifier(client, QStringLiteral("Pemika"), QStringLiteral("pemika"));
        notifier.notify(QStringLiteral("Pemika"), QStringLiteral("07:30 起きて～"),
                        QStringLiteral("/p/sakura0.jpg"), [&] { ++activations; });
        // Notify arrives asynchronously, so the test waits up to ten seconds for the first
        // recorded call.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.calls.isEmpty(); }, 10000));
        ASSERT_EQ(recorder.calls.size(), 1);
        const RecordingService::Call& call = recorder.calls[0];
        EXPECT_EQ(call.appName, QStringLiteral("Pemika"));
        EXPECT_EQ(call.icon, QStringLiteral("pemika"));
        EXPECT_EQ(call.summary, QStringLiteral("Pemika"));
        EXPECT_EQ(call.body, QStringLiteral("07:30 起きて～"));
        EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("pemika"));
        // The local image path is sent as a file URL in the "image-path" hint.
        EXPECT_EQ(call.hints.value(QStringLiteral("image-path")).toString(),
                  QStringLiteral("file:///p/sakura0.jpg"));
        EXPECT_TRUE(call.actions.contains(QStringLiteral("default")));

        // The reply's id must be known before an activation can be matched to it.
        QTest::qWait(200);
        // Sends a signal on the service's connection from the notification path and interface, as
        // the desktop's service would send it.
        auto emitSignal = [&](const char* name, const QVariantList& arguments) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                             QStringLiteral("org.freedesktop.Notifications"),
                                                             QString::fromLatin1(name));
            signal.setArguments(arguments);
            service.send(signal);
        };
        // Id 99 was never returned to this notifier, so it must not trigger the activation.
        emitSignal("ActionInvoked", {uint(99), QStringLiteral("default")}); // another program's
        // 41 is the id the recorder returned for the first Notify.
        emitSignal("ActionInvoked", {uint(41), QStringLiteral("default")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 5000));
        emitSignal("ActionInvoked", {uint(41), QStringLiteral("default")}); // once only
        // The wait gives a second activation time to arrive, so the count of one below is
        // meaningful.
        QTest::qWait(200);
        EXPECT_EQ(activations, 1);

        // The activation under another name: a button where the desktop shows actions.
        notifier.notify(
            QStringLiteral("Pemika"), QStringLiteral("07:30"), QString(), [] {},
            QStringLiteral("すべて表示"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.calls.size() == 2; }, 10000));
        // Without a label the default action is offered as 開く; with a label, that label is offered
        // instead.
        EXPECT_EQ(recorder.calls[0].actions,
                  (QStringList{QStringLiteral("default"), QStringLiteral("開く")}));
        EXPECT_EQ(recorder.calls[1].actions,
                  (QStringList{QStringLiteral("default"), QStringLiteral("すべて表示")}));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
}

// Nothing is registered on this bus as the notification service, so the call goes unanswered and
// the callback must stay unrun.
TEST(DesktopNotifier, WithoutAServiceOrABusNothingIsSentAndNothingFails) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("lonely"));
    {
        DesktopNotifier notifier(client, QStringLiteral("Pemika"), QStringLiteral("pemika"));
        bool activated = false;
        notifier.notify(QStringLiteral("Pemika"), QStringLiteral("07:30"), QString(),
                        [&] { activated = true; });
        QTest::qWait(300);
        EXPECT_FALSE(activated);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));

    // No connection named "none" has been opened, so this notifier has an unconnected bus; notify
    // must simply return.
    DesktopNotifier offline(QDBusConnection(QStringLiteral("none")), QStringLiteral("Pemika"),
                            QStringLiteral("pemika"));
    offline.notify(QStringLiteral("Pemika"), QStringLiteral("07:30"), QString(), [] {});
}

// A ringing alarm's notice: resident, never expiring, with its buttons; a button runs its own
// action once, and withdrawing closes it, even when that comes before the service answered.
TEST(DesktopNotifier, AResidentNoticeStaysOffersItsButtonsAndIsWithdrawn) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start (scripts/setup installs it)";
    // These connection names differ from those of the first test.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("service2"));
    RecordingService recorder;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("client2"));
    auto emitSignal = [&](const char* name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QString::fromLatin1(name));
        signal.setArguments(arguments);
        service.send(signal);
    };
    {
        DesktopNotifier notifier(client, QStringLiteral("Pemika"), QStringLiteral("pemika"));
        // Collects the keys of the callbacks that ran, in order.
        QStringList ran;
        // The action list is built afresh for each of the two notifyResident calls.
        const auto actions = [&ran] {
            return QList<Desktop::NotificationAction>{{QStringLiteral("snooze"),
                                                       QStringLiteral("5分後にもう一度"),
                                                       [&ran] { ran.append(QStringLiteral("snooze")); }},
                                                      {QStringLiteral("stop"), QStringLiteral("止める"),
                                                       [&ran] { ran.append(QStringLiteral("stop")); }}};
        };
        // notifyResident returns a nonzero handle at once, before the service has answered;
        // withdraw takes that handle.
        const quint32 first =
            notifier.notifyResident(QStringLiteral("Pemika"), QStringLiteral("07:30 起きて"), QString(),
                                    actions(), [&ran] { ran.append(QStringLiteral("open")); });
        EXPECT_NE(first, 0u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.calls.isEmpty(); }, 10000));
        const RecordingService::Call& call = recorder.calls[0];
        EXPECT_EQ(call.timeout, 0);
        EXPECT_TRUE(call.hints.value(QStringLiteral("resident")).toBool());
        // The default action and its label come first, then each action's key and label in the
        // order given.
        EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("開く"),
                                             QStringLiteral("snooze"), QStringLiteral("5分後にもう一度"),
                                             QStringLiteral("stop"), QStringLiteral("止める")}));
        // The service's reply, with id 41, must reach the notifier before a signal for that id can
        // be matched.
        QTest::qWait(200);
        emitSignal("ActionInvoked", {uint(41), QStringLiteral("snooze")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 5000));
        emitSignal("ActionInvoked", {uint(41), QStringLiteral("stop")}); // the alarm is put off already
        QTest::qWait(200);
        // Only the first button pressed on a notice runs its action.
        EXPECT_EQ(ran, QStringList{QStringLiteral("snooze")});
        notifier.withdraw(first);
        // Withdrawing the handle reaches the service as CloseNotification with the service's own
        // id, 41.
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.closed == QList<uint>{41}; }, 5000));

        // An ordinary notification keeps its expiry and its one button.
        notifier.notify(QStringLiteral("Pemika"), QStringLiteral("08:00"), QString(), [] {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.calls.size() == 2; }, 5000));
        // An ordinary notice is sent with timeout −1 and without the resident hint.
        EXPECT_EQ(recorder.calls[1].timeout, -1);
        EXPECT_FALSE(recorder.calls[1].hints.contains(QStringLiteral("resident")));

        // Withdrawn before the service answered: closed as soon as its id is known.
        notifier.withdraw(notifier.notifyResident(QStringLiteral("Pemika"), QStringLiteral("08:30"),
                                                  QString(), actions(), {}));
        // The third Notify gets id 43; the earlier withdraw is carried out once that id arrives.
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.closed == (QList<uint>{41, 43}); }, 5000));
        notifier.withdraw(first); // gone already
        QTest::qWait(200);
        // The second withdraw of the first notice sends no further close.
        EXPECT_EQ(recorder.closed, (QList<uint>{41, 43}));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("client2"));
    // The named connections are closed only after the notifier's block has ended.
    QDBusConnection::disconnectFromBus(QStringLiteral("service2"));
}

#include "test_desktop_notifier.moc"
