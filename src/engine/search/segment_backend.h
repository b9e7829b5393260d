#pragma once
// What follows the repair when a segment is still incomplete: legal placement in the order of the
// week and the complete back end (segment_sat.h).
//
// PlaceInWeekOrder puts items into the grid day by day and period by period, each judged by
// ItemJudge as it goes in. In that order every rule that follows other lessons (progress, the
// combined-group and partner windows, odd/even venue numbering) is judged by the later of two
// lessons against the earlier, so what it accepts is legal as a whole, not only lesson by lesson.
// The repair's best state is put back this way, and so is a solver's answer.

#include <string>
#include <vector>

#include "engine/search/segment_placer.h"
#include "engine/search/segment_repair.h"
#include "engine/search/segment_sat.h"

namespace kelvora {

// Places the placed entries of `positions` (items not yet in the grid) in week order; an item the
// judgement refuses stays out and its position becomes unplaced. Returns the number refused.
int PlaceInWeekOrder(SegmentPlacer& placer, const ScheduleSettings& settings,
                     const std::vector<WorkItem>& items, std::vector<ItemPosition>& positions);
// Takes every placed item of `positions` out of the grid (positions unchanged).
void WithdrawAll(SegmentPlacer& placer, const std::vector<WorkItem>& items,
                 const std::vector<ItemPosition>& positions);
// Takes the segment's items out and puts them back in week order: the state becomes legal as a
// whole. Returns the number of items left unplaced.
int Legalize(SegmentPlacer& placer, const ScheduleSettings& settings, const std::vector<WorkItem>& items,
             std::vector<ItemPosition>& positions);

struct BackendResult {
    enum class End { Placed, Proven, TimeUp, Cancelled, NotApplicable };
    End end = End::NotApplicable;
    std::string cause;  // Proven: the rules in words
    bool causeMinimal = false;
};

// Hands the segment's items (placed as `positions` says) to the solver. A satisfying assignment is
// placed in week order and kept only when every item goes in and the audit finds no more breaches
// than before; otherwise, and for every other answer, the items go back where they were (legally).
BackendResult CompleteBySat(SegmentPlacer& placer, const ScheduleSettings& settings,
                            const std::vector<WorkItem>& items, std::vector<ItemPosition>& positions,
                            const SatLimits& limits);

}  // namespace kelvora
