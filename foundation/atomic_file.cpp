#include "atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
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

namespace {

// Puts one open file's written bytes on the disk; the reason of a failure, or the empty text.
QString SyncFile(int handle) {
#if defined(Q_OS_WIN)
    const bool synced = ::_commit(handle) == 0;
#else
    const bool synced = ::fsync(handle) == 0;
#endif
    if (synced)
        return {};
    return QString::fromLocal8Bit(std::error_code(errno, std::system_category()).message());
}

} // namespace

QString WriteFileAtomic(const QString& path, QByteArrayView bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return CannotWrite(path, file.errorString());
    // Cancelled, the temporary file goes with the QSaveFile and the old file stays as it was.
    const auto fail = [&file, &path](const QString& reason) {
        file.cancelWriting();
        return CannotWrite(path, reason);
    };
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            return fail(file.errorString());
        written += n;
    }
    // Flushed here rather than in commit: QSaveFile does not look at the disk's answer, and a
    // full or failing disk would otherwise pass for a file that was written.
    if (!file.flush())
        return fail(file.errorString());
    if (const QString reason = SyncFile(file.handle()); !reason.isEmpty())
        return fail(reason);
    if (!file.commit())
        return CannotWrite(path, file.errorString());
    return {};
}

namespace {

// Puts the written bytes of `files` on the disk; the reason of a failure, or the empty text.
// Linux flushes the whole file system in one call; elsewhere each file is flushed on its own.
QString FlushToDisk(const QStringList& files) {
#if defined(Q_OS_LINUX)
    if (files.isEmpty())
        return {};
    const int folder =
        ::open(QFile::encodeName(QFileInfo(files.first()).absolutePath()).constData(), O_RDONLY);
    if (folder < 0 || ::syncfs(folder) != 0) {
        const int error = errno;
        if (folder >= 0)
            ::close(folder);
        return QString::fromLocal8Bit(std::error_code(error, std::system_category()).message());
    }
    ::close(folder);
    return {};
#else
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadWrite))
            return file.errorString();
        if (QString reason = SyncFile(file.handle()); !reason.isEmpty())
            return reason;
    }
    return {};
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
    if (const QString reason = FlushToDisk(temporaries); !reason.isEmpty()) {
        for (const Staged& staged : m_staged) {
            failures.append({staged.path, CannotWrite(staged.path, reason)});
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
