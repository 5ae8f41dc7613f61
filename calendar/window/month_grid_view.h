#pragma once

#include "calendar/window/month_grid.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <array>

namespace pemika {

class FocusRing;

// picCal: the month's 42 cells as one control of the keyboard and of screen readers. It has a
// current cell, ringed while the grid has the focus; the arrows move it, PageUp and PageDown turn
// the month, Home and End go to its first and last day, Enter opens the day. Screen readers see a
// table of 6 rows and 7 columns whose cells say their date, weekday, holiday and plans. The cells'
// labels, their colours and their mouse handling stay the calendar window's.
class MonthGridView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 6;
    static constexpr int kColumns = 7;
    static constexpr int kCells = kRows * kColumns;

    explicit MonthGridView(QWidget* parent);

    // Takes the month shown. The current cell stays where it is when it lies in that month, and
    // starts on `today` or the 1st otherwise.
    void setMonth(const MonthView& view, QDate today);
    // Makes the day current; a day outside the shown month is ignored.
    void setCurrentDate(QDate date);
    QDate currentDate() const { return m_current; }
    int currentCell() const;
    QDate month() const { return m_month; }

    // Where cell `index` lies in the grid.
    static QRect cellRect(int index);
    // What a screen reader says for the cell; empty outside the month. Made when asked: a month
    // change without a screen reader makes none.
    QString cellName(int index) const { return DayCellName(m_cells[static_cast<size_t>(index)]); }
    bool isDay(int index) const { return !m_cells[static_cast<size_t>(index)].tag.isEmpty(); }
    // Opens the day of the cell, as Enter does; blank cells do nothing.
    void activateCell(int index);

signals:
    // The keyboard left the month: the window shows the month of `date` and makes it current.
    void monthRequested(QDate date);
    // Enter (or a screen reader's press) on the day of cell `index`.
    void dayActivated(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void move(GridMove step);
    void showRing();
    // Tells screen readers which cell is current now.
    void announceCurrent();

    QDate m_month; // the 1st of the month shown
    QDate m_current;
    std::array<DayCell, kCells> m_cells;
    QPointer<FocusRing> m_ring;
};

} // namespace pemika
