#pragma once
// The map of where a picked lesson may go, drawn on a class's week grid: a tint per cell and a
// small mark in its top-left corner, so that the states differ in lightness and in shape, not in
// hue alone (readable for colour-blind users):
//   free          very light green, "○"
//   after moving  amber, darker for more lessons to move, "△N"
//   closed        dark grey, the rule's mark ("×", "师", "斥", "场", "连", "进", "满", "合", "班")
// The tooltip names the rule and the lessons in the way. Marks and tips live in item roles and
// show only while the cell keeps the map's background, so anything that repaints the cells
// (ClearCellMarks, a redraw of the view) takes the map away with it.

#include <QColor>
#include <QStyledItemDelegate>

#include "engine/analysis/lesson_map.h"

class QTableWidget;

namespace kelvora::workspace {

inline constexpr int kMapMarkRole = Qt::UserRole + 40;
inline constexpr int kMapTipRole = Qt::UserRole + 41;

// The tint of a cell of the map.
QColor MapColour(const MapCell& cell);
// The corner mark of a cell of the map.
QString MapMark(const MapCell& cell);

// The grid's delegate: centred text, plus the map's corner mark and tooltip while shown.
class MapMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Paints the map on a class week grid (row = period, column = day).
void PaintLessonMap(QTableWidget* grid, const WorkingSet& ws, const LessonMap& map);
// Removes the map's tints, marks and tips from the body.
void ClearLessonMap(QTableWidget* grid, int fixedRows, int fixedCols);

}  // namespace kelvora::workspace
