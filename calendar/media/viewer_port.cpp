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

} // namespace pemika
