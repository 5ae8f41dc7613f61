/*
 * Checks that the player program is an executable file, then loads the module, resolves its
 * exported factory and keeps the object it makes. An empty string means success, and Plugins()
 * stays null until then.
 */
#include "calendar/media/player_module_probe.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace pemika {

ModuleProbe::ModuleProbe(QString modulePath, QString playerProgram)
    : m_modulePath(std::move(modulePath)), m_playerProgram(std::move(playerProgram)) {}

ModuleProbe::~ModuleProbe() = default;

QString ModuleProbe::Load() {
    // Every clip plays in it: without it nothing plays at all.
    if (const QFileInfo player(m_playerProgram); !player.isFile() || !player.isExecutable())
        return QStringLiteral("\"%1\" がないか、実行できません")
            .arg(QDir::toNativeSeparators(m_playerProgram));
    QLibrary module(m_modulePath);
    // The library stays loaded after the QLibrary goes out of scope, so the plugins object's code
    // stays valid.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    using Create = MediaPlugins* (*)();
    const auto create = reinterpret_cast<Create>(module.resolve("pemika_create_media_plugins"));
    if (!create)
        return QStringLiteral("\"%1\" を読み込めません: %2")
            .arg(QDir::toNativeSeparators(m_modulePath), module.errorString());
    // A second successful Load replaces the object from the first.
    m_plugins.reset(create());
    return {};
}

} // namespace pemika
