#pragma once
// The timetable changes of hand work (manual placement and deletion, batch scheduling, exchanging
// cells), each with its counter and venue upkeep, returning the undo rows to push. The windows
// judge first (JudgePlacement, CheckSwap), then call these; the functions themselves check
// nothing.

#include <vector>

#include "engine/edits/undo_stack.h"
#include "engine/model/working_set.h"

namespace kelvora {

// Places one lesson of the plan row at (day, period) as a hand-made lesson: the venue of the
// class's venue rule (0 without one), the row's week validity, ManualKE 1, LTJS 1, ZXKS 1;
// executed and manual count of the segment + 1; RenumberVenueUse over the segment for odd/even
// venue use; the changed mark. Returns the undo row (kind 1).
UndoLesson PlaceHandLesson(WorkingSet& ws, int planRow, int day, int period);

// Empties the class's cell (day, period). For every entry and every plan row with the class and
// the entry's subject and teacher: executed count - 1, manual count - 1 when the entry is manual,
// and one undo row (kind 2). Then venue upkeep for those rows and the changed mark. Entries that
// match no plan row are removed without an undo row.
std::vector<UndoLesson> DeleteCellLessons(WorkingSet& ws, int day, int period, int klass);

// Exchanges the cells (sourceDay, sourcePeriod) and (targetDay, targetPeriod) of every class in
// `classes` (in order): one undo row per class (kind 3), the changed mark, then venue upkeep for
// the moved entries over the source's segment.
std::vector<UndoSwap> ExchangeCells(WorkingSet& ws, const std::vector<int>& classes, int sourceDay,
                                    int sourcePeriod, int targetDay, int targetPeriod);

}  // namespace kelvora
