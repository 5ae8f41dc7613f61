#pragma once

#include <QString>

namespace pemika::assets {

struct GenerationResult {
    QString error;                // empty when everything was written
    bool settingsWritten = false; // false when the folder had its "tvnk.ini" already
};

// Lays out the default program folder in `folder` (made when missing): the skin pictures, the
// seasonal and monthly pictures, the icons, two sample members with their pictures, the empty
// "alarm" and "music" folders and the settings template "tvnk.ini". The pictures are drawn anew
// each time; the settings file belongs to the user once it exists and is only written when it is
// missing. Nothing else in the folder is touched, and nothing is removed.
GenerationResult GenerateProgramFolder(const QString& folder);

} // namespace pemika::assets
