#include "new_files.h"

#include "atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pemika {
namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Puts `staging` in the place of `target` when nothing is there. False with an empty `reason`
// when something is.
bool MoveIntoFreePlace(const QString& staging, const QString& target, QString* reason) {
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(staging.utf16()),
                    reinterpret_cast<const wchar_t*>(target.utf16()), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
        *reason = QStringLiteral("エラー %1").arg(error);
    return false;
#else
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(target);
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // A filesystem without the exclusive rename: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno != EEXIST)
        *reason = SystemError(errno);
    return false;
#endif
}

} // namespace

QString MakeFolder(const QString& path) {
#ifdef Q_OS_WIN
    const bool made = CreateDirectoryW(reinterpret_cast<const wchar_t*>(path.utf16()), nullptr);
    const QString reason = made ? QString() : QStringLiteral("エラー %1").arg(GetLastError());
#else
    const bool made = ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
    const QString reason = made ? QString() : SystemError(errno);
#endif
    // Without the trailing slash: a file named like the folder would not be seen.
    const QFileInfo info(QDir::cleanPath(path));
    if (info.isDir())
        return {};
    if (info.exists())
        return QStringLiteral("同じ名前のファイルがあります");
    return reason.isEmpty() ? QStringLiteral("作れません") : reason;
}

QString CopyToNewFile(const QString& from, const QString& to) {
    if (QFileInfo::exists(to))
        return {};
    if (!QFileInfo::exists(from))
        return QStringLiteral("「%1」がありません").arg(from);
    const Result<QByteArray> bytes = ReadFileBytes(from);
    if (!bytes.ok())
        return bytes.error;
    // A name of this start's own: the other start stages its copy beside it.
    const QString staging =
        to + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (QString error = WriteFileAtomic(staging, bytes.value); !error.isEmpty()) {
        QFile::remove(staging);
        return error;
    }
    QString reason;
    const bool moved = MoveIntoFreePlace(staging, to, &reason);
    if (!moved)
        QFile::remove(staging);
    if (moved || reason.isEmpty())
        return {};
    return QStringLiteral("「%1」を「%2」に置けません: %3").arg(staging, to, reason);
}

} // namespace pemika
