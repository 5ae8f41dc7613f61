#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pemika {

// The settings (profile) file: "[section]" lines open a section, "key=value" lines give a value,
// lines beginning with ";" are comments. Text is CP932; section and key names match without
// regard to case; the first matching section and the first matching key in it count.

// A settings file read once, for start-ups that read many keys in a row. Answers as ReadIni
// would have at the moment it was read.
class ProfileSnapshot {
public:
    static ProfileSnapshot Read(const QString& file);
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
// taken off; the empty text when the file, the section or the key is missing. Values are read
// whole, however long. `file` is a filesystem path.
QString ReadIni(const QString& section, const QString& key, const QString& file);

// Sets the value: an existing key's line is rewritten in place, a missing key goes at the end
// of its section, a missing section at the end of the file, a missing file is created. Every
// other line keeps its bytes; lines end in CR LF. The file is replaced atomically.
// Returns the description of a failure (the file is then as it was), or the empty text.
QString WriteIni(const QString& section, const QString& key, const QString& value, const QString& file);

} // namespace pemika
