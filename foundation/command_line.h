#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace pemika {

// Both programs follow the GNU conventions on their command line: --help and --version print to
// standard output and end the program with 0; an argument nobody takes is named on standard error
// with a pointer to --help, and ends it with 2.
inline constexpr int kUsageExitCode = 2;

// What a program says about itself under --help, apart from the lines every program shares.
struct ProgramUsage {
    QString program;     // "pemika"
    QString synopsis;    // what follows the name on the "Usage:" line
    QString description; // lines of at most 79 columns, ending in a newline
    QString options;     // the program's own options, aligned as --help's line, ending in a newline
    QString notes;       // after the options (exit status, Qt's options), ending in a newline
};

enum class InfoRequest { None, Help, Version };

// The arguments after the program's name, as the process received them.
QStringList ArgumentsAfterName(int argc, char** argv);

// --help (or -h) and --version, whichever comes first, up to a "--". Read before any application
// object exists: the window programs' objects need a display, and both answers must work without.
InfoRequest FindInfoRequest(const QStringList& arguments);

QString HelpText(const ProgramUsage& usage);
// "pemika 1.0", then the copyright and licence lines.
QString VersionText(QStringView program);

// `message` and the line that points to --help, as GNU programs say a usage error.
QString UsageError(QStringView program, const QString& message);
// The usage error for the first argument in `leftovers` (what the application object left of the
// command line after taking Qt's own options); empty when there is none.
QString LeftoverArgumentError(QStringView program, const QStringList& leftovers);

// Prints the answer to --help or --version and returns the exit code: 0, or 1 when standard
// output could not take it. std::nullopt when the command line asks for neither.
std::optional<int> AnswerInfoRequest(int argc, char** argv, const ProgramUsage& usage);
// Prints the usage error for what is left of the command line and returns 2; std::nullopt when
// nothing is left.
std::optional<int> RefuseLeftoverArguments(QStringView program, const QStringList& leftovers);

} // namespace pemika
