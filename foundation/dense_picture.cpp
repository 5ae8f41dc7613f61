/*
 * Builds and removes the "@2x" mark that names a picture's denser copy, putting it before the
 * extension or at the end of a name without one, and drops from a folder listing each copy whose
 * picture is listed too.
 */
#include "dense_picture.h"

#include <QSet>

#include <algorithm>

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

QString PictureOfDenseCopy(QStringView name) {
    const QString suffix = QStringLiteral("@%1x").arg(kDensePictureScale);
    const qsizetype folderEnd = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= folderEnd + 1)
        dot = name.size();
    const QStringView stem = name.first(dot);
    // The second test refuses a stem that is only the mark, such as "@2x.png" or "dir/@2x", since
    // no picture name stands before it.
    if (!stem.endsWith(suffix) || stem.size() - suffix.size() <= folderEnd + 1)
        return {};
    return stem.chopped(suffix.size()).toString() + name.sliced(dot).toString();
}

QStringList WithoutDenseCopies(const QStringList& names) {
    QSet<QString> all;
    for (const QString& name : names)
        all.insert(name.toLower());
    QStringList kept;
    for (const QString& name : names) {
        const QString picture = PictureOfDenseCopy(name);
        if (picture.isEmpty() || !all.contains(picture.toLower()))
            kept.append(name);
    }
    return kept;
}

} // namespace pemika
