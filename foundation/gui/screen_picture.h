#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// Pictures for screens of any density (device pixel ratio). On a denser screen a picture is read
// from its "@2x" copy when it has one, brought down to the screen's device size when the screen
// is less dense than the copy. A picture without such a copy (a user's own) is left as it is:
// whoever shows it scales it smoothly (a label with scaled contents does, a painter needs
// QPainter::SmoothPixmapTransform), rather than doubling its pixels into steps.
namespace pemika {

// The file a picture is read from, and the device pixels it has to each logical pixel.
struct PictureSource {
    QString file;
    int density = 1;
    bool operator==(const PictureSource&) const = default;
};

// At ratio 1 (or less) the picture itself, with no look for anything else: a start on an ordinary
// screen reads what it always read. On a denser screen the picture's "@2x" copy when it exists.
PictureSource ChoosePictureSource(const QString& path, qreal ratio);

// A picture read from a source of `density`, made fit for a screen of `ratio`: a denser copy is
// marked with its density, and scaled down smoothly to the device size on a screen less dense than
// it (1.25, 1.5). On a screen denser still, and for 1x pictures, it is left to be drawn smoothly.
QImage FitPictureToScreen(QImage image, int density, qreal ratio);

// Reads a picture for a screen of `ratio`. When `shown` is valid only that much of it (logical
// pixels, from the top left corner) is decoded: the part a window draws of a larger picture. A
// denser copy that cannot be read gives way to the picture itself. A null image when neither can
// be read, with the reader's reason in `error`.
QImage ReadScreenPicture(const QString& path, qreal ratio, QString* error = nullptr, QSize shown = QSize());

// The same as a pixmap, for a window's labels: null when it cannot be read.
QPixmap ScreenPixmap(const QString& path, qreal ratio);

// An icon of the picture and of its "@2x" copy when there is one: the desktop asks it for the size
// it shows, at its own density.
QIcon ScreenIcon(const QString& path);

// The ratio windows are drawn at before they stand on a screen of their own: the primary screen's.
qreal PrimaryScreenRatio();

} // namespace pemika
