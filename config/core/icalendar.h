#pragma once

#include "config/core/config_start.h"
#include "foundation/program_folder.h"
#include "foundation/result.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace pemika {

// The alarm folder as an iCalendar file and back. Date alarms become events at their clock time
// in `zone`, every-day and weekday alarms daily and weekly rules, the day messages and extended
// messages all-day events. What only this system knows (media file, face-mark, which file an
// all-day event came from) travels in X-PEMIKA-* properties, so an export read back gives the
// same files byte for byte.

struct IcsOptions {
    QTimeZone zone;  // the zone whose clock the alarms keep
    QDate today;     // repeating alarms start here; recurrences are taken up to a year after it
    QDateTime stamp; // DTSTAMP of exported events
    QString media;   // stored "dir\file" for imported events that name none; may be empty
};

// The options for now, in the system's zone.
IcsOptions CurrentIcsOptions();

struct IcsExport {
    QByteArray text;   // the iCalendar file, UTF-8 with CR LF
    QStringList lines; // one per event
};
// Every alarm and message of the alarm folder `alarmDir` (a filesystem path). The error names
// the file that could not be read.
Result<IcsExport> ExportIcs(const QString& alarmDir, const IcsOptions& options);

// The files an import writes, and what it says about each event.
struct IcsImportPlan {
    struct File {
        QString name; // in the alarm folder
        QByteArray bytes;
        // The file as planned from (no bytes when new) and the records the import adds to it,
        // with the length of their key (0 for an extended message, written only where none is):
        // a file another program wrote since gets these added to what it holds then.
        QByteArray read;
        QList<QByteArray> added;
        qsizetype keyBytes = 0;
    };
    QList<File> files;
    QStringList lines; // one per record added and per event skipped, with its reason
    int added = 0;
    int skipped = 0;
    bool needsMedia = false; // an event was skipped because no media file was chosen
};
// Plans the import of the iCalendar text `ics` (named `name` in errors) into `alarmDir`: existing
// records win over imported ones at the same time (date for day messages), as in the import of
// alarm files; existing extended messages are kept. A text libical cannot read, or that holds
// a line it refuses, is an error naming the line; nothing is planned then.
Result<IcsImportPlan> PlanIcsImport(const QByteArray& ics, const QString& name, const QString& alarmDir,
                                    const IcsOptions& options);

// Backs the alarm folder up to "BackupAlarm" (emptied of its record files first when
// `clearBackup`), then writes the planned files together, all under the alarm folder's lock.
// Nothing in the alarm folder changes unless the backup is whole. A file that changed since the
// plan gets the planned records merged into what it holds now, each such file named in `notes`.
// Returns the description of a failure.
QString ApplyIcsImport(const IcsImportPlan& plan, const ProgramFolder& folder, const QString& alarmFolder,
                       bool clearBackup, QStringList* notes = nullptr);

// The stored media path "dir\file" of member `member` (display name or folder name) and a file
// of its folder; the error says which of the two is unknown.
Result<QString> MemberMedia(const ProgramFolder& folder, const MemberTables& members, const QString& member,
                            const QString& file);

} // namespace pemika
