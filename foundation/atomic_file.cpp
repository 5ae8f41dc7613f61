#include "atomic_file.h"

#include <QFile>
#include <QSaveFile>

namespace pemika {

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
