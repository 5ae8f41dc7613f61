#pragma once

#include "config/core/config_start.h"
#include "foundation/program_folder.h"

#include <QString>
#include <QTextStream>

namespace pemika {

// `pemika_config --export-ics FILE` and `--import-ics FILE --member NAME --file MEDIA`: the
// window's iCalendar export and import for scripts, on the same program folder and user files.
struct IcsCommand {
    enum class Kind { Export, Import };
    Kind kind = Kind::Export;
    QString file;   // the iCalendar file, a filesystem path
    QString member; // import: display or folder name of the member whose file plays
    QString media;  // import: the file in that member's folder
};

// One line per event on `out`, the reason of a failure on `err`; returns the exit code. An
// import replaces the previous backup without asking: nobody is there to answer.
int RunIcsCommand(const IcsCommand& command, const ProgramFolder& folder, const ConfigPaths& paths,
                  QTextStream& out, QTextStream& err);

} // namespace pemika
