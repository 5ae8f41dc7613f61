#include "autostart.h"

#include "atomic_file.h"
#include "program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace pemika {

QString AutostartFile() {
    // Not QStandardPaths: it takes a relative $XDG_CONFIG_HOME as it is, and the box would show
    // an entry under the working folder that no desktop reads.
    const QString config = XdgBaseFolder(CurrentUserEnvironment(), "XDG_CONFIG_HOME", u".config");
    return config.isEmpty() ? QString() : config + QStringLiteral("/autostart/pemika.desktop");
}

QString QuoteExecArgument(const QString& argument) {
    // Inside the quotes '"', '`', '$' and '\' take a backslash; then the value's own escapes
    // apply to the result (so a backslash ends up as four), and '%' is doubled because the
    // field codes start with it.
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        case u'%':
            value += QStringLiteral("%%");
            break;
        default:
            value += c;
        }
    }
    return u'"' + value + u'"';
}

QString AutostartExec(const QString& program) {
    // GLib and systemd's autostart generator look the Exec's first word up as a file before they
    // turn "%%" into "%", find no such file and drop the entry; systemd also refuses a program
    // whose name holds a quote. As an argument such a path is taken by every launcher, and
    // "nice -n 0" starts it unchanged. Not env: it takes an argument holding "=" for a variable
    // to set. Not "sh -c": systemd's generator keeps the backslash of the script's "\$0".
    const bool plain = std::none_of(program.cbegin(), program.cend(),
                                    [](QChar c) { return c == u'%' || c == u'"' || c == u'\''; });
    return plain ? QuoteExecArgument(program) : QStringLiteral("nice -n 0 ") + QuoteExecArgument(program);
}

QByteArray AutostartEntry(const QString& program) {
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Pemika\n"
                                         "Name[ja]=Pemika\n"
                                         "Comment=Calendar with alarms\n"
                                         "Comment[ja]=アラーム付きカレンダー\n"
                                         "Exec=%1\n"
                                         "Icon=pemika\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(AutostartExec(program));
    return entry.toUtf8();
}

QString SetAutostart(const QString& file, bool on, const QString& program) {
    if (file.isEmpty())
        return QStringLiteral("ホームフォルダが分からないため、自動起動の設定の置き場所がありません");
    if (!on) {
        if (!QFileInfo::exists(file))
            return {};
        QFile entry(file);
        if (entry.remove())
            return {};
        return QStringLiteral("自動起動の設定「%1」を削除できません: %2").arg(file, entry.errorString());
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("自動起動のフォルダ「%1」を作れません").arg(folder);
    return WriteFileAtomic(file, AutostartEntry(program));
}

} // namespace pemika
