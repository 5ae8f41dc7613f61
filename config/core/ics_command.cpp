/*
 * Runs the iCalendar export or import for a script, on the alarm folder named by the paths. Export
 * writes the whole text to the given file first and lists each event on out only once that write
 * succeeds. Import checks that member and media come as a pair and resolves them into the stored
 * media path. It then plans the import and refuses to apply a plan that still needs media. Only
 * after that does it apply the plan, which replaces the previous backup. Every failure puts one
 * reason on err and returns exit code 1.
 */
#include "ics_command.h"

#include "config/core/icalendar.h"
#include "foundation/atomic_file.h"

#include <QFileInfo>

namespace pemika {
namespace {

// Writes the reason with a line end and gives exit code 1, so each failure path is a single
// return.
int Fail(QTextStream& err, const QString& reason) {
    err << reason << Qt::endl;
    return 1;
}

} // namespace

int RunIcsCommand(const IcsCommand& command, const ProgramFolder& folder, const ConfigPaths& paths,
                  QTextStream& out, QTextStream& err) {
    IcsOptions options = CurrentIcsOptions();
    if (command.kind == IcsCommand::Kind::Export) {
        const Result<IcsExport> exported = ExportIcs(folder.path(paths.AlarmFolder), options);
        if (!exported.ok())
            return Fail(err, exported.error);
        if (const QString error = WriteFileAtomic(command.file, exported.value.text); !error.isEmpty())
            return Fail(err, error);
        for (const QString& line : exported.value.lines)
            out << line << Qt::endl;
        return 0;
    }

    // Member and media name one file only together: giving just one of them is refused before any
    // file is read.
    if (command.member.isEmpty() != command.media.isEmpty())
        return Fail(err, QStringLiteral("--member と --file は一緒に指定してください"));
    if (!command.member.isEmpty()) {
        const MemberTables members = LoadMembers(folder.path(paths.SettingsFileName));
        const Result<QString> media = MemberMedia(folder, members, command.member, command.media);
        if (!media.ok())
            return Fail(err, media.error);
        options.media = media.value;
    }
    // The path must be an existing regular file, so a missing path or a directory fails with a
    // message naming it before anything is read.
    if (!QFileInfo(command.file).isFile())
        return Fail(err, QStringLiteral("ファイル「%1」がありません").arg(command.file));
    const Result<QByteArray> bytes = ReadFileBytes(command.file);
    if (!bytes.ok())
        return Fail(err, bytes.error);
    const Result<IcsImportPlan> plan = PlanIcsImport(bytes.value, QFileInfo(command.file).fileName(),
                                                     folder.path(paths.AlarmFolder), options);
    if (!plan.ok())
        return Fail(err, plan.error + QStringLiteral("\nアラームファイルは何も変更していません"));
    // The window asks for the member's file here; a script gets the events and the options that
    // would have answered, and half a calendar is not imported behind its back.
    if (plan.value.needsMedia && options.media.isEmpty()) {
        for (const QString& line : plan.value.lines)
            out << line << Qt::endl;
        return Fail(err, QStringLiteral("再生するファイルが決まっていない予定があります: --member と --file "
                                        "で指定してください\nアラームファイルは何も変更していません"));
    }
    QStringList notes;
    // The plan's lines are printed only after the apply succeeds, followed by the notes naming
    // each file merged with changes made since planning.
    if (const QString error = ApplyIcsImport(plan.value, folder, paths.AlarmFolder, true, &notes);
        !error.isEmpty())
        return Fail(err, error);
    for (const QString& line : plan.value.lines + notes)
        out << line << Qt::endl;
    return 0;
}

} // namespace pemika
