#pragma once

#include "calendar/core/alarm_path_check.h"

#include <QString>

#include <memory>

namespace pemika {

// Loads the player module and takes its view of the media framework: the GStreamer, with its
// registry and plugins, that pemika_play plays with. The module stays loaded.
class ModuleProbe final : public PlayerModuleProbe {
public:
    // `modulePath` without its suffix (the loader adds it); `playerProgram`, pemika_play.
    ModuleProbe(QString modulePath, QString playerProgram);
    ~ModuleProbe() override;

    QString Load() override;
    MediaPlugins* Plugins() override { return m_plugins.get(); }

private:
    QString m_modulePath;
    QString m_playerProgram;
    std::unique_ptr<MediaPlugins> m_plugins;
};

} // namespace pemika
