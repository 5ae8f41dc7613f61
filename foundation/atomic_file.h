#pragma once

#include "result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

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

// Replaces many files with the same guarantee as WriteFileAtomic, but flushes them to the disk
// together instead of one by one: each content goes to a temporary file beside its target
// (`stage`), then `commit` flushes them all and renames each over its target. Temporary files
// not committed are removed when the batch ends.
class AtomicFileBatch {
public:
    AtomicFileBatch() = default;
    ~AtomicFileBatch();
    AtomicFileBatch(const AtomicFileBatch&) = delete;
    AtomicFileBatch& operator=(const AtomicFileBatch&) = delete;

    // Nothing is replaced yet. Returns the description of a failure, or the empty text.
    QString stage(const QString& path, QByteArrayView bytes);
    struct Failure {
        QString path;
        QString description;
    };
    // Returns the files that could not be replaced; the others are.
    QList<Failure> commit();

private:
    struct Staged {
        QString path;
        QString temporary;
    };
    QList<Staged> m_staged;
};

} // namespace pemika
