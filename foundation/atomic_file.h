#pragma once

#include "result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;

namespace pemika {

// Opens `file` for reading. False when it does not exist, which is never an error; the error
// names the file when it exists but cannot be opened.
Result<bool> OpenForReading(QFile& file);

// The whole content of a file. A missing file is no error: it reads as no bytes.
Result<QByteArray> ReadFileBytes(const QString& path);

// Replaces the whole content of `path` with `bytes`: the bytes go to a temporary file beside
// it, which is then renamed over it, so a crash, a kill or a full disk leaves the old file or
// the new one, whole. Returns the description of a failure, or the empty text.
QString WriteFileAtomic(const QString& path, QByteArrayView bytes);

} // namespace pemika
