// The pemika_config executable: start-up only.
#include "config/core/config_start.h"
#include "config/core/ics_command.h"
#include "config/window/menu_window.h"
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

// The command-line forms run without a display, so they are told apart before any application
// object exists: a window program needs one that connects to the display.
bool WantsCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        for (const char* option : {"--export-ics", "--import-ics", "--member", "--file", "--sync"}) {
            if (arg == option || arg.startsWith(QByteArray(option) + '='))
                return true;
        }
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--help-all")
            return true;
    }
    return false;
}

int RunCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pemika_config"));
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Pemika の設定プログラム。オプションなしで設定画面を開きます。\n"
                       "iCalendar のオプションでは画面を開かず、予定ごとに1行を出力します。\n"
                       "--sync ではカレンダーごとに1行を出力し、すべて成功したとき 0 で終わります。"));
    parser.addHelpOption();
    const QCommandLineOption exportIcs(
        QStringLiteral("export-ics"),
        QStringLiteral("すべてのアラームとメッセージを iCalendar ファイルに書き出します"),
        QStringLiteral("FILE"));
    const QCommandLineOption importIcs(
        QStringLiteral("import-ics"),
        QStringLiteral(
            "iCalendar ファイルの予定をアラームとして追加します (先にアラームを 'BackupAlarm' に保存します)"),
        QStringLiteral("FILE"));
    const QCommandLineOption member(
        QStringLiteral("member"),
        QStringLiteral("追加するアラームで再生するメンバー (表示名またはディレクトリ名)"),
        QStringLiteral("NAME"));
    const QCommandLineOption file(
        QStringLiteral("file"),
        QStringLiteral("追加するアラームで再生する、メンバーのディレクトリのファイル"),
        QStringLiteral("MEDIA"));
    const QCommandLineOption sync(
        QStringLiteral("sync"),
        QStringLiteral(
            "「カレンダーの同期」のアカウントをすべて同期します (パスワードはシークレットサービスから)"));
    parser.addOptions({exportIcs, importIcs, member, file, sync});
    parser.process(app);

    const int forms = int{parser.isSet(exportIcs)} + int{parser.isSet(importIcs)} + int{parser.isSet(sync)};
    if (forms != 1) {
        err << QStringLiteral("--export-ics、--import-ics、--sync のどれか一つを指定してください")
            << Qt::endl;
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << QStringLiteral("余分な引数があります: %1").arg(parser.positionalArguments().join(u' '))
            << Qt::endl;
        return 2;
    }
    if (!parser.isSet(importIcs) && (parser.isSet(member) || parser.isSet(file))) {
        err << QStringLiteral("--member と --file は --import-ics と一緒に使います") << Qt::endl;
        return 2;
    }
    IcsCommand command;
    if (parser.isSet(exportIcs)) {
        command.file = parser.value(exportIcs);
    } else if (parser.isSet(importIcs)) {
        command.kind = IcsCommand::Kind::Import;
        command.file = parser.value(importIcs);
        command.member = parser.value(member);
        command.media = parser.value(file);
    }

    const Result<ProgramFolder> opened = OpenProgramFolder(CurrentInstallPlaces());
    if (!opened.ok()) {
        err << opened.error << Qt::endl;
        return 1;
    }
    const Result<ConfigPaths> paths = PrepareConfigFiles(opened.value, UserName());
    if (!paths.ok()) {
        err << paths.error << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    if (parser.isSet(sync)) {
        KeychainSecretStore secrets;
        return RunSyncCommand(opened.value, paths.value, secrets, out, err);
    }
    return RunIcsCommand(command, opened.value, paths.value, out, err);
}

} // namespace

int main(int argc, char** argv) {
    if (WantsCommandLine(argc, argv))
        return RunCommandLine(argc, argv);
    ChoosePlatformForSession();
    FontConfigPreload fontConfig;
    QApplication app(argc, argv);
    fontConfig.finish();
    QApplication::setApplicationName(QStringLiteral("Pemika_config"));
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterWindowsFontNames();
    QtDesktop desktop(QStringLiteral("Pemika_config"));

    if (!desktop.ClaimSingleInstance(QStringLiteral("pemika_config")))
        return 0;

    const Result<ProgramFolder> opened = OpenProgramFolder(CurrentInstallPlaces());
    if (!opened.ok()) {
        desktop.ShowMessage(opened.error, Desktop::MessageType::Ok, QString());
        return 1;
    }
    const ProgramFolder& folder = opened.value;
    const Result<ConfigPaths> paths = PrepareConfigFiles(folder, UserName());
    if (!paths.ok()) {
        desktop.ShowMessage(paths.error, Desktop::MessageType::Ok, QString());
        return 1;
    }

    MemberTables members = LoadMembers(folder.path(paths.value.SettingsFileName));
    bool failed = false;
    ConfigContext context{folder, paths.value, members, desktop, {}, {}};
    context.fail = [&desktop, &failed](const QString& description) {
        desktop.ShowMessage(
            description + QStringLiteral("\r\n壁紙ファイル、システムに必要な画像ファイルが存在していません"),
            Desktop::MessageType::Ok, QString());
        failed = true;
        QCoreApplication::exit(1);
    };

    MenuWindow menu(context);
    QObject::connect(&menu, &MenuWindow::exitRequested, &app, [] { QCoreApplication::exit(0); });
    // The session ending asks the same question as the menu's own close.
    QObject::connect(&app, &QApplication::commitDataRequest, &menu, [&menu](QSessionManager& manager) {
        if (manager.allowsInteraction() && !menu.ConfirmExit()) {
            manager.cancel();
            return;
        }
        manager.release();
        QCoreApplication::exit(0);
    });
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
