/*
 * Turns a list setting into its entries and back, each entry ending in a comma; the two round-trip
 * only when no entry holds a comma.
 */
#include "settings_list.h"

namespace pemika {

QStringList SplitSettingsList(QStringView value) {
    QStringList entries;
    qsizetype start = 0;
    for (qsizetype comma = value.indexOf(u','); comma >= 0; comma = value.indexOf(u',', start)) {
        // Empty entries are kept: ",," gives two empty strings, and "a,b" gives only "a".
        entries.append(value.sliced(start, comma - start).toString());
        start = comma + 1;
    }
    return entries;
}

QString JoinSettingsList(const QStringList& entries) {
    QString value;
    for (const QString& entry : entries)
        value += entry + u',';
    return value;
}

} // namespace pemika
