/*
 * Reads and writes the alarm folder's files for the dialogs. A ScheduleStore turns a ListKey into
 * a day, every-day or weekday file and loads its records, for a date together with the face-mark
 * and the date's today message. It saves by taking the folder lock, reading again and merging what
 * another program changed since the caller's load, so callers must keep the DaySchedule they
 * loaded and pass it back. The advanced-day functions follow the same lock-and-reread path but
 * write only when the file still matches what was loaded. The remaining helpers list media files
 * and copy dropped files into a folder.
 */
#include "schedule_editing.h"

#include "calendar/core/alarm_folder_lock.h"
#include "foundation/atomic_file.h"
#include "foundation/cp932.h"
#include "foundation/record_file.h"
#include "foundation/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace pemika {

ScheduleStore::ScheduleStore(ProgramFolder folder, QString alarmFolder)
    : m_folder(std::move(folder)), m_alarmFolder(std::move(alarmFolder)),
      m_lockWaitMs(AlarmFolderLock::kWaitMs) {}

QString ScheduleStore::alarmDir() const {
    return m_folder.path(m_alarmFolder);
}

QString ScheduleStore::listFile(const ListKey& key) const {
    // The Date case breaks out to the day file, as does any mode value not listed.
    switch (key.mode) {
    case EditMode::Everyday:
        return m_folder.path(m_alarmFolder + EverydayFileName());
    case EditMode::Week:
        return m_folder.path(m_alarmFolder + WeekFileName(key.weekday));
    case EditMode::Date:
        break;
    }
    return m_folder.path(m_alarmFolder + DayFileName(key.date));
}

QString ScheduleStore::todayFile() const {
    return m_folder.path(m_alarmFolder + TodayFileName());
}

QString ScheduleStore::adMessageFile(QDate date) const {
    return m_folder.path(m_alarmFolder + AdMessageFileName(date));
}

Result<DaySchedule> ScheduleStore::load(const ListKey& key) const {
    return read(key, nullptr);
}

Result<DaySchedule> ScheduleStore::read(const ListKey& key, QStringList* todayRecords) const {
    DaySchedule day;
    const QString path = listFile(key);
    // One read serves the list and, for a date, the face-mark in its first record.
    QFile file(path);
    const Result<bool> opened = OpenForReading(file);
    // Only a real failure ends the read. A successful open with a false value leaves the records
    // empty and, for a date, no face-mark.
    if (!opened.ok())
        return Result<DaySchedule>::failure(opened.error);
    if (opened.value) {
        Result<QStringList> records = ReadRecords(file, path);
        if (!records.ok())
            return Result<DaySchedule>::failure(records.error);
        day.records = std::move(records.value);
    }
    if (key.mode != EditMode::Date)
        return Result<DaySchedule>::success(std::move(day));

    if (opened.value) {
        // Only marks 0..11 are taken. With no records, value(0) gives an empty record and the
        // face-mark stays unset.
        if (const int mark = FaceMarkOfRecord(day.records.value(0)); mark >= 0 && mark < 12)
            day.faceMark = mark;
    }
    // today.txt is read even when the day file is absent, and a failure there fails the whole
    // load.
    Result<QStringList> today = ReadRecordFile(todayFile());
    if (!today.ok())
        return Result<DaySchedule>::failure(today.error);
    day.todayMessage = TodayMessageOf(today.value, key.date, true);
    // Handing the records out lets write rewrite today.txt from this same read, made under its
    // lock.
    if (todayRecords)
        *todayRecords = std::move(today.value);
    return Result<DaySchedule>::success(std::move(day));
}

// A three-way merge of records counted as multisets: b is a record's count at the load, d its
// count on disk now and m its count in the edit. An unchanged edit takes the disk's count, an
// unchanged or agreeing disk takes the edit's, and otherwise both changes apply. Example: X was
// loaded once, the edit deletes it (m 0) and another program added a second (d 2), so 0 + 2 - 1
// leaves one X. Edit records are counted unfiltered; the final load drops any that are not alarm
// records.
RecordMerge MergeAlarmLists(const QStringList& loaded, const QStringList& mine, const QStringList& onDisk) {
    QHash<QString, int> before;
    QHash<QString, int> now;
    QHash<QString, int> own;
    for (const QString& record : loaded) {
        if (IsAlarmListRecord(record))
            ++before[record];
    }
    for (const QString& record : onDisk) {
        if (IsAlarmListRecord(record))
            ++now[record];
    }
    for (const QString& record : mine)
        ++own[record];

    const auto wanted = [&](const QString& record) {
        const int b = before.value(record);
        const int d = now.value(record);
        const int m = own.value(record);
        if (m == b)
            return d;
        if (d == b || d == m)
            return m;
        return std::max(0, m + d - b);
    };
    RecordMerge merge;
    QHash<QString, int> taken;
    // The edit's records come first, each kept up to its wanted count; a surplus copy was taken
    // away by the other program's side of the merge.
    for (const QString& record : mine) {
        int& count = taken[record];
        if (count < wanted(record)) {
            ++count;
            merge.records.append(record);
        } else {
            ++merge.removedByOther;
        }
    }
    // Disk records the edit did not already cover fill the remaining count and are reported as
    // added by the other program.
    for (const QString& record : onDisk) {
        if (!IsAlarmListRecord(record))
            continue;
        int& count = taken[record];
        if (count < wanted(record)) {
            ++count;
            merge.records.append(record);
            ++merge.addedByOther;
        }
    }
    // The file keeps the list's order, which is the order the dialog shows after a load.
    AlarmList sorted;
    sorted.load(merge.records);
    merge.records = sorted.records();
    return merge;
}

namespace {

// Removes the file if it is there; the description of a failure, naming it, or the empty text.
QString RemoveIfThere(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove())
        return QStringLiteral("%1 を削除できません: %2").arg(path, file.errorString());
    return {};
}

// A text as the file gives it back: what code page 932 cannot hold reads as "?".
QString AsStored(const QString& text) {
    return FromCp932(ToCp932(text));
}

QStringList AsStored(const QStringList& records) {
    QStringList stored;
    stored.reserve(records.size());
    for (const QString& record : records)
        stored.append(AsStored(record));
    return stored;
}

} // namespace

ScheduleSaveOutcome ScheduleStore::save(const ListKey& key, const DayScheduleEdit& edit,
                                        const DaySchedule& loaded) const {
    return write(key, edit, loaded, false);
}

ScheduleSaveOutcome ScheduleStore::remove(const ListKey& key, const DaySchedule& loaded) const {
    // Deleting writes an empty list with the loaded face-mark (0 when none) and a blank message;
    // the deleting flag makes write treat that message as kept.
    return write(key, DayScheduleEdit{{}, loaded.faceMark.value_or(0), QString()}, loaded, true);
}

ScheduleSaveOutcome ScheduleStore::write(const ListKey& key, const DayScheduleEdit& edit,
                                         const DaySchedule& loaded, bool deleting) const {
    ScheduleSaveOutcome outcome;
    // The lock is held until return, so the reread, merge and writes below happen as one step
    // against other users of the same lock. Without the lock nothing is read or written.
    const AlarmFolderLock lock(alarmDir(), m_lockWaitMs);
    if (!lock.held()) {
        outcome.error = lock.error();
        return outcome;
    }
    // Read again under the lock: what the files hold now, not what they held at the load.
    QStringList todayRecords;
    Result<DaySchedule> current = read(key, &todayRecords);
    if (!current.ok()) {
        outcome.error = current.error;
        return outcome;
    }
    const DaySchedule& now = current.value;
    const bool dateMode = key.mode == EditMode::Date;

    QStringList alarms = edit.alarmRecords;
    alarms.removeIf([](const QString& record) { return IsBlank(record); });
    // When the disk is unchanged the merge is skipped, and the edit goes in as it is, less its
    // blank records.
    if (now.records != loaded.records) {
        RecordMerge merge = MergeAlarmLists(loaded.records, alarms, now.records);
        alarms = std::move(merge.records);
        outcome.addedByOther = merge.addedByOther;
        outcome.removedByOther = merge.removedByOther;
    }
    int faceMark = edit.faceMark;
    // The disk's face-mark wins only when the user kept the loaded one and the disk changed it.
    // Loaded 3, edit 3, disk 5 gives 5; loaded 3, edit 7, disk 5 gives 7. An unset loaded
    // face-mark compares as 0.
    if (now.faceMark && faceMark == loaded.faceMark.value_or(0) && now.faceMark != loaded.faceMark)
        faceMark = *now.faceMark;
    // A message the user left as loaded (or deletes as loaded) is the other program's to change.
    QString message = edit.todayMessage;
    // The comparison is trimmed, so a message changed only in surrounding spaces counts as kept.
    const bool userKeptMessage = deleting || TrimSpaces(message) == TrimSpaces(loaded.todayMessage);
    if (userKeptMessage && now.todayMessage != loaded.todayMessage) {
        message = now.todayMessage;
        outcome.todayMessageByOther = true;
    }

    const QString path = listFile(key);
    DaySchedule& written = outcome.written;
    if (dateMode && (!deleting || QFileInfo::exists(todayFile()))) {
        // The message is compared in stored form, so characters that code page 932 lacks do not
        // make every save look like a change.
        const QString storedMessage = IsBlank(message) ? QString() : AsStored(TrimSpaces(message));
        // Without "today.txt" a deletion does not make one. A date whose message stays as it is
        // leaves the file alone: it holds every date's message, twenty years of them in a
        // long-kept folder, and its rewrite and flush were most of a save's time.
        const bool unchanged = storedMessage == now.todayMessage && QFileInfo::exists(todayFile());
        if (!unchanged) {
            if (QString error = WriteTodayMessage(todayFile(), todayRecords, key.date, message);
                !error.isEmpty()) {
                outcome.error = error;
                return outcome;
            }
        }
        written.todayMessage = storedMessage;
    }
    // A deletion removes the file only when the merge left no alarms; alarms another program added
    // since the load are written instead.
    if (deleting && alarms.isEmpty()) {
        outcome.error = RemoveIfThere(path);
        return outcome;
    }
    if (!dateMode) {
        outcome.error = WriteAlarmListFile(path, alarms);
        // An empty list writes nothing: the file stays as the other program left it.
        written.records =
            alarms.isEmpty() ? now.records : AsStored(QStringList{kHeaderRecord.toString()} + alarms);
        return outcome;
    }
    outcome.error = WriteDayFile(path, faceMark, alarms);
    written.faceMark = faceMark;
    // The date file's first record is ";" followed by the face-mark, which read takes back from
    // record 0.
    written.records = AsStored(QStringList{QStringLiteral(";%1").arg(faceMark)} + alarms);
    return outcome;
}

bool ScheduleStore::listFileExists(const ListKey& key) const {
    // A directory of that name does not count as the file.
    return QFileInfo(listFile(key)).isFile();
}

bool FirstAlarm::isSet() const {
    // Blank text, or "Nothing" after trimming, means no first alarm.
    return TrimSpaces(file) != u"Nothing" && !IsBlank(file);
}

QString FirstAlarm::stored() const {
    if (!isSet())
        return kNoFirstAlarm.toString();
    return TrimSpaces(memberDir) + u'\\' + TrimSpaces(file);
}

FirstAlarm FirstAlarm::FromStored(QStringView record) {
    // A blank record becomes the unset form, with "Nothing" as its file.
    if (IsBlank(record))
        return {QString(), QStringLiteral("Nothing")};
    const MediaPath path = SplitMediaPath(record);
    return {path.memberDir, path.file};
}

Result<AdvancedDay> LoadAdvancedDay(const ScheduleStore& store, QDate date, AdMessage* asRead) {
    const Result<AdMessage> read = LoadAdMessage(store.adMessageFile(date));
    if (!read.ok())
        return Result<AdvancedDay>::failure(read.error);
    // The raw contents go to asRead so that a later save or remove can tell whether the file
    // changed in between.
    if (asRead)
        *asRead = read.value;
    AdvancedDay day;
    // The box shows bare line feeds, so the file's CR LF pairs are turned into LF.
    day.message = ReplaceAll(read.value.message, u"\r\n", u"\n");
    day.firstAlarm = FirstAlarm::FromStored(read.value.firstAlarm);
    day.firstAlarmMessage = read.value.firstAlarmMessage;
    return Result<AdvancedDay>::success(std::move(day));
}

namespace {

// Runs `change` on the date's file under the alarm folder's lock, if the file still holds what
// was loaded.
template <typename Change>
AdvancedSave ChangeAdMessage(const ScheduleStore& store, QDate date, const AdMessage& loaded, Change change) {
    // Compare-and-change: when the file differs from what was loaded nothing is written, and
    // changedByOther carries the file's contents for the caller to show.
    AdvancedSave outcome;
    const AlarmFolderLock lock(store.alarmDir(), store.lockWait());
    if (!lock.held()) {
        outcome.error = lock.error();
        return outcome;
    }
    const QString path = store.adMessageFile(date);
    const Result<AdMessage> now = LoadAdMessage(path);
    if (!now.ok()) {
        outcome.error = now.error;
        return outcome;
    }
    if (now.value != loaded) {
        outcome.changedByOther = now.value;
        return outcome;
    }
    outcome.error = change(path);
    if (outcome.error.isEmpty())
        outcome.written = LoadAdMessage(path).value;
    return outcome;
}

} // namespace

AdvancedSave SaveAdvancedDay(const ScheduleStore& store, QDate date, const AdvancedDay& day,
                             const AdMessage& loaded) {
    // The box holds bare line feeds; the file keeps CR LF inside the quoted record.
    const QString message = ReplaceAll(ReplaceAll(TrimSpaces(day.message), u"\r\n", u"\n"), u"\n", u"\r\n");
    const AdMessage content{message, day.firstAlarm.stored(), TrimSpaces(day.firstAlarmMessage)};
    return ChangeAdMessage(store, date, loaded,
                           [&content](const QString& path) { return WriteAdMessage(path, content); });
}

AdvancedSave RemoveAdvancedDay(const ScheduleStore& store, QDate date, const AdMessage& loaded) {
    return ChangeAdMessage(store, date, loaded, [](const QString& path) { return RemoveIfThere(path); });
}

QStringList ListMediaFiles(const QString& folder) {
    // Without QDir::CaseSensitive the patterns match any case, as the stored names may have it.
    return QDir(folder).entryList({QStringLiteral("*.mpg"), QStringLiteral("*.avi"), QStringLiteral("*.wav")},
                                  QDir::Files, QDir::Name | QDir::IgnoreCase);
}

bool FolderExists(const QString& folder) {
    return QFileInfo(folder).isDir();
}

QString CopyDroppedFiles(const QStringList& paths, const QString& folder) {
    // Copying stops at the first failure, and files copied before it stay. Each file is copied
    // under a ".copying" name and then renamed onto the target, so a failed copy does not leave a
    // half-written file under the real name.
    for (const QString& source : paths) {
        const QString name = SplitPath(source).file;
        const QFileInfo from(source);
        if (name.isEmpty() || !from.isFile())
            return QStringLiteral("「%1」はファイルではないため、コピーできません").arg(source);
        const QString target = QDir(folder).filePath(name);
        const QFileInfo to(target);
        if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
            continue; // dropped onto its own copy: replacing it would first destroy it
        const QString part = target + QStringLiteral(".copying");
        // A leftover part file is removed first, since QFile::copy does not overwrite an existing
        // file.
        QFile::remove(part);
        QFile in(source);
        if (!in.copy(part)) {
            const QString error = in.errorString();
            QFile::remove(part);
            return QStringLiteral("「%1」を %2 にコピーできません: %3").arg(source, folder, error);
        }
        std::error_code code;
        // std::filesystem::rename replaces an existing target, so a dropped file overwrites a
        // same-named file in the folder.
        std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), code);
        if (code) {
            QFile::remove(part);
            return QStringLiteral("「%1」を %2 にコピーできません: %3")
                .arg(source, folder, QString::fromLocal8Bit(code.message()));
        }
    }
    return {};
}

} // namespace pemika
