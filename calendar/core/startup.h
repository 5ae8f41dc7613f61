#pragma once

#include "calendar/core/catalogues.h"
#include "calendar/core/settings.h"
#include "foundation/clock.h"
#include "foundation/program_folder.h"
#include "foundation/result.h"

#include <QStringList>

#include <optional>

namespace pemika {

// The settings file, alarm folder and movie folder of a user: the shared "tvnk.ini" and
// "alarm\" without a user name, else U_tvnk.ini and "alarm\U\" (U trimmed).
StartupPaths ChooseUserFiles(const QString& userName);

// Picks the user's files and makes what is missing: the user's settings file as a copy of
// "tvnk.ini" on the first start, and the user's alarm folder whenever it is missing (so a first
// start that failed half-way does not leave every later save failing). The error names what
// could not be made.
Result<StartupPaths> PrepareUserFiles(const ProgramFolder& folder, const QString& userName);

// The splash picture's path when "SplashSV" is 1.
std::optional<QString> SplashPicture(const ProgramFolder& folder, const StartupPaths& paths);

// A colour value "RRR,GGG,BBB": the three-byte pieces at byte positions 1, 5 and 9; a blank or
// non-numeric piece is 0, and a piece outside 0..255 is held to that range.
Rgb ReadColour(QStringView value);

// Reads every key of section CONFIG into `settings`, in the order the program always has, and
// writes the "MesBoardGraphic" default when the key is missing; a failure of that write goes to
// `notices` and does not stop the start. The error names the key whose number does not fit its
// field.
QString LoadSettings(const ProgramFolder& folder, const StartupPaths& paths, Settings& settings,
                     QStringList* notices = nullptr);

// Everything the calendar program holds once it has started.
struct CalendarCore {
    StartupPaths paths;
    Settings settings;
    Catalogues catalogues;
    QStringList RandomPlayList;
    // What start-up passed over and the user should hear about once (malformed alarm records, a
    // default that could not be written).
    QStringList problems;
};

// The random play list, the catalogues, the settings record with today's message (the title
// when there is none) and the next alarm. A failure comes back as its description; nothing
// here ends the process.
Result<CalendarCore> LoadCalendarCore(const ProgramFolder& folder, const StartupPaths& paths,
                                      const Clock& clock);

} // namespace pemika
