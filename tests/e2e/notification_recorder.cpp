// A notification service for the end-to-end run: owns org.freedesktop.Notifications on the bus
// it is given and appends one line per Notify call to a file: "app|summary|body|desktop-entry".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QVariantMap>

#include <cstdio>

namespace {

class Recorder final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Recorder(QString path) : m_path(std::move(path)) {}

public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int) {
        QFile out(m_path);
        if (out.open(QIODevice::Append)) {
            out.write((appName + u'|' + summary + u'|' + body + u'|' +
                       hints.value(QStringLiteral("desktop-entry")).toString() + u'\n')
                          .toUtf8());
        }
        return ++m_last;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }

private:
    QString m_path;
    uint m_last = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: notification_recorder OUTPUT-FILE\n");
        return 2;
    }
    Recorder recorder(QString::fromLocal8Bit(argv[1]));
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
