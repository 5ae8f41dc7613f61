#pragma once

#include "foundation/desktop.h"
#include "foundation/program_folder.h"

#include <QDate>
#include <QString>

namespace pemika {

// Sets the desktop wallpaper to today's picture of "weekwallpaper.txt". A missing file, an
// empty entry or a picture that no longer exists leaves the wallpaper as it is. Returns the
// description of a failure to read the file.
QString ApplyWeekdayWallpaper(const ProgramFolder& folder, QDate today, Desktop& desktop);

} // namespace pemika
