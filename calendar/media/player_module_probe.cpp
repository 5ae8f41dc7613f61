#include "calendar/media/player_module_probe.h"

#include <QDir>
#include <QLibrary>

namespace pemika {

ModuleProbe::ModuleProbe(QString modulePath) : m_modulePath(std::move(modulePath)) {}

ModuleProbe::~ModuleProbe() = default;

QString ModuleProbe::Load() {
    QLibrary module(m_modulePath);
    module.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module.resolve("pemika_create_media_player"))
        return QStringLiteral("\"%1\" を読み込めません: %2")
            .arg(QDir::toNativeSeparators(m_modulePath), module.errorString());
    using Create = MediaPlugins* (*)();
    if (const auto create = reinterpret_cast<Create>(module.resolve("pemika_create_media_plugins")))
        m_plugins.reset(create());
    return {};
}

} // namespace pemika
