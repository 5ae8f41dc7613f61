#include "record_file.h"

#include "atomic_file.h"
#include "cp932.h"
#include "stored_file.h"

#include <QFile>

#include <cstring>

namespace pemika {
namespace {

// Calls `onRecord(begin, length)` for every record of `bytes` and returns how many bytes it
// consumed. Unless `final`, `bytes` is a piece of a longer file: a record is taken only when its
// delimiter, and what the delimiter may take along, lies inside the piece; the rest waits for
// the next piece.
template <typename OnRecord> qsizetype ScanRecords(QByteArrayView bytes, bool final, OnRecord&& onRecord) {
    const char* const data = bytes.data();
    const qsizetype n = bytes.size();
    constexpr qsizetype kWait = -1; // the piece ends before the delimiter does
    auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    // The end of the line end at `i`: CR LF, or a lone CR or LF. A converter that doubled the CR
    // leaves CR CR LF: the CRs before CR LF belong to it, or every record would gain an empty
    // one after it.
    auto lineEndAfter = [&](qsizetype i) {
        if (data[i] == '\n')
            return i + 1;
        qsizetype j = i + 1;
        while (j < n && data[j] == '\r')
            ++j;
        if (j < n)
            return data[j] == '\n' ? j + 1 : i + 1;
        return final ? i + 1 : kWait;
    };
    // After the comma or line end at `i` that ends a record; a comma right before a line end
    // takes the line end along.
    auto delimiterEnd = [&](qsizetype i) {
        if (i >= n)
            return final ? n : kWait;
        if (data[i] != ',')
            return lineEndAfter(i);
        ++i;
        if (i >= n)
            return final ? n : kWait;
        return isLineEnd(data[i]) ? lineEndAfter(i) : i;
    };
    auto findDelimiter = [&](qsizetype i) {
        while (i < n && data[i] != ',' && !isLineEnd(data[i]))
            ++i;
        return i;
    };

    qsizetype i = 0;
    while (i < n) {
        const qsizetype recordStart = i;
        while (i < n && data[i] == ' ')
            ++i;
        qsizetype begin = i;
        qsizetype end = 0;
        if (i < n && data[i] == '"') {
            begin = i + 1;
            const void* close = std::memchr(data + begin, '"', static_cast<size_t>(n - begin));
            if (!close) {
                if (!final)
                    return recordStart;
                onRecord(data + begin, n - begin);
                return n;
            }
            end = static_cast<const char*>(close) - data;
            // What follows the closing quote up to the delimiter is not the record's.
            i = findDelimiter(end + 1);
        } else {
            i = findDelimiter(i);
            end = i;
        }
        const qsizetype next = delimiterEnd(i);
        if (next == kWait)
            return recordStart;
        onRecord(data + begin, end - begin);
        i = next;
    }
    return n;
}

} // namespace

QList<QByteArray> SplitRecords(QByteArrayView bytes) {
    QList<QByteArray> records;
    ScanRecords(bytes, true,
                [&](const char* begin, qsizetype length) { records.append(QByteArray(begin, length)); });
    return records;
}

QStringList ParseRecords(QByteArrayView bytes) {
    QStringList records;
    ScanRecords(bytes, true, [&](const char* begin, qsizetype length) {
        records.append(FromCp932(QByteArrayView(begin, length)));
    });
    return records;
}

Result<QStringList> ReadRecords(QIODevice& device, const QString& name, qsizetype piece) {
    // Read in pieces through one buffer: a large file is never held twice, and the buffer's
    // pages are reused instead of faulted in afresh.
    QStringList records;
    QByteArray buffer;
    buffer.reserve(piece * 2);
    auto onRecord = [&](const char* begin, qsizetype length) {
        records.append(FromCp932(QByteArrayView(begin, length)));
    };
    // Whether the file begins with the UTF-8 mark is known once three bytes are in (or the end).
    // Such a file is rare and converted whole: it is read to its end before it is scanned.
    bool formKnown = false;
    bool whole = false;
    for (;;) {
        const qsizetype kept = buffer.size();
        buffer.resize(kept + piece);
        const qint64 n = device.read(buffer.data() + kept, piece);
        if (n < 0)
            return Result<QStringList>::failure(
                QStringLiteral("ファイル「%1」を読めません: %2").arg(name, device.errorString()));
        buffer.resize(kept + n);
        const bool final = n == 0;
        if (!formKnown && (buffer.size() >= 3 || final)) {
            formKnown = true;
            whole = StartsWithUtf8Mark(buffer);
        }
        if (!formKnown || (whole && !final))
            continue;
        if (whole) {
            const Result<QByteArray> cp932 = DecodeStoredFile(std::move(buffer), name);
            if (!cp932.ok())
                return Result<QStringList>::failure(cp932.error);
            ScanRecords(cp932.value, true, onRecord);
            break;
        }
        const qsizetype consumed = ScanRecords(buffer, final, onRecord);
        if (final)
            break;
        buffer.remove(0, consumed);
    }
    return Result<QStringList>::success(std::move(records));
}

Result<QStringList> ReadRecordFile(const QString& path) {
    QFile file(path);
    const Result<bool> opened = OpenForReading(file);
    if (!opened.ok() || !opened.value)
        return Result<QStringList>::failure(opened.error);
    return ReadRecords(file, path);
}

bool IsCommentRecord(QStringView record) {
    return record.startsWith(u';');
}

bool IsCommentRecord(QByteArrayView record) {
    return record.startsWith(';');
}

Result<QByteArray> FormatRecords(const QStringList& records) {
    QByteArray out;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].contains(u'"'))
            return Result<QByteArray>::failure(QStringLiteral("レコード %1「%2」に二重引用符は使えません")
                                                   .arg(QString::number(i + 1), records[i]));
        out += '"';
        out += ToCp932(records[i]);
        out += "\"\r\n";
    }
    return Result<QByteArray>::success(std::move(out));
}

Result<QByteArray> FormatRecordBytes(const QList<QByteArray>& records) {
    qsizetype size = 0;
    for (const QByteArray& record : records)
        size += record.size() + 4;
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i < records.size(); ++i) {
        // 0x22 is never the second byte of a double-byte character: this finds quotes only.
        if (records[i].contains('"'))
            return Result<QByteArray>::failure(QStringLiteral("レコード %1「%2」に二重引用符は使えません")
                                                   .arg(i + 1)
                                                   .arg(FromCp932(records[i])));
        out += '"';
        out += records[i];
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
