#pragma once

#include <QString>

namespace pemika::assets {

struct GenerationResult {
    QString error;                // empty when everything was written
    bool settingsWritten = false; // false when the folder had its "tvnk.ini" already
};

// Lays out the default program folder in `folder` (made when missing): the skin pictures, the
// seasonal and monthly pictures, the icons, two sample members with their pictures, the empty
// "alarm" and "music" folders and the settings template "tvnk.ini". Every picture also has its
// denser copy "name@2x.ext" beside it, drawn at twice the size for screens of twice the density
// (the 1x pictures are the same whether or not the copies are there). The pictures are drawn anew
// each time; the settings file belongs to the user once it exists and is only written when it is
// missing. Nothing else in the folder is touched, and nothing is removed.
GenerationResult GenerateProgramFolder(const QString& folder);

// The sizes a desktop's icon theme looks for first, from menus and panels to the launcher grid.
inline constexpr int kThemeIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Draws the programs' icons for a freedesktop icon theme under `folder` (made when missing):
// "hicolor/<n>x<n>/apps/pemika.png" and "pemika_config.png" in every theme size. Returns the
// error, empty when everything was written.
QString GenerateThemeIcons(const QString& folder);

} // namespace pemika::assets
