#include "foundation/gui/wallpaper_backends.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

namespace pemika {
namespace {

// gsettings may wait for the settings service; the window thread must not wait for long.
constexpr int kProgramTimeoutMs = 5000;

const struct {
    const char16_t* name;
    WallpaperBackend backend;
} kDesktops[] = {
    {u"GNOME", WallpaperBackend::Gnome},
    {u"GNOME-Classic", WallpaperBackend::Gnome},
    {u"GNOME-Flashback", WallpaperBackend::Gnome},
    {u"Unity", WallpaperBackend::Gnome},
    {u"Budgie", WallpaperBackend::Gnome},
    {u"Pantheon", WallpaperBackend::Gnome},
    {u"X-Cinnamon", WallpaperBackend::Cinnamon},
    {u"Cinnamon", WallpaperBackend::Cinnamon},
    {u"MATE", WallpaperBackend::Mate},
    {u"KDE", WallpaperBackend::Kde},
    {u"XFCE", WallpaperBackend::Xfce},
};

// In the order they are tried when the desktop is none of the above.
constexpr WallpaperBackend kBareX[] = {WallpaperBackend::Feh, WallpaperBackend::Hsetroot,
                                       WallpaperBackend::Xwallpaper};

QString FileUri(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QStringList Gsettings(const char16_t* schema, const char16_t* key, const QString& value) {
    return {QStringLiteral("set"), QString::fromUtf16(schema), QString::fromUtf16(key),
            GVariantString(value)};
}

#ifndef Q_OS_WIN
struct Ran {
    QString error;
    QString output;
};

Ran RunProgram(const QString& program, const QStringList& arguments) {
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        return {program + QStringLiteral(" is not installed"), {}};
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(kProgramTimeoutMs))
        return {QStringLiteral("%1 could not be started: %2").arg(executable, process.errorString()), {}};
    if (!process.waitForFinished(kProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {QStringLiteral("%1 did not finish within %2 s").arg(executable).arg(kProgramTimeoutMs / 1000),
                {}};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {QStringLiteral("%1 crashed").arg(executable), {}};
    if (process.exitCode() != 0) {
        const QString said =
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(u'\n', 0, 0);
        return {QStringLiteral("%1 ended with code %2%3")
                    .arg(executable)
                    .arg(process.exitCode())
                    .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said),
                {}};
    }
    return {{}, QString::fromLocal8Bit(process.readAllStandardOutput())};
}
#endif

} // namespace

WallpaperSession CurrentWallpaperSession() {
    WallpaperSession session;
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // Under Wayland an X display is only a compatibility layer whose root window nobody sees.
    session.x11Display =
        !qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariable("XDG_SESSION_TYPE").compare(u"wayland", Qt::CaseInsensitive) != 0;
    session.installed = [](const QString& program) {
        return !QStandardPaths::findExecutable(program).isEmpty();
    };
    return session;
}

WallpaperBackend ChooseWallpaperBackend(const WallpaperSession& session) {
    const auto installed = [&session](WallpaperBackend backend) {
        return session.installed && session.installed(WallpaperProgram(backend));
    };
    for (const QString& name : session.currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        for (const auto& desktop : kDesktops) {
            if (name.trimmed().compare(QString::fromUtf16(desktop.name), Qt::CaseInsensitive) == 0 &&
                installed(desktop.backend))
                return desktop.backend;
        }
    }
    if (session.x11Display) {
        for (WallpaperBackend backend : kBareX) {
            if (installed(backend))
                return backend;
        }
    }
    return WallpaperBackend::None;
}

QString WallpaperProgram(WallpaperBackend backend) {
    switch (backend) {
    case WallpaperBackend::Gnome:
    case WallpaperBackend::Cinnamon:
    case WallpaperBackend::Mate:
        return QStringLiteral("gsettings");
    case WallpaperBackend::Kde:
        return QStringLiteral("plasma-apply-wallpaperimage");
    case WallpaperBackend::Xfce:
        return QStringLiteral("xfconf-query");
    case WallpaperBackend::Feh:
        return QStringLiteral("feh");
    case WallpaperBackend::Hsetroot:
        return QStringLiteral("hsetroot");
    case WallpaperBackend::Xwallpaper:
        return QStringLiteral("xwallpaper");
    case WallpaperBackend::None:
        break;
    }
    return {};
}

QList<WallpaperCommand> WallpaperCommands(WallpaperBackend backend, const QString& path,
                                          const QString& xfceListing) {
    switch (backend) {
    case WallpaperBackend::Gnome:
        // Both pictures: with only the light one set, a desktop in dark style keeps its old one.
        return {{Gsettings(u"org.gnome.desktop.background", u"picture-uri", FileUri(path))},
                {Gsettings(u"org.gnome.desktop.background", u"picture-uri-dark", FileUri(path)), false}};
    case WallpaperBackend::Cinnamon:
        return {{Gsettings(u"org.cinnamon.desktop.background", u"picture-uri", FileUri(path))}};
    case WallpaperBackend::Mate:
        return {{Gsettings(u"org.mate.background", u"picture-filename", path)}};
    case WallpaperBackend::Kde:
        return {{{path}}};
    case WallpaperBackend::Xfce: {
        QList<WallpaperCommand> commands;
        for (const QString& property : XfceLastImageProperties(xfceListing))
            commands.append({{QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                              property, QStringLiteral("-s"), path}});
        return commands;
    }
    // Stretched over the screen, as the picture was chosen to fill it.
    case WallpaperBackend::Feh:
        // No ~/.fehbg: the wallpaper is set again at every start and every new day.
        return {{{QStringLiteral("--no-fehbg"), QStringLiteral("--bg-scale"), path}}};
    case WallpaperBackend::Hsetroot:
        return {{{QStringLiteral("-fill"), path}}};
    case WallpaperBackend::Xwallpaper:
        return {{{QStringLiteral("--stretch"), path}}};
    case WallpaperBackend::None:
        break;
    }
    return {};
}

QStringList XfceListArguments() {
    return {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")};
}

QStringList XfceLastImageProperties(const QString& listing) {
    QStringList properties;
    for (const QString& line : listing.split(u'\n')) {
        const QString property = line.trimmed();
        if (property.startsWith(u"/backdrop/") && property.endsWith(u"/last-image"))
            properties.append(property);
    }
    return properties;
}

QString GVariantString(const QString& text) {
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'\'':
            quoted += QStringLiteral("\\'");
            break;
        case u'\n':
            quoted += QStringLiteral("\\n");
            break;
        case u'\r':
            quoted += QStringLiteral("\\r");
            break;
        case u'\t':
            quoted += QStringLiteral("\\t");
            break;
        default:
            quoted += c;
        }
    }
    return quoted + u'\'';
}

#ifdef Q_OS_WIN

QString SetDesktopWallpaper(const QString& path) {
    std::wstring native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // Stored in the user's profile, and every window is told.
    if (SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, native.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return {};
    return QStringLiteral("the system refused the picture (error %1)").arg(GetLastError());
}

#else

QString SetDesktopWallpaper(const QString& path) {
    // An absolute path can never be taken for one of the programs' options.
    const QString picture = QFileInfo(path).absoluteFilePath();
    const WallpaperSession session = CurrentWallpaperSession();
    const WallpaperBackend backend = ChooseWallpaperBackend(session);
    if (backend == WallpaperBackend::None) {
        QStringList looked;
        for (const auto& desktop : kDesktops) {
            if (const QString program = WallpaperProgram(desktop.backend); !looked.contains(program))
                looked.append(program);
        }
        for (WallpaperBackend bare : kBareX)
            looked.append(WallpaperProgram(bare));
        return QStringLiteral("no program for this desktop (XDG_CURRENT_DESKTOP \"%1\", %2) is installed; "
                              "looked for %3")
            .arg(session.currentDesktop,
                 session.x11Display ? QStringLiteral("an X display") : QStringLiteral("no X display"),
                 looked.join(QStringLiteral(", ")));
    }
    const QString program = WallpaperProgram(backend);
    QString listing;
    if (backend == WallpaperBackend::Xfce) {
        const Ran listed = RunProgram(program, XfceListArguments());
        if (!listed.error.isEmpty())
            return listed.error;
        listing = listed.output;
    }
    const QList<WallpaperCommand> commands = WallpaperCommands(backend, picture, listing);
    if (commands.isEmpty())
        return QStringLiteral("%1 names no last-image property of the desktop").arg(program);
    for (const WallpaperCommand& command : commands) {
        const Ran ran = RunProgram(program, command.arguments);
        if (!ran.error.isEmpty() && command.required)
            return ran.error;
    }
    return {};
}

#endif

} // namespace pemika
