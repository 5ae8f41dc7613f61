#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <thread>

namespace pemika {

// Decodes pictures on a second thread while the main thread goes on (building the windows), so
// the first frame does not wait for the decoding. A picture it could not read is simply not
// there: whoever needs it reads it again and reports the failure with the file's name.
class PicturePreload {
public:
    struct Request {
        QString path;
        // A picture drawn from its top-left corner into an area of this size: only that part of a
        // larger one is decoded (a 640x480 season picture behind the 634x294 window, say). An
        // invalid size (an icon, which is scaled) decodes the whole picture.
        QSize shown;
    };
    explicit PicturePreload(QList<Request> requests);
    ~PicturePreload();
    PicturePreload(const PicturePreload&) = delete;
    PicturePreload& operator=(const PicturePreload&) = delete;

    // The decoded picture of `path` (waiting for the decoding if need be), once; a null image when
    // it was not asked for, could not be read, or was taken before.
    QImage take(const QString& path);

private:
    void finish();

    QList<Request> m_requests;
    QHash<QString, QImage> m_images;
    std::thread m_thread;
};

} // namespace pemika
