#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace pemika {

struct NamedHoliday {
    QDate date;
    QString name;
    bool operator==(const NamedHoliday&) const = default;
};

// The day of March of the vernal equinox day, and of September of the autumnal one, for the
// years 1900..2150 the published approximations cover; 0 for other years.
int VernalEquinoxDay(int year);
int AutumnalEquinoxDay(int year);

// Every day of `year` that the national holidays law made a day off, as the law stood then
// (from its first day, 20 July 1948): the named holidays, the one-off ceremony days, the
// substitute holidays ("振替休日") and the days between two holidays ("国民の休日"). In date
// order; empty before 1948.
QList<NamedHoliday> JapaneseHolidays(int year);

// The name of the day off on `date`, or the empty text.
QString JapaneseHolidayName(QDate date);

} // namespace pemika
