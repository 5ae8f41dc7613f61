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

// Writes the keys of section CONFIG in one rewrite of the file. `read` holds the same keys, in
// the same order, as the page loaded them (empty: every key is written): a key whose value is
// still the one read is left as the file holds it now, so what the calendar wrote there
// meanwhile is kept. Returns a description naming the file and the keys; the empty text on
// success.
using ConfigKeys = QList<std::pair<QString, QString>>;
QString WriteConfigKeys(const QString& settingsFile, const ConfigKeys& keys, const ConfigKeys& read = {});

// Two lines of a message box, joined with CR LF.
QString TwoLines(const char16_t* first, const char16_t* second);

} // namespace pemika
