#pragma once

#include <QString>
#include <QStringView>

namespace pemika {

// Blank: empty, or nothing but spaces (U+0020 only, as the stored formats pad with spaces).
bool IsBlank(QStringView text);
// Removes leading and trailing spaces (U+0020 only).
QString TrimSpaces(QStringView text);

// Plain decimal notation (sign, digits, point, exponent, spaces around) rounded to four
// places; 0 for a blank text or anything else ("12abc", "&H10", "1,000").
double ToNumber(QStringView text);
// The nearest integer, halves to even; false when the value does not fit.
bool ToInt16(double value, qint16* out);
bool ToInt32(double value, qint32* out);

// Byte positions of the CP932 form. A cut that would fall inside a double-byte character keeps
// the whole characters on the side the routine returns.
qsizetype ByteLength(QStringView text);
QString LeftBytes(QStringView text, qsizetype count);
QString RightBytes(QStringView text, qsizetype count);
// `start` is 1-based; `length` 0 means to the end.
QString MidBytes(QStringView text, qsizetype start, qsizetype length = 0);
// 1-based byte position of the first occurrence that begins on a character, 0 when absent.
qsizetype FindBytes(QStringView text, QStringView find);

QString ToUpper(QStringView text);
// Narrow (single-byte) characters to their wide forms: ASCII to full-width, half-width
// katakana to katakana (with a following voiced mark joined to its letter).
QString ToWide(QStringView text);

// Every occurrence replaced, scanning on after the inserted text.
QString ReplaceAll(QStringView text, QStringView find, QStringView with);
// Every marker becomes CR LF and the piece after the last marker is trimmed; a text without
// the marker comes back unchanged.
QString ExpandLineBreaks(QStringView text, QStringView marker);

struct PathParts {
    QString folder; // up to and including the last separator
    QString file;   // after it, trimmed
    QString root;   // up to and including the first separator; the whole path without one
};
// Splits at "\" (and, off Windows, at "/" as well: the paths the user picks are the platform's).
PathParts SplitPath(QStringView path);

// The logged-on user's account name; empty when the system cannot tell.
QString UserName();
// The running executable's folder, ending in the platform's separator.
QString AppFolder();

} // namespace pemika
