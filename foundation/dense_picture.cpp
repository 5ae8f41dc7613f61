#include "dense_picture.h"

namespace pemika {

QString DensePicturePath(QStringView path) {
    const QString suffix = QStringLiteral("@%1x").arg(kDensePictureScale);
    const qsizetype folderEnd = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    // A name without an extension, or one that only starts with a dot (".hidden"), takes the mark
    // at its end.
    if (dot <= folderEnd + 1)
        return path.toString() + suffix;
    return path.first(dot).toString() + suffix + path.sliced(dot).toString();
}

} // namespace pemika
