#pragma once

#include "calendar/core/schedule_files.h"
#include "calendar/editing/alarm_list.h"
#include "foundation/program_folder.h"
#include "foundation/result.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace pemika {

// What the alarm input dialog edits: one date's alarms, every day's, or one weekday's.
enum class EditMode { Date = 0, Everyday = 1, Week = 2 };

// Which list file: the mode, the date (date mode) and the weekday 0..6 (week mode).
struct ListKey {
    EditMode mode = EditMode::Date;
    QDate date;
    int weekday = 0;
};

// One list file with what date mode keeps beside it.
struct DaySchedule {
    QStringList records;         // the list file's records, as read
    std::optional<int> faceMark; // date mode: from the day file's first record; none without file
    QString todayMessage;        // date mode: from "today.txt", the last record of the date
};

// What a save writes.
struct DayScheduleEdit {
    QStringList alarmRecords;
    int faceMark = 0;     // date mode
    QString todayMessage; // date mode; blank removes the date's record
};

// What a save or a delete left in the files. The other program may have written them since the
// dialog loaded them: what it added is kept, what it removed stays removed, and the dialog is
// told so it can show what is there now.
struct ScheduleSaveOutcome {
    QString error;                    // names the file or the lock; nothing was written then
    DaySchedule written;              // what a load would read now: the dialog's next starting point
    int addedByOther = 0;             // records another program added since the load, kept
    int removedByOther = 0;           // records of the load another program removed, left out
    bool todayMessageByOther = false; // the date's TODAY MESSAGE another program wrote was kept
    bool ok() const { return error.isEmpty(); }
    bool mergedAnything() const { return addedByOther > 0 || removedByOther > 0 || todayMessageByOther; }
};

// The alarm records of a save when the file changed since the load: the records are compared
// whole and counted, so two equal lines are two. For each text, where only one side changed its
// count since `loaded`, that side's count holds; where both changed it the same way, that count;
// where they differ, the dialog's count plus what the other program added or minus what it
// removed. Comment and blank records of `loaded` and `onDisk` are not alarms and take no part. The result
// keeps the dialog's order, with the other program's records sorted in as the list sorts.
struct RecordMerge {
    QStringList records;
    int addedByOther = 0;
    int removedByOther = 0;
};
RecordMerge MergeAlarmLists(const QStringList& loaded, const QStringList& mine, const QStringList& onDisk);

// The schedule files of one user's alarm folder, as the input dialog loads, saves and deletes
// them. Every error names the file.
class ScheduleStore {
public:
    ScheduleStore(ProgramFolder folder, QString alarmFolder);

    QString listFile(const ListKey& key) const;
    QString todayFile() const;
    QString adMessageFile(QDate date) const;

    Result<DaySchedule> load(const ListKey& key) const;
    // Date mode: "today.txt" rewritten for the date, then the day file with the face-mark record
    // first (also when the list is empty). Every day and week: the header and the records, or
    // nothing at all when the list is empty. `loaded` is what the dialog loaded: when the files
    // hold something else now, the save merges (MergeAlarmLists; a face-mark or TODAY MESSAGE
    // the dialog left as loaded takes the other program's). Runs under the alarm folder's lock.
    ScheduleSaveOutcome save(const ListKey& key, const DayScheduleEdit& edit,
                             const DaySchedule& loaded) const;
    bool listFileExists(const ListKey& key) const;
    // Deletes the list file; in date mode the date's TODAY MESSAGE goes with it. The every-day
    // and weekday files hold no date, so deleting them leaves "today.txt" alone. What another
    // program wrote there since `loaded` is not the user's to delete: it stays.
    ScheduleSaveOutcome remove(const ListKey& key, const DaySchedule& loaded) const;

    // The alarm folder as a filesystem path, where its lock lives.
    QString alarmDir() const;
    // How long a save waits for the other program's lock.
    void setLockWait(int ms) { m_lockWaitMs = ms; }
    int lockWait() const { return m_lockWaitMs; }

private:
    // A load that also gives the records of "today.txt" (date mode), for a save to rewrite.
    Result<DaySchedule> read(const ListKey& key, QStringList* todayRecords) const;
    ScheduleSaveOutcome write(const ListKey& key, const DayScheduleEdit& edit, const DaySchedule& loaded,
                              bool deleting) const;

    ProgramFolder m_folder;
    QString m_alarmFolder;
    int m_lockWaitMs;
};

// The first alarm of an extended message file as the advanced day dialog holds it.
struct FirstAlarm {
    QString memberDir; // empty when none
    QString file;      // "Nothing" when none
    bool isSet() const;
    // The stored record 2: member folder "\" file, "\Nothing" when none.
    QString stored() const;
    static FirstAlarm FromStored(QStringView record);
};

struct AdvancedDay {
    QString message; // lines end in "\n" here, CR LF on disk
    FirstAlarm firstAlarm;
    QString firstAlarmMessage;
};

// `asRead` receives the file's records as read, for the save to tell whether they changed.
Result<AdvancedDay> LoadAdvancedDay(const ScheduleStore& store, QDate date, AdMessage* asRead = nullptr);

// An extended message is one free text with its first alarm: two versions cannot be merged.
struct AdvancedSave {
    QString error; // names the file or the lock; nothing was written then
    // The file as another program left it since the load; nothing was written then. The dialog
    // keeps what the user typed, takes this as loaded and writes at the next attempt.
    std::optional<AdMessage> changedByOther;
    AdMessage written; // after a save, the file as a load reads it now
    bool ok() const { return error.isEmpty() && !changedByOther; }
};
// Writes the date's file anew, texts trimmed, unless it holds something else than `loaded`.
AdvancedSave SaveAdvancedDay(const ScheduleStore& store, QDate date, const AdvancedDay& day,
                             const AdMessage& loaded);
// Removes the date's AdMessage file, unless it holds something else than `loaded`.
AdvancedSave RemoveAdvancedDay(const ScheduleStore& store, QDate date, const AdMessage& loaded);

// The media files of a folder that match "*.mpg;*.avi;*.wav" (any case), sorted by name; none
// when the folder does not exist.
QStringList ListMediaFiles(const QString& folder);
bool FolderExists(const QString& folder);

// Copies dropped files into `folder` under their own names, replacing files of the same name.
// Each copy goes through a temporary file beside the target, so a failed copy never leaves half a
// file under the real name; a file dropped onto itself is left as it is. Stops at the first
// failure and returns its description, naming the file.
QString CopyDroppedFiles(const QStringList& paths, const QString& folder);

} // namespace pemika
