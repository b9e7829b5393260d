#pragma once
// Writing layouts and texts into a timetable grid (QTableWidget): fixed cells are grey and not
// selectable, body cells centred, multi-line, with the window colour as their unmarked background.

#include <QColor>
#include <QString>
#include <vector>

#include "services/views/view_layout.h"

class QTableWidget;

namespace kelvora::workspace {

inline const QColor kSkyBlue{166, 202, 240};     // source cell, panel highlight, selection
inline const QColor kMoneyGreen{192, 220, 192};  // a cell where something can go

// Sets size, spans, widths, heights, fixed-cell labels and empty body items; hides the selection.
void ApplyLayout(QTableWidget* grid, const GridLayout& layout);
// Writes the body texts (row-major over the layout) from the first non-fixed row and column.
// `tips`, when given, are the cells' tool tips where not empty (FillViewToolTips); elsewhere a
// cell's tip is its text.
void WriteBody(QTableWidget* grid, const GridLayout& layout, const std::vector<QString>& texts,
               const std::vector<QString>& tips = {});
// Empties the texts and paints the window colour over the rectangle (ClearGridRect).
void ClearGridRect(QTableWidget* grid, int firstCol, int lastCol, int firstRow, int lastRow);
// Paints one body cell (an invalid colour paints the window colour).
void PaintCell(QTableWidget* grid, int row, int col, const QColor& colour);
// Paints the body (from the fixed rows and columns) with the window colour.
void UnpaintBody(QTableWidget* grid, int fixedRows, int fixedCols);
QString CellTextAt(const QTableWidget* grid, int row, int col);
void SetCellTextAt(QTableWidget* grid, int row, int col, const QString& text);
// The grid's look shared by the main grid and the panel grid.
void SetupTimetableGrid(QTableWidget* grid);

}  // namespace kelvora::workspace
