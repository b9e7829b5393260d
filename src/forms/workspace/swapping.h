#pragma once
// Lesson swapping over a view: which classes move together when a cell of a view is exchanged,
// and which cells of the source's segment the source can be exchanged with.

#include <vector>

#include "engine/rules/primitives.h"
#include "engine/model/working_set.h"
#include "forms/workspace/view_fill.h"

namespace kelvora::workspace {

// The swap set's classes for a source cell: the class of a class view or of the source's
// overview row; for a teacher (venue) view or overview every class, in row order, whose cell at
// the source time has a lesson of that teacher (venue). Empty when none.
std::vector<int> SwapClasses(const WorkingSet& ws, const ViewModel& view, int sourceRow, DayPeriod source);

// The teacher / venue / class an overview row or a week grid stands for (for the refusal between
// different rows): the overview row's item, or the node's row in a week grid.
int SwapOwner(const ViewModel& view, int row);

// Targets (d', p') of the source's segment (the source included) at which every class of the
// swap set may exchange its source cell. Runs CheckSwap for every class and every other cell of
// the segment (the cells are put back after each check).
std::vector<DayPeriod> SwapTargets(WorkingSet& ws, const std::vector<int>& classes, DayPeriod source);

// First non-zero CheckSwap code over the swap set, source to target; 0 when all may exchange.
int FirstSwapConflict(WorkingSet& ws, const std::vector<int>& classes, DayPeriod source, DayPeriod target);

}  // namespace kelvora::workspace
