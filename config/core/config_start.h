#pragma once

#include "foundation/program_folder.h"
#include "foundation/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace pemika {

// The files of the configuration program's user: the same rule as the calendar's start-up.
struct ConfigPaths {
    QString CurrentUser;      // trimmed; empty when no user name is known
    QString SettingsFileName; // relative to the program folder
    QString AlarmFolder;      // relative, ends with "\"
};

// Picks the user's files and makes what is missing (the user's settings file from "tvnk.ini",
// the user's alarm folder). The error names what could not be made.
Result<ConfigPaths> PrepareConfigFiles(const ProgramFolder& folder, const QString& userName);

// The members as the settings file lists them; entry 0 of both lists is empty.
struct MemberTables {
    QStringList MemberNames{QString()};
    QStringList MemberDirs{QString()};
    int MemberCount = 0;

    bool operator==(const MemberTables&) const = default;
};

// Reads "Member" and "MemberDir" of section CONFIG; the count follows "MemberDir", and members
// without a display name get an empty one. `settingsFile` is a filesystem path.
MemberTables LoadMembers(const QString& settingsFile);

// Captions of the calendar screen page's 16 picture slots and 6 colour items.
const QStringList& PictureSlotNames();
const QStringList& ColorItemNames();

// Writes each key of section CONFIG in order, stopping at the first that cannot be written.
// Returns a description naming the file and the key; the empty text on success.
QString WriteConfigKeys(const QString& settingsFile, const QList<std::pair<QString, QString>>& keys);

// Two lines of a message box, joined with CR LF.
QString TwoLines(const char16_t* first, const char16_t* second);

} // namespace pemika
