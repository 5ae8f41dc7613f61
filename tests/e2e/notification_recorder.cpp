// A notification service for the end-to-end run: owns org.freedesktop.Notifications on the bus
// it is given and appends one line per Notify call to a file: "app|summary|body|desktop-entry",
// and one per CloseNotification to the file's ".closed" sibling: the id. Given a button's label,
// it presses that button (ActionInvoked) a second after the first notification that offers it,
// as a person would.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

class Recorder final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    Recorder(QString path, QString press) : m_path(std::move(path)), m_press(std::move(press)) {}

public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        append(m_path, appName + u'|' + summary + u'|' + body + u'|' +
                           hints.value(QStringLiteral("desktop-entry")).toString());
        const uint id = ++m_last;
        const qsizetype label = actions.indexOf(m_press);
        if (!m_press.isEmpty() && label > 0 && label % 2 == 1) {
            m_press.clear();
            const QString key = actions[label - 1];
            QTimer::singleShot(1000, this, [id, key] {
                QDBusMessage signal = QDBusMessage::createSignal(
                    QStringLiteral("/org/freedesktop/Notifications"),
                    QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
                signal << id << key;
                QDBusConnection::sessionBus().send(signal);
            });
        }
        return id;
    }
    void CloseNotification(uint id) { append(m_path + QStringLiteral(".closed"), QString::number(id)); }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }

private:
    static void append(const QString& path, const QString& line) {
        QFile out(path);
        if (out.open(QIODevice::Append))
            out.write((line + u'\n').toUtf8());
    }

    QString m_path;
    QString m_press;
    uint m_last = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: notification_recorder OUTPUT-FILE [BUTTON-LABEL]\n");
        return 2;
    }
    Recorder recorder(QString::fromLocal8Bit(argv[1]),
                      argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification_recorder: cannot own the service on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "notification_recorder.moc"
