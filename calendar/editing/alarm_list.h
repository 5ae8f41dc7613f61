#pragma once

#include "calendar/core/schedule_files.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pemika {

// The alarm list of the input dialog. It keeps the records as they are stored ("@n" between the
// pieces) and shows each with "--" in place of "@n": a record loaded from a file goes back to it
// byte for byte, whatever its message holds.
class AlarmList {
public:
    // The list line of a stored record: every "@n" shown as "--".
    static QString LineOf(QStringView record);

    const QStringList& records() const { return m_records; }
    QStringList lines() const;
    int size() const { return static_cast<int>(m_records.size()); }
    bool isEmpty() const { return m_records.isEmpty(); }

    void clear() { m_records.clear(); }
    // The alarm records of a schedule file; comment records (header, face-mark) and blank
    // records are skipped.
    void load(const QStringList& fileRecords);
    // Adds an alarm; a line at the same time is replaced. Returns the new line's index.
    int add(const AlarmRecord& alarm);
    void removeAt(int index);
    // The first line whose time is `time` ("hh:mm"); -1 when none.
    int indexOfTime(QStringView time) const;
    // The pieces of a line; none when the stored record is not an alarm record.
    std::optional<AlarmRecord> alarmAt(int index) const;

private:
    void insertSorted(const QString& record);
    QStringList m_records; // ascending by text, letters compared without regard to case
};

// Why a text cannot be stored in a record file, or the empty text: the record form has no
// escape for the double quote.
QString CheckRecordText(QStringView text, const QString& what);
// Why an alarm message cannot be stored: besides the double quote, "--" and "@n" would be read
// back as separators, and a final "-" would join the separator after it.
QString CheckAlarmMessage(QStringView message);
// Why a media file's name cannot be stored in an alarm record, or the empty text.
QString CheckAlarmFileName(QStringView name);

} // namespace pemika
