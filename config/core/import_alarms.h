#pragma once

#include "foundation/desktop.h"
#include "foundation/program_folder.h"
#include "foundation/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pemika {

// How many leading CP932 bytes identify a record of the file `name` in a merge: the date of a
// "today.txt" record (10), the time of an alarm record (5) otherwise.
qsizetype MergeKeyBytes(const QString& name);

// The records (CP932 bytes) of a merged file: the current file's last comment record first (its
// header or face-mark), then every other current record and each imported record whose key no
// record taken so far has, sorted in the stored form's order without regard to the case of
// ASCII letters. Imported comment records are never taken, nor blank records of either file;
// records that compare equal keep the order they came in.
QList<QByteArray> MergeAlarmRecords(const QList<QByteArray>& current, const QList<QByteArray>& imported,
                                    qsizetype keyBytes);

// The bytes of the file `current` with the file `imported` merged in (filesystem paths).
Result<QByteArray> MergeAlarmFile(const QString& current, const QString& imported, qsizetype keyBytes);

// "BackupAlarm" exists and holds a file: an import asks before it empties it.
bool BackupHoldsFiles(const ProgramFolder& folder);
// Copies the alarm folder's "*.txt" files (`alarmFolder`, stored relative form) to "BackupAlarm",
// made when missing and emptied of its "*.txt" files first when `clearFirst`. The error names
// the file that failed; the alarm folder is untouched either way.
QString BackUpAlarmFolder(const ProgramFolder& folder, const QString& alarmFolder, bool clearFirst);

// What an import did, for the page and the tests.
struct ImportOutcome {
    bool ran = false;     // the alarm folder was backed up and the imported files handled
    QStringList merged;   // names in the alarm folder that were merged into
    QStringList copied;   // names that were copied over
    QStringList kept;     // extended message files left as they were
    QStringList failures; // one description per file that could not be handled
};

// The utility page's "アラームを追加": asks first, checks "AnotherAlarm", offers to clear
// "BackupAlarm", backs up the alarm folder's "*.txt" files there and then merges or copies every
// "*.txt" file of "AnotherAlarm" into the alarm folder (`alarmFolder`, stored relative form).
// Names match without regard to case, as on the system the files come from. Nothing in the
// alarm folder changes unless the backup is complete; a file that fails is named at the end
// and the others still go on. From the backup to the last write it holds the alarm folder's
// lock; when the calendar holds it too long, nothing changes and the lock file is named.
ImportOutcome ImportAlarms(const ProgramFolder& folder, const QString& alarmFolder, Desktop& desktop);

} // namespace pemika
