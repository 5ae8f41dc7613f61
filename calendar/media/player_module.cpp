// The entry of the player module (pemika_player): the real player, loaded by ModulePlayer at the
// first play.
#include "calendar/media/qt_media_player.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT pemika::MediaPlayer* pemika_create_media_player() {
    return new pemika::QtMediaPlayer();
}
