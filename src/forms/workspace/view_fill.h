#pragma once
// Which view a tree node shows and the texts of its body cells, computed from the WorkingSet
// without widgets. The grid painter writes them into the main grid.

#include <QString>
#include <vector>

#include "forms/shell/main_form.h"
#include "engine/model/working_set.h"
#include "services/views/cell_text.h"
#include "services/views/view_layout.h"
#include "services/views/view_texts.h"

namespace kelvora::workspace {

ViewKind ViewKindOf(app::TreeNodeRef::Kind nodeKind);

// Layout of the node's view (BuildWeekGrid / Build*Overview).
ViewModel BuildViewModel(const WorkingSet& ws, const app::TreeNodeRef& node);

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
