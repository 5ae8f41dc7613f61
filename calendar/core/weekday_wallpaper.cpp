/*
 * Looks up today's weekday in the weekday wallpaper list and sets that picture; only a failure to
 * read the list is reported.
 */
#include "weekday_wallpaper.h"

#include "calendar/core/schedule_files.h"
#include "foundation/text.h"

#include <QFileInfo>

namespace pemika {

QString ApplyWeekdayWallpaper(const ProgramFolder& folder, QDate today, Desktop& desktop) {
    const Result<WeekWallpapers> wallpapers = ReadWeekWallpapers(folder.path(WeekWallpaperFileName()));
    if (!wallpapers.ok())
        return wallpapers.error;
    const QString& path = wallpapers.value[WeekdayIndex(today)];
    if (!IsBlank(path) && QFileInfo(path).isFile())
        desktop.SetWallpaper(path);
    return {};
}

} // namespace pemika
