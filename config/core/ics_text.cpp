#include "ics_text.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace pemika {
namespace {

// libical reads a line of this length in microseconds; a megabyte in one piece takes seconds.
constexpr qsizetype kFoldBytes = 1024;
// What a BEGIN or END line needs of its name and value to be recognised; a longer one is no
// component this import knows, and its start is enough to name it.
constexpr qsizetype kNameBytes = 64;

// One logical line: the physical lines it was folded into, as ranges of the text.
struct Piece {
    qsizetype start;
    qsizetype size;
};

struct LogicalLine {
    QByteArray name;  // upper case, cut to kNameBytes
    QByteArray value; // its start, cut to kNameBytes
    bool hasColon = false;
    bool emptyValue = false;
};

// Reads the name and the start of the value of a logical line. The name ends at the first ";"
// or ":"; the value starts after the first ":" outside a quoted parameter value. Reads no more of
// a long value than it needs.
LogicalLine Read(const QByteArray& text, const QList<Piece>& pieces) {
    LogicalLine line;
    bool inName = true;
    bool quoted = false;
    bool valueSeen = false;
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const Piece& piece = pieces[p];
        // A continuation begins with the space or tab that folded it.
        qsizetype i = piece.start + (p == 0 ? 0 : 1);
        const qsizetype end = piece.start + piece.size;
        for (; i < end; ++i) {
            const char c = text[i];
            if (line.hasColon) {
                valueSeen = true;
                if (line.value.size() < kNameBytes)
                    line.value += c;
                else
                    break;
                continue;
            }
            if (inName) {
                if (c == ';' || c == ':') {
                    inName = false;
                } else if (line.name.size() < kNameBytes) {
                    line.name += c;
                    continue;
                } else {
                    continue;
                }
            }
            if (c == '"')
                quoted = !quoted;
            else if (c == ':' && !quoted)
                line.hasColon = true;
        }
        if (line.hasColon && line.value.size() >= kNameBytes)
            break;
    }
    line.name = line.name.toUpper();
    line.emptyValue = line.hasColon && !valueSeen;
    return line;
}

// The whole value of a logical line, unfolded: for a UID, which must match to the byte.
QByteArray Value(const QByteArray& text, const QList<Piece>& pieces) {
    QByteArray value;
    bool quoted = false;
    bool inValue = false;
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const qsizetype end = pieces[p].start + pieces[p].size;
        for (qsizetype i = pieces[p].start + (p == 0 ? 0 : 1); i < end; ++i) {
            const char c = text[i];
            if (inValue)
                value += c;
            else if (c == '"')
                quoted = !quoted;
            else if (c == ':' && !quoted)
                inValue = true;
        }
    }
    return value;
}

void Append(QByteArray& out, const QByteArray& text, const Piece& piece) {
    qsizetype at = piece.start;
    qsizetype left = piece.size;
    bool first = true;
    while (left > 0 || first) {
        const qsizetype take = std::min(left, kFoldBytes);
        if (!first)
            out += ' ';
        out.append(text.constData() + at, take);
        out += "\r\n";
        at += take;
        left -= take;
        first = false;
    }
}

} // namespace

Result<IcsText> PrepareIcsText(const QByteArray& ics, const QString& name) {
    const qsizetype begin = ics.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    IcsText result;
    QList<QByteArray> stack;
    bool sawCalendar = false;
    QList<Piece> pieces;
    qsizetype lineNumber = 0;
    qsizetype firstLine = 0;
    // Where the lines of the component at the top of the calendar go: the calendar's own text,
    // the event's, or nowhere.
    QByteArray* out = &result.calendar;

    auto fail = [&](const QString& what, const LogicalLine& line) {
        const QString shown = QString::fromUtf8(line.name) +
                              (line.hasColon ? QStringLiteral(":") : QString()) +
                              QString::fromUtf8(line.value);
        return Result<IcsText>::failure(
            QStringLiteral("%1 の %2 行目: %3: %4").arg(name).arg(firstLine).arg(what, shown.left(60)));
    };
    // Checks the logical line of `pieces` and copies it where it belongs unless it says nothing.
    auto flush = [&]() -> std::optional<Result<IcsText>> {
        if (pieces.isEmpty())
            return std::nullopt;
        const LogicalLine line = Read(ics, pieces);
        const bool blank = pieces.size() == 1 && ics.mid(pieces[0].start, pieces[0].size).trimmed().isEmpty();
        if (blank) {
            pieces.clear();
            return std::nullopt;
        }
        QByteArray* to = out;
        if (line.name == "BEGIN" && line.hasColon) {
            const QByteArray kind = line.value.trimmed().toUpper();
            if (stack.isEmpty() && sawCalendar)
                return fail(QStringLiteral("VCALENDAR のあとに続きがあります"), line);
            if (stack.isEmpty() && kind != "VCALENDAR")
                return fail(QStringLiteral("VCALENDAR で始まっていません"), line);
            if (stack.size() >= kMaxIcsDepth)
                return fail(QStringLiteral("入れ子が深すぎます (%1 段まで)").arg(kMaxIcsDepth), line);
            if (stack.size() == 1) {
                if (kind == "VEVENT") {
                    result.events.append({{}, {}, false, firstLine});
                    out = &result.events.last().text;
                } else {
                    out = kind == "VTIMEZONE" ? &result.calendar : nullptr;
                }
                to = out;
            }
            stack.append(kind);
            sawCalendar = true;
        } else if (line.name == "END" && line.hasColon) {
            if (stack.isEmpty() || stack.last() != line.value.trimmed().toUpper())
                return fail(QStringLiteral("対応する BEGIN がありません"), line);
            stack.removeLast();
            if (stack.size() == 1)
                out = &result.calendar;
        } else if (stack.isEmpty()) {
            return fail(QStringLiteral("VCALENDAR の外にあります"), line);
        } else if (line.emptyValue || line.name == "X-LIC-ERROR") {
            pieces.clear();
            return std::nullopt;
        } else if (stack.size() == 2 && stack[1] == "VEVENT") {
            if (line.name == "UID")
                result.events.last().uid = Value(ics, pieces);
            else if (line.name == "RECURRENCE-ID")
                result.events.last().overrides = true;
        }
        if (to) {
            for (const Piece& piece : std::as_const(pieces))
                Append(*to, ics, piece);
        }
        pieces.clear();
        return std::nullopt;
    };

    qsizetype at = begin;
    while (at < ics.size()) {
        qsizetype end = ics.indexOf('\n', at);
        const qsizetype next = end < 0 ? ics.size() : end + 1;
        if (end < 0)
            end = ics.size();
        qsizetype size = end - at;
        if (size > 0 && ics[at + size - 1] == '\r')
            --size;
        ++lineNumber;
        const bool continuation = size > 0 && (ics[at] == ' ' || ics[at] == '\t') && !pieces.isEmpty();
        if (!continuation) {
            if (std::optional<Result<IcsText>> error = flush())
                return *error;
            firstLine = lineNumber;
        }
        pieces.append({at, size});
        at = next;
    }
    if (std::optional<Result<IcsText>> error = flush())
        return *error;
    if (!sawCalendar)
        return Result<IcsText>::failure(QStringLiteral("%1: VCALENDAR がありません").arg(name));
    if (!stack.isEmpty())
        return Result<IcsText>::failure(QStringLiteral("%1: %2 が閉じていません (END:%2 がありません)")
                                            .arg(name, QString::fromUtf8(stack.last())));
    return Result<IcsText>::success(result);
}

} // namespace pemika
