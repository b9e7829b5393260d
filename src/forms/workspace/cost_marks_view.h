#pragma once
// The option "标出质量扣分" on the main grid: a small triangle in the top-right corner of each cell
// that costs timetable quality, larger and darker the more it costs, and a tooltip naming the
// measures. The triangle and tip live in item roles of their own, so they sit beside the text, the
// lesson map's tint and mark (top-left) and the swap marks without disturbing them; the grid's
// delegate (MapMarkDelegate) draws them.

#include <QColor>
#include <QRect>
#include <vector>

#include "services/views/cost_marks.h"

class QPainter;
class QTableWidget;

namespace kelvora::workspace {

inline constexpr int kCostLevelRole = Qt::UserRole + 42;  // 1..3, absent when the cell costs nothing
inline constexpr int kCostTipRole = Qt::UserRole + 43;

// The colour of a level's triangle: amber, orange, deep red (lightness falls with the level).
QColor CostColour(int level);
// Draws the triangle of `level` into the top-right corner of `cell`.
void DrawCostCorner(QPainter* painter, const QRect& cell, int level);

// Replaces the grid's cost marks with `costs` (cells outside the grid are skipped).
void PaintCostMarks(QTableWidget* grid, const std::vector<CellCost>& costs);
// Removes every cost mark from the body.
void ClearCostMarks(QTableWidget* grid, int fixedRows, int fixedCols);

}  // namespace kelvora::workspace
