// The pemika_config executable: start-up only.
#include "config/core/config_start.h"
#include "config/window/menu_window.h"
#include "foundation/gui/fonts.h"
#include "foundation/gui/qt_desktop.h"
#include "foundation/gui/session_platform.h"
#include "foundation/text.h"

#include <QApplication>
#include <QSessionManager>

using namespace pemika;

int main(int argc, char** argv) {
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
