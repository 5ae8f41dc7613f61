#pragma once

#include "foundation/program_folder.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace pemika {

using LogLine = std::function<void(const QString&)>;

// Gives the ".jpg" pictures of every member folder ("movie\" & D) the names D & n & ".jpg",
// n from 0 in listing order. Each folder is done on its own in two steps (every picture to a
// free temporary name, then to its number), so nothing leaves the member's folder. A member
// whose folder name is unusable, is missing or holds no picture is logged and passed over; a
// move that fails is logged with its reason and the others go on. `memberDirs` holds entry 0
// empty, then one folder name per member.
void RenamePictures(const ProgramFolder& folder, const QStringList& memberDirs, const LogLine& log);

// Creates "movie\" & D for every member whose folder does not exist yet; one log line each.
void CreateMemberFolders(const ProgramFolder& folder, const QStringList& memberDirs, const LogLine& log);

} // namespace pemika
