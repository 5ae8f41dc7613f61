#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <thread>

namespace pemika {

// Decodes pictures on a second thread while the main thread goes on (building the windows), so
// the first frame does not wait for the decoding. A picture it could not read is simply not
// there: whoever needs it reads it again and reports the failure with the file's name.
class PicturePreload {
public:
    explicit PicturePreload(QStringList paths);
    ~PicturePreload();
    PicturePreload(const PicturePreload&) = delete;
    PicturePreload& operator=(const PicturePreload&) = delete;

    // The decoded picture of `path` (waiting for the decoding if need be), once; a null image when
    // it was not asked for, could not be read, or was taken before.
    QImage take(const QString& path);

private:
    void finish();

    QStringList m_paths;
    QHash<QString, QImage> m_images;
    std::thread m_thread;
};

} // namespace pemika
