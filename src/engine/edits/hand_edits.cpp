/*
 * Applies hand edits to the grid and keeps plan counters and odd/even venue numbering in step with
 * them. Each function changes cells and adjusts the executed and manual counts of the plan rows
 * involved. It then renumbers alternating venue use over the affected segment, marks the classes
 * changed, and returns the rows an undo needs to restore the cells.
 */
#include "engine/edits/hand_edits.h"

#include <algorithm>

#include "engine/rules/primitives.h"

namespace kelvora {

namespace {

// Only alternating venue rules need renumbering. Subjects of 0 or below are skipped.
void VenueUpkeep(WorkingSet& ws, int klass, int subject, const PeriodRange& range) {
    if (subject <= 0) return;
    const VenueLookup rule = FindVenueRule(ws, klass, subject);
    if (rule.Alternating()) RenumberVenueUse(ws, klass, subject, rule.use, range, rule.venue);
}

}  // namespace

UndoLesson PlaceHandLesson(WorkingSet& ws, int planRow, int day, int period) {
    // planRow is 1-based. The row is taken by value, so it stays fixed while the grid and counts
    // change.
    const PlanRow row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    const VenueLookup rule = FindVenueRule(ws, row.klass, row.subject);
    const SegmentInfo seg = SegmentOfPeriod(ws, period);
    const LessonEntry lesson{row.subject, row.teacher, rule.venue, row.weekValidity, 1, 1, 1};
    PutLesson(ws, day, period, row.klass, lesson.subject, lesson.teacher, lesson.venue, lesson.weekValidity,
              1, 1, 1, PutMode::Single);
    if (rule.Alternating()) RenumberVenueUse(ws, row.klass, row.subject, rule.use, seg.range, rule.venue);
    // Raises both the executed and the manual count in the segment the period falls in.
    AddToCounts(ws, planRow, seg.segment, +1, true);
    ws.Class(row.klass).changed = true;
    return UndoLesson{day, period, row.klass, lesson};
}

std::vector<UndoLesson> DeleteCellLessons(WorkingSet& ws, int day, int period, int klass) {
    const SegmentInfo seg = SegmentOfPeriod(ws, period);
    // The cell is copied, so its entries stay readable for the subject pass after ClearCell
    // empties the grid.
    const KBCell cell = ws.grid.Cell(day, period, klass);
    std::vector<UndoLesson> rows;
    // One undo row and one count per entry, charged to the plan row the entry belongs to, so that
    // undoing the deletion puts each entry back exactly once.
    for (const LessonEntry& e : cell) {
        const int planRow = PlanRowOfLesson(ws, klass, e);
        if (planRow == 0) continue;
        AddToCounts(ws, planRow, seg.segment, -1, e.manual == 1);
        rows.push_back(UndoLesson{day, period, klass, e});
    }
    ws.grid.ClearCell(day, period, klass);
    ws.Class(klass).changed = true;
    // Each distinct subject of the cell is renumbered once, in the order it first appears.
    std::vector<int> subjects;
    for (const LessonEntry& e : cell)
        if (std::find(subjects.begin(), subjects.end(), e.subject) == subjects.end())
            subjects.push_back(e.subject);
    for (int s : subjects) VenueUpkeep(ws, klass, s, seg.range);
    return rows;
}

std::vector<UndoSwap> ExchangeCells(WorkingSet& ws, const std::vector<int>& classes, int sourceDay,
                                    int sourcePeriod, int targetDay, int targetPeriod) {
    // Both cells are renumbered over the source period's segment, even when the target lies in
    // another segment.
    const PeriodRange range = SegmentOfPeriod(ws, sourcePeriod).range;
    std::vector<UndoSwap> rows;
    for (int c : classes) {
        // Both cells are read before either is written, so the contents swap instead of one
        // overwriting the other.
        UndoSwap row{c,
                     sourceDay,
                     sourcePeriod,
                     ws.grid.Cell(sourceDay, sourcePeriod, c),
                     targetDay,
                     targetPeriod,
                     ws.grid.Cell(targetDay, targetPeriod, c)};
        ws.Class(c).changed = true;
        ws.grid.SetCell(sourceDay, sourcePeriod, c, row.targetCell);
        ws.grid.SetCell(targetDay, targetPeriod, c, row.sourceCell);
        rows.push_back(std::move(row));
    }
    // Venue upkeep starts only after every class has been swapped.
    for (const UndoSwap& row : rows) {
        for (const KBCell* cell : {&row.sourceCell, &row.targetCell})
            for (const LessonEntry& e : *cell) {
                // An entry with subject 0 ends that cell's pass, so entries after it are not
                // renumbered.
                if (e.subject == 0) break;
                VenueUpkeep(ws, row.klass, e.subject, range);
            }
    }
    return rows;
}

}  // namespace kelvora
