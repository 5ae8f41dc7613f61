/*
 * Checks which program QtDesktop::SetWallpaper runs for each session, and with which arguments. It
 * looks at XDG_CURRENT_DESKTOP, DISPLAY and XDG_SESSION_TYPE, with PATH pointing only at a
 * temporary folder of sh scripts. Each script appends its name and arguments to calls.log, then
 * runs a body the test supplies, so the log shows exactly what ran. SetWallpaperIn ties the steps
 * together: it sets the variables through Environment, which restores them when it is destroyed.
 * It then calls SetWallpaper, waits with WaitForWallpaper and captures stderr. The picture's path
 * carries spaces, quotes, "$" and a backslash, so any quoting slip shows up as a changed argument.
 */
#include "foundation/gui/qt_desktop.h"
#include "foundation/gui/wallpaper_backends.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace pemika;

namespace {

// Real bitmaps, as the desktop's programs are given only pictures that can be read.
const QTemporaryDir& Pictures() {
    // A function-local static, made on first use and kept until the process ends. Every picture
    // written lands in one folder that outlives each test.
    static const QTemporaryDir dir;
    return dir;
}
QString WritePicture(const QString& name) {
    const QString path = Pictures().filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An 8x8 red RGB32 image saved as BMP, so the file is a bitmap that can actually be read.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // EXPECT rather than ASSERT, because ASSERT macros can only be used in functions returning
    // void.
    EXPECT_TRUE(image.save(path, "BMP")) << path.toStdString();
    return path;
}

// Spaces, quotes, "$" and a backslash: nothing of it may reach a shell or change what runs.
const QString kPicture = WritePicture(QStringLiteral("pics dir/it's \"odd\" $HOME\\x.bmp"));
// The same in a file URI, quoted for gsettings. The folder's own name needs no escapes.
const QString kPictureUri =
    QStringLiteral("'file://%1/pics%20dir/it\\'s%20%22odd%22%20$HOME%5Cx.bmp'").arg(Pictures().path());

// What the xfconf-query script prints for -l. It holds two last-image properties on different
// monitors and workspaces, plus two other keys that must be left alone.
const QString kXfceListing = QStringLiteral("/backdrop/screen0/monitorVirtual1/workspace0/image-style\n"
                                            "/backdrop/screen0/monitorVirtual1/workspace0/last-image\n"
                                            "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"
                                            "/desktop-icons/style\n");

// The variables the choice reads, set for one test and put back after it.
class Environment {
public:
    // Only these four variables are saved by the constructor and put back by the destructor.
    static constexpr const char* kNames[] = {"PATH", "XDG_CURRENT_DESKTOP", "DISPLAY", "XDG_SESSION_TYPE"};

    // Unset and empty are kept apart: nullopt records an unset variable, so restoring unsets it
    // rather than setting it to an empty value.
    Environment() {
        for (const char* name : kNames)
            m_saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    ~Environment() {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (m_saved[i])
                qputenv(kNames[i], *m_saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    // A null QString unsets the variable, while an empty non-null one sets it to empty. This is
    // why Session and sessionType use null to mean unset.
    static void set(const char* name, const QString& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }

private:
    std::vector<std::optional<QByteArray>> m_saved;
};

// A folder that is the whole PATH, holding stand-ins that write their name and arguments, one run
// a line, arguments separated by a unit separator, and then do what the test asked.
class StandIns {
public:
    // Writes an executable sh script named after the program. Each run appends the name, then each
    // argument behind a \037 unit separator, then a newline, and then runs the body. Arguments go
    // through printf '%s', so their contents are never read as format or shell text. With an empty
    // body the last command is the newline's printf, so the script exits 0. The program name and
    // the log path sit inside single quotes and must not contain one.
    void add(const QString& program, const QString& body = QString()) {
        const QString file = m_bin.filePath(program);
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        const QString log = m_bin.filePath(QStringLiteral("calls.log"));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "printf '%s' '%1' >> '%2'\n"
                                    "for a in \"$@\"; do printf '\\037%s' \"$a\" >> '%2'; done\n"
                                    "printf '\\n' >> '%2'\n"
                                    "%3\n")
                         .arg(program, log, body)
                         .toUtf8());
        script.close();
        // Owner-only read, write and execute, which is enough for the shell to run it from PATH.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString folder() const { return m_bin.path(); }
    // One entry per run, with the separators turned into '|' so it compares with Line's form. A
    // missing log, meaning nothing ran, gives an empty list.
    QStringList calls() const {
        QFile log(m_bin.filePath(QStringLiteral("calls.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList runs = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (QString& run : runs)
            run.replace(QChar(0x1f), u'|');
        return runs;
    }

private:
    QTemporaryDir m_bin;
};

// Each program in installed gets a script in the PATH folder. The test can add others itself
// beforehand.
struct Session {
    QString desktop; // XDG_CURRENT_DESKTOP; null for unset
    QString display; // null for unset
    QStringList installed;
};

// Sets the session up, calls the Qt desktop's SetWallpaper, and hands back what it said.
struct Outcome {
    bool set = false;
    std::string calls; // one run a line
    std::string said;
};

// A script the test already added keeps its own body, because existing files are not rewritten.
// PATH holds only the scripts folder, so no real program can be found. With several pictures, set
// holds the result of the last call. Stderr capture starts after QtDesktop is constructed, so said
// holds only what setting and waiting printed. The variables are restored when environment goes
// out of scope on return.
Outcome SetWallpaperIn(const Session& session, StandIns& standIns, const QString& sessionType = QString(),
                       const QStringList& pictures = {kPicture}) {
    Environment environment;
    for (const QString& program : session.installed) {
        if (!QFile::exists(standIns.folder() + u'/' + program))
            standIns.add(program);
    }
    Environment::set("PATH", standIns.folder());
    Environment::set("XDG_CURRENT_DESKTOP", session.desktop);
    Environment::set("DISPLAY", session.display);
    Environment::set("XDG_SESSION_TYPE", sessionType);
    QtDesktop desktop(QStringLiteral("Pemika"));
    testing::internal::CaptureStderr();
    Outcome outcome;
    for (const QString& picture : pictures)
        outcome.set = desktop.SetWallpaper(picture);
    EXPECT_TRUE(desktop.WaitForWallpaper(10000));
    outcome.said = testing::internal::GetCapturedStderr();
    outcome.calls = standIns.calls().join(u'\n').toStdString();
    return outcome;
}

// Builds a run in the form calls() gives, e.g. Line("feh", {"--bg-scale", p}) is
// "feh|--bg-scale|p".
QString Line(const QString& program, const QStringList& arguments) {
    return (QStringList{program} + arguments).join(u'|');
}

std::string Lines(const QStringList& runs) {
    return runs.join(u'\n').toStdString();
}

} // namespace

// Each case installs some programs and names the runs expected, in order. bareX lists the X root
// tools by preference. The feh, hsetroot and xwallpaper cases drop them one at a time from the
// front to show that order. Other cases show that a desktop's own program wins even when X tools
// exist, and that "ubuntu:GNOME" is matched by its second name.
TEST(WallpaperBackends, EachDesktopRunsItsOwnProgramWithThePathAsOneArgument) {
    const QString gnome = QStringLiteral("org.gnome.desktop.background");
    const QString set = QStringLiteral("set");
    const QString gsettings = QStringLiteral("gsettings");
    const QString display = QStringLiteral(":7");
    const QStringList bareX = {QStringLiteral("feh"), QStringLiteral("hsetroot"),
                               QStringLiteral("xwallpaper")};
    const struct {
        const char* what;
        Session session;
        QStringList expected;
    } cases[] = {
        {"GNOME: the light and the dark picture",
         {QStringLiteral("GNOME"), display, QStringList{gsettings} + bareX},
         {Line(gsettings, {set, gnome, QStringLiteral("picture-uri"), kPictureUri}),
          Line(gsettings, {set, gnome, QStringLiteral("picture-uri-dark"), kPictureUri})}},
        {"a GNOME relative names GNOME second",
         {QStringLiteral("ubuntu:GNOME"), QString(), {gsettings}},
         {Line(gsettings, {set, gnome, QStringLiteral("picture-uri"), kPictureUri}),
          Line(gsettings, {set, gnome, QStringLiteral("picture-uri-dark"), kPictureUri})}},
        {"Cinnamon has its own schema",
         {QStringLiteral("X-Cinnamon"), QString(), {gsettings}},
         {Line(gsettings, {set, QStringLiteral("org.cinnamon.desktop.background"),
                           QStringLiteral("picture-uri"), kPictureUri})}},
        {"MATE takes a plain path, quoted for gsettings",
         {QStringLiteral("MATE"), QString(), {gsettings}},
         {Line(gsettings,
               {set, QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"),
                QStringLiteral("'%1/pics dir/it\\'s \"odd\" $HOME\\\\x.bmp'").arg(Pictures().path())})}},
        {"KDE Plasma",
         {QStringLiteral("KDE"), display, {QStringLiteral("plasma-apply-wallpaperimage"), gsettings}},
         {Line(QStringLiteral("plasma-apply-wallpaperimage"), {kPicture})}},
        {"a bare X session prefers feh",
         {QString(), display, bareX},
         {Line(QStringLiteral("feh"),
               {QStringLiteral("--no-fehbg"), QStringLiteral("--bg-scale"), kPicture})}},
        {"then hsetroot",
         {QStringLiteral("i3"), display, bareX.mid(1)},
         {Line(QStringLiteral("hsetroot"), {QStringLiteral("-fill"), kPicture})}},
        {"then xwallpaper",
         {QString(), display, bareX.mid(2)},
         {Line(QStringLiteral("xwallpaper"), {QStringLiteral("--stretch"), kPicture})}},
        {"a desktop whose program is missing falls back to the X root",
         {QStringLiteral("KDE"), display, {QStringLiteral("hsetroot")}},
         {Line(QStringLiteral("hsetroot"), {QStringLiteral("-fill"), kPicture})}},
    };
    // Each case gets a fresh scripts folder, so the logs of different cases never mix.
    for (const auto& c : cases) {
        StandIns standIns;
        const Outcome outcome = SetWallpaperIn(c.session, standIns);
        EXPECT_TRUE(outcome.set) << c.what << ": " << outcome.said;
        EXPECT_EQ(outcome.calls, Lines(c.expected)) << c.what;
        // A program that exits 0 leaves stderr empty.
        EXPECT_EQ(outcome.said, "") << c.what;
    }
}

// The script prints the listing only for a run whose arguments include -l as a separate word. The
// case pattern pads $* with spaces so "-l" cannot match inside another argument. After the listing
// comes one -s run per last-image property, in listing order. The other keys in the listing are
// not touched.
TEST(WallpaperBackends, XfceSetsEveryMonitorsAndWorkspacesLastImage) {
    StandIns standIns;
    standIns.add(QStringLiteral("xfconf-query"),
                 QStringLiteral("case \" $* \" in *\" -l \"*) printf '%1' ;; esac").arg(kXfceListing));
    const Outcome outcome = SetWallpaperIn({QStringLiteral("XFCE"), QString(), {}}, standIns);
    EXPECT_TRUE(outcome.set) << outcome.said;
    const QString channel = QStringLiteral("xfconf-query|-c|xfce4-desktop|");
    const QString monitors = QStringLiteral("/backdrop/screen0/monitor");
    EXPECT_EQ(outcome.calls, Lines({channel + QStringLiteral("-l"),
                                    channel + QStringLiteral("-p|") + monitors +
                                        QStringLiteral("Virtual1/workspace0/last-image|-s|") + kPicture,
                                    channel + QStringLiteral("-p|") + monitors +
                                        QStringLiteral("HDMI-1/workspace1/last-image|-s|") + kPicture}));
}

// Three sessions where nothing fits. KDE has no plasma program and no DISPLAY, so gsettings and
// hsetroot, though installed, go unused. An unknown desktop has a display but no X tool. A sway
// session has DISPLAY and feh, but XDG_SESSION_TYPE is wayland, so the X root is skipped. Each
// returns false, runs nothing, and prints exactly one line.
TEST(WallpaperBackends, NothingRunsWhenNoBackendExists) {
    const struct {
        const char* what;
        Session session;
        QString sessionType;
    } cases[] = {
        {"KDE without its program and no X display",
         {QStringLiteral("KDE"), QString(), {QStringLiteral("gsettings"), QStringLiteral("hsetroot")}},
         QString()},
        {"an unknown desktop without any X program",
         {QStringLiteral("i3"), QStringLiteral(":7"), {}},
         QString()},
        {"an X display that only serves a Wayland session",
         {QStringLiteral("sway"), QStringLiteral(":7"), {QStringLiteral("feh")}},
         QStringLiteral("wayland")},
    };
    for (const auto& c : cases) {
        StandIns standIns;
        const Outcome outcome = SetWallpaperIn(c.session, standIns, c.sessionType);
        EXPECT_FALSE(outcome.set) << c.what;
        EXPECT_EQ(outcome.calls, "") << c.what;
        // One line, naming the picture.
        EXPECT_EQ(outcome.said.rfind("no wallpaper could be set: " + kPicture.toStdString() + ": ", 0), 0u)
            << c.what << ": " << outcome.said;
        EXPECT_EQ(std::count(outcome.said.begin(), outcome.said.end(), '\n'), 1) << c.what;
    }
}

// The script writes to stderr and exits with code 2.
TEST(WallpaperBackends, AFailingProgramIsReportedWithWhatItSaid) {
    StandIns standIns;
    standIns.add(QStringLiteral("plasma-apply-wallpaperimage"),
                 QStringLiteral("echo 'the picture could not be read' >&2; exit 2"));
    const Outcome outcome = SetWallpaperIn({QStringLiteral("KDE"), QString(), {}}, standIns);
    // True only says the program started. The failure comes out during WaitForWallpaper as one
    // stderr line carrying the exit code and the program's own message.
    EXPECT_TRUE(outcome.set); // started: what went wrong is known only when it has run
    EXPECT_EQ(outcome.said.rfind("no wallpaper could be set: " + kPicture.toStdString() + ": ", 0), 0u);
    EXPECT_NE(
        outcome.said.find("plasma-apply-wallpaperimage ended with code 2: the picture could not be read\n"),
        std::string::npos)
        << outcome.said;
    EXPECT_EQ(std::count(outcome.said.begin(), outcome.said.end(), '\n'), 1);
}

// The script fails only when its third argument, after "set" and the schema, is picture-uri-dark.
TEST(WallpaperBackends, GnomeWithoutADarkPictureKeyStillSetsTheLightOne) {
    StandIns standIns;
    standIns.add(QStringLiteral("gsettings"),
                 QStringLiteral("case \"$3\" in picture-uri-dark) echo 'No such key' >&2; exit 1 ;; esac"));
    const Outcome outcome = SetWallpaperIn({QStringLiteral("GNOME"), QString(), {}}, standIns);
    EXPECT_TRUE(outcome.set) << outcome.said;
    // One newline in the joined log means two runs: the dark key was still tried. Its failure is
    // neither reported nor turns the result false.
    EXPECT_EQ(std::count(outcome.calls.begin(), outcome.calls.end(), '\n'), 1) << outcome.calls;
    EXPECT_EQ(outcome.said, "");
}

// The value is wrapped in single quotes. Apostrophes and backslashes get a backslash, and double
// quotes stay as they are. "true" comes back quoted, so it stays a string rather than a boolean.
TEST(WallpaperBackends, GVariantStringsKeepQuotesAndBackslashes) {
    EXPECT_EQ(GVariantString(QStringLiteral("plain")), QStringLiteral("'plain'"));
    EXPECT_EQ(GVariantString(QStringLiteral("a'b\\c\"d")), QStringLiteral("'a\\'b\\\\c\"d'"));
    EXPECT_EQ(GVariantString(QStringLiteral("true")), QStringLiteral("'true'"));
}

// A .bmp file holding plain text is refused even though hsetroot is installed and DISPLAY is set.
// SetWallpaper returns false, no script runs, and stderr names the file.
TEST(WallpaperBackends, APictureThatCannotBeReadIsRefusedBeforeAnythingRuns) {
    QFile notAPicture(Pictures().filePath(QStringLiteral("notes.bmp")));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("not a bitmap");
    notAPicture.close();
    StandIns standIns;
    const Outcome outcome = SetWallpaperIn({QString(), QStringLiteral(":7"), {QStringLiteral("hsetroot")}},
                                           standIns, QString(), {notAPicture.fileName()});
    EXPECT_FALSE(outcome.set);
    EXPECT_EQ(outcome.calls, "");
    EXPECT_NE(outcome.said.find("notes.bmp: the picture cannot be read"), std::string::npos) << outcome.said;
}

// Each hsetroot run sleeps one second. All three requests return true at once. While a.bmp is
// being set, b is replaced by c, so only a and then c run.
TEST(WallpaperBackends, ThePicturesAskedForWhileOneIsSetWaitAndOnlyTheLatestFollows) {
    const QString a = WritePicture(QStringLiteral("a.bmp"));
    const QString b = WritePicture(QStringLiteral("b.bmp"));
    const QString c = WritePicture(QStringLiteral("c.bmp"));
    StandIns standIns;
    standIns.add(QStringLiteral("hsetroot"), QStringLiteral("/bin/sleep 1"));
    Environment environment;
    Environment::set("PATH", standIns.folder());
    Environment::set("XDG_CURRENT_DESKTOP", QString());
    Environment::set("DISPLAY", QStringLiteral(":7"));
    QtDesktop desktop(QStringLiteral("Pemika"));
    QElapsedTimer asking;
    asking.start();
    for (const QString& picture : {a, b, c})
        EXPECT_TRUE(desktop.SetWallpaper(picture));
    // The window thread does not wait for the program.
    EXPECT_LT(asking.elapsed(), 900);
    ASSERT_TRUE(desktop.WaitForWallpaper(10000));
    EXPECT_EQ(standIns.calls(),
              (QStringList{QStringLiteral("hsetroot|-fill|") + a, QStringLiteral("hsetroot|-fill|") + c}));
}
