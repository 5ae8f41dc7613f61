#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pemika {

// The programs that set the desktop wallpaper, one per kind of desktop. The choice is made in
// ChooseWallpaperBackend only; everything else here turns a choice into argument lists.
enum class WallpaperBackend {
    None,
    Gnome,    // gsettings, org.gnome.desktop.background: GNOME, Unity, Budgie, Pantheon
    Cinnamon, // gsettings, org.cinnamon.desktop.background
    Mate,     // gsettings, org.mate.background
    Kde,      // plasma-apply-wallpaperimage
    Xfce,     // xfconf-query, every monitor's and workspace's last-image
    Feh,      // a bare X session: the root window's picture
    Hsetroot,
    Xwallpaper,
};

// What the choice depends on: the session's desktop and what is installed.
struct WallpaperSession {
    // XDG_CURRENT_DESKTOP: names separated by ":", the most specific first ("ubuntu:GNOME").
    QString currentDesktop;
    // An X display whose root window a bare-X program can paint.
    bool x11Display = false;
    // Whether a program of that name can be found on PATH.
    std::function<bool(const QString& program)> installed;
};

// The running session, read from the environment and PATH.
WallpaperSession CurrentWallpaperSession();

// The first desktop name with a known backend whose program is installed; else, on an X
// display, the first of feh, hsetroot and xwallpaper that is installed; else None.
WallpaperBackend ChooseWallpaperBackend(const WallpaperSession& session);

// The program a backend runs, as found on PATH; empty for None.
QString WallpaperProgram(WallpaperBackend backend);

struct WallpaperCommand {
    QStringList arguments;
    // False for a step that older releases of the desktop lack: its failure is no failure of the
    // whole (GNOME before 42 has no dark picture).
    bool required = true;
};

// The runs of WallpaperProgram(backend) that make the picture at the absolute `path` the
// wallpaper. Xfce needs the property names its settings hold: `xfceListing` is the output of
// XfceListArguments().
QList<WallpaperCommand> WallpaperCommands(WallpaperBackend backend, const QString& path,
                                          const QString& xfceListing = QString());

// Lists the properties of XFCE's desktop channel, one per line.
QStringList XfceListArguments();
// The listed properties that name a monitor's and workspace's picture.
QStringList XfceLastImageProperties(const QString& listing);

// `text` in GVariant's text form, which gsettings parses: a string that looks like another
// type ("'x'", "true", "[1]") would otherwise not be stored as written.
QString GVariantString(const QString& text);

// Sets the desktop wallpaper of the running session without making the window thread wait for
// the desktop's programs: they run one after another in the background, each started with an
// argument list, never through a shell. One picture is set at a time; a picture asked for
// meanwhile waits, and of several waiting only the latest is set.
class WallpaperSetter final {
public:
    // Hears of a failure found once the programs have run: the picture and what failed.
    using Report = std::function<void(const QString& path, const QString& error)>;

    explicit WallpaperSetter(Report report);
    // Gives a running program a moment to finish, so a wallpaper asked for is not cut off.
    ~WallpaperSetter();

    WallpaperSetter(const WallpaperSetter&) = delete;
    WallpaperSetter& operator=(const WallpaperSetter&) = delete;

    // Empty when the picture is being set (or waits its turn); else why it cannot be: the
    // picture cannot be read, or no program of this desktop is installed.
    QString Set(const QString& path);
    // Runs until every picture asked for has been dealt with; false when the time ran out.
    bool WaitForDone(int ms);

private:
    struct Job;
    // Starts setting `path` with the backend just chosen for it.
    void begin(const QString& path, WallpaperBackend backend);
    void runStep();
    void stepFinished(const QString& error, const QString& output);
    void finish(const QString& error);

    Report m_report;
    QString m_pending;
    std::unique_ptr<Job> m_job;
    QObject m_processes; // owns every program started, the finished ones until they are deleted
};

} // namespace pemika
