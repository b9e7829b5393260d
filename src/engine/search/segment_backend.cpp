/*
 * Moves a segment's work items between the grid and their position lists: taking them out, putting
 * them back in the order of the week under the judgement, and handing them to the complete solver.
 * Legalize and CompleteBySat are both built from WithdrawAll followed by PlaceInWeekOrder. Each
 * leaves the grid holding the items whose positions are still marked placed.
 */
#include "engine/search/segment_backend.h"

#include <algorithm>
#include <numeric>

#include "engine/audit/audit.h"
#include "engine/search/judgement.h"
#include "engine/search/solve_texts.h"

namespace kelvora {

int PlaceInWeekOrder(SegmentPlacer& placer, const ScheduleSettings& settings,
                     const std::vector<WorkItem>& items, std::vector<ItemPosition>& positions) {
    // Item indices are sorted by the day and period of their positions. The stable sort keeps list
    // order among items that start in the same cell. Unplaced entries are sorted too, but they are
    // skipped below.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(positions[a].day, positions[a].period) <
               std::pair(positions[b].day, positions[b].period);
    });
    int refused = 0;
    for (const std::size_t i : order) {
        const ItemPosition at = positions[i];
        if (!at.Placed()) continue;
        // Each item gets a fresh judge against the grid as it is now, which already holds every
        // item earlier in the week order.
        const ItemJudge judge(placer.Ws(), placer.Lookups(), settings, items[i], placer.Segment());
        if (judge.Judge(at.day, at.period) != Rule::Ok) {
            // The refused item's position is cleared, so the caller can see which items stayed
            // out.
            positions[i] = {};
            ++refused;
            continue;
        }
        placer.Place(items[i], at.day, at.period);
    }
    return refused;
}

void WithdrawAll(SegmentPlacer& placer, const std::vector<WorkItem>& items,
                 const std::vector<ItemPosition>& positions) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (positions[i].Placed()) placer.Withdraw(items[i], positions[i].day, positions[i].period);
}

int Legalize(SegmentPlacer& placer, const ScheduleSettings& settings, const std::vector<WorkItem>& items,
             std::vector<ItemPosition>& positions) {
    // Every item comes out first, so no item is judged against a lesson that should follow it in
    // the week.
    WithdrawAll(placer, items, positions);
    PlaceInWeekOrder(placer, settings, items, positions);
    // This counts every unplaced position, including items that were already unplaced on entry,
    // not only the ones refused now.
    return static_cast<int>(
        std::count_if(positions.begin(), positions.end(), [](const ItemPosition& p) { return !p.Placed(); }));
}

BackendResult CompleteBySat(SegmentPlacer& placer, const ScheduleSettings& settings,
                            const std::vector<WorkItem>& items, std::vector<ItemPosition>& positions,
                            const SatLimits& limits) {
    BackendResult out;
    WorkingSet& ws = placer.Ws();
    // The copy is the state to fall back on, and it also seeds the solver as a hint.
    const std::vector<ItemPosition> before = positions;
    WithdrawAll(placer, items, positions);
    // Breaches are counted with the segment's items out. An accepted answer may not raise the
    // count above that of the grid without them.
    const std::size_t breachesBefore = AuditTimetable(ws).size();

    SegmentEncoding encoding(ws, placer.Lookups(), settings, items, placer.Segment());
    encoding.Hint(before);
    const SegmentSatResult answer = encoding.Solve(limits);
    if (answer.answer == SatAnswer::Satisfiable) {
        std::vector<ItemPosition> found = answer.positions;
        const int refused = PlaceInWeekOrder(placer, settings, items, found);
        // Every position of the answer must survive the judgement; a single refusal rejects the
        // whole answer.
        if (refused == 0 && AuditTimetable(ws).size() <= breachesBefore) {
            positions = found;
            out.end = BackendResult::End::Placed;
            return out;
        }
        // The clauses and the judgement disagree: a defect the differential tests look for. The
        // answer is not used.
        WithdrawAll(placer, items, found);
    } else if (answer.answer == SatAnswer::Unsatisfiable) {
        out.end = BackendResult::End::Proven;
        out.cause = CauseText(ws, answer.cause, placer.Segment(), items);
        out.causeMinimal = answer.causeMinimal;
    } else if (answer.answer == SatAnswer::Unknown) {
        // An unknown answer is reported as cancelled only when the cancel flag is set; otherwise
        // the solver ran out of its limits.
        const bool cancelled = limits.cancel && limits.cancel->load(std::memory_order_relaxed);
        out.end = cancelled ? BackendResult::End::Cancelled : BackendResult::End::TimeUp;
    }
    // Every path except an accepted answer ends here. The old positions go back through the
    // judgement, so one of them can be refused and come back unplaced. A satisfying answer that
    // was rejected leaves out.end at NotApplicable.
    positions = before;
    PlaceInWeekOrder(placer, settings, items, positions);
    return out;
}

}  // namespace kelvora
