#pragma once

#include <QString>

namespace pemika {

// Both programs may start at the same moment and make the same folder or file: what the other
// made a moment earlier counts as made, and is never replaced.

// Makes the folder `path`; its parent must exist. Returns the empty text when the folder exists
// afterwards, whoever made it; otherwise why it could not be made.
QString MakeFolder(const QString& path);

// Copies `from` to `to` unless `to` exists. The copy appears whole under its name or not at all,
// and a file that another start put there meanwhile is kept. Returns the description of a
// failure naming the files, or the empty text.
QString CopyToNewFile(const QString& from, const QString& to);

} // namespace pemika
