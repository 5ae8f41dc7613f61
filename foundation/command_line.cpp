/*
 * Answers the command-line requests that need no program start: it finds --help or --version
 * before any "--", prints the help or version text to standard output and gives the exit status,
 * and turns arguments left over after a program's own parsing into a usage error on standard
 * error. The texts are built from a ProgramUsage and from build-time macros, and printing goes
 * through the local 8-bit encoding.
 */
#include "command_line.h"

#include <QByteArray>

#include <cstdio>

// Given by the build from the project's version, home page and contact; the fallbacks serve a
// compiler run outside it.
#ifndef PEMIKA_VERSION
#define PEMIKA_VERSION "0"
#endif
#ifndef PEMIKA_HOMEPAGE
#define PEMIKA_HOMEPAGE "https://pemika.example/"
#endif
#ifndef PEMIKA_BUG_ADDRESS
#define PEMIKA_BUG_ADDRESS "pemika@example.org"
#endif
#ifndef PEMIKA_COPYRIGHT
#define PEMIKA_COPYRIGHT "Pemika developers"
#endif

namespace pemika {

namespace {

// True only when every byte was written and the flush succeeded; the flush is tried even after a
// short write.
bool Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    return std::fflush(stream) == 0 && written;
}

} // namespace

// Skips argv[0], the program name, and decodes each remaining argument from the local 8-bit
// encoding.
QStringList ArgumentsAfterName(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The first of --help, -h or --version wins, so "--version --help" is a version request; anything
// after "--" is an operand and is never read as a request.
InfoRequest FindInfoRequest(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == u"--")
            break;
        if (argument == u"--help" || argument == u"-h")
            return InfoRequest::Help;
        if (argument == u"--version")
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

// The program's own options come before the fixed help and version lines; notes, when present,
// follow after a line break.
QString HelpText(const ProgramUsage& usage) {
    QString text = QStringLiteral("Usage: %1 %2\n").arg(usage.program, usage.synopsis) + usage.description +
                   QStringLiteral("\nOptions:\n") + usage.options +
                   QStringLiteral("  -h, --help              display this help and exit\n"
                                  "      --version           output version information and exit\n");
    if (!usage.notes.isEmpty())
        text += u'\n' + usage.notes;
    return text + QStringLiteral("\nReport bugs to: " PEMIKA_BUG_ADDRESS "\n"
                                 "Pemika home page: <" PEMIKA_HOMEPAGE ">\n");
}

QString VersionText(QStringView program) {
    return program.toString() + QStringLiteral(" " PEMIKA_VERSION "\n"
                                               "Copyright (C) " PEMIKA_COPYRIGHT "\n"
                                               "License: proprietary; all rights reserved.\n");
}

// Every %1 is replaced by the program name, so the name appears both at the start and in the hint.
QString UsageError(QStringView program, const QString& message) {
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, message);
}

QString LeftoverArgumentError(QStringView program, const QStringList& leftovers) {
    if (leftovers.isEmpty())
        return {};
    // Only the first leftover is reported. ["--"] alone is no error, ["--", "a"] gives extra
    // operand 'a', ["-v"] gives an unrecognized option, and ["-"] gives extra operand '-'.
    const QString& first = leftovers.first();
    // After "--" everything is an operand; a lone "-" is one by custom (standard input).
    if (first == u"--")
        return leftovers.size() > 1
                   ? UsageError(program, QStringLiteral("extra operand '%1'").arg(leftovers[1]))
                   : QString();
    if (first.startsWith(u'-') && first != u"-")
        return UsageError(program, QStringLiteral("unrecognized option '%1'").arg(first));
    return UsageError(program, QStringLiteral("extra operand '%1'").arg(first));
}

// Null when neither request is present, so the caller goes on starting the program.
std::optional<int> AnswerInfoRequest(int argc, char** argv, const ProgramUsage& usage) {
    const InfoRequest request = FindInfoRequest(ArgumentsAfterName(argc, argv));
    if (request == InfoRequest::None)
        return std::nullopt;
    // Exit status 0 once the text is fully written; a failed write or flush reports a write error
    // and gives 1.
    if (Print(stdout, request == InfoRequest::Help ? HelpText(usage) : VersionText(usage.program)))
        return 0;
    Print(stderr, QStringLiteral("%1: write error\n").arg(usage.program));
    return 1;
}

// Null when nothing is left over; otherwise the error is printed and kUsageExitCode is returned
// for the program to exit with.
std::optional<int> RefuseLeftoverArguments(QStringView program, const QStringList& leftovers) {
    const QString error = LeftoverArgumentError(program, leftovers);
    if (error.isEmpty())
        return std::nullopt;
    Print(stderr, error);
    return kUsageExitCode;
}

} // namespace pemika
