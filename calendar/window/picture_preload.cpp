#include "calendar/window/picture_preload.h"

#include <QImageReader>

namespace pemika {

PicturePreload::PicturePreload(QStringList paths) : m_paths(std::move(paths)) {
    // The thread fills m_images alone until finish() joins it; nothing else touches it before.
    m_thread = std::thread([this] {
        for (const QString& path : std::as_const(m_paths)) {
            QImageReader reader(path);
            QImage image = reader.read();
            if (!image.isNull())
                m_images.insert(path, std::move(image));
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
