/*
 * Stores timetable quality costs in grid items and draws them as corner triangles. PaintCostMarks
 * writes a level and a tip into two item roles and creates items for cells that have none;
 * ClearCostMarks removes those roles from the body. RefreshCostMarks always clears first, then
 * paints only when a project is open, the display option is on and the view kind has marks.
 * Repaints stay suspended in between.
 */
#include "forms/workspace/cost_marks_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>

#include "forms/workspace/workspace.h"

namespace kelvora::workspace {

// Levels 1 and 2 have their own colours; every other value, including 3, 0 and out-of-range
// numbers, gets deep red.
QColor CostColour(int level) {
    switch (level) {
        case 1:
            return QColor(0xF2, 0xB1, 0x34);
        case 2:
            return QColor(0xE0, 0x6C, 0x16);
        default:
            return QColor(0xB0, 0x1E, 0x1E);
    }
}

void DrawCostCorner(QPainter* painter, const QRect& cell, int level) {
    // The side grows by 2 px per level from a fifth of the cell height, clamped between 5 and half
    // the height (half is never taken below 5). For example, a 30 px cell gives 10 at level 2 and
    // 12 at level 3.
    const int side = std::clamp(cell.height() / 5 + 2 * level, 5, std::max(5, cell.height() / 2));
    QPainterPath path;
    // right() + 1 is used because QRect::right() lies one pixel inside x + width, so this puts the
    // triangle flush with the cell's true right edge.
    path.moveTo(cell.right() + 1 - side, cell.top());
    path.lineTo(cell.right() + 1, cell.top());
    path.lineTo(cell.right() + 1, cell.top() + side);
    path.closeSubpath();
    // save() and restore() keep antialiasing from carrying over into the delegate's other drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(path, CostColour(level));
    painter->restore();
}

void PaintCostMarks(QTableWidget* grid, const std::vector<CellCost>& costs) {
    for (const CellCost& c : costs) {
        // Entries outside the grid are dropped silently.
        if (c.row < 0 || c.col < 0 || c.row >= grid->rowCount() || c.col >= grid->columnCount()) continue;
        QTableWidgetItem* item = grid->item(c.row, c.col);
        if (!item) {
            // New items are centred like the grid's other items.
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(c.row, c.col, item);
        }
        item->setData(kCostLevelRole, c.level);
        item->setData(kCostTipRole, c.tip);
    }
}

void ClearCostMarks(QTableWidget* grid, int fixedRows, int fixedCols) {
    for (int r = fixedRows; r < grid->rowCount(); ++r)
        for (int c = fixedCols; c < grid->columnCount(); ++c) {
            QTableWidgetItem* item = grid->item(r, c);
            // Unmarked cells are skipped. For marked cells, text, tint and other roles are left as
            // they are.
            if (!item || !item->data(kCostLevelRole).isValid()) continue;
            item->setData(kCostLevelRole, QVariant());
            item->setData(kCostTipRole, QVariant());
        }
}

// The marks follow every change the workspace redraws after: the view's own class or teacher is
// measured again, not the school.
void Workspace::RefreshCostMarks() {
    QTableWidget* grid = Grid();
    // The previous state is restored rather than forced on, so a caller that already disabled
    // updates keeps them off.
    const bool updates = grid->updatesEnabled();
    grid->setUpdatesEnabled(false);
    // Clearing runs unconditionally, so turning the option off or closing the project removes
    // stale marks.
    ClearCostMarks(grid, m_view.layout.fixedRows, m_view.layout.fixedCols);
    if (m_form.ProjectOpen() && m_form.Display().markCosts && ViewHasCostMarks(m_view.kind))
        PaintCostMarks(grid, CostMarksOfView(m_form.Ws(), m_view, m_form.Settings()));
    grid->setUpdatesEnabled(updates);
}

}  // namespace kelvora::workspace
