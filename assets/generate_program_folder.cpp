// Build step: lays out the default program folder that the run command starts Pemika in, or the
// programs' icons for a desktop icon theme.

#include "program_folder_generator.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Drawing text needs a GUI application, but the build runs without a display.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    const bool icons = arguments.size() == 3 && arguments.at(1) == QStringLiteral("--icons");
    const bool folderOnly = arguments.size() == 2 && !arguments.at(1).startsWith(u'-');
    if (!icons && !folderOnly) {
        std::fprintf(stderr, "usage: generate_program_folder <program folder>\n"
                             "       generate_program_folder --icons <icon theme folder>\n");
        return 2;
    }
    const QString folder = arguments.last();
    if (icons) {
        const QString error = pemika::assets::GenerateThemeIcons(folder);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "generate_program_folder: %s\n", qUtf8Printable(error));
            return 1;
        }
        return 0;
    }
    const pemika::assets::GenerationResult result = pemika::assets::GenerateProgramFolder(folder);
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "generate_program_folder: %s\n", qUtf8Printable(result.error));
        return 1;
    }
    if (!result.settingsWritten) {
        std::printf("generate_program_folder: %s/tvnk.ini exists and was left as it is; remove it to get "
                    "the template again\n",
                    qUtf8Printable(folder));
    }
    return 0;
}
