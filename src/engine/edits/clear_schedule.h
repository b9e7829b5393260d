#pragma once
// Clearing: empties the timetable of chosen classes in a chosen part of the day, hand-made lessons
// included, and resets their plan rows' executed and manual counts of the cleared segments. Writes
// no undo record and leaves the automatic run's day tallies alone (the next run rebuilds them).

#include <functional>
#include <span>

#include "engine/search/auto_schedule.h"
#include "engine/model/working_set.h"

namespace kelvora {

// Periods a clearing covers: All 1..P, Early 1..Z, Main Z+1..Z+S+X, Evening Z+S+X+1..P (the same
// spans as the automatic run).
PeriodSpan ClearPeriods(const ProjectFormat& f, ScheduleRange range);

// Number of progress steps of a clearing: plan rows + D x classes x periods of the range; 0 when
// the plan is empty.
int ClearStepCount(const WorkingSet& ws, std::span<const int> classes, ScheduleRange range);

// Clears the classes (row numbers, in list order). `step`, when given, is called once per plan row
// (selected or not) and once per cleared cell.
void ClearSchedule(WorkingSet& ws, std::span<const int> classes, ScheduleRange range,
                   const std::function<void()>& step = {});

}  // namespace kelvora
