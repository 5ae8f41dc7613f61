/*
 * Draws the month grid's keyboard behaviour and exposes it to screen readers as a 7×6 table. A
 * factory, installed once, gives each MonthGridView a GridAccessible. That object creates a
 * CellAccessible for each index on first request and keeps it until the grid's interface is
 * destroyed. The view keeps the shown month's first day, its cells and a current date. Keys move
 * the current date with MoveInGrid, and a move outside the month is sent out as monthRequested
 * instead of being applied. Enter and the cell's press action emit dayActivated. Each change of
 * month or current cell raises name, selection and focus events, and a FocusRing on the parent
 * widget marks the current cell while the grid has focus.
 */
#include "month_grid_view.h"

#include "calendar/core/schedule_files.h"
#include "foundation/gui/keyboard_access.h"

#include <QAccessibleWidget>
#include <QKeyEvent>

#include <algorithm>

namespace pemika {
namespace {

// Sunday first, the same column order as WeekdayIndex; gives the table's column descriptions.
const char16_t* const kWeekdayNames[7] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日",
                                          u"木曜日", u"金曜日", u"土曜日"};

// One cell of the grid for screen readers: a table cell named by its day, whose "press" opens it.
class CellAccessible final : public QAccessibleInterface,
                             public QAccessibleTableCellInterface,
                             public QAccessibleActionInterface {
public:
    // The grid is held by QPointer, so a cell interface that outlives its widget reports invalid
    // and answers with empty values.
    CellAccessible(MonthGridView* grid, int index) : m_grid(grid), m_index(index) {}

    bool isValid() const override { return !m_grid.isNull(); }
    // A cell has no QObject of its own; its text, place and state all come from the grid by index.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Only day cells carry the description about Enter; blank cells outside the month give none.
    QString text(QAccessible::Text t) const override {
        if (!m_grid)
            return {};
        if (t == QAccessible::Name)
            return m_grid->cellName(m_index);
        if (t == QAccessible::Description && m_grid->isDay(m_index))
            return QStringLiteral("Enterでアラームの設定画面を表示します");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_grid)
            return {};
        // cellRect is in grid coordinates and is moved to screen coordinates here. Index 9 starts
        // at grid point (104, 32).
        const QRect cell = MonthGridView::cellRect(m_index);
        return QRect(m_grid->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!m_grid)
            return state;
        // Blank cells cannot be focused or selected. Being focused needs both being the current
        // cell and the grid holding keyboard focus.
        const bool day = m_grid->isDay(m_index);
        state.invisible = !m_grid->isVisible();
        state.focusable = day;
        state.selectable = day;
        state.selected = isSelected();
        state.focused = isSelected() && m_grid->hasFocus();
        state.active = state.focused;
        return state;
    }

    // Callers reach the table-cell and action roles through this cast; any other interface type
    // yields nullptr.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // As a table cell.
    bool isSelected() const override { return m_grid && m_grid->currentCell() == m_index; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Row-major with seven columns: index 15 is row 2, column 1.
    int columnIndex() const override { return m_index % MonthGridView::kColumns; }
    int rowIndex() const override { return m_index / MonthGridView::kColumns; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Its actions: open the day, or make it current.
    QStringList actionNames() const override {
        // Blank cells offer no actions at all.
        if (!m_grid || !m_grid->isDay(m_index))
            return {};
        return {pressAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        if (!m_grid)
            return;
        if (name == pressAction()) {
            m_grid->activateCell(m_index);
        } else if (name == setFocusAction()) {
            m_grid->setFocus(Qt::OtherFocusReason);
            const QDate first = m_grid->month();
            // The cell's date is the 1st plus the index minus the 1st's weekday. With the 1st on a
            // Wednesday (3), index 10 is the 8th. setCurrentDate ignores dates outside the month.
            m_grid->setCurrentDate(first.addDays(m_index - WeekdayIndex(first)));
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<MonthGridView> m_grid;
    int m_index;
};

// The grid for screen readers: a table named by its month, with a cell for each of the 42 places.
class GridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Built by GridFactory for each MonthGridView and exposed with the Table role.
    explicit GridAccessible(MonthGridView* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // Each cell this table created was registered with QAccessible, so it is removed through its
    // id rather than deleted directly.
    ~GridAccessible() override {
        for (QAccessibleInterface* cell : m_cells) {
            if (cell)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cell));
        }
    }

    MonthGridView* grid() const { return static_cast<MonthGridView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Reads like "2026年11月" once a month is set; before setMonth the month is invalid and the
    // widget's default name is used.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && grid()->month().isValid())
            return QStringLiteral("%1年%2月").arg(grid()->month().year()).arg(grid()->month().month());
        return QAccessibleWidget::text(t);
    }

    // Always 42, blank cells included, so rows and columns never change shape.
    int childCount() const override { return MonthGridView::kCells; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= MonthGridView::kCells)
            return nullptr;
        QAccessibleInterface*& cell = m_cells[static_cast<size_t>(index)];
        // Created on first request and cached in the mutable array, so const queries can fill it.
        // The same pointer, and so the same registered id, comes back every time.
        if (!cell) {
            cell = new CellAccessible(grid(), index);
            QAccessible::registerAccessibleInterface(cell);
        }
        return cell;
    }
    // Only cells already created can be found; any other pointer gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto found = std::find(m_cells.begin(), m_cells.end(), child);
        return found == m_cells.end() ? -1 : static_cast<int>(found - m_cells.begin());
    }
    // A linear search over cellRect. Points in the 3-pixel gaps between cells hit nothing: local x
    // = 50 lies between column 0 (0..48) and column 1 (from 52).
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = grid()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < MonthGridView::kCells; ++i) {
            if (MonthGridView::cellRect(i).contains(at))
                return child(i);
        }
        return nullptr;
    }
    // No focus child while the grid lacks focus; with focus and no current cell, child(-1) gives
    // nullptr.
    QAccessibleInterface* focusChild() const override {
        return grid()->hasFocus() ? child(grid()->currentCell()) : nullptr;
    }

    // As a table: one cell, the current one, is selected; rows and columns never are.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Out-of-range rows or columns give nullptr instead of wrapping into another row.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= MonthGridView::kRows || column < 0 || column >= MonthGridView::kColumns)
            return nullptr;
        return child(row * MonthGridView::kColumns + column);
    }
    // Selection mirrors the current cell: one while a current date is set, none before.
    int selectedCellCount() const override { return grid()->currentCell() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override {
        const int current = grid()->currentCell();
        return current >= 0 ? QList<QAccessibleInterface*>{child(current)} : QList<QAccessibleInterface*>{};
    }
    // Columns outside 0..6 get an empty description, matching kColumns.
    QString columnDescription(int column) const override {
        return column >= 0 && column < 7 ? QString::fromUtf16(kWeekdayNames[column]) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return MonthGridView::kColumns; }
    int rowCount() const override { return MonthGridView::kRows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The table's shape is fixed, so model changes are ignored.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    mutable std::array<QAccessibleInterface*, MonthGridView::kCells> m_cells{};
};

// Qt passes the object's meta-object class name, namespace included. Any other class returns
// nullptr so other factories can answer.
QAccessibleInterface* GridFactory(const QString& className, QObject* object) {
    if (className != u"pemika::MonthGridView")
        return nullptr;
    return new GridAccessible(static_cast<MonthGridView*>(object));
}

} // namespace

MonthGridView::MonthGridView(QWidget* parent) : QWidget(parent) {
    // The static local installs the factory once per process, however many grids are built.
    static const bool installed = [] {
        QAccessible::installFactory(&GridFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Tab reaches the grid; a click on a day gives it no focus, so the mouse sees the grid as it
    // always was.
    setFocusPolicy(Qt::TabFocus);
}

// Cells are 49×29 on a 52×32 pitch, leaving 3-pixel gaps. Index 9 (row 1, column 2) is at (104,
// 32).
QRect MonthGridView::cellRect(int index) {
    return QRect(52 * (index % kColumns), 32 * (index / kColumns), 49, 29);
}

// -1 until setMonth has given both a month and a current date; otherwise the same formula as
// CellOfDate.
int MonthGridView::currentCell() const {
    if (!m_month.isValid() || !m_current.isValid())
        return -1;
    return WeekdayIndex(m_month) + m_current.day() - 1;
}

void MonthGridView::setMonth(const MonthView& view, QDate today) {
    const QDate month(view.year, view.month, 1);
    const bool sameMonth = month == m_month;
    m_month = month;
    m_cells = view.cells;
    // Refilling the same month keeps the current date. Any other month restarts at today or the
    // 1st, and only then is the new current cell announced.
    const bool keep = m_current.isValid() && CellOfDate(view, m_current) >= 0;
    if (!keep)
        m_current = StartingCell(month, today);
    showRing();
    if (!QAccessible::isActive())
        return;
    // The same cells now stand for other days, or say other plans.
    if (!sameMonth) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
    // Every cell gets a name event because its day or plans may differ. table->child creates all
    // 42 interfaces on the way.
    for (int i = 0; i < kCells; ++i) {
        QAccessibleEvent cell(table->child(i), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&cell);
    }
    if (!keep)
        announceCurrent();
}

// Invalid dates, dates in another month and the unchanged date are dropped, so nothing is
// announced twice.
void MonthGridView::setCurrentDate(QDate date) {
    if (!date.isValid() || date.year() != m_month.year() || date.month() != m_month.month() ||
        date == m_current)
        return;
    m_current = date;
    showRing();
    announceCurrent();
}

// Blank cells and -1 do nothing; the signal carries the cell index, not a date.
void MonthGridView::activateCell(int index) {
    if (index >= 0 && index < kCells && isDay(index))
        emit dayActivated(index);
}

void MonthGridView::move(GridMove step) {
    if (!m_current.isValid())
        return;
    const QDate next = MoveInGrid(m_current, step);
    // A move that leaves the month does not touch m_current here; only the request goes out.
    if (next.year() == m_month.year() && next.month() == m_month.month())
        setCurrentDate(next);
    else
        emit monthRequested(next);
}

void MonthGridView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        move(GridMove::Left);
        break;
    case Qt::Key_Right:
        move(GridMove::Right);
        break;
    case Qt::Key_Up:
        move(GridMove::Up);
        break;
    case Qt::Key_Down:
        move(GridMove::Down);
        break;
    case Qt::Key_PageUp:
        move(GridMove::PreviousMonth);
        break;
    case Qt::Key_PageDown:
        move(GridMove::NextMonth);
        break;
    case Qt::Key_Home:
        move(GridMove::FirstDay);
        break;
    case Qt::Key_End:
        move(GridMove::LastDay);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Auto-repeat is ignored, so holding Enter opens the day only once. Unhandled keys go to
        // QWidget, so Tab and the rest still work.
        if (!event->isAutoRepeat())
            activateCell(currentCell());
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MonthGridView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Shows the ring again now that hasFocus is true.
    showRing();
    // After the grid's own focus event, which follows this handler: the reader lands on the cell.
    QMetaObject::invokeMethod(this, &MonthGridView::announceCurrent, Qt::QueuedConnection);
}

void MonthGridView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // showRing sees the lost focus and hides the ring.
    showRing();
}

void MonthGridView::showRing() {
    const int current = currentCell();
    // The ring is hidden when the grid has no focus, no current cell or no parent to draw on.
    if (!hasFocus() || current < 0 || !parentWidget()) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    // Created on first use as a child of the parent, so it can frame the cell beyond the grid's
    // own painting.
    if (!m_ring)
        m_ring = new FocusRing(parentWidget());
    m_ring->surround(this, cellRect(current));
}

void MonthGridView::announceCurrent() {
    const int current = currentCell();
    if (!QAccessible::isActive() || current < 0)
        return;
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(this)->child(current);
    // Selection is always raised; Focus only while the grid holds keyboard focus, so the reader
    // does not jump to an unfocused grid.
    QAccessibleEvent selected(cell, QAccessible::Selection);
    QAccessible::updateAccessibility(&selected);
    if (hasFocus()) {
        QAccessibleEvent focused(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

} // namespace pemika
