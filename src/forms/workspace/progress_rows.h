#pragma once
// Progress rows: for each class, teacher, venue or subject under a tree node, how many of its
// planned lessons are still unplaced per segment ("u/t", u = t minus the executed lessons) and
// whether the plan is complete ("√" / "×").

#include <QString>
#include <vector>

#include "forms/shell/main_form.h"
#include "engine/model/working_set.h"

namespace kelvora::workspace {

// Image indexes of the shared image list.
inline constexpr int kImageTeacher = 5;
inline constexpr int kImageClass = 8;
inline constexpr int kImageSubject = 9;
inline constexpr int kImageVenue = 11;

struct ProgressRow {
    QString name;     // the second column
    QString early;    // "u/t" of the early self-study segment
    QString main;     // morning and afternoon
    QString evening;  // evening self-study
    QString mark;     // "√" when every planned lesson is placed, else "×"
    int image = 0;
    // The plan rows summed (kept so that one row can be recomputed after a change).
    std::vector<int> planRows;
};

struct ProgressList {
    QString caption;  // caption of the second column: "班级名称", "教师姓名", "场地名称", "课程名称"
    std::vector<ProgressRow> rows;
};

// Sums the counters of the plan rows (1-based) into the four texts.
void ComputeProgress(const WorkingSet& ws, ProgressRow& row);

// The rows a node lists (none for the root, or while classes, subjects, teachers or the plan are
// empty).
ProgressList BuildProgressRows(const WorkingSet& ws, const app::TreeNodeRef& node);

}  // namespace kelvora::workspace
