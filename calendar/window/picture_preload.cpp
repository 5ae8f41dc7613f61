/*
 * Decodes the requested pictures in order on a thread that the constructor starts, while take
 * hands each picture to the main thread, waiting only until the decoded count passes that request.
 * The destructor joins the thread, so every request is decoded even if none is taken.
 */
#include "calendar/window/picture_preload.h"

#include "foundation/gui/screen_picture.h"

namespace pemika {

PicturePreload::PicturePreload(QList<Request> requests, qreal ratio)
    : m_requests(std::move(requests)), m_ratio(ratio), m_images(m_requests.size()),
      m_taken(m_requests.size(), false) {
    m_thread = std::thread([this] {
        for (qsizetype i = 0; i < m_requests.size(); ++i) {
            const Request& request = m_requests.at(i);
            QImage image = ReadScreenPicture(request.path, m_ratio, nullptr, request.shown);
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
        // Request i is done once m_decoded reaches i + 1; for example, taking request 2 waits
        // until three requests are done.
        m_ready.wait(lock, [&] { return m_decoded > i; });
        return std::move(m_images[i]);
    }
    return {};
}

} // namespace pemika
