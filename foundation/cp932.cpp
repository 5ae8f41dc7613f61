#include "cp932.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pemika {
namespace {

// Inside the tables only: "no character here".
constexpr char16_t kReplacement = u'\uFFFD';
constexpr unsigned kTrailFirst = 0x40;
constexpr unsigned kTrailCount = 0xFD - kTrailFirst;

// The single bytes iconv leaves without a character, as the other platform's code page carries
// them: a file that holds them gets them back when it is written again.
constexpr std::array<std::pair<unsigned char, char16_t>, 5> kOwnSingleBytes = {{
    {0x80, u'\u0080'},
    {0xA0, u'\uF8F0'},
    {0xFD, u'\uF8F1'},
    {0xFE, u'\uF8F2'},
    {0xFF, u'\uF8F3'},
}};

// A lead byte without a trail byte that makes a character reads as the lone surrogate
// U+DC00 + byte, which no text holds otherwise, and is written back as that byte.
constexpr char16_t kEscapeBase = 0xDC00;

char16_t EscapeOf(unsigned char lead) {
    return static_cast<char16_t>(kEscapeBase + lead);
}

// The byte an escape stands for; 0 when `c` is none.
unsigned char EscapedByte(char16_t c) {
    if (c < kEscapeBase + 0x80 || c > kEscapeBase + 0xFF)
        return 0;
    const auto byte = static_cast<unsigned char>(c - kEscapeBase);
    return IsCp932LeadByte(byte) ? byte : 0;
}

struct IconvHandle {
    iconv_t cd;
    IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv has no CP932 converter");
    }
    ~IconvHandle() { iconv_close(cd); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // Converts one unit; returns the output length, or -1 when iconv refuses the input.
    int convert(const char* in, size_t inLength, char* out, size_t outCapacity) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        size_t inLeft = inLength;
        size_t outLeft = outCapacity;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return -1;
        return static_cast<int>(outCapacity - outLeft);
    }
};

char16_t DecodeUtf16Le(const char* out, int length) {
    if (length != 2)
        return kReplacement;
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                 (static_cast<unsigned char>(out[1]) << 8));
}

// Built from iconv on demand, a lead byte's row or a character at a time: a program start that
// converts a few Japanese texts asks iconv a few hundred questions, not eighty thousand.
class DecodeTable {
public:
    DecodeTable() : m_toUtf16("UTF-16LE", "CP932") {
        char out[8];
        for (unsigned b = 0; b < 256; ++b) {
            if (b < 0x80) {
                m_single[b] = static_cast<char16_t>(b);
                continue;
            }
            const char in = static_cast<char>(b);
            const int n =
                IsCp932LeadByte(static_cast<unsigned char>(b)) ? -1 : m_toUtf16.convert(&in, 1, out, 8);
            m_single[b] = n < 0 ? kReplacement : DecodeUtf16Le(out, n);
        }
        for (const auto& [byte, character] : kOwnSingleBytes) {
            if (m_single[byte] == kReplacement)
                m_single[byte] = character;
        }
    }

    char16_t single(unsigned char b) const { return m_single[b]; }

    // 0xFFFD when the pair is not a character.
    char16_t pair(unsigned char lead, unsigned char trail) {
        if (trail < kTrailFirst || trail >= kTrailFirst + kTrailCount)
            return kReplacement;
        std::array<char16_t, kTrailCount>& row = m_rows[lead - 0x80];
        if (!m_rowReady[lead - 0x80]) {
            char out[8];
            for (unsigned t = 0; t < kTrailCount; ++t) {
                const char in[2] = {static_cast<char>(lead), static_cast<char>(t + kTrailFirst)};
                const int n = m_toUtf16.convert(in, 2, out, 8);
                row[t] = n > 0 ? DecodeUtf16Le(out, n) : kReplacement;
            }
            m_rowReady[lead - 0x80] = true;
        }
        return row[trail - kTrailFirst];
    }

private:
    IconvHandle m_toUtf16;
    std::array<char16_t, 256> m_single{};
    std::array<std::array<char16_t, kTrailCount>, 0x80> m_rows{};
    std::array<bool, 0x80> m_rowReady{};
};

DecodeTable& Decoder();

// The rows where the code page holds characters twice (NEC's row 13 beside JIS row 2, NEC's
// selection of IBM's characters beside IBM's own rows).
constexpr std::array<unsigned char, 7> kRowsWithDuplicates = {0x81, 0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xFC};

// For every BMP code unit the CP932 bytes iconv writes for it: none, one byte in the low half,
// or lead << 8 | trail. Filled a character at a time.
class EncodeTable {
public:
    EncodeTable() : m_fromUtf16("CP932", "UTF-16LE"), m_codes(0x10000, kUnknown) {}

    // 0 when the character has no CP932 form.
    quint16 code(char16_t c) {
        quint32& code = m_codes[c];
        if (code == kUnknown) {
            char out[8];
            const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            const int n = m_fromUtf16.convert(in, 2, out, 8);
            code = n == 1   ? static_cast<unsigned char>(out[0])
                   : n == 2 ? (static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1])
                            : 0;
            for (const auto& [byte, character] : kOwnSingleBytes) {
                if (code == 0 && c == character)
                    code = byte;
            }
        }
        return static_cast<quint16>(code);
    }

    // The double-byte form of `c` to write right after the lone lead byte `lead`. iconv writes a
    // character the code page holds twice in one of its forms; read after a lone lead byte, the
    // other form may have been what was there, and iconv's could make a character with the lead
    // byte and read back as another text. Then the form that does not is written.
    quint16 formAfterLoneLead(char16_t c, unsigned char lead, quint16 code) {
        DecodeTable& decoder = Decoder();
        if (decoder.pair(lead, static_cast<unsigned char>(code >> 8)) == kReplacement)
            return code;
        if (m_forms.empty()) {
            for (const unsigned char row : kRowsWithDuplicates) {
                for (unsigned t = kTrailFirst; t < kTrailFirst + kTrailCount; ++t) {
                    const char16_t character = decoder.pair(row, static_cast<unsigned char>(t));
                    if (character != kReplacement)
                        m_forms[character].push_back(static_cast<quint16>(row << 8 | t));
                }
            }
        }
        const auto found = m_forms.find(c);
        if (found == m_forms.end())
            return code;
        for (const quint16 form : found->second) {
            if (decoder.pair(lead, static_cast<unsigned char>(form >> 8)) == kReplacement)
                return form;
        }
        return code;
    }

private:
    static constexpr quint32 kUnknown = 0xFFFFFFFF;
    IconvHandle m_fromUtf16;
    std::vector<quint32> m_codes;
    std::unordered_map<char16_t, std::vector<quint16>> m_forms; // of the rows with duplicates
};

// One table of each per thread: they fill themselves as they are used.
DecodeTable& Decoder() {
    thread_local DecodeTable table;
    return table;
}

EncodeTable& Encoder() {
    thread_local EncodeTable table;
    return table;
}

} // namespace

QByteArray ToCp932(QStringView text) {
    QByteArray out;
    out.resize(text.size() * 2);
    char* dst = out.data();
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    EncodeTable* encoder = nullptr;
    const char* afterEscape = nullptr; // just past a lone lead byte written for its escape
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            *dst++ = static_cast<char>(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            ++i; // a character beyond the BMP has no CP932 form: one "?" for the pair
            *dst++ = '?';
            continue;
        }
        if (const unsigned char byte = EscapedByte(c)) {
            *dst++ = static_cast<char>(byte);
            afterEscape = dst;
            continue;
        }
        if (!encoder)
            encoder = &Encoder();
        const quint16 code = QChar::isSurrogate(c) ? 0 : encoder->code(c);
        if (code == 0) {
            *dst++ = '?';
        } else if (code < 0x100) {
            *dst++ = static_cast<char>(code);
        } else {
            const quint16 form =
                dst == afterEscape ? encoder->formAfterLoneLead(c, static_cast<unsigned char>(dst[-1]), code)
                                   : code;
            *dst++ = static_cast<char>(form >> 8);
            *dst++ = static_cast<char>(form & 0xFF);
        }
    }
    out.truncate(dst - out.data());
    return out;
}

QString FromCp932(QByteArrayView bytes) {
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out(n, Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    char16_t* const begin = dst;
    qsizetype i = 0;
    // Most stored text is ASCII: copy it without touching the tables.
    while (i < n && src[i] < 0x80)
        *dst++ = src[i++];
    if (i < n) {
        DecodeTable& decoder = Decoder();
        while (i < n) {
            const unsigned char b = src[i];
            if (b < 0x80) {
                *dst++ = b;
                ++i;
            } else if (IsCp932LeadByte(b)) {
                const char16_t c = i + 1 < n ? decoder.pair(b, src[i + 1]) : kReplacement;
                if (c == kReplacement) {
                    *dst++ = EscapeOf(b);
                    ++i;
                } else {
                    *dst++ = c;
                    i += 2;
                }
            } else {
                *dst++ = decoder.single(b);
                ++i;
            }
        }
    }
    out.truncate(dst - begin);
    return out;
}

qsizetype Cp932CharWidth(QByteArrayView bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (!IsCp932LeadByte(lead) || at + 1 >= bytes.size())
        return 1;
    return Decoder().pair(lead, static_cast<unsigned char>(bytes[at + 1])) == kReplacement ? 1 : 2;
}

qsizetype Cp932CharBoundaryBefore(QByteArrayView bytes, qsizetype count) {
    if (count >= bytes.size())
        return bytes.size();
    qsizetype i = 0;
    while (i < count) {
        const qsizetype width = Cp932CharWidth(bytes, i);
        if (i + width > count)
            break;
        i += width;
    }
    return i;
}

QString FirstCharWithoutCp932(QStringView text) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView character = text.sliced(i, units);
        if (FromCp932(ToCp932(character)) != character)
            return character.toString();
        i += units;
    }
    return {};
}

} // namespace pemika
