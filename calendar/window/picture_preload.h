#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <mutex>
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
    // Decoded in this order; a path may be asked for more than once (a part first, then more).
    // Each is read for a screen of device pixel `ratio` (its "@2x" copy on a denser screen).
    explicit PicturePreload(QList<Request> requests, qreal ratio = 1);
    ~PicturePreload();
    PicturePreload(const PicturePreload&) = delete;
    PicturePreload& operator=(const PicturePreload&) = delete;

    // The picture of the first request for `path` not taken yet, waiting for that one's decoding
    // only; a null image when it was not asked for (or all its requests were taken) or could not
    // be read.
    QImage take(const QString& path);
    qreal ratio() const { return m_ratio; }

private:
    QList<Request> m_requests;
    qreal m_ratio;
    QList<QImage> m_images;  // by request; filled by the thread, guarded by m_mutex
    QList<bool> m_taken;     // by request; the main thread's alone
    qsizetype m_decoded = 0; // requests done, read or not; guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::thread m_thread;
};

} // namespace pemika
