/*
 * Removes a plan row together with its placed lessons, or one rule row, from the in-memory tables.
 * The rule removers erase only the first row that matches their key.
 */
#include "engine/plan_rows.h"

#include <algorithm>

namespace kelvora {

namespace {

// Erases the first element matching `match`; the plan and rule tables hold one row per key.
template <typename Rows, typename Match>
void EraseFirst(Rows& rows, Match match) {
    const auto it = std::find_if(rows.begin(), rows.end(), match);
    if (it != rows.end()) rows.erase(it);
}

}  // namespace

int RemovePlanRow(WorkingSet& ws, int klass, int subject, int teacher) {
    // The search runs from the back, so that among duplicate matches the last plan row is the one
    // removed.
    const auto last = std::find_if(ws.plan.rbegin(), ws.plan.rend(), [&](const PlanRow& p) {
        return p.klass == klass && p.subject == subject && p.teacher == teacher;
    });
    if (last == ws.plan.rend()) return 0;
    // std::next(last).base() turns the reverse iterator into a forward iterator that points at the
    // same element.
    ws.plan.erase(std::next(last).base());

    int removed = 0;
    KBGrid& grid = ws.grid;
    // A class number outside the grid, for example when there is no grid, still loses its plan row
    // but removes no lessons and returns 0.
    if (klass >= 1 && klass <= grid.Classes()) {
        // Days are numbered 2..Days()+1, so the loop bound is shifted by one.
        for (int day = 2; day <= grid.Days() + 1; ++day)
            for (int period = 1; period <= grid.Periods(); ++period)
                removed += grid.RemoveLessons(day, period, klass, subject, teacher);
        if (removed > 0) ws.Class(klass).changed = true;
    }
    return removed;
}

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
