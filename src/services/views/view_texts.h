#pragma once
// The body texts of a timetable view, computed from the WorkingSet without widgets: the screen
// views, the printed pages and the spreadsheet export all take their cell texts from here.

#include <QString>
#include <vector>

#include "engine/model/working_set.h"
#include "services/views/cell_text.h"
#include "services/views/view_layout.h"

namespace kelvora::workspace {

// A view: its kind, its WorkingSet row (class, grade, teacher or venue of a week grid or grade
// overview; 0 otherwise) and, for overviews, the row number shown on each overview row (grid row
// 2 + index).
struct ViewModel {
    ViewKind kind = ViewKind::None;
    int nodeRow = 0;
    std::vector<int> items;  // overview rows: class, teacher or venue row numbers
    GridLayout layout;

    // The WorkingSet row named on grid row `row` of an overview (0 outside).
    int ItemOfRow(int row) const {
        const int i = row - 2;
        return (i >= 0 && i < static_cast<int>(items.size())) ? items[static_cast<size_t>(i)] : 0;
    }
    // The grid row of an item (0 when not shown).
    int RowOfItem(int item) const;
};

// Layout and rows of a view (BuildWeekGrid / Build*Overview). `row` is the class, teacher or venue
// of a week grid and the grade of a grade overview.
ViewModel BuildViewModel(const WorkingSet& ws, ViewKind kind, int row);

// Body texts of the view (Show*Timetable / Fill*Overview): rows x cols, row-major; fixed cells
// stay empty. A week grid has day d, period p at (p, d); an overview has its item i at row 2 + i,
// column OverviewColumn(d, p, P).
std::vector<QString> FillViewTexts(const WorkingSet& ws, const ViewModel& view,
                                   const CellTextOptions& options);

// Tool tips of the cells that hold a combined-class lesson in a teacher or venue view: every
// lesson of the cell on a line, a combined one with its group and all its classes
// ("合班一：1班、2班、3班 体育（张老师）"). Empty for every other cell and view: the cell's own text
// is its tip.
std::vector<QString> FillViewToolTips(const WorkingSet& ws, const ViewModel& view, const CellTextOptions& options);

}  // namespace kelvora::workspace
