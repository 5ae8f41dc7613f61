// The entry of the player module (pemika_player): the real player, loaded by ModulePlayer at the
// first play.
#include "calendar/media/gst_media_plugins.h"
#include "calendar/media/qt_media_player.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT pemika::MediaPlayer* pemika_create_media_player() {
    return new pemika::QtMediaPlayer();
}

// The module's GStreamer, for the check of the alarm path; the caller owns it.
extern "C" Q_DECL_EXPORT pemika::MediaPlugins* pemika_create_media_plugins() {
    return new pemika::GstMediaPlugins();
}
