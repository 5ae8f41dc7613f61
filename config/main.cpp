// The pemika_config executable: start-up only.
#include "config/core/config_start.h"
#include "config/core/ics_command.h"
#include "config/window/menu_window.h"
#include "foundation/command_line.h"
#include "foundation/gui/fonts.h"
#include "foundation/gui/qt_desktop.h"
#include "foundation/gui/session_platform.h"
#include "foundation/text.h"
#include "sync/secret_store.h"
#include "sync/sync_command.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSessionManager>
#include <QTextStream>

using namespace pemika;

namespace {

// Handed to AnswerInfoRequest in main; the option lines describe the same five options that
// WantsCommandLine looks for and RunCommandLine parses.
ProgramUsage Usage() {
    return {
        QStringLiteral("pemika_config"), QStringLiteral("[OPTION]..."),
        QStringLiteral("Edit Pemika's settings and tidy its folders. Without options, open the settings\n"
                       "window. With --export-ics, --import-ics or --sync, work without a window: print\n"
                       "one line per event or calendar, and the reason of a failure on standard error.\n"),
        QStringLiteral("      --export-ics FILE   write every alarm and day message to FILE (iCalendar)\n"
                       "      --import-ics FILE   add the events of the iCalendar FILE as alarms, after\n"
                       "                          copying the alarm folder to BackupAlarm/\n"
                       "      --member NAME       with --import-ics: the member whose file plays for\n"
                       "                          events that name none (display or folder name)\n"
                       "      --file MEDIA        with --import-ics: that file, in the member's folder\n"
                       "      --sync              fetch and publish every CalDAV account once\n"),
        QStringLiteral("Exit status: 0 when the command succeeded, 1 when it failed, 2 for a wrong\n"
                       "command line. See pemika_config(1).\n")};
}

// The command-line forms run without a display, so they are told apart before any application
// object exists: a window program needs one that connects to the display.
bool WantsCommandLine(int argc, char** argv) {
    // Starts at 1 because argv[0] is the program name.
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        for (const char* option : {"--export-ics", "--import-ics", "--member", "--file", "--sync"}) {
            // An option counts as the whole word or in its "--option=value" form: "--sync" and
            // "--file=a.mp3" match, "--synced" does not. Even "--member" alone leads to
            // RunCommandLine, which then refuses it for lacking a form.
            if (arg == option || arg.startsWith(QByteArray(option) + '='))
                return true;
        }
    }
    return false;
}

// The argument as it was typed that the parser did not know, without a value after "=".
QString UnknownArgument(const QStringList& arguments, const QStringList& unknownNames) {
    // mid(1) skips the program name.
    for (const QString& argument : arguments.mid(1)) {
        // Only the part before "=" is compared, so "--fle=x" is checked as "--fle".
        QString name = argument.section(u'=', 0, 0);
        // The parser lists unknown names without their dashes, so one or two leading dashes are
        // stripped before comparing; the name returned keeps the dashes as typed, e.g. "-x" is
        // found as "x" and reported as "-x".
        if (name.startsWith(u'-') &&
            unknownNames.contains(QString(name).remove(0, name.startsWith(u"--") ? 2 : 1)))
            return name;
    }
    // When no typed argument matches, the parser's first unknown name is reported bare.
    return unknownNames.value(0);
}

int RunCommandLine(int argc, char** argv) {
    // A QCoreApplication, not a QApplication, so no display connection is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pemika_config"));
    QTextStream err(stderr);
    // Every command-line mistake is printed with the program name and ends with kUsageExitCode,
    // the status for a wrong command line.
    auto usageError = [&err](const QString& message) {
        err << UsageError(u"pemika_config", message);
        err.flush();
        return kUsageExitCode;
    };

    QCommandLineParser parser;
    const QCommandLineOption exportIcs(QStringLiteral("export-ics"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption importIcs(QStringLiteral("import-ics"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption member(QStringLiteral("member"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption file(QStringLiteral("file"), QString(), QStringLiteral("MEDIA"));
    const QCommandLineOption sync(QStringLiteral("sync"));
    parser.addOptions({exportIcs, importIcs, member, file, sync});
    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments)) {
        // An unknown option is named as it was typed rather than through the parser's message.
        if (!parser.unknownOptionNames().isEmpty())
            return usageError(QStringLiteral("unrecognized option '%1'")
                                  .arg(UnknownArgument(arguments, parser.unknownOptionNames())));
        return usageError(parser.errorText());
    }

    // Exactly one of the three forms must be given; --member and --file only modify import.
    // "--export-ics a --sync" counts 2 and is refused.
    const int forms = int{parser.isSet(exportIcs)} + int{parser.isSet(importIcs)} + int{parser.isSet(sync)};
    if (forms != 1)
        return usageError(
            QStringLiteral("--export-ics、--import-ics、--sync のどれか一つを指定してください"));
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("余分な引数があります: %1").arg(parser.positionalArguments().join(u' ')));
    // --member and --file are refused with export or sync.
    if (!parser.isSet(importIcs) && (parser.isSet(member) || parser.isSet(file)))
        return usageError(QStringLiteral("--member と --file は --import-ics と一緒に使います"));
    // For export only the file is set, so the kind stays as IcsCommand is constructed.
    IcsCommand command;
    if (parser.isSet(exportIcs)) {
        command.file = parser.value(exportIcs);
    } else if (parser.isSet(importIcs)) {
        command.kind = IcsCommand::Kind::Import;
        command.file = parser.value(importIcs);
        command.member = parser.value(member);
        command.media = parser.value(file);
    }

    // The program folder is only looked up after the whole command line has been checked.
    const Result<ProgramFolder> opened = OpenProgramFolder(CurrentInstallPlaces());
    if (!opened.ok()) {
        err << opened.error << Qt::endl;
        return 1;
    }
    // Failures from here on exit with 1, the status for a failed command, not the usage status.
    const Result<ConfigPaths> paths = PrepareConfigFiles(opened.value, UserName());
    if (!paths.ok()) {
        err << paths.error << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    // Sync reads account secrets from KeychainSecretStore; export and import go to RunIcsCommand
    // with the command built above.
    if (parser.isSet(sync)) {
        KeychainSecretStore secrets;
        return RunSyncCommand(opened.value, paths.value, secrets, out, err);
    }
    return RunIcsCommand(command, opened.value, paths.value, out, err);
}

} // namespace

int main(int argc, char** argv) {
    // When AnswerInfoRequest returns a status, the program ends with it before any Qt object
    // exists.
    if (const std::optional<int> answered = AnswerInfoRequest(argc, argv, Usage()))
        return *answered;
    // Must come before ChoosePlatformForSession and QApplication, which would need a display.
    if (WantsCommandLine(argc, argv))
        return RunCommandLine(argc, argv);
    ChoosePlatformForSession();
    // Created before QApplication and finished right after it.
    FontConfigPreload fontConfig;
    QApplication app(argc, argv);
    fontConfig.finish();
    // The window takes no arguments; Qt has taken its own (-platform, -display, -session).
    if (const std::optional<int> refused =
            RefuseLeftoverArguments(u"pemika_config", QCoreApplication::arguments().mid(1)))
        return *refused;
    QApplication::setApplicationName(QStringLiteral("Pemika_config"));
    // Closing the last window does not quit: the program ends only through the
    // QCoreApplication::exit calls below, from the menu, the session's end or context.fail.
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterWindowsFontNames();
    QtDesktop desktop(QStringLiteral("Pemika_config"));

    // When another instance already holds the claim, this one ends with 0 and shows nothing.
    if (!desktop.ClaimSingleInstance(QStringLiteral("pemika_config")))
        return 0;

    const Result<ProgramFolder> opened = OpenProgramFolder(CurrentInstallPlaces());
    if (!opened.ok()) {
        // No window exists yet, so a failure is shown in a message box and the status is 1.
        desktop.ShowMessage(opened.error, Desktop::MessageType::Ok, QString());
        return 1;
    }
    const ProgramFolder& folder = opened.value;
    const Result<ConfigPaths> paths = PrepareConfigFiles(folder, UserName());
    if (!paths.ok()) {
        desktop.ShowMessage(paths.error, Desktop::MessageType::Ok, QString());
        return 1;
    }

    // Loaded from the settings file that PrepareConfigFiles named; pages that change members
    // reload them into the context, as BasicSettingsPage::Confirm does.
    MemberTables members = LoadMembers(folder.path(paths.value.SettingsFileName));
    bool failed = false;
    // folder, paths.value, members and desktop all belong to main and so outlive the event loop
    // that the pages run in.
    ConfigContext context{folder, paths.value, members, desktop, {}, {}};
    // Shows the description with a fixed note about missing pictures, records the failure and
    // leaves the event loop.
    context.fail = [&desktop, &failed](const QString& description) {
        desktop.ShowMessage(
            description + QStringLiteral("\r\n壁紙ファイル、システムに必要な画像ファイルが存在していません"),
            Desktop::MessageType::Ok, QString());
        failed = true;
        // Even if a later exit call sets another code, failed makes main return 1.
        QCoreApplication::exit(1);
    };

    MenuWindow menu(context);
    QObject::connect(&menu, &MenuWindow::exitRequested, &app, [] { QCoreApplication::exit(0); });
    // The session ending asks the same question as the menu's own close.
    QObject::connect(&app, &QApplication::commitDataRequest, &menu, [&menu](QSessionManager& manager) {
        // The user is asked only when the session manager allows interaction; refusing cancels the
        // session's end. Without interaction the program quits unasked.
        if (manager.allowsInteraction() && !menu.ConfirmExit()) {
            manager.cancel();
            return;
        }
        // Gives the interaction back to the session manager before quitting.
        manager.release();
        QCoreApplication::exit(0);
    });
    // If the menu cannot be shown, main returns 1 before the event loop starts.
    if (!menu.ShowForm())
        return 1;
    // Said once now rather than at every confirm that would fail later.
    if (const QString unwritable = UnwritableWarning(
            UnwritablePaths(folder, {paths.value.SettingsFileName, paths.value.AlarmFolder}));
        !unwritable.isEmpty())
        desktop.ShowMessage(unwritable, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
    const int code = app.exec();
    return failed ? 1 : code;
}
