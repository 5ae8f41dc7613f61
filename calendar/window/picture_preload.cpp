#include "calendar/window/picture_preload.h"

#include <QImageReader>

namespace pemika {

PicturePreload::PicturePreload(QList<Request> requests)
    : m_requests(std::move(requests)), m_images(m_requests.size()), m_taken(m_requests.size(), false) {
    m_thread = std::thread([this] {
        for (qsizetype i = 0; i < m_requests.size(); ++i) {
            const Request& request = m_requests.at(i);
            QImageReader reader(request.path);
            // Only a clip inside the picture: a reader that cannot clip copies the clip out of the
            // whole picture, and would pad a smaller one to the clip's size.
            const QSize size = reader.size();
            if (request.shown.isValid() && size.isValid() &&
                (size.width() > request.shown.width() || size.height() > request.shown.height()))
                reader.setClipRect(QRect(QPoint(0, 0), size.boundedTo(request.shown)));
            QImage image = reader.read();
            {
                const std::lock_guard lock(m_mutex);
                m_images[i] = std::move(image);
                m_decoded = i + 1;
            }
            m_ready.notify_all();
        }
    });
}

PicturePreload::~PicturePreload() {
    if (m_thread.joinable())
        m_thread.join();
}

QImage PicturePreload::take(const QString& path) {
    for (qsizetype i = 0; i < m_requests.size(); ++i) {
        if (m_taken.at(i) || m_requests.at(i).path != path)
            continue;
        m_taken[i] = true;
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_decoded > i; });
        return std::move(m_images[i]);
    }
    return {};
}

} // namespace pemika
