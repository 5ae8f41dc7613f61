/*
 * Sets the desktop picture, on Windows through a system call and elsewhere by running the program
 * that belongs to the current desktop. The session read from environment variables is matched
 * against a desktop table, then a list of bare X tools, to choose one backend, which is turned
 * into a list of command lines. WallpaperSetter runs one job at a time as a chain of asynchronous
 * processes, each step started from the previous one's finished signal and bounded by a timeout;
 * for XFCE a listing step comes first and decides which properties are set. A request made while a
 * job runs waits, replacing any earlier waiting one, and failures go to the report function.
 */
#include "foundation/gui/wallpaper_backends.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

namespace pemika {
namespace {

// A program that hangs (gsettings waiting for its service) is given up on after this.
constexpr int kProgramTimeoutMs = 10000;

// Matched case-insensitively against each colon-separated name of XDG_CURRENT_DESKTOP in order;
// the first name whose backend program is installed wins.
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

// Fully encoded, so spaces and non-ASCII characters in the path still form a valid URI.
QString FileUri(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// The value goes through GVariantString, because gsettings parses its value argument as a GVariant
// literal.
QStringList Gsettings(const char16_t* schema, const char16_t* key, const QString& value) {
    return {QStringLiteral("set"), QString::fromUtf16(schema), QString::fromUtf16(key),
            GVariantString(value)};
}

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

// Example: XDG_CURRENT_DESKTOP "ubuntu:GNOME" skips "ubuntu", matches GNOME and returns Gnome if
// gsettings is found; otherwise, with an X display, feh, then hsetroot, then xwallpaper are tried.
WallpaperBackend ChooseWallpaperBackend(const WallpaperSession& session) {
    const auto installed = [&session](WallpaperBackend backend) {
        // A session without an installed check finds nothing installed, so the choice is None.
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
    // None has no program and gives an empty name.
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
        // MATE takes a plain path here, not a URI.
        return {{Gsettings(u"org.mate.background", u"picture-filename", path)}};
    case WallpaperBackend::Kde:
        // The KDE program takes the path as its only argument.
        return {{{path}}};
    case WallpaperBackend::Xfce: {
        QList<WallpaperCommand> commands;
        // One command per last-image property the listing names; a listing with none gives an
        // empty list, which stepFinished reports as a failure.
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

// Example: the line "  /backdrop/screen0/monitor0/workspace0/last-image" is kept after trimming,
// while "/backdrop/screen0/monitor0/image-style" is not.
QStringList XfceLastImageProperties(const QString& listing) {
    QStringList properties;
    for (const QString& line : listing.split(u'\n')) {
        const QString property = line.trimmed();
        if (property.startsWith(u"/backdrop/") && property.endsWith(u"/last-image"))
            properties.append(property);
    }
    return properties;
}

// Example: the text it's becomes 'it\'s', quotes included; backslashes and control characters are
// escaped the same way.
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

namespace {

// Each program is named once, so the desktops sharing gsettings give one entry, followed by the
// bare X tools.
QString NoProgram(const WallpaperSession& session) {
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

} // namespace

// State of the single job in progress: step indexes commands, and process guards the running
// step's process, reading null once it is deleted.
struct WallpaperSetter::Job {
    QString path;
    QString executable;
    bool listing = false; // XFCE's properties are being listed before they are set
    QList<WallpaperCommand> commands;
    qsizetype step = 0;
    QPointer<QProcess> process;
    // Restarted for each step; on expiry it sets timedOut and kills the process, which the
    // finished handler turns into the error.
    QTimer timeout;
    bool timedOut = false;
};

WallpaperSetter::WallpaperSetter(Report report) : m_report(std::move(report)) {}

WallpaperSetter::~WallpaperSetter() {
    // The waiting request is dropped first so that finishing the running job starts nothing new;
    // that job gets up to two seconds.
    m_pending.clear();
    WaitForDone(2000);
    // What still runs is stopped without telling anyone: the object that would hear is going.
    for (QProcess* process : m_processes.findChildren<QProcess*>())
        process->disconnect();
}

QString WallpaperSetter::Set(const QString& path) {
    // An absolute path can never be taken for one of the programs' options.
    const QString picture = QFileInfo(path).absoluteFilePath();
    // hsetroot, for one, ends with success on a picture it cannot read.
    if (QImageReader reader(picture); !reader.canRead())
        return QStringLiteral("the picture cannot be read: %1").arg(reader.errorString());
#ifdef Q_OS_WIN
    std::wstring native = QDir::toNativeSeparators(picture).toStdWString();
    // Stored in the user's profile, and every window is told.
    if (SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, native.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return {};
    return QStringLiteral("the system refused the picture (error %1)").arg(GetLastError());
#else
    const WallpaperSession session = CurrentWallpaperSession();
    const WallpaperBackend backend = ChooseWallpaperBackend(session);
    if (backend == WallpaperBackend::None)
        return NoProgram(session);
    // While a job runs only the newest request is kept: a third call replaces the second before it
    // starts, and empty is returned since the outcome is reported later.
    if (m_job) {
        m_pending = picture;
        return {};
    }
    begin(picture, backend);
    return {};
#endif
}

// True at once when no job runs. Each pass waits on the current step's process; its finished
// handler starts the next step or ends the job, and the loop checks again.
bool WallpaperSetter::WaitForDone(int ms) {
    const QDeadlineTimer deadline(ms);
    while (m_job) {
        if (deadline.hasExpired())
            return false;
        // Finishing a step runs the next one from inside this wait.
        if (QPointer<QProcess> process = m_job->process)
            process->waitForFinished(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void WallpaperSetter::begin(const QString& path, WallpaperBackend backend) {
    auto job = std::make_unique<Job>();
    job->path = path;
    job->executable = QStandardPaths::findExecutable(WallpaperProgram(backend));
    job->listing = backend == WallpaperBackend::Xfce;
    // XFCE's commands depend on its property listing, so stepFinished builds them once the listing
    // is in.
    if (!job->listing)
        job->commands = WallpaperCommands(backend, path);
    job->timeout.setSingleShot(true);
    // The timer belongs to the job, so it is destroyed with it and never fires for a later job.
    QObject::connect(&job->timeout, &QTimer::timeout, &job->timeout, [this] {
        m_job->timedOut = true;
        if (m_job->process)
            m_job->process->kill();
    });
    m_job = std::move(job);
    runStep();
}

// With no commands left the job ends without error.
void WallpaperSetter::runStep() {
    Job& job = *m_job;
    QStringList arguments;
    if (job.listing)
        arguments = XfceListArguments();
    else if (job.step < job.commands.size())
        arguments = job.commands[job.step].arguments;
    else
        return finish({});

    // Children of m_processes, so the destructor can find those still running.
    auto* process = new QProcess(&m_processes);
    process->setProgram(job.executable);
    process->setArguments(arguments);
    // Standard input comes from the null device, so a program that reads input gets end of file
    // instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(
        process, &QProcess::finished, &m_processes, [this, process](int code, QProcess::ExitStatus status) {
            const QString program = process->program();
            QString error;
            // A killed process ends with a crash status, so the timeout is checked first to report
            // the real cause.
            if (m_job->timedOut) {
                error = QStringLiteral("%1 did not finish within %2 s")
                            .arg(program)
                            .arg(kProgramTimeoutMs / 1000);
            } else if (status != QProcess::NormalExit) {
                error = QStringLiteral("%1 crashed").arg(program);
            } else if (code != 0) {
                // Only the first line of standard error goes into the message.
                const QString said =
                    QString::fromLocal8Bit(process->readAllStandardError()).trimmed().section(u'\n', 0, 0);
                error = QStringLiteral("%1 ended with code %2%3")
                            .arg(program)
                            .arg(code)
                            .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said);
            }
            // The output matters only to the XFCE listing step.
            stepFinished(error, QString::fromLocal8Bit(process->readAllStandardOutput()));
        });
    QObject::connect(process, &QProcess::errorOccurred, &m_processes,
                     [this, process](QProcess::ProcessError error) {
                         // Every other error is followed by finished().
                         if (error == QProcess::FailedToStart)
                             stepFinished(QStringLiteral("%1 could not be started: %2")
                                              .arg(process->program(), process->errorString()),
                                          {});
                     });
    job.process = process;
    job.timedOut = false;
    job.timeout.start(kProgramTimeoutMs);
    process->start();
}

void WallpaperSetter::stepFinished(const QString& error, const QString& output) {
    Job& job = *m_job;
    job.timeout.stop();
    // Not deleted here: this runs inside the process's own signal.
    if (job.process)
        job.process->deleteLater();
    job.process = nullptr;
    // The listing step builds the commands; a failed listing or one with no last-image property
    // ends the job.
    if (job.listing) {
        if (!error.isEmpty())
            return finish(error);
        job.listing = false;
        job.commands = WallpaperCommands(WallpaperBackend::Xfce, job.path, output);
        if (job.commands.isEmpty())
            return finish(
                QStringLiteral("%1 lists no last-image property of the desktop").arg(job.executable));
        return runStep();
    }
    // A failed optional step is passed over: the next command still runs and the job can end
    // without error.
    if (!error.isEmpty() && job.commands[job.step].required)
        return finish(error);
    ++job.step;
    runStep();
}

void WallpaperSetter::finish(const QString& error) {
    const QString path = m_job->path;
    // The job is cleared before reporting and before the waiting request starts, so begin finds no
    // job in progress.
    m_job.reset();
    if (!error.isEmpty() && m_report)
        m_report(path, error);
    if (!m_pending.isEmpty()) {
        // Taken out of m_pending first, so a request made during begin is kept for after this one.
        const QString next = std::exchange(m_pending, QString());
        // The desktop may have changed while the earlier picture was being set.
        const WallpaperSession session = CurrentWallpaperSession();
        const WallpaperBackend backend = ChooseWallpaperBackend(session);
        if (backend != WallpaperBackend::None)
            begin(next, backend);
        else if (m_report)
            m_report(next, NoProgram(session));
    }
}

} // namespace pemika
