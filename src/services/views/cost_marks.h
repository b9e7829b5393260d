#pragma once
// The cells of a class or teacher view that cost timetable quality, for the option "标出质量扣分":
// the per-cell breakdown of the quality measures, gathered per grid cell with the weighted cost,
// a level for the mark's strength and a tooltip that names the measures in Chinese.
//
// A week grid measures only its own class or teacher (and what shares cells with it), so the
// marks follow a hand edit at the cost of that view; the overviews measure their classes or
// teachers as a whole.

#include <QString>
#include <vector>

#include "engine/analysis/quality.h"
#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"
#include "services/views/view_texts.h"

namespace kelvora::workspace {

struct CellCost {
    int row = 0;
    int col = 0;
    int weighted = 0;  // sum of weight x units of the cell's marks
    int level = 1;     // 1 light (1-2), 2 medium (3-5), 3 strong (6 and more)
    QString tip;       // "质量扣分 5：" and one line per measure
};

// Class and teacher views, week grids and overviews alike (not venue views).
bool ViewHasCostMarks(ViewKind kind);

// The level of a cell's weighted cost.
int CostLevel(int weighted);

// The marked cells of the view, in row-major order. Empty for other views.
std::vector<CellCost> CostMarksOfView(const WorkingSet& ws, const ViewModel& view,
                                      const ScheduleSettings& settings, const QualityOptions& options = {});

// One tooltip line of a mark ("教师空堂：王老师在此空堂（扣 3 分）").
QString CostMarkLine(const WorkingSet& ws, const ScheduleSettings& settings, const CostMark& mark,
                     int weight);

}  // namespace kelvora::workspace
