#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace pemika {

// Device pixels to each logical pixel in the denser copy the built-in pictures have.
inline constexpr int kDensePictureScale = 2;

// The denser copy of a picture, "name@2x.ext" beside "name.ext", named as the toolkit names them.
// A folder without such copies (one from another machine, a user's own pictures) still works:
// its readers fall back on the picture itself.
QString DensePicturePath(QStringView path);

// The picture a denser copy belongs to: "name.ext" for "name@2x.ext" (a file name or a path),
// empty for any other name.
QString PictureOfDenseCopy(QStringView name);

// The file names of one folder without the denser copies of pictures that are among them, so a
// list to choose from shows each picture once. A "name@2x.ext" without its picture stays.
QStringList WithoutDenseCopies(const QStringList& names);

} // namespace pemika
