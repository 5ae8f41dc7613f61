#include "calendar/window/picture_preload.h"

#include <QImageReader>

namespace pemika {

PicturePreload::PicturePreload(QList<Request> requests) : m_requests(std::move(requests)) {
    // The thread fills m_images alone until finish() joins it; nothing else touches it before.
    m_thread = std::thread([this] {
        for (const Request& request : std::as_const(m_requests)) {
            QImageReader reader(request.path);
            // Only a clip inside the picture: a reader that cannot clip copies the clip out of the
            // whole picture, and would pad a smaller one to the clip's size.
            const QSize size = reader.size();
            if (request.shown.isValid() && size.isValid() &&
                (size.width() > request.shown.width() || size.height() > request.shown.height()))
                reader.setClipRect(QRect(QPoint(0, 0), size.boundedTo(request.shown)));
            QImage image = reader.read();
            if (!image.isNull())
                m_images.insert(request.path, std::move(image));
        }
    });
}

PicturePreload::~PicturePreload() {
    finish();
}

void PicturePreload::finish() {
    if (m_thread.joinable())
        m_thread.join();
}

QImage PicturePreload::take(const QString& path) {
    finish();
    return m_images.take(path);
}

} // namespace pemika
