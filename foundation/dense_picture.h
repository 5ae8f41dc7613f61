#pragma once

#include <QString>
#include <QStringView>

namespace pemika {

// Device pixels to each logical pixel in the denser copy the built-in pictures have.
inline constexpr int kDensePictureScale = 2;

// The denser copy of a picture, "name@2x.ext" beside "name.ext", named as the toolkit names them.
// A folder without such copies (one from another machine, a user's own pictures) still works:
// its readers fall back on the picture itself.
QString DensePicturePath(QStringView path);

} // namespace pemika
