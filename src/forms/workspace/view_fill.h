#pragma once
// Which view a tree node shows and the texts of its body cells, computed from the WorkingSet
// without widgets. The grid painter writes them into the main grid.

#include <QString>
#include <vector>

#include "forms/shell/main_form.h"
#include "engine/working_set.h"
#include "services/views/cell_text.h"
#include "services/views/view_layout.h"

namespace kelvora::workspace {

// The view of a tree node: its kind, its WorkingSet row (class, grade, teacher or venue of a
// week grid or grade overview; 0 otherwise) and, for overviews, the row number shown on each
// overview row (grid row 2 + index).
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

ViewKind ViewKindOf(app::TreeNodeRef::Kind nodeKind);

// Layout of the node's view (BuildWeekGrid / Build*Overview).
ViewModel BuildViewModel(const WorkingSet& ws, const app::TreeNodeRef& node);

// Body texts of the view (Show*Timetable / Fill*Overview): rows x cols, row-major; fixed cells
// stay empty.
std::vector<QString> FillViewTexts(const WorkingSet& ws, const ViewModel& view,
                                   const CellTextOptions& options);

// The current-teacher panel: the teachers of the selected cell, in collection order (a teacher
// may appear twice), and the highlighted (day, period); nullopt when the cell stands for no time.
struct PanelSelection {
    std::vector<int> teachers;
    DayPeriod highlight;
};
std::optional<PanelSelection> PanelSelectionOf(const WorkingSet& ws, const ViewModel& view, int row, int col);

// ShowPanelTimetable for each teacher in turn: the panel's body texts over a week grid of the
// format (rows P + 1, columns D + 2, row-major). Each of the teacher's lessons adds two lines,
// class and subject; a teacher collected twice is shown once.
std::vector<QString> FillPanelTexts(const WorkingSet& ws, const std::vector<int>& teachers);

}  // namespace kelvora::workspace
