#include "autostart.h"

#include "atomic_file.h"
#include "program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
                              .arg(QuoteExecArgument(program));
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
