#pragma once

#include "calendar/core/catalogues.h"
#include "calendar/core/settings.h"
#include "foundation/program_folder.h"

#include <QDate>
#include <QString>

#include <array>

namespace pemika {

// Month 4..6 is season 0, 7..9 season 1, 10..12 season 2, 1..3 season 3.
int SeasonOfMonth(int month);
// The seasonal background of that season: "graphic\\wallpaper\\" & the trimmed "WPSE" key.
QString SeasonWallpaper(const ProgramFolder& folder, const Settings& settings, int season);
// "JANUARY" ... "DECEMBER"; empty outside 1..12.
QString MonthName(int month);
// The day of the month of the second Monday.
int SecondMonday(int year, int month);

// What one of the 42 cells shows (index = row * 7 + column, Sunday first).
struct DayCell {
    QString caption;        // day number, empty outside the month
    QString tag;            // the cell's date "yyyy/mm/dd", empty outside the month
    bool red = false;       // Sunday, holiday or substitute holiday
    QString holiday;        // the computed national holiday's name
    bool today = false;     // today's background
    QString markCaption;    // the day's face-mark
    QString markTag;        // its number, empty without a day file
    bool markGreen = false; // face-marks 6 and above are green, the others cyan
};

struct MonthView {
    int year = 0;
    int month = 0;
    std::array<DayCell, 42> cells;
    // A day file that exists but cannot be read; the cells before it are filled.
    QString error;
};

// The grid of the month holding `date`. Sundays and holidays are red only with `redSV`; a listed
// holiday that finds its cell red already passes the red on to the next cell. With
// `computedHolidays` the national holidays are named and red as well, and a listed holiday that
// falls on one of them adds nothing: the law already gave it its substitute.
MonthView BuildMonth(QDate date, QDate today, const Catalogues& catalogues, bool redSV, bool computedHolidays,
                     const ProgramFolder& folder, const QString& alarmFolder);

// The first day of the month before or after `date`'s month.
QDate PreviousMonth(QDate date);
QDate NextMonth(QDate date);

// What a screen reader says for a cell: "2026年11月23日 月曜日 勤労感謝の日 予定あり". A day has
// plans when it has a day file (its face-mark shows); a cell outside the month says nothing.
QString DayCellName(const DayCell& cell);

// The keys that move the grid's current cell.
enum class GridMove { Left, Right, Up, Down, PreviousMonth, NextMonth, FirstDay, LastDay };
// Where the current cell goes from `current`; it may leave the month, which the grid then follows.
// A change of month keeps the day, or the month's last day when it is shorter.
QDate MoveInGrid(QDate current, GridMove move);
// The cell a month's grid starts on: today in today's month, the 1st in any other.
QDate StartingCell(QDate month, QDate today);
// The index of the cell showing `date`; -1 when the grid does not show it.
int CellOfDate(const MonthView& view, QDate date);

} // namespace pemika
