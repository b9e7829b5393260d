/*
 * Edits and removes plan rows while keeping placed lessons consistent with them. An edit first
 * finds the row's lessons it affects, takes them out of the grid and off the row's counts, and
 * overwrites the row. It then tries to put each lesson back with the new values: hand lessons one
 * by one, automatic lessons a whole block at a time. LessonsTouchedByEdit runs the same lesson
 * search without changing anything. Removal deletes either a plan row with its lessons, or the
 * first rule row matching a key.
 */
#include "engine/edits/plan_rows.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "engine/rules/checks.h"
#include "engine/rules/primitives.h"

namespace kelvora {

namespace {

// Erases the first element matching `match`; the plan and rule tables hold one row per key.
template <typename Rows, typename Match>
void EraseFirst(Rows& rows, Match match) {
    const auto it = std::find_if(rows.begin(), rows.end(), match);
    if (it != rows.end()) rows.erase(it);
}

// A lesson as found in the grid, with its day, period and segment index, so it can be put back in
// the same place or charged to the same segment.
struct PlacedLesson {
    int day = 0;
    int period = 0;
    int segment = 0;
    LessonEntry lesson;
};

// Any change of class, subject, teacher or week validity touches every lesson of the row. Other
// fields touch lessons only through the planned counts.
bool EntryChanges(const PlanRow& old, const PlanRow& updated) {
    return old.klass != updated.klass || old.subject != updated.subject || old.teacher != updated.teacher ||
           old.weekValidity != updated.weekValidity;
}

// The row's lessons that the edit touches, in day and period order. A lesson belongs to the row
// as the counters charge it (PlanRowOfLesson), so an odd-week and an even-week row of one teacher
// keep their own lessons.
std::vector<PlacedLesson> TouchedLessons(const WorkingSet& ws, int planRow, const PlanRow& updated) {
    const PlanRow& old = ws.plan[static_cast<std::size_t>(planRow - 1)];
    std::vector<PlacedLesson> all;
    // A class outside the grid has no lessons to touch.
    if (!ws.grid.Contains(2, 1, old.klass)) return all;
    std::array<int, 3> perSegment{};
    // Days run from 2 to Days() + 1, the same day range the removals below use.
    for (int day = 2; day <= ws.grid.Days() + 1; ++day)
        for (int period = 1; period <= ws.grid.Periods(); ++period)
            for (const LessonEntry& e : ws.grid.Cell(day, period, old.klass)) {
                if (e.subject != old.subject || e.teacher != old.teacher) continue;
                if (PlanRowOfLesson(ws, old.klass, e) != planRow) continue;
                const int segment = SegmentOfPeriod(ws, period).segment;
                // Lessons in periods outside every segment are not collected.
                if (segment < 0) continue;
                all.push_back({day, period, segment, e});
                ++perSegment[static_cast<std::size_t>(segment)];
            }
    const bool everything = EntryChanges(old, updated);
    std::vector<PlacedLesson> touched;
    for (const PlacedLesson& l : all) {
        const auto seg = static_cast<std::size_t>(l.segment);
        // Without an entry change, a segment is touched as a whole once it holds more lessons than
        // are now planned. With 4 main lessons and planned lowered to 3, all 4 are touched, not
        // just one.
        if (everything || perSegment[seg] > updated.planned[seg]) touched.push_back(l);
    }
    return touched;
}

void VenueUpkeep(WorkingSet& ws, int klass, int subject, int period) {
    const VenueLookup rule = FindVenueRule(ws, klass, subject);
    if (rule.Alternating())
        RenumberVenueUse(ws, klass, subject, rule.use, SegmentOfPeriod(ws, period).range, rule.venue);
}

// Puts one touched lesson back with the row's current values if the placement checks pass there.
bool PutBack(WorkingSet& ws, int planRow, const PlacedLesson& l) {
    // Writes the row's current values and the venue of the rule for its current class and subject.
    // It keeps the lesson's manual flag, block length and block position.
    if (JudgePlacement(ws, planRow, l.day, l.period) != PlacementVerdict::Ok) return false;
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    const VenueLookup rule = FindVenueRule(ws, row.klass, row.subject);
    PutLesson(ws, l.day, l.period, row.klass, row.subject, row.teacher, rule.venue, row.weekValidity,
              l.lesson.manual, l.lesson.blockLength, l.lesson.blockPos, PutMode::Single);
    AddToCounts(ws, planRow, l.segment, +1, l.lesson.manual == 1);
    VenueUpkeep(ws, row.klass, row.subject, l.period);
    return true;
}

// Reverses PutBack for one lesson: removes it by the row's current class, subject and teacher,
// lowers the same counts, and renumbers the venue.
void TakeBackOut(WorkingSet& ws, int planRow, const PlacedLesson& l) {
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    TakeOutLesson(ws, l.day, l.period, row.klass, row.subject, row.teacher);
    AddToCounts(ws, planRow, l.segment, -1, l.lesson.manual == 1);
    VenueUpkeep(ws, row.klass, row.subject, l.period);
}

}  // namespace

// Counts the lessons that EditPlanRow with the same arguments would take out, without changing the
// working set.
PlanEditLessons LessonsTouchedByEdit(const WorkingSet& ws, int planRow, const PlanRow& updated) {
    PlanEditLessons touched;
    for (const PlacedLesson& l : TouchedLessons(ws, planRow, updated)) {
        ++touched.lessons;
        if (l.lesson.manual == 1) ++touched.handLessons;
    }
    return touched;
}

PlanEditOutcome EditPlanRow(WorkingSet& ws, int planRow, const PlanRow& updated, HandLessons hand) {
    // Touched lessons are found against the old row before anything changes. old is a copy because
    // the row is overwritten below.
    const std::vector<PlacedLesson> touched = TouchedLessons(ws, planRow, updated);
    const PlanRow old = ws.plan[static_cast<std::size_t>(planRow - 1)];

    // Out first, so that the lessons are judged without themselves in the way.
    for (const PlacedLesson& l : touched) {
        KBCell cell = ws.grid.Cell(l.day, l.period, old.klass);
        const auto it = std::find(cell.begin(), cell.end(), l.lesson);
        // A lesson no longer found in its cell is skipped, and its counts are left alone.
        if (it == cell.end()) continue;
        cell.erase(it);
        ws.grid.SetCell(l.day, l.period, old.klass, std::move(cell));
        ws.Class(old.klass).changed = true;
        // Counts are lowered on the row being edited, in the lesson's own segment.
        AddToCounts(ws, planRow, l.segment, -1, l.lesson.manual == 1);
    }
    // Venue numbering is redone for the old class and subject only after all lessons are out.
    for (const PlacedLesson& l : touched) VenueUpkeep(ws, old.klass, old.subject, l.period);

    PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    // Fields are copied one by one, so the row keeps the executed and manual counts the removals
    // left, not those in updated.
    row.grade = updated.grade;
    row.klass = updated.klass;
    row.subject = updated.subject;
    row.teacher = updated.teacher;
    row.level = updated.level;
    row.planned = updated.planned;
    row.weekValidity = updated.weekValidity;
    row.syncSubject = updated.syncSubject;

    PlanEditOutcome outcome;
    auto count = [&outcome](const PlacedLesson& l, bool kept) {
        (kept ? outcome.kept : outcome.takenOut) += 1;
        if (l.lesson.manual == 1) (kept ? outcome.handKept : outcome.handTakenOut) += 1;
    };
    // Hand lessons first: the user chose to keep them, so they have the first claim on the counts.
    for (const PlacedLesson& l : touched)
        if (l.lesson.manual == 1) count(l, hand == HandLessons::KeepWhereLegal && PutBack(ws, planRow, l));

    // Automatic lessons by block (a block is one day's run of ZXKS 1..LTJS): a block stays whole or
    // goes whole, as the automatic run placed it.
    std::map<std::pair<int, int>, std::vector<PlacedLesson>> blocks;  // (day, first period) -> lessons
    for (const PlacedLesson& l : touched)
        if (l.lesson.manual != 1)
            blocks[{l.day, l.period - std::max(l.lesson.blockPos, 1) + 1}].push_back(l);
    for (const auto& [start, lessons] : blocks) {
        std::size_t placed = 0;
        while (placed < lessons.size() && PutBack(ws, planRow, lessons[placed])) ++placed;
        const bool whole = placed == lessons.size();
        if (!whole)
            while (placed > 0) TakeBackOut(ws, planRow, lessons[--placed]);
        for (const PlacedLesson& l : lessons) count(l, whole);
    }
    return outcome;
}

int RemovePlanRow(WorkingSet& ws, int klass, int subject, int teacher) {
    // Searches from the end, so the last row with this class, subject and teacher is removed.
    // std::next(last).base() is the forward iterator to that same element.
    const auto last = std::find_if(ws.plan.rbegin(), ws.plan.rend(), [&](const PlanRow& p) {
        return p.klass == klass && p.subject == subject && p.teacher == teacher;
    });
    // When no row matches, the plan and the grid are left unchanged.
    if (last == ws.plan.rend()) return 0;
    ws.plan.erase(std::next(last).base());

    int removed = 0;
    KBGrid& grid = ws.grid;
    if (klass >= 1 && klass <= grid.Classes()) {
        for (int day = 2; day <= grid.Days() + 1; ++day)
            for (int period = 1; period <= grid.Periods(); ++period)
                removed += grid.RemoveLessons(day, period, klass, subject, teacher);
        // The class is marked changed only when a lesson was actually removed.
        if (removed > 0) ws.Class(klass).changed = true;
    }
    return removed;
}

// This and the two functions below each remove the first rule row matching its key, and do nothing
// when no row matches.
void RemoveLTKERow(WorkingSet& ws, int klass, int subject) {
    EraseFirst(ws.consecutive,
               [&](const ConsecutiveRule& r) { return r.klass == klass && r.subject == subject; });
}

void RemoveCDKERow(WorkingSet& ws, int klass, int subject) {
    EraseFirst(ws.venueRules, [&](const VenueRule& r) { return r.klass == klass && r.subject == subject; });
}

void RemoveHBKERow(WorkingSet& ws, const std::string& group, int klass, int teacher, int subject) {
    EraseFirst(ws.combined, [&](const CombinedRow& r) {
        return r.group == group && r.klass == klass && r.teacher == teacher && r.subject == subject;
    });
}

}  // namespace kelvora
