#include "atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pemika {

Result<QByteArray> ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Asked after the failure, so a file removed meanwhile still counts as missing.
        if (!QFileInfo::exists(path))
            return Result<QByteArray>::success({});
        return Result<QByteArray>::failure(
            QStringLiteral("ファイル「%1」を読めません: %2").arg(path, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Result<QByteArray>::failure(
            QStringLiteral("ファイル「%1」を読めません: %2").arg(path, file.errorString()));
    return Result<QByteArray>::success(std::move(bytes));
}

QString WriteFileAtomic(const QString& path, QByteArrayView bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("ファイル「%1」に書き込めません: %2").arg(path, file.errorString());
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return QStringLiteral("ファイル「%1」に書き込めません: %2").arg(path, reason);
        }
        written += n;
    }
    if (!file.commit())
        return QStringLiteral("ファイル「%1」に書き込めません: %2").arg(path, file.errorString());
    return {};
}

} // namespace pemika
