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
    // nothing at all when the list is empty.
    QString save(const ListKey& key, const DayScheduleEdit& edit) const;
    bool listFileExists(const ListKey& key) const;
    // Deletes the list file; in date mode the date's TODAY MESSAGE goes with it. The every-day
    // and weekday files hold no date, so deleting them leaves "today.txt" alone.
    QString remove(const ListKey& key) const;
    // Removes the date's AdMessage file; the description of a failure, or the empty text.
    QString removeAdMessage(QDate date) const;

private:
    ProgramFolder m_folder;
    QString m_alarmFolder;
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

Result<AdvancedDay> LoadAdvancedDay(const ScheduleStore& store, QDate date);
// Writes the date's file anew, texts trimmed.
QString SaveAdvancedDay(const ScheduleStore& store, QDate date, const AdvancedDay& day);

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
