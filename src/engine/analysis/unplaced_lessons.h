#pragma once
// Lessons of the teaching plan that are not in the timetable, read from the grid and the plan's
// counters alone, so the list can be rebuilt whenever a project is opened; each with why it is
// not placed, from the map of where it may go (lesson_map.h).
//
// Cost: O(plan rows) for the list; one BuildLessonMap per listed row for the reasons.

#include <string>
#include <vector>

#include "engine/analysis/lesson_map.h"

namespace kelvora {

struct PlanGap {
    int planRow = 0;
    int segment = kSegMain;
    int missing = 0;  // planned - executed, > 0
    // The row's map in this segment: cells free, free after moving lessons, and closed per rule.
    int free = 0;
    int afterMoving = 0;
    std::vector<std::pair<Rule, int>> closedBy;  // most frequent first; Segment cells not counted
};

// Every (plan row, segment) with fewer lessons placed than planned, in plan order. With
// `withReasons` false the map counts stay 0 (cheap).
std::vector<PlanGap> FindPlanGaps(const WorkingSet& ws, const ScheduleSettings& settings, bool withReasons);

// "初一(1)班 数学（张三） 上下午 缺2节" (UTF-8).
std::string PlanGapTitle(const WorkingSet& ws, const PlanGap& gap);
// "可直接排3处；移课后可排5处；教师有课 12处，班级受限（×） 4处" or, with no position at all,
// "没有可排的位置：..." (UTF-8).
std::string PlanGapReason(const PlanGap& gap);

}  // namespace kelvora
