#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace pemika {

// The settings (profile) file: "[section]" lines open a section, "key=value" lines give a value,
// lines beginning with ";" are comments. Text is CP932 (a file another editor wrote as UTF-8 with
// the byte order mark is read as such, see stored_file.h); section and key names match without
// regard to case; the first matching section and the first matching key in it count.

// A settings file read once, for start-ups that read many keys in a row. Answers as ReadIni
// would have at the moment it was read.
class ProfileSnapshot {
public:
    static ProfileSnapshot Read(const QString& file);
    // The snapshot of a file's bytes as they were read.
    static ProfileSnapshot FromBytes(const QByteArray& bytes);
    QString value(const QString& section, const QString& key) const;
    // Why the file could not be read, naming it; empty when it was read. Every value is then
    // the empty text.
    const QString& error() const { return m_error; }

private:
    struct Entry {
        int section; // which section line it stands under, counted from 0; -1 before any
        QString key;
        QString value;
    };
    QStringList m_sections;
    QList<Entry> m_entries;
    QString m_error;
};

// The value, with blanks around it removed and one enclosing pair of double or single quotes
// taken off, then the blanks after the opening quote; the empty text when the file, the section
// or the key is missing. Values are read whole, however long. `file` is a filesystem path.
QString ReadIni(const QString& section, const QString& key, const QString& file);

// One key of a change to the settings file. `read` is the value this program read when it
// loaded the key: a key whose new value is still that one is left as the file holds it now, so a
// change the other program made since is kept. Without `read` the key is always written.
struct IniEdit {
    QString section;
    QString key;
    QString value;
    std::optional<QString> read;
};

// How long a writer waits for the other program's write to end before it gives up.
inline constexpr std::chrono::milliseconds kSettingsLockWait{10'000};

// The lock file both programs take beside `file` while they rewrite it.
QString SettingsLockFile(const QString& file);

// Sets the keys in one rewrite of the file: the lock beside it is taken, the file read again
// under it, every key set (an existing key's line is rewritten in place, a missing key goes at
// the end of its section, a missing section at the end of the file, a missing file is created;
// every other line keeps its bytes; lines end in CR LF), the file replaced atomically once, and
// the lock released. Nothing is written when no key changes the file. A file written as UTF-8
// is written whole as CP932; one that is not UTF-8, or holds a character CP932 has not, is
// refused, naming the file and the character, and kept as it is.
// Returns the description of a failure (the file is then as it was), or the empty text.
QString WriteIniKeys(const QString& file, const QList<IniEdit>& edits,
                     std::chrono::milliseconds wait = kSettingsLockWait);

// As WriteIniKeys, with the keys chosen from the file as it is under the lock: for writers whose
// keys depend on what the file holds (counts of numbered keys).
QString UpdateIni(const QString& file, const std::function<QList<IniEdit>(const ProfileSnapshot&)>& edits,
                  std::chrono::milliseconds wait = kSettingsLockWait);

// One key, written as WriteIniKeys writes it.
QString WriteIni(const QString& section, const QString& key, const QString& value, const QString& file);

} // namespace pemika
