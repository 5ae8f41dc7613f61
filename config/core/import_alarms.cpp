#include "import_alarms.h"

#include "calendar/core/alarm_folder_lock.h"
#include "calendar/core/schedule_files.h"
#include "calendar/core/snooze_store.h"
#include "config/core/config_start.h"
#include "foundation/atomic_file.h"
#include "foundation/cp932.h"
#include "foundation/record_file.h"
#include "foundation/stored_file.h"
#include "foundation/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace pemika {
namespace {

const QString kImportFolder = QStringLiteral("AnotherAlarm");
const QString kBackupFolder = QStringLiteral("BackupAlarm");

// The files of a folder, sorted by name as the system the files come from lists them.
QStringList FilesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

bool IsTextFile(const QString& name) {
    return name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
}

QStringList TextFilesIn(const QString& dir) {
    QStringList names = FilesIn(dir);
    names.removeIf([](const QString& name) { return !IsTextFile(name); });
    return names;
}

// The backup is a plain write: nothing in the alarm folder changes until every backup file is
// whole, and it reaches the disk with the rewritten alarm files, before the first of them
// replaces its old content.
QString CopyFile(const QString& from, const QString& to) {
    const Result<QByteArray> bytes = ReadFileBytes(from);
    if (!bytes.ok())
        return bytes.error;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    // Flushed here, so a full disk is heard of; a cut copy would pass for a backup.
    if (out.write(bytes.value) != bytes.value.size() || !out.flush()) {
        const QString reason = out.errorString();
        out.close();
        QFile::remove(to);
        return reason;
    }
    return {};
}

char FoldAscii(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// Byte order of the stored form with ASCII letters folded; the second byte of a double-byte
// character is compared as it is.
bool StoredLess(const QByteArray& a, const QByteArray& b) {
    const qsizetype common = std::min(a.size(), b.size());
    bool trail = false;
    for (qsizetype i = 0; i < common; ++i) {
        const char x = trail ? a[i] : FoldAscii(a[i]);
        const char y = trail ? b[i] : FoldAscii(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        trail = !trail && IsCp932LeadByte(static_cast<unsigned char>(a[i]));
    }
    return a.size() < b.size();
}

bool Ask(Desktop& desktop, const QString& text) {
    return desktop.ShowMessage(text, Desktop::MessageType::OkCancel, QString(),
                               Desktop::MessageIcon::Warning) == Desktop::Answer::Ok;
}

void Tell(Desktop& desktop, const QString& text, Desktop::MessageIcon icon = Desktop::MessageIcon::None) {
    desktop.ShowMessage(text, Desktop::MessageType::Ok, QString(), icon);
}

// Clears the backup folder's record files and copies the alarm folder's there. The error names
// the file that failed; the alarm folder is untouched either way.
QString BackUp(const QString& alarmDir, const QString& backupDir, bool clearFirst) {
    if (!QFileInfo(backupDir).isDir() && !QDir().mkpath(backupDir))
        return QStringLiteral("バックアップディレクトリ「%1」を作成できませんでした").arg(backupDir);
    if (clearFirst) {
        for (const QString& name : TextFilesIn(backupDir)) {
            QFile file(QDir(backupDir).filePath(name));
            if (!file.remove())
                return QStringLiteral("バックアップファイル「%1」を削除できませんでした: %2")
                    .arg(file.fileName(), file.errorString());
        }
    }
    for (const QString& name : TextFilesIn(alarmDir)) {
        const QString from = QDir(alarmDir).filePath(name);
        const QString to = QDir(backupDir).filePath(name);
        if (const QString error = CopyFile(from, to); !error.isEmpty())
            return QStringLiteral("「%1」を「%2」にバックアップできませんでした: %3").arg(from, to, error);
    }
    return {};
}

} // namespace

bool BackupHoldsFiles(const ProgramFolder& folder) {
    const QString backupDir = folder.path(kBackupFolder);
    return QFileInfo(backupDir).isDir() && !FilesIn(backupDir).isEmpty();
}

QString BackUpAlarmFolder(const ProgramFolder& folder, const QString& alarmFolder, bool clearFirst) {
    return BackUp(folder.path(alarmFolder), folder.path(kBackupFolder), clearFirst);
}

qsizetype MergeKeyBytes(const QString& name) {
    return TrimSpaces(name).compare(TodayFileName(), Qt::CaseInsensitive) == 0 ? 10 : 5;
}

QList<QByteArray> MergeAlarmRecords(const QList<QByteArray>& current, const QList<QByteArray>& imported,
                                    qsizetype keyBytes) {
    QByteArray header;
    bool hasHeader = false;
    QList<QByteArray> records;
    records.reserve(current.size() + imported.size());
    // Views into the records, which outlive the set.
    QSet<QByteArrayView> keys;
    keys.reserve(current.size() + imported.size());
    for (const QByteArray& record : current) {
        if (IsCommentRecord(record)) {
            header = record;
            hasHeader = true;
            continue;
        }
        // Sorted first, a blank record would end the every-day reading before every alarm.
        if (!IsAlarmListRecord(record))
            continue;
        records.append(record);
        keys.insert(QByteArrayView(record).first(std::min(keyBytes, record.size())));
    }
    for (const QByteArray& record : imported) {
        if (!IsAlarmListRecord(record))
            continue;
        const QByteArrayView key = QByteArrayView(record).first(std::min(keyBytes, record.size()));
        if (keys.contains(key))
            continue;
        keys.insert(key);
        records.append(record);
    }
    std::stable_sort(records.begin(), records.end(), StoredLess);
    if (hasHeader)
        records.prepend(header);
    return records;
}

Result<QByteArray> MergeAlarmFile(const QString& current, const QString& imported, qsizetype keyBytes) {
    const Result<QByteArray> currentBytes = ReadStoredFile(current);
    if (!currentBytes.ok())
        return currentBytes;
    const Result<QByteArray> importedBytes = ReadStoredFile(imported);
    if (!importedBytes.ok())
        return importedBytes;
    return FormatRecordBytes(
        MergeAlarmRecords(SplitRecords(currentBytes.value), SplitRecords(importedBytes.value), keyBytes));
}

ImportOutcome ImportAlarms(const ProgramFolder& folder, const QString& alarmFolder, Desktop& desktop) {
    ImportOutcome outcome;
    if (!Ask(desktop, TwoLines(u"スケジュールを追加を実行します", u"よろしいですか？")))
        return outcome;

    const QString importDir = folder.path(kImportFolder);
    if (!QFileInfo(importDir).isDir()) {
        Tell(desktop, TwoLines(u"'AnotherAlarm'ディレクトリが存在しません",
                               u"説明を見なおしてもう一度実行してください"));
        return outcome;
    }
    // Any file makes the folder count as holding something, even when none is "*.txt".
    if (FilesIn(importDir).isEmpty()) {
        Tell(desktop,
             TwoLines(u"追加するべきスケジュールが存在しません", u"'AnotherAlarm'ディレクレトリが空です"));
        return outcome;
    }

    const QString alarmDir = folder.path(alarmFolder);
    if (!QFileInfo(alarmDir).isDir()) {
        Tell(desktop,
             QStringLiteral("アラームディレクトリ「%1」が存在しません\r\n何も変更していません").arg(alarmDir),
             Desktop::MessageIcon::Warning);
        return outcome;
    }

    const bool backupHolds = BackupHoldsFiles(folder);
    if (backupHolds && !Ask(desktop, TwoLines(u"バックアップディレクトリにファイルが存在しています",
                                              u"バックアップファイルを削除して実行しますか？")))
        return outcome;
    // From the backup to the last rename, after the questions: the calendar's dialogs wait for
    // the import's writes, never for a person to answer.
    AlarmFolderLock lock(alarmDir);
    if (!lock.held()) {
        Tell(desktop, lock.error() + QStringLiteral("\r\nアラームファイルは何も変更していません"),
             Desktop::MessageIcon::Warning);
        return outcome;
    }
    if (const QString error = BackUpAlarmFolder(folder, alarmFolder, backupHolds); !error.isEmpty()) {
        lock.release();
        Tell(desktop, error + QStringLiteral("\r\nアラームファイルは何も変更していません"),
             Desktop::MessageIcon::Warning);
        return outcome;
    }

    // The alarm folder's own spelling of each name: a merge writes into the file that is there.
    QHash<QString, QString> existing;
    for (const QString& name : TextFilesIn(alarmDir))
        existing.insert(TrimSpaces(name).toLower(), name);

    // Names that differ only in case are one file where the files come from: their records all
    // go into one target, in the order the folder lists them, so none of them is lost.
    QList<QStringList> groups;
    QHash<QString, qsizetype> groupOf;
    for (const QString& name : TextFilesIn(importDir)) {
        // Alarms put off on another computer were due there, at moments long gone here.
        if (TrimSpaces(name).compare(SnoozeFileName(), Qt::CaseInsensitive) == 0)
            continue;
        const QString key = TrimSpaces(name).toLower();
        const auto at = groupOf.constFind(key);
        if (at == groupOf.constEnd()) {
            groupOf.insert(key, groups.size());
            groups.append(QStringList{name});
        } else {
            groups[*at].append(name);
        }
    }

    // Every result is written beside its file first and they all replace their files together.
    AtomicFileBatch batch;
    outcome.ran = true;
    for (QStringList group : groups) {
        const QString first = group.first();
        const auto found = existing.constFind(TrimSpaces(first).toLower());
        // An extended message file is three records in a fixed order, not a list: the current
        // one (or the first imported one, copied as it is) wins whole.
        if (first.startsWith(QStringLiteral("AdMessage_"), Qt::CaseInsensitive)) {
            if (found != existing.constEnd()) {
                outcome.kept.append(*found);
                continue;
            }
            outcome.kept.append(group.sliced(1));
            group = QStringList{first};
        }
        const QString targetName = found != existing.constEnd() ? *found : first;
        const QString target = QDir(alarmDir).filePath(targetName);
        const qsizetype keyBytes = MergeKeyBytes(first);
        std::optional<QList<QByteArray>> records;
        QByteArray copiedBytes;
        if (found != existing.constEnd()) {
            const Result<QByteArray> bytes = ReadStoredFile(target);
            if (!bytes.ok()) {
                outcome.failures.append(
                    QStringLiteral("「%1」に追加できませんでした: %2").arg(target, bytes.error));
                continue;
            }
            records = SplitRecords(bytes.value);
        }
        // A lone new file is copied as it is, byte for byte.
        const bool lone = found == existing.constEnd() && group.size() == 1;
        int taken = 0;
        for (const QString& name : group) {
            const QString from = QDir(importDir).filePath(name);
            const Result<QByteArray> bytes = ReadFileBytes(from);
            // A copy keeps the file's own bytes; a merge takes its text, which must be readable.
            const Result<QByteArray> cp932 =
                bytes.ok() ? DecodeStoredFile(bytes.value, from) : Result<QByteArray>::failure(bytes.error);
            if (!cp932.ok()) {
                outcome.failures.append(
                    QStringLiteral("「%1」を%2できませんでした: %3")
                        .arg(from, lone ? QStringLiteral("コピー") : QStringLiteral("追加"), cp932.error));
                continue;
            }
            if (!records) {
                records = SplitRecords(cp932.value);
                copiedBytes = bytes.value;
            } else {
                records = MergeAlarmRecords(*records, SplitRecords(cp932.value), keyBytes);
            }
            ++taken;
        }
        if (taken == 0)
            continue;
        const bool copied = lone || (found == existing.constEnd() && taken == 1);
        const Result<QByteArray> result =
            copied ? Result<QByteArray>::success(copiedBytes) : FormatRecordBytes(*records);
        const QString error = result.ok() ? batch.stage(target, result.value) : result.error;
        if (!error.isEmpty())
            outcome.failures.append(QStringLiteral("「%1」に追加できませんでした: %2").arg(target, error));
        else if (copied)
            outcome.copied.append(targetName);
        else
            outcome.merged.append(targetName);
    }
    for (const AtomicFileBatch::Failure& failure : batch.commit()) {
        const QString name = QFileInfo(failure.path).fileName();
        outcome.copied.removeAll(name);
        outcome.merged.removeAll(name);
        outcome.failures.append(failure.description);
    }
    lock.release();
    if (!outcome.failures.isEmpty())
        Tell(desktop,
             QStringLiteral("次のファイルは追加できませんでした (ほかのファイルは追加しました)\r\n") +
                 outcome.failures.join(QStringLiteral("\r\n")),
             Desktop::MessageIcon::Warning);
    return outcome;
}

} // namespace pemika
