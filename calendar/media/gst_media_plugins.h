#pragma once

#include "calendar/core/alarm_path_check.h"

#include <QString>

namespace pemika {

// GStreamer's registry as this process sees it (GST_PLUGIN_PATH, GST_REGISTRY and all). The
// first use starts GStreamer, which reads or rebuilds the registry: tens of milliseconds to
// seconds, so never on the window thread.
class GstMediaPlugins final : public MediaPlugins {
public:
    GstMediaPlugins();

    bool HasElement(const QString& name) override;
    // Tries the audio sinks as autoaudiosink would, best rank first, each as far as opening
    // its server or device; the first that opens answers yes.
    bool AudioOutputOpens() override;

private:
    bool m_started = false;
};

} // namespace pemika
