/*
 * Reads pictures for screens of differing density. ChoosePictureSource picks the plain file or its
 * dense copy, ReadPart decodes it, clipped to the part shown, and FitPictureToScreen marks or
 * scales the image for the screen's ratio. ReadScreenPicture chains the three and, when a dense
 * copy cannot be read, reads the plain file instead. Pixmaps and icons build on the same choice.
 */
#include "foundation/gui/screen_picture.h"

#include "foundation/dense_picture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QRect>
#include <QScreen>

#include <utility>

namespace pemika {
namespace {

QImage ReadPart(const QString& file, int density, QSize shown, QString* error) {
    QImageReader reader(file);
    if (shown.isValid()) {
        // Only a clip inside the picture: a reader that cannot clip copies the clip out of the
        // whole picture, and would pad a smaller one to the clip's size.
        const QSize part = shown * density;
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > part.width() || size.height() > part.height()))
            reader.setClipRect(QRect(QPoint(0, 0), size.boundedTo(part)));
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

} // namespace

PictureSource ChoosePictureSource(const QString& path, qreal ratio) {
    if (ratio <= 1)
        return {path, 1};
    const QString dense = DensePicturePath(path);
    if (QFileInfo(dense).isFile())
        return {dense, kDensePictureScale};
    return {path, 1};
}

QImage FitPictureToScreen(QImage image, int density, qreal ratio) {
    if (image.isNull() || density == 1)
        return image;
    // Example: a 2x copy of 800x600 at ratio 1.5 is scaled by 0.75 to 600x450 device pixels marked
    // 1.5; at ratio 2 or more only the mark 2 is set. A ratio below 1 counts as 1, and
    // qFuzzyCompare keeps a ratio equal to the density up to rounding off the scaling path.
    if (ratio < density && !qFuzzyCompare(ratio, qreal(density))) {
        const qreal factor = qMax<qreal>(ratio, 1) / density;
        const QSize device(qMax(1, qRound(image.width() * factor)), qMax(1, qRound(image.height() * factor)));
        image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(qMax<qreal>(ratio, 1));
        return image;
    }
    image.setDevicePixelRatio(density);
    return image;
}

QImage ReadScreenPicture(const QString& path, qreal ratio, QString* error, QSize shown) {
    const PictureSource source = ChoosePictureSource(path, ratio);
    QImage image = ReadPart(source.file, source.density, shown, error);
    if (image.isNull() && source.density != 1)
        return FitPictureToScreen(ReadPart(path, 1, shown, error), 1, ratio);
    return FitPictureToScreen(std::move(image), source.density, ratio);
}

QPixmap ScreenPixmap(const QString& path, qreal ratio) {
    return QPixmap::fromImage(ReadScreenPicture(path, ratio));
}

QIcon ScreenIcon(const QString& path) {
    QIcon icon(path);
    if (const QString dense = DensePicturePath(path); QFileInfo(dense).isFile())
        icon.addFile(dense);
    return icon;
}

qreal PrimaryScreenRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace pemika
