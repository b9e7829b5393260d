/*
 * Clears the lessons of chosen classes over the periods of a range and resets their plan counters.
 * ClearStepCount gives a progress total in the same units the step callback reports: plan rows
 * plus visited cells.
 */
#include "engine/edits/clear_schedule.h"

#include <algorithm>

namespace kelvora {

PeriodSpan ClearPeriods(const ProjectFormat& f, ScheduleRange range) { return PeriodsOfRange(f, range); }

int ClearStepCount(const WorkingSet& ws, std::span<const int> classes, ScheduleRange range) {
    if (ws.plan.empty()) return 0;
    const PeriodSpan periods = ClearPeriods(ws.format, range);
    // max(0, ...) stops an empty period span from counting negative; for example, first 5 and last
    // 4 give 0 periods.
    return static_cast<int>(ws.plan.size()) + ws.format.DayCount() * static_cast<int>(classes.size()) *
                                                  std::max(0, periods.last - periods.first + 1);
}

void ClearSchedule(WorkingSet& ws, std::span<const int> classes, ScheduleRange range,
                   const std::function<void()>& step) {
    auto advance = [&] {
        if (step) step();
    };
    auto selected = [&](int klass) {
        return std::find(classes.begin(), classes.end(), klass) != classes.end();
    };
    // Plan counters are reset before the grid check, so they are cleared even when there is no
    // grid or no class.
    for (PlanRow& r : ws.plan) {
        if (selected(r.klass))
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg)
                if (RangeCovers(range, seg)) {
                    r.executed[static_cast<std::size_t>(seg)] = 0;
                    r.manual[static_cast<std::size_t>(seg)] = 0;
                }
        advance();
    }
    if (ws.classes.empty() || ws.grid.IsNull()) return;
    const PeriodSpan periods = ClearPeriods(ws.format, range);
    for (int c : classes) {
        // Class numbers outside the grid are skipped, and no steps are reported for them.
        if (c < 1 || c > ws.grid.Classes()) continue;
        // Days run from 2. Every visited cell reports a step, whether or not it held lessons.
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = periods.first; p <= periods.last; ++p) {
                if (!ws.grid.IsEmpty(d, p, c)) ws.grid.ClearCell(d, p, c);
                advance();
            }
        // The class is marked changed even when none of its cells held a lesson.
        ws.Class(c).changed = true;
    }
}

}  // namespace kelvora
