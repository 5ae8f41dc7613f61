#include "profile_file.h"

#include "atomic_file.h"
#include "cp932.h"
#include "file_lock.h"
#include "stored_file.h"

#include <QList>

namespace pemika {
namespace {

bool IsBlankChar(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView TrimLeadingBlanks(QStringView text) {
    qsizetype begin = 0;
    while (begin < text.size() && IsBlankChar(text[begin]))
        ++begin;
    return text.sliced(begin);
}

QStringView TrimBlanks(QStringView text) {
    text = TrimLeadingBlanks(text);
    qsizetype end = text.size();
    while (end > 0 && IsBlankChar(text[end - 1]))
        --end;
    return text.first(end);
}

// One line of the file: its bytes without the line end, and what it means.
struct Line {
    Line() = default;
    explicit Line(QByteArray b) : bytes(std::move(b)) {}

    QByteArray bytes;
    bool blank = true; // nothing but blanks
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed, quotes kept
};

Line ParseLine(QByteArray bytes) {
    Line line(std::move(bytes));
    const QString decoded = FromCp932(line.bytes);
    QStringView text = decoded;
    // A converter that doubled the CR of CR LF leaves one on every line: it is the line end's.
    while (text.endsWith(u'\r'))
        text.chop(1);
    const QStringView trimmed = TrimBlanks(text);
    line.blank = trimmed.isEmpty();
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
    const Result<QByteArray> bytes = ReadStoredFile(file);
    if (!bytes.ok()) {
        ProfileSnapshot snapshot;
        snapshot.m_error = bytes.error;
        return snapshot;
    }
    return FromBytes(bytes.value);
}

ProfileSnapshot ProfileSnapshot::FromBytes(const QByteArray& bytes) {
    ProfileSnapshot snapshot;
    for (const Line& line : ParseLines(bytes)) {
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
            return TrimLeadingBlanks(QStringView(value).sliced(1, value.size() - 2)).toString();
        return value;
    }
    return {};
}

QString ReadIni(const QString& section, const QString& key, const QString& file) {
    return ProfileSnapshot::Read(file).value(section, key);
}

namespace {

QString LineBreakIn(const IniEdit& edit, const QString& file) {
    for (const QString* part : {&edit.section, &edit.key, &edit.value}) {
        if (part->contains(u'\r') || part->contains(u'\n'))
            return QStringLiteral("設定「%1」の値に改行は書けません (%2)").arg(edit.key, file);
    }
    return {};
}

bool Unchanged(const IniEdit& edit) {
    return edit.read && *edit.read == edit.value;
}

void Apply(QList<Line>& lines, const IniEdit& edit) {
    const auto [begin, end] = FindSection(lines, edit.section);
    if (begin < 0) {
        if (!lines.isEmpty() && !lines.back().bytes.isEmpty())
            lines.append(Line{});
        lines.append(ParseLine(ToCp932(QStringLiteral("[%1]").arg(edit.section))));
        lines.append(ParseLine(ToCp932(edit.key + u'=' + edit.value)));
        return;
    }
    qsizetype lastFilled = begin - 1;
    for (qsizetype i = begin; i < end; ++i) {
        if (lines[i].kind == Line::Kind::Key && SameName(lines[i].name, edit.key)) {
            // Keep the key as the file spells it: the other program may read it by that name.
            lines[i] = ParseLine(ToCp932(lines[i].name + u'=' + edit.value));
            return;
        }
        if (!lines[i].blank)
            lastFilled = i;
    }
    lines.insert(lastFilled + 1, ParseLine(ToCp932(edit.key + u'=' + edit.value)));
}

// Held while a settings file is read and replaced, by either program.
class SettingsLock {
public:
    SettingsLock(const QString& file, std::chrono::milliseconds wait)
        // Far beyond the longest rewrite, even of a slow stick: a lock that old was left by a
        // program that died on another machine, where its process cannot be asked for.
        : m_lock(SettingsLockFile(file), static_cast<int>(wait.count()),
                 static_cast<int>(std::chrono::milliseconds(std::chrono::minutes(1)).count())) {
        const QString name = SettingsLockFile(file);
        switch (m_lock.outcome()) {
        case FileLock::Outcome::Held:
            break;
        case FileLock::Outcome::Busy:
            m_error = QStringLiteral("設定ファイル「%1」を書けません: ロック「%2」を%3秒待っても"
                                     "別のプログラムが放しません%4")
                          .arg(file, name)
                          .arg(wait.count() / 1000.0)
                          .arg(m_lock.holder());
            break;
        case FileLock::Outcome::NoRight:
            m_error = QStringLiteral("設定ファイル「%1」を書けません: ロック「%2」を作る権限がありません")
                          .arg(file, name);
            break;
        case FileLock::Outcome::Failed:
            m_error =
                QStringLiteral("設定ファイル「%1」を書けません: ロック「%2」を作れません").arg(file, name);
            break;
        }
    }
    const QString& error() const { return m_error; }

private:
    FileLock m_lock;
    QString m_error;
};

} // namespace

QString SettingsLockFile(const QString& file) {
    return file + QStringLiteral(".lock");
}

QString UpdateIni(const QString& file, const std::function<QList<IniEdit>(const ProfileSnapshot&)>& edits,
                  std::chrono::milliseconds wait) {
    const SettingsLock lock(file, wait);
    if (!lock.error().isEmpty())
        return lock.error();
    // Read under the lock: what the other program wrote a moment ago is in it. A file another
    // editor wrote in UTF-8 is taken as its CP932 form, so a change writes all of it as CP932;
    // one that cannot be (not UTF-8, a character CP932 has not) is refused and kept as it is.
    const Result<QByteArray> bytes = ReadStoredFile(file);
    if (!bytes.ok())
        return QStringLiteral("設定ファイル「%1」を書けません: %2").arg(file, bytes.error);
    QList<Line> lines = ParseLines(bytes.value);
    for (const IniEdit& edit : edits(ProfileSnapshot::FromBytes(bytes.value))) {
        if (const QString error = LineBreakIn(edit, file); !error.isEmpty())
            return error;
        if (!Unchanged(edit))
            Apply(lines, edit);
    }
    QByteArray out;
    out.reserve(bytes.value.size() + 64);
    for (const Line& line : lines) {
        out += line.bytes;
        out += "\r\n";
    }
    // Every rewrite is a flush, which a slow stick makes long.
    if (out == bytes.value)
        return {};
    return WriteFileAtomic(file, out);
}

QString WriteIniKeys(const QString& file, const QList<IniEdit>& edits, std::chrono::milliseconds wait) {
    QList<IniEdit> changed;
    for (const IniEdit& edit : edits) {
        if (const QString error = LineBreakIn(edit, file); !error.isEmpty())
            return error;
        if (!Unchanged(edit))
            changed.append(edit);
    }
    // Nothing to write needs no lock: a page closed unchanged never waits for the other program.
    if (changed.isEmpty())
        return {};
    return UpdateIni(
        file, [&changed](const ProfileSnapshot&) { return changed; }, wait);
}

QString WriteIni(const QString& section, const QString& key, const QString& value, const QString& file) {
    return WriteIniKeys(file, {IniEdit{section, key, value, std::nullopt}});
}

} // namespace pemika
