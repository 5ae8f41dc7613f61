// The entry of the player module (pemika_player): GStreamer as pemika_play sees it, for the check
// of the alarm path, loaded only when that check runs.
#include "calendar/media/gst_media_plugins.h"

#include <QtGlobal>

// The caller owns it.
extern "C" Q_DECL_EXPORT pemika::MediaPlugins* pemika_create_media_plugins() {
    return new pemika::GstMediaPlugins();
}
