#include "stored_file.h"

#include "atomic_file.h"
#include "cp932.h"

#include <QMutex>
#include <QSet>

namespace pemika {
namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr qsizetype kUtf8MarkSize = 3;

// The offset of the first byte that does not begin a well-formed UTF-8 character (no overlong
// forms, no surrogates, nothing beyond U+10FFFF, nothing cut off by the end); -1 when none.
qsizetype FirstNonUtf8Byte(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        qsizetype length = 0;
        unsigned char low = 0x80;  // the second byte's range, narrowed where a form would be
        unsigned char high = 0xBF; // overlong, a surrogate or beyond U+10FFFF
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return i;
        }
        if (i + length > n || s[i + 1] < low || s[i + 1] > high)
            return i;
        for (qsizetype k = 2; k < length; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return i;
        }
        i += length;
    }
    return -1;
}

// "301C" for U+301C.
QString CodePoint(const QString& character) {
    return QStringLiteral("%1").arg(uint{character.toUcs4().value(0)}, 4, 16, QLatin1Char('0')).toUpper();
}

// Each file's reading as UTF-8 is said once a process: the calendar reads its files again at
// every change of date and every save.
void SayReadAsUtf8(const QString& name) {
    static QMutex mutex;
    static QSet<QString> said;
    {
        const QMutexLocker locker(&mutex);
        if (said.contains(name))
            return;
        said.insert(name);
    }
    qInfo("%s", qUtf8Printable(QStringLiteral("「%1」は UTF-8 (BOM 付き) で書かれているため UTF-8 として"
                                              "読みました。次に書き込むときは CP932 で書きます")
                                   .arg(name)));
}

} // namespace

bool StartsWithUtf8Mark(QByteArrayView bytes) {
    return bytes.startsWith(QByteArrayView(kUtf8Mark, kUtf8MarkSize));
}

Result<QByteArray> DecodeStoredFile(QByteArray bytes, const QString& name) {
    if (!StartsWithUtf8Mark(bytes))
        return Result<QByteArray>::success(std::move(bytes));
    const QByteArrayView utf8 = QByteArrayView(bytes).sliced(kUtf8MarkSize);
    if (const qsizetype bad = FirstNonUtf8Byte(utf8); bad >= 0)
        return Result<QByteArray>::failure(
            QStringLiteral("ファイル「%1」は UTF-8 の印 (BOM) で始まりますが、%2 バイト目 (0x%3) が UTF-8 "
                           "ではないため読めません。UTF-8 か CP932 で保存し直してください")
                .arg(name)
                .arg(kUtf8MarkSize + bad + 1)
                .arg(QStringLiteral("%1")
                         .arg(uint{static_cast<unsigned char>(utf8[bad])}, 2, 16, QLatin1Char('0'))
                         .toUpper()));
    const QString text = QString::fromUtf8(utf8);
    QByteArray cp932 = ToCp932(text);
    if (FromCp932(cp932) != text) {
        const QString character = FirstCharWithoutCp932(text);
        return Result<QByteArray>::failure(
            QStringLiteral("ファイル「%1」は UTF-8 で書かれていて、「%2」(U+%3) は CP932 にない文字のため"
                           "読めません (保存すると失われます)。その文字を書き換えてください")
                .arg(name, character, CodePoint(character)));
    }
    SayReadAsUtf8(name);
    return Result<QByteArray>::success(std::move(cp932));
}

Result<QByteArray> ReadStoredFile(const QString& path) {
    Result<QByteArray> bytes = ReadFileBytes(path);
    if (!bytes.ok())
        return bytes;
    return DecodeStoredFile(std::move(bytes.value), path);
}

} // namespace pemika
