/*
 * Keeps an alarm list's stored records in case-insensitive text order, and checks message and
 * file-name texts before they go into a record. The list is filled from a file's records, which
 * IsAlarmListRecord filters, and from single alarms that replace the line at their time. Every
 * insertion goes through insertSorted, so its binary search can rely on that order. The Check
 * functions return the empty text when a text is acceptable, and otherwise a message naming the
 * field.
 */
#include "alarm_list.h"

#include "foundation/record_file.h"
#include "foundation/text.h"

#include <algorithm>

namespace pemika {

// For display only: "a@nb" becomes "a--b", while the stored record keeps its "@n".
QString AlarmList::LineOf(QStringView record) {
    return ReplaceAll(record, u"@n", u"--");
}

QStringList AlarmList::lines() const {
    QStringList out;
    out.reserve(m_records.size());
    for (const QString& record : m_records)
        out.append(LineOf(record));
    return out;
}

// Loading sorts the records, so the file's order survives only among records that compare equal.
void AlarmList::load(const QStringList& fileRecords) {
    m_records.clear();
    for (const QString& record : fileRecords) {
        if (IsAlarmListRecord(record))
            insertSorted(record);
    }
}

void AlarmList::insertSorted(const QString& record) {
    // After the equal ones: lines of one time keep the file's order.
    const auto at =
        std::upper_bound(m_records.begin(), m_records.end(), record, [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    m_records.insert(at, record);
}

// Only the first line at that time is replaced; a second line at the same time, read from a file,
// stays. The index returned is that of the first record equal to the new text, which is an older
// identical record when one is there.
int AlarmList::add(const AlarmRecord& alarm) {
    const int same = indexOfTime(alarm.time);
    if (same >= 0)
        m_records.removeAt(same);
    const QString record = alarm.text();
    insertSorted(record);
    return static_cast<int>(m_records.indexOf(record));
}

void AlarmList::removeAt(int index) {
    if (index >= 0 && index < m_records.size())
        m_records.removeAt(index);
}

int AlarmList::indexOfTime(QStringView time) const {
    const QString wanted = TrimSpaces(time);
    for (int i = 0; i < m_records.size(); ++i) {
        if (TrimSpaces(LeftBytes(m_records[i], 5)) == wanted)
            return i;
    }
    return -1;
}

std::optional<AlarmRecord> AlarmList::alarmAt(int index) const {
    if (index < 0 || index >= m_records.size())
        return std::nullopt;
    return ParseAlarmRecord(m_records[index]);
}

QString CheckRecordText(QStringView text, const QString& what) {
    if (text.contains(u'"'))
        return QStringLiteral("%1に「\"」は使えません。取り除いてから、もう一度操作してください。").arg(what);
    return {};
}

QString CheckAlarmMessage(QStringView message) {
    const QString what = QStringLiteral("ALARM MESSAGE");
    if (QString problem = CheckRecordText(message, what); !problem.isEmpty())
        return problem;
    const QString trimmed = TrimSpaces(message);
    // Checked on the trimmed text: "ab-  " is refused, while "- ab" passes.
    if (trimmed.contains(u"--") || trimmed.contains(u"@n") || trimmed.endsWith(u'-'))
        return QStringLiteral("%1に「--」「@n」や末尾の「-」は使えません(区切りと見分けられなくなります)。"
                              "書き直してから、もう一度操作してください。")
            .arg(what);
    return {};
}

QString CheckAlarmFileName(QStringView name) {
    if (name.contains(u'"') || name.contains(u"@n"))
        return QStringLiteral("ファイル名「%1」はアラームに使えません(「\"」や「@n」を含むため)。"
                              "名前を変えてから、もう一度操作してください。")
            .arg(name);
    return {};
}

} // namespace pemika
