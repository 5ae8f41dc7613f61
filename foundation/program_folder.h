#pragma once

#include <QString>
#include <QStringView>

namespace pemika {

// The folder of the programs, the root of every stored relative path. Stored paths keep the
// format's backslash ("alarm\user1\", "team\alarm1.wav"); this is the one place that turns
// them into filesystem paths.
class ProgramFolder {
public:
    explicit ProgramFolder(QString root);

    // Ends with "/".
    const QString& root() const { return m_root; }
    // The filesystem path of a stored path relative to the program folder.
    QString path(QStringView stored) const;

private:
    QString m_root;
};

// A stored relative path in the filesystem's form ("team\a.wav" becomes "team/a.wav").
QString StoredToNative(QStringView stored);

} // namespace pemika
