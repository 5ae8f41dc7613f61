/*
 * Text helpers for the stored formats: a strict decimal parser, routines that measure and cut text
 * by the byte positions of its CP932 encoding, a conversion to wide characters, line-break
 * expansion, path splitting, and lookups of the account name and the executable's folder. Each
 * byte routine encodes the whole text with ToCp932, works on byte offsets, moves a cut onto a
 * character boundary with Cp932CharWidth or Cp932CharBoundaryBefore, and decodes the kept bytes
 * with FromCp932. Only UserName keeps state: a function-local static filled on its first call.
 */
#include "text.h"

#include "cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace pemika {
namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Byte offset of the first character that starts at or after `offset`.
qsizetype BoundaryAtOrAfter(QByteArrayView bytes, qsizetype offset) {
    // Steps over whole characters from the start, so a trail byte is never taken as a start. For
    // bytes [lead, trail, 'a'] and offset 1 it stops at 2; the min clamps a width that runs past
    // the end.
    qsizetype i = 0;
    while (i < offset && i < bytes.size())
        i += Cp932CharWidth(bytes, i);
    return std::min(i, bytes.size());
}

template <typename Int> bool ToInteger(double value, Int* out) {
    if (!std::isfinite(value))
        return false;
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    // The range check comes before the cast, because converting an out-of-range double to an
    // integer is undefined. For example, 32767.5 rounds to 32768 and is refused for qint16.
    if (rounded < std::numeric_limits<Int>::min() || rounded > std::numeric_limits<Int>::max())
        return false;
    *out = static_cast<Int>(rounded);
    return true;
}

} // namespace

bool IsBlank(QStringView text) {
    for (QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

QString TrimSpaces(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin).toString();
}

double ToNumber(QStringView text) {
    const QString core = TrimSpaces(text);
    const qsizetype n = core.size();
    qsizetype i = 0;
    // The scan admits only an optional sign, digits, an optional point with digits, and an
    // exponent with at least one digit. It needs one mantissa digit, so ".5" parses, while "." and
    // "1e" give 0.
    if (i < n && (core[i] == u'+' || core[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsDigit(core[i]))
        ++i, ++digits;
    if (i < n && core[i] == u'.') {
        ++i;
        while (i < n && IsDigit(core[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < n && (core[i] == u'e' || core[i] == u'E')) {
        ++i;
        if (i < n && (core[i] == u'+' || core[i] == u'-'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < n && IsDigit(core[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return 0;
    }
    if (i != n)
        return 0;
    bool ok = false;
    const double value = core.toDouble(&ok); // always the C locale, whatever the user's
    if (!ok || !std::isfinite(value))
        return 0;
    // Larger magnitudes come back unrounded. Below that, "1.23456" becomes 12345.6, then 12346,
    // then 1.2346.
    if (std::fabs(value) > 1e14)
        return value;
    return std::nearbyint(value * 10000.0) / 10000.0;
}

bool ToInt16(double value, qint16* out) {
    return ToInteger(value, out);
}
bool ToInt32(double value, qint32* out) {
    return ToInteger(value, out);
}

qsizetype ByteLength(QStringView text) {
    return ToCp932(text).size();
}

QString LeftBytes(QStringView text, qsizetype count) {
    const QByteArray bytes = ToCp932(text);
    return FromCp932(
        QByteArrayView(bytes).first(Cp932CharBoundaryBefore(bytes, std::max<qsizetype>(count, 0))));
}

QString RightBytes(QStringView text, qsizetype count) {
    const QByteArray bytes = ToCp932(text);
    // The start is clamped at 0, so a count beyond the length returns the whole text. A negative
    // count asks for a start past the end, which BoundaryAtOrAfter clamps to the size, giving an
    // empty text.
    const qsizetype start = BoundaryAtOrAfter(bytes, std::max<qsizetype>(bytes.size() - count, 0));
    return FromCp932(QByteArrayView(bytes).sliced(start));
}

QString MidBytes(QStringView text, qsizetype start, qsizetype length) {
    const QByteArray bytes = ToCp932(text);
    if (start < 1 || start > bytes.size())
        return {};
    // The start moves forward and the end moves back, so a split character is dropped on both
    // sides. For "a", a double-byte character, then "b", start 2 with length 1 gives begin 1 and
    // end 1, and so an empty text.
    const qsizetype begin = BoundaryAtOrAfter(bytes, start - 1);
    const qsizetype wanted = length <= 0 ? bytes.size() : std::min(bytes.size(), start - 1 + length);
    const qsizetype end = Cp932CharBoundaryBefore(bytes, wanted);
    if (end <= begin)
        return {};
    return FromCp932(QByteArrayView(bytes).sliced(begin, end - begin));
}

qsizetype FindBytes(QStringView text, QStringView find) {
    if (find.isEmpty())
        return 1;
    const QByteArray bytes = ToCp932(text);
    const QByteArray needle = ToCp932(find);
    qsizetype i = 0;
    while (i + needle.size() <= bytes.size()) {
        if (QByteArrayView(bytes).sliced(i, needle.size()) == needle)
            return i + 1;
        // Advancing by character width keeps a match from starting on a trail byte. The result is
        // 1-based, and an empty find always gives 1.
        i += Cp932CharWidth(bytes, i);
    }
    return 0;
}

QString ToUpper(QStringView text) {
    return text.toString().toUpper();
}

QString ToWide(QStringView text) {
    // U+FF61..U+FF9F in order, as their wide forms.
    static const char16_t kKana[] =
        u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
        u"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            out += QChar(0x3000);
        } else if (c >= 0x21 && c <= 0x7E) {
            // A fixed offset maps each printable ASCII character, so '!' becomes U+FF01 and 'A'
            // (0x41) becomes U+FF21.
            out += QChar(c - 0x21 + 0xFF01);
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            char16_t wide = kKana[c - 0xFF61];
            const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            const bool voiced =
                next == 0xFF9E && ((wide >= u'カ' && wide <= u'ト') || (wide >= u'ハ' && wide <= u'ホ'));
            const bool semiVoiced = next == 0xFF9F && wide >= u'ハ' && wide <= u'ホ';
            // ウ with a voiced mark becomes ヴ, which does not sit next to ウ in the wide block, so
            // it is handled apart. Either join consumes the mark.
            if (next == 0xFF9E && wide == u'ウ') {
                wide = u'ヴ';
                ++i;
            } else if (voiced || semiVoiced) {
                // In the wide block the voiced forms follow their letter.
                const bool ha = wide >= u'ハ' && wide <= u'ホ';
                // In the ha row the semi-voiced form is the letter plus 2, e.g. ハ becomes パ.
                wide = static_cast<char16_t>(wide + (ha ? (semiVoiced ? 2 : 1) : 1));
                ++i;
            }
            out += QChar(wide);
        } else {
            out += text[i];
        }
    }
    return out;
}

QString ReplaceAll(QStringView text, QStringView find, QStringView with) {
    QString out = text.toString();
    if (!find.isEmpty())
        out.replace(find.toString(), with.toString());
    return out;
}

QString ExpandLineBreaks(QStringView text, QStringView marker) {
    if (marker.isEmpty() || !text.contains(marker))
        return text.toString();
    QString out;
    QStringView rest = text;
    qsizetype at = rest.indexOf(marker);
    // Each marker adds the piece before it, and CR LF goes in only while another marker follows.
    // The last CR LF and the trimmed tail are added after the loop: "a|b|c " with "|" gives
    // "a\r\nb\r\nc".
    while (at >= 0) {
        out += rest.first(at);
        rest = rest.sliced(at + marker.size());
        at = rest.indexOf(marker);
        if (at >= 0)
            out += u"\r\n";
    }
    out += u"\r\n";
    out += TrimSpaces(rest);
    return out;
}

PathParts SplitPath(QStringView path) {
    auto isSeparator = [](QChar c) { return c == u'\\' || c == u'/'; };
    PathParts parts;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isSeparator(path[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // "C:\pemika\a.bmp " gives the root "C:\", the folder "C:\pemika\" and the file "a.bmp".
    // Without a separator, last stays -1, so the file is the whole trimmed path and the folder is
    // empty.
    parts.root = first < 0 ? path.toString() : path.first(first + 1).toString();
    parts.folder = last < 0 ? QString() : path.first(last + 1).toString();
    parts.file = TrimSpaces(path.sliced(last + 1));
    return parts;
}

QString UserName() {
    // Looked up once: the account database may sit behind a service (nscd, LDAP), and the
    // program's user does not change while it runs.
    static const QString name = [] {
#ifdef _WIN32
        wchar_t buffer[257];
        DWORD size = 257;
        // On entry, size holds the buffer's capacity in characters.
        if (!GetUserNameW(buffer, &size))
            return QString();
        return QString::fromWCharArray(buffer);
#else
        // $USER may be unset (services, some terminals): ask the account database.
        const passwd* entry = getpwuid(geteuid());
        if (!entry || !entry->pw_name)
            return QString();
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    }();
    return name;
}

QString AppFolder() {
    QString folder;
    // Qt's answer is used when an application object exists; before one is made, the operating
    // system is asked for the executable's path.
    if (QCoreApplication::instance()) {
        folder = QCoreApplication::applicationDirPath();
    } else {
#ifdef _WIN32
        wchar_t buffer[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
        folder = QFileInfo(QString::fromWCharArray(buffer, static_cast<int>(length))).absolutePath();
#else
        folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
#endif
    }
    // The trailing '/' lets callers append a file name directly.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace pemika
