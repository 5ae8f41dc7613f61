#include "schedule_editing.h"

#include "foundation/atomic_file.h"
#include "foundation/record_file.h"
#include "foundation/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace pemika {

ScheduleStore::ScheduleStore(ProgramFolder folder, QString alarmFolder)
    : m_folder(std::move(folder)), m_alarmFolder(std::move(alarmFolder)) {}

QString ScheduleStore::listFile(const ListKey& key) const {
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
    DaySchedule day;
    const QString path = listFile(key);
    // One read serves the list and, for a date, the face-mark in its first record.
    QFile file(path);
    const Result<bool> opened = OpenForReading(file);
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
        if (const int mark = FaceMarkOfRecord(day.records.value(0)); mark >= 0 && mark < 12)
            day.faceMark = mark;
    }
    const Result<QString> message = ReadTodayMessage(todayFile(), key.date, true);
    if (!message.ok())
        return Result<DaySchedule>::failure(message.error);
    day.todayMessage = message.value;
    return Result<DaySchedule>::success(std::move(day));
}

QString ScheduleStore::save(const ListKey& key, const DayScheduleEdit& edit) const {
    if (key.mode != EditMode::Date)
        return WriteAlarmListFile(listFile(key), edit.alarmRecords);
    if (QString error = WriteTodayMessage(todayFile(), key.date, edit.todayMessage); !error.isEmpty())
        return error;
    return WriteDayFile(listFile(key), edit.faceMark, edit.alarmRecords);
}

bool ScheduleStore::listFileExists(const ListKey& key) const {
    return QFileInfo(listFile(key)).isFile();
}

namespace {

// Removes the file if it is there; the description of a failure, naming it, or the empty text.
QString RemoveIfThere(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove())
        return QStringLiteral("%1 を削除できません: %2").arg(path, file.errorString());
    return {};
}

} // namespace

QString ScheduleStore::removeAdMessage(QDate date) const {
    return RemoveIfThere(adMessageFile(date));
}

QString ScheduleStore::remove(const ListKey& key) const {
    if (QString error = RemoveIfThere(listFile(key)); !error.isEmpty())
        return error;
    if (key.mode != EditMode::Date || !QFileInfo::exists(todayFile()))
        return {};
    return WriteTodayMessage(todayFile(), key.date, QString());
}

bool FirstAlarm::isSet() const {
    return TrimSpaces(file) != u"Nothing" && !IsBlank(file);
}

QString FirstAlarm::stored() const {
    if (!isSet())
        return kNoFirstAlarm.toString();
    return TrimSpaces(memberDir) + u'\\' + TrimSpaces(file);
}

FirstAlarm FirstAlarm::FromStored(QStringView record) {
    if (IsBlank(record))
        return {QString(), QStringLiteral("Nothing")};
    const MediaPath path = SplitMediaPath(record);
    return {path.memberDir, path.file};
}

Result<AdvancedDay> LoadAdvancedDay(const ScheduleStore& store, QDate date) {
    const Result<AdMessage> read = LoadAdMessage(store.adMessageFile(date));
    if (!read.ok())
        return Result<AdvancedDay>::failure(read.error);
    AdvancedDay day;
    day.message = ReplaceAll(read.value.message, u"\r\n", u"\n");
    day.firstAlarm = FirstAlarm::FromStored(read.value.firstAlarm);
    day.firstAlarmMessage = read.value.firstAlarmMessage;
    return Result<AdvancedDay>::success(std::move(day));
}

QString SaveAdvancedDay(const ScheduleStore& store, QDate date, const AdvancedDay& day) {
    // The box holds bare line feeds; the file keeps CR LF inside the quoted record.
    const QString message = ReplaceAll(ReplaceAll(TrimSpaces(day.message), u"\r\n", u"\n"), u"\n", u"\r\n");
    return WriteAdMessage(store.adMessageFile(date),
                          AdMessage{message, day.firstAlarm.stored(), TrimSpaces(day.firstAlarmMessage)});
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
        QFile::remove(part);
        QFile in(source);
        if (!in.copy(part)) {
            const QString error = in.errorString();
            QFile::remove(part);
            return QStringLiteral("「%1」を %2 にコピーできません: %3").arg(source, folder, error);
        }
        std::error_code code;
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
