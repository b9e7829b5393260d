/*
 * Works out a lesson swap over the shown view. SwapClasses gathers the classes whose source cells
 * move together. FirstSwapConflict runs CheckSwap for each of those classes against one target,
 * and SwapTargets repeats that for every cell of the source period's segment. SwapOwner gives the
 * item a row stands for, which SwapClasses uses to pick the classes.
 */
#include "forms/workspace/swapping.h"

#include "engine/rules/checks.h"

namespace kelvora::workspace {

// An overview has one row per item, so the row decides the owner; a week grid shows a single node,
// so the row is ignored.
int SwapOwner(const ViewModel& view, int row) {
    return IsOverview(view.kind) ? view.ItemOfRow(row) : view.nodeRow;
}

std::vector<int> SwapClasses(const WorkingSet& ws, const ViewModel& view, int sourceRow, DayPeriod source) {
    std::vector<int> classes;
    // Nothing is collected when there is no grid or the source time lies outside it, as checked
    // against class 1.
    if (ws.grid.IsNull() || !ws.grid.Contains(source.day, source.period, 1)) return classes;
    const int owner = SwapOwner(view, sourceRow);
    if (owner < 1) return classes;
    switch (view.kind) {
        case ViewKind::ClassOverview:
        case ViewKind::GradeOverview:
        case ViewKind::ClassWeek:
            if (owner <= ws.grid.Classes()) classes.push_back(owner);
            break;
        case ViewKind::TeacherOverview:
        case ViewKind::TeacherWeek:
        case ViewKind::VenueOverview:
        case ViewKind::VenueWeek: {
            const bool byTeacher =
                view.kind == ViewKind::TeacherOverview || view.kind == ViewKind::TeacherWeek;
            for (int c = 1; c <= ws.grid.Classes(); ++c)
                for (const LessonEntry& e : ws.grid.Cell(source.day, source.period, c))
                    if (e.subject > 0 && (byTeacher ? e.teacher : e.venue) == owner) {
                        classes.push_back(c);
                        break;
                    }
            break;
        }
        case ViewKind::None:
            break;
    }
    return classes;
}

int FirstSwapConflict(WorkingSet& ws, const std::vector<int>& classes, DayPeriod source, DayPeriod target) {
    // The segment range of the source period is passed to CheckSwap for every class, and the first
    // refusal ends the loop with its code.
    const PeriodRange range = SegmentOfPeriod(ws, source.period).range;
    for (int c : classes) {
        const SwapVerdict v = CheckSwap(ws, c, source.day, source.period, target.day, target.period, range);
        if (!v.Allowed()) return v.code;
    }
    return 0;
}

std::vector<DayPeriod> SwapTargets(WorkingSet& ws, const std::vector<int>& classes, DayPeriod source) {
    std::vector<DayPeriod> targets;
    if (classes.empty()) return targets;
    const PeriodRange range = SegmentOfPeriod(ws, source.period).range;
    if (!range.IsSet()) return targets;
    for (int d = range.firstDay; d <= range.lastDay; ++d)
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
            const DayPeriod target{d, p};
            // The source itself is kept as a target without being checked.
            if (target == source || FirstSwapConflict(ws, classes, source, target) == 0)
                targets.push_back(target);
        }
    return targets;
}

}  // namespace kelvora::workspace
