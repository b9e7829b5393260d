/*
 * Helpers that lay out, fill and read the timetable QTableWidget. SetupTimetableGrid sets the look
 * once. ApplyLayout rebuilds rows, columns, sizes, grey fixed items, spans and labels from a
 * GridLayout. WriteBody fills body cells from flat row-major text and tip vectors. The remaining
 * functions clear, tint and read single cells. Body items are created on demand through ItemAt, so
 * any code that reads a body cell must allow for a null item, as CellTextAt does.
 */
#include "forms/workspace/grid_painter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableWidget>

#include "forms/shell/image_list.h"

namespace kelvora::workspace {

namespace {

// Returns null outside the grid. Inside it, a missing item is created with centred text and
// returned.
QTableWidgetItem* ItemAt(QTableWidget* grid, int row, int col) {
    if (row < 0 || col < 0 || row >= grid->rowCount() || col >= grid->columnCount()) return nullptr;
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        grid->setItem(row, col, item);
    }
    return item;
}

}  // namespace

void SetupTimetableGrid(QTableWidget* grid) {
    // Both headers are hidden; the layout's fixed rows and columns serve as headers.
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setMinimumSectionSize(4);
    grid->verticalHeader()->setMinimumSectionSize(4);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setWordWrap(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The 12-pixel Song face of the timetable grids: two lines of a cell fit a 30-pixel row.
    grid->setFont(app::CjkFont(app::SongFamilies(), 12));
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Highlight, kSkyBlue);
    pal.setColor(QPalette::HighlightedText, Qt::black);
    // The inactive colours match the active ones, so a selection keeps its colour when the grid
    // loses focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, kSkyBlue);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    grid->setPalette(pal);
}

void ApplyLayout(QTableWidget* grid, const GridLayout& layout) {
    const bool updates = grid->updatesEnabled();
    // Updates are suspended during the rebuild, and the caller's previous state is restored at the
    // end.
    grid->setUpdatesEnabled(false);
    grid->clearSpans();
    grid->clearSelection();
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    // Dropping to zero rows and columns discards every item, span and custom section size before
    // the new counts are set.
    grid->setRowCount(0);
    grid->setColumnCount(0);
    grid->setRowCount(layout.rows);
    grid->setColumnCount(layout.cols);
    grid->setShowGrid(layout.gridLines);
    grid->horizontalHeader()->setDefaultSectionSize(layout.defaultColWidth);
    grid->verticalHeader()->setDefaultSectionSize(layout.defaultRowHeight);
    // Sections added after the counts were emptied take the default sizes.
    for (auto [col, width] : layout.colWidths)
        if (col < layout.cols) grid->setColumnWidth(col, width);
    for (auto [row, height] : layout.rowHeights)
        if (row < layout.rows) grid->setRowHeight(row, height);

    // Fixed cells get grey, unselectable items; body cells get an item only when they receive text
    // or a mark, which keeps large overviews (a few hundred rows) quick to lay out.
    const QBrush fixedBrush = grid->palette().brush(QPalette::Button);
    // Fixed items are only enabled, so they can be neither selected nor edited. Their background
    // uses the palette's Button brush.
    auto fixedItem = [&](int r, int c) {
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(fixedBrush);
        grid->setItem(r, c, item);
    };
    for (int r = 0; r < layout.rows; ++r) {
        const bool fixedRow = r < layout.fixedRows;
        // Fixed rows get items in every column; other rows get them only in the fixed columns. For
        // example, 3 rows and 8 columns with fixedRows 1 and fixedCols 2 give 8 + 2 + 2 = 12
        // items.
        for (int c = 0; c < (fixedRow ? layout.cols : std::min(layout.fixedCols, layout.cols)); ++c)
            fixedItem(r, c);
    }
    for (const GridLabel& label : layout.labels) {
        if (label.row >= layout.rows || label.col >= layout.cols) continue;
        if (label.rowSpan > 1 || label.colSpan > 1)
            grid->setSpan(label.row, label.col, label.rowSpan, label.colSpan);
        // Only fixed cells have items at this point, so labels must lie in fixed rows or fixed
        // columns.
        grid->item(label.row, label.col)->setText(label.text);
    }
    grid->setUpdatesEnabled(updates);
}

void WriteBody(QTableWidget* grid, const GridLayout& layout, const std::vector<QString>& texts,
               const std::vector<QString>& tips) {
    const bool updates = grid->updatesEnabled();
    grid->setUpdatesEnabled(false);
    const int rows = std::min(layout.rows, grid->rowCount());
    const int cols = std::min(layout.cols, grid->columnCount());
    for (int r = layout.fixedRows; r < rows; ++r)
        for (int c = layout.fixedCols; c < cols; ++c) {
            // Row-major index with a stride of layout.cols. For example, with 8 columns, cell (2,
            // 3) maps to 19.
            const size_t i = static_cast<size_t>(r * layout.cols + c);
            const QString& text = i < texts.size() ? texts[i] : QString();
            QTableWidgetItem* item = grid->item(r, c);
            // Empty text in a cell that has no item creates nothing, which keeps body items lazy.
            if (!item && text.isEmpty()) continue;
            if (!item) item = ItemAt(grid, r, c);
            // Text and tooltip are written only when the text changes. The tooltip is reset to the
            // text, and a non-empty tip below then takes precedence.
            if (item->text() != text) {
                item->setText(text);
                // Narrow cells elide their lines; the tip shows the whole text.
                item->setToolTip(text);
            }
            if (i < tips.size() && !tips[i].isEmpty() && item->toolTip() != tips[i]) item->setToolTip(tips[i]);
            // Removes any tint left by PaintCell.
            if (item->background().style() != Qt::NoBrush) item->setBackground(QBrush());
        }
    grid->setUpdatesEnabled(updates);
}

// Bounds are inclusive and clamped to the grid. Note that columns come before rows in the argument
// order.
void ClearGridRect(QTableWidget* grid, int firstCol, int lastCol, int firstRow, int lastRow) {
    for (int r = std::max(0, firstRow); r <= std::min(lastRow, grid->rowCount() - 1); ++r)
        for (int c = std::max(0, firstCol); c <= std::min(lastCol, grid->columnCount() - 1); ++c)
            if (QTableWidgetItem* item = grid->item(r, c)) {
                // Text and tooltip are cleared only when there is text; the item itself is kept.
                if (!item->text().isEmpty()) {
                    item->setText(QString());
                    item->setToolTip(QString());
                }
                if (item->background().style() != Qt::NoBrush) item->setBackground(QBrush());
            }
}

void PaintCell(QTableWidget* grid, int row, int col, const QColor& colour) {
    QTableWidgetItem* item = ItemAt(grid, row, col);
    if (!item) return;
    // An invalid colour removes the tint instead of painting.
    item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
}

// Only existing items are visited, and no new ones are created.
void UnpaintBody(QTableWidget* grid, int fixedRows, int fixedCols) {
    for (int r = fixedRows; r < grid->rowCount(); ++r)
        for (int c = fixedCols; c < grid->columnCount(); ++c)
            if (QTableWidgetItem* item = grid->item(r, c))
                if (item->background().style() != Qt::NoBrush) item->setBackground(QBrush());
}

QString CellTextAt(const QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    // A cell with no item reads as an empty string.
    return item ? item->text() : QString();
}

void SetCellTextAt(QTableWidget* grid, int row, int col, const QString& text) {
    // Writes outside the grid are ignored.
    if (QTableWidgetItem* item = ItemAt(grid, row, col)) {
        item->setText(text);
        item->setToolTip(text);
    }
}

}  // namespace kelvora::workspace
