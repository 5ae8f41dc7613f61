#include "profile_file.h"

#include "atomic_file.h"
#include "cp932.h"

#include <QList>

namespace pemika {
namespace {

QStringView TrimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// One line of the file: its bytes without the line end, and what it means.
struct Line {
    Line() = default;
    explicit Line(QByteArray b) : bytes(std::move(b)) {}

    QByteArray bytes;
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed, quotes kept
};

Line ParseLine(QByteArray bytes) {
    Line line(std::move(bytes));
    const QString text = FromCp932(line.bytes);
    const QStringView trimmed = TrimBlanks(text);
    if (trimmed.startsWith(u';') || trimmed.isEmpty())
        return line;
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        line.kind = Line::Kind::Section;
        line.name = TrimBlanks(trimmed.sliced(1, (close < 0 ? trimmed.size() : close) - 1)).toString();
        return line;
    }
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0)
        return line;
    line.kind = Line::Kind::Key;
    line.name = TrimBlanks(trimmed.first(equals)).toString();
    line.value = TrimBlanks(trimmed.sliced(equals + 1)).toString();
    return line;
}

QList<Line> ParseLines(const QByteArray& bytes) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        if (end > start && bytes[end - 1] == '\r')
            --end;
        lines.append(ParseLine(bytes.sliced(start, end - start)));
        start = next;
    }
    return lines;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [begin, end) of the first section named `section`'s lines after its header;
// begin is -1 when there is no such section.
std::pair<qsizetype, qsizetype> FindSection(const QList<Line>& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Kind::Section || !SameName(lines[i].name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && lines[end].kind != Line::Kind::Section)
            ++end;
        return {i + 1, end};
    }
    return {-1, -1};
}

} // namespace

ProfileSnapshot ProfileSnapshot::Read(const QString& file) {
    ProfileSnapshot snapshot;
    const Result<QByteArray> bytes = ReadFileBytes(file);
    if (!bytes.ok()) {
        snapshot.m_error = bytes.error;
        return snapshot;
    }
    for (const Line& line : ParseLines(bytes.value)) {
        if (line.kind == Line::Kind::Section)
            snapshot.m_sections.append(line.name);
        else if (line.kind == Line::Kind::Key)
            snapshot.m_entries.append(
                Entry{static_cast<int>(snapshot.m_sections.size()) - 1, line.name, line.value});
    }
    return snapshot;
}

QString ProfileSnapshot::value(const QString& section, const QString& key) const {
    // The first section of that name counts, and the first key of that name in it.
    const auto found = std::find_if(m_sections.begin(), m_sections.end(),
                                    [&](const QString& name) { return SameName(name, section); });
    if (found == m_sections.end())
        return {};
    const int index = static_cast<int>(found - m_sections.begin());
    for (const Entry& entry : m_entries) {
        if (entry.section != index || !SameName(entry.key, key))
            continue;
        const QString& value = entry.value;
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            return value.sliced(1, value.size() - 2);
        return value;
    }
    return {};
}

QString ReadIni(const QString& section, const QString& key, const QString& file) {
    return ProfileSnapshot::Read(file).value(section, key);
}

QString WriteIni(const QString& section, const QString& key, const QString& value, const QString& file) {
    for (const QString* part : {&section, &key, &value}) {
        if (part->contains(u'\r') || part->contains(u'\n'))
            return QStringLiteral("設定「%1」の値に改行は書けません (%2)").arg(key, file);
    }
    const Result<QByteArray> bytes = ReadFileBytes(file);
    if (!bytes.ok())
        return bytes.error;
    QList<Line> lines = ParseLines(bytes.value);
    const auto [begin, end] = FindSection(lines, section);
    if (begin < 0) {
        if (!lines.isEmpty() && !lines.back().bytes.isEmpty())
            lines.append(Line{});
        lines.append(Line{ToCp932(QStringLiteral("[%1]").arg(section))});
        lines.append(Line{ToCp932(key + u'=' + value)});
    } else {
        qsizetype found = -1;
        qsizetype lastFilled = begin - 1;
        for (qsizetype i = begin; i < end; ++i) {
            if (lines[i].kind == Line::Kind::Key && SameName(lines[i].name, key)) {
                found = i;
                break;
            }
            if (!TrimBlanks(FromCp932(lines[i].bytes)).isEmpty())
                lastFilled = i;
        }
        if (found >= 0) {
            // Keep the key as the file spells it: the other program may read it by that name.
            lines[found] = Line{ToCp932(lines[found].name + u'=' + value)};
        } else {
            lines.insert(lastFilled + 1, Line{ToCp932(key + u'=' + value)});
        }
    }
    QByteArray out;
    for (const Line& line : lines) {
        out += line.bytes;
        out += "\r\n";
    }
    return WriteFileAtomic(file, out);
}

} // namespace pemika
