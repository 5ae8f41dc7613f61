#include "record_file.h"

#include "atomic_file.h"
#include "cp932.h"

#include <cstring>

namespace pemika {
namespace {

// Calls `onRecord(begin, length)` for every record of `bytes`.
template <typename OnRecord> void ScanRecords(QByteArrayView bytes, OnRecord&& onRecord) {
    const char* const data = bytes.data();
    const qsizetype n = bytes.size();
    auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    // After a record's delimiter: a line end is CR LF, or a lone CR or LF.
    auto skipLineEnd = [&](qsizetype i) {
        if (i < n && data[i] == '\r')
            ++i;
        if (i < n && data[i] == '\n')
            ++i;
        return i;
    };
    // Moves past the comma or line end that ends a record; a comma right before a line end
    // takes the line end along.
    auto skipDelimiter = [&](qsizetype i) {
        if (i >= n)
            return i;
        if (data[i] == ',') {
            ++i;
            if (i < n && isLineEnd(data[i]))
                i = skipLineEnd(i);
            return i;
        }
        return skipLineEnd(i);
    };

    qsizetype i = 0;
    while (i < n) {
        while (i < n && data[i] == ' ')
            ++i;
        if (i < n && data[i] == '"') {
            const qsizetype begin = i + 1;
            const void* close = std::memchr(data + begin, '"', static_cast<size_t>(n - begin));
            if (!close) {
                onRecord(data + begin, n - begin);
                return;
            }
            const qsizetype end = static_cast<const char*>(close) - data;
            onRecord(data + begin, end - begin);
            i = end + 1;
            while (i < n && data[i] != ',' && !isLineEnd(data[i]))
                ++i;
        } else {
            const qsizetype begin = i;
            while (i < n && data[i] != ',' && !isLineEnd(data[i]))
                ++i;
            onRecord(data + begin, i - begin);
        }
        i = skipDelimiter(i);
    }
}

} // namespace

QList<QByteArray> SplitRecords(QByteArrayView bytes) {
    QList<QByteArray> records;
    ScanRecords(bytes, [&](const char* begin, qsizetype length) { records.append(QByteArray(begin, length)); });
    return records;
}

QStringList ParseRecords(QByteArrayView bytes) {
    QStringList records;
    ScanRecords(bytes, [&](const char* begin, qsizetype length) {
        records.append(FromCp932(QByteArrayView(begin, length)));
    });
    return records;
}

Result<QStringList> ReadRecordFile(const QString& path) {
    Result<QByteArray> bytes = ReadFileBytes(path);
    if (!bytes.ok())
        return Result<QStringList>::failure(bytes.error);
    return Result<QStringList>::success(ParseRecords(bytes.value));
}

bool IsCommentRecord(QStringView record) { return record.startsWith(u';'); }

Result<QByteArray> FormatRecords(const QStringList& records) {
    QByteArray out;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].contains(u'"'))
            return Result<QByteArray>::failure(
                QStringLiteral("レコード %1「%2」に二重引用符は使えません").arg(i + 1).arg(records[i]));
        out += '"';
        out += ToCp932(records[i]);
        out += "\"\r\n";
    }
    return Result<QByteArray>::success(std::move(out));
}

QString WriteRecordFile(const QString& path, const QStringList& records) {
    const Result<QByteArray> bytes = FormatRecords(records);
    if (!bytes.ok())
        return QStringLiteral("%1: %2").arg(path, bytes.error);
    return WriteFileAtomic(path, bytes.value);
}

} // namespace pemika
