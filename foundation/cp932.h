#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace pemika {

// Code page 932 (the Windows form of Shift-JIS) is the form of every stored text and setting.
// This is the only place that converts: the tables are taken from iconv's "CP932" once, so the
// mapping is exactly iconv's ("～" U+FF5E is 0x81 0x60, 0x5C is the backslash).
//
// A character without a CP932 form is written as "?". Every byte read is written back as it was,
// so a file that went through an editor or the other platform keeps its bytes through a save:
// the single bytes iconv has no character for (0x80, 0xA0, 0xFD..0xFF) read as the other
// platform's U+0080, U+F8F0..U+F8F3, and a lead byte whose trail byte is missing or makes no
// character reads as the lone surrogate U+DC00 + byte (shown as a replacement character), after
// which the next byte is read on its own, so nothing after a bad byte is lost.
QByteArray ToCp932(QStringView text);
QString FromCp932(QByteArrayView bytes);
// The first character of `text` that has no CP932 form (it would be stored as "?"), whole even
// when it is a surrogate pair; empty when every character has one.
QString FirstCharWithoutCp932(QStringView text);

// True for the first byte of a double-byte character (0x81..0x9F, 0xE0..0xFC).
constexpr bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The bytes of the character at `at` as FromCp932 reads it: 2 for a lead byte with a trail byte
// that makes a character, otherwise 1 (a lone lead byte is one character of one byte).
qsizetype Cp932CharWidth(QByteArrayView bytes, qsizetype at);

// The number of bytes of the whole characters among the first `count` bytes of a CP932 text:
// a cut that would fall inside a double-byte character keeps the whole characters before it.
qsizetype Cp932CharBoundaryBefore(QByteArrayView bytes, qsizetype count);

} // namespace pemika
