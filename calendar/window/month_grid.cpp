/*
 * Turns a month into the 42 cells a calendar grid shows and helps move around that grid.
 * BuildMonth lays out the days from the weekday of the 1st and colours Sundays and holidays red.
 * With `redSV` it also adds the user's listed holidays and passes red on to the next day where
 * needed. It reads each day file for a face-mark, falling back to the subscribed calendars. The
 * smaller functions give seasons, month names, screen-reader names, key moves and the cell index
 * of a date.
 */
#include "month_grid.h"

#include "calendar/core/japanese_holidays.h"
#include "calendar/core/schedule_files.h"
#include "foundation/text.h"

namespace pemika {

// Any month outside 4..12, including 0 or 13, falls through to season 3.
int SeasonOfMonth(int month) {
    if (month >= 4 && month <= 6)
        return 0;
    if (month >= 7 && month <= 9)
        return 1;
    if (month >= 10 && month <= 12)
        return 2;
    return 3;
}

// The trimmed key is appended to a backslash path and resolved under the program folder.
QString SeasonWallpaper(const ProgramFolder& folder, const Settings& settings, int season) {
    return folder.path(QStringLiteral("graphic\\wallpaper\\") + TrimSpaces(settings.WPSE[season]));
}

QString MonthName(int month) {
    static const char* const kNames[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                         "MAY",       "JUNE",     "JULY",     "AUGUST",
                                         "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(kNames[month - 1]) : QString();
}

// WeekdayIndex must count Sunday as 0, as the table's order assumes. For example, a month whose
// 1st is a Thursday (index 4) gives 12.
int SecondMonday(int year, int month) {
    // Sunday 9, Monday 8, Tuesday 14, ... Saturday 10.
    static const int kByFirstWeekday[] = {9, 8, 14, 13, 12, 11, 10};
    return kByFirstWeekday[WeekdayIndex(QDate(year, month, 1))];
}

MonthView BuildMonth(QDate date, QDate today, const Catalogues& catalogues, bool redSV, bool computedHolidays,
                     const ProgramFolder& folder, const QString& alarmFolder) {
    MonthView view;
    view.year = date.year();
    view.month = date.month();
    const QDate first(view.year, view.month, 1);
    // Day n sits in cell offset + n - 1. If the 1st is a Wednesday (3), the 1st is cell 3 and the
    // 31st is cell 33. The highest index possible, 6 + 31 - 1 = 36, stays inside the 42 cells.
    const int offset = WeekdayIndex(first);
    const int days = first.daysInMonth();
    // Two-digit month such as "03", matched against the first two characters of each listed
    // holiday.
    const QString month2 = QStringLiteral("%1").arg(view.month, 2, 10, QLatin1Char('0'));
    // The law's substitutes are dates of their own, so a computed holiday never passes its red on.
    std::array<QString, 32> national;
    // Indexed by day of the month, 1..31; index 0 stays unused. Without `computedHolidays` every
    // name stays empty.
    if (computedHolidays) {
        for (const NamedHoliday& holiday : JapaneseHolidays(view.year)) {
            if (holiday.date.month() == view.month)
                national[static_cast<size_t>(holiday.date.day())] = holiday.name;
        }
    }

    // A day with plans only on a server calendar shows that calendar's mark; the user's own wins.
    const QStringList calendars = SubscribedAlarmFolders(folder, alarmFolder);

    for (int n = 1; n <= days; ++n) {
        const int i = offset + n - 1;
        const QDate day(view.year, view.month, n);
        DayCell& cell = view.cells[i];
        cell.caption = QString::number(n);
        cell.tag = DateText(day);
        cell.holiday = national[static_cast<size_t>(n)];

        if (redSV) {
            if (WeekdayIndex(day) == 0 || !cell.holiday.isEmpty())
                cell.red = true;
            const QString dayText = day.toString(QStringLiteral("MM/dd"));
            // The bound is inclusive, so entries 0 through HolidayCount are all read.
            for (int h = 0; h <= catalogues.HolidayCount; ++h) {
                const QString entry = TrimSpaces(catalogues.Holiday(h));
                if (entry.left(2) != month2)
                    continue;
                // An entry with '-' as its fourth character stands for the second Monday. "01/-"
                // in a January whose 1st is a Thursday becomes "01/12". Any other entry must
                // already read "MM/dd" to match.
                const QString holiday =
                    entry.size() >= 4 && entry[3] == u'-'
                        ? entry.left(3) + QStringLiteral("%1").arg(SecondMonday(view.year, view.month), 2, 10,
                                                                   QLatin1Char('0'))
                        : entry;
                // A computed national holiday on this day makes the listed entry add nothing.
                // Otherwise a cell already red, from Sunday, an earlier matching entry or a red
                // passed from the day before, hands red to the next day, so substitutes can chain.
                if (holiday != dayText || !cell.holiday.isEmpty())
                    continue;
                // A day of the user's on a Sunday gives its red to the next day of the month; the
                // blank cells after the month's end are no days.
                if (!cell.red)
                    cell.red = true;
                else if (n < days)
                    view.cells[i + 1].red = true;
            }
        }

        // An unreadable own day file stops the build here: the cells after this day stay blank and
        // `error` carries the reason.
        const Result<std::optional<int>> mark = ReadDayFaceMark(folder.path(alarmFolder + DayFileName(day)));
        if (!mark.ok()) {
            view.error = mark.error;
            return view;
        }
        std::optional<int> shown = mark.value;
        // Calendars are tried in list order only while no mark is found, so the first calendar
        // with a mark wins.
        for (qsizetype c = 0; !shown && c < calendars.size(); ++c) {
            // A server calendar's file Pemika wrote itself; one it cannot read only goes unmarked.
            shown = ReadDayFaceMark(folder.path(calendars[c] + DayFileName(day))).value;
        }
        if (shown) {
            const int k = *shown;
            cell.markCaption = catalogues.FaceMark(k);
            cell.markTag = QString::number(k);
            // Marks 0..5 are cyan and anything else is green, negative numbers included.
            cell.markGreen = k < 0 || k > 5;
        }
        cell.today = day == today;
    }
    return view;
}

// Moving from the 1st means addMonths never has to shorten a day. A 31 March input gives 1
// February.
QDate PreviousMonth(QDate date) {
    return QDate(date.year(), date.month(), 1).addMonths(-1);
}
QDate NextMonth(QDate date) {
    return QDate(date.year(), date.month(), 1).addMonths(1);
}

QString DayCellName(const DayCell& cell) {
    // A blank cell has an empty tag, which parses to an invalid date, so it gets no name.
    const QDate date = QDate::fromString(cell.tag, QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        return {};
    static const char16_t* const kWeekdays[7] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日",
                                                 u"木曜日", u"金曜日", u"土曜日"};
    QStringList parts{QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day()),
                      QString::fromUtf16(kWeekdays[WeekdayIndex(date)])};
    if (!cell.holiday.isEmpty())
        parts.append(cell.holiday);
    if (!cell.markTag.isEmpty())
        parts.append(QStringLiteral("予定あり"));
    return parts.join(u' ');
}

QDate MoveInGrid(QDate current, GridMove move) {
    switch (move) {
    case GridMove::Left:
        return current.addDays(-1);
    case GridMove::Right:
        return current.addDays(1);
    case GridMove::Up:
        return current.addDays(-7);
    case GridMove::Down:
        return current.addDays(7);
    case GridMove::PreviousMonth:
        return current.addMonths(-1);
    case GridMove::NextMonth:
        return current.addMonths(1);
    case GridMove::FirstDay:
        return QDate(current.year(), current.month(), 1);
    case GridMove::LastDay:
        return QDate(current.year(), current.month(), current.daysInMonth());
    }
    // Reached only for a value outside the enumerators; the date stays where it was.
    return current;
}

QDate StartingCell(QDate month, QDate today) {
    if (today.year() == month.year() && today.month() == month.month())
        return today;
    return QDate(month.year(), month.month(), 1);
}

// Uses the same formula as BuildMonth. In a month whose 1st is a Wednesday, the 10th is cell 12.
int CellOfDate(const MonthView& view, QDate date) {
    if (date.year() != view.year || date.month() != view.month)
        return -1;
    return WeekdayIndex(QDate(view.year, view.month, 1)) + date.day() - 1;
}

} // namespace pemika
