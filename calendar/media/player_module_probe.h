#pragma once

#include "calendar/core/alarm_path_check.h"

#include <QString>

#include <memory>

namespace pemika {

// Loads the player module the way ModulePlayer does and takes the module's view of the media
// framework, so the check sees the GStreamer the player will use. The module stays loaded: the
// player would load it again at the first play.
class ModuleProbe final : public PlayerModuleProbe {
public:
    // `modulePath` without its suffix, as for ModulePlayer.
    explicit ModuleProbe(QString modulePath);
    ~ModuleProbe() override;

    QString Load() override;
    MediaPlugins* Plugins() override { return m_plugins.get(); }

private:
    QString m_modulePath;
    std::unique_ptr<MediaPlugins> m_plugins;
};

} // namespace pemika
