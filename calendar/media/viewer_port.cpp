/*
 * Sorts a file name into a media kind by the ending RightBytes gives; only all-lower or all-upper
 * "mpg" and "wav" count. It also closes the viewer in one fixed order.
 */
#include "viewer_port.h"

#include "foundation/text.h"

namespace pemika {

MediaKind MediaKindOf(const QString& fileName) {
    const QString ending = RightBytes(fileName, 3);
    if (ending == u"mpg" || ending == u"MPG")
        return MediaKind::Movie;
    if (ending == u"wav" || ending == u"WAV")
        return MediaKind::Sound;
    return MediaKind::Other;
}

void CloseViewer(ViewerPort& viewer, RunState& state, const std::function<void()>& stopPlayback,
                 const std::function<void(bool)>& setViewChecked) {
    // The stop and its completion step run only while something plays.
    if (stopPlayback && viewer.IsPlaying())
        stopPlayback();
    viewer.Hide();
    state.ViewerShown = false;
    if (setViewChecked)
        setViewChecked(false);
}

} // namespace pemika
