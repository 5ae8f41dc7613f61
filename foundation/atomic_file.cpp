#include "atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace pemika {
namespace {

QString CannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("ファイル「%1」に書き込めません: %2").arg(path, reason);
}

} // namespace

Result<bool> OpenForReading(QFile& file) {
    if (file.open(QIODevice::ReadOnly))
        return Result<bool>::success(true);
    // Asked after the failure, so a file removed meanwhile still counts as missing.
    if (!file.exists())
        return Result<bool>::success(false);
    return Result<bool>::failure(
        QStringLiteral("ファイル「%1」を読めません: %2").arg(file.fileName(), file.errorString()));
}

Result<QByteArray> ReadFileBytes(const QString& path) {
    QFile file(path);
    const Result<bool> opened = OpenForReading(file);
    if (!opened.ok() || !opened.value)
        return Result<QByteArray>::failure(opened.error);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Result<QByteArray>::failure(
            QStringLiteral("ファイル「%1」を読めません: %2").arg(path, file.errorString()));
    return Result<QByteArray>::success(std::move(bytes));
}

QString WriteFileAtomic(const QString& path, QByteArrayView bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return CannotWrite(path, file.errorString());
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return CannotWrite(path, reason);
        }
        written += n;
    }
    if (!file.commit())
        return CannotWrite(path, file.errorString());
    return {};
}

namespace {

// Puts the written bytes of `files` on the disk. Linux flushes the whole file system in one
// call; elsewhere each file is flushed on its own.
bool FlushToDisk(const QStringList& files) {
#if defined(Q_OS_LINUX)
    if (files.isEmpty())
        return true;
    const int folder =
        ::open(QFile::encodeName(QFileInfo(files.first()).absolutePath()).constData(), O_RDONLY);
    if (folder < 0)
        return false;
    const bool flushed = ::syncfs(folder) == 0;
    ::close(folder);
    return flushed;
#else
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadWrite))
            return false;
#if defined(Q_OS_WIN)
        if (::_commit(file.handle()) != 0)
            return false;
#else
        if (::fsync(file.handle()) != 0)
            return false;
#endif
    }
    return true;
#endif
}

} // namespace

AtomicFileBatch::~AtomicFileBatch() {
    for (const Staged& staged : m_staged)
        QFile::remove(staged.temporary);
}

QString AtomicFileBatch::stage(const QString& path, QByteArrayView bytes) {
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return CannotWrite(path, file.errorString());
    const QString temporary = file.fileName();
    // The new file keeps the old one's permissions, as WriteFileAtomic's does.
    file.setPermissions(QFileInfo::exists(path)
                            ? QFile::permissions(path)
                            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(temporary);
        return CannotWrite(path, reason);
    }
    file.close();
    m_staged.append({path, temporary});
    return {};
}

QList<AtomicFileBatch::Failure> AtomicFileBatch::commit() {
    QList<Failure> failures;
    QStringList temporaries;
    for (const Staged& staged : m_staged)
        temporaries.append(staged.temporary);
    if (!FlushToDisk(temporaries)) {
        for (const Staged& staged : m_staged) {
            failures.append(
                {staged.path, QStringLiteral("ファイル「%1」をディスクに書き出せません").arg(staged.path)});
            QFile::remove(staged.temporary);
        }
        m_staged.clear();
        return failures;
    }
    for (const Staged& staged : m_staged) {
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(staged.temporary.toStdU16String()),
                                std::filesystem::path(staged.path.toStdU16String()), error);
        if (error) {
            failures.append({staged.path, CannotWrite(staged.path, QString::fromLocal8Bit(error.message()))});
            QFile::remove(staged.temporary);
        }
    }
    m_staged.clear();
    return failures;
}

} // namespace pemika
