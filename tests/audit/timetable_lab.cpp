/*
 * Helpers that let audit tests pick placed lessons, move them and compare audits. AutomaticLessons
 * lists each automatic lesson once, with its plan row and segment. TakeOutLesson and PutLessonAt
 * are used as a pair on such a lesson, and each keeps plan counts and alternating venue numbering
 * in step with the grid. RunEveryClass runs the audited schedule over every class in place, and
 * NewFindings with Describe report what a later audit found that an earlier one did not.
 */
#include "audit/timetable_lab.h"

#include <algorithm>

#include "engine/rules/primitives.h"
#include "services/scheduling/audit_gate.h"

namespace kelvora::testing {

std::vector<PlacedLesson> AutomaticLessons(const WorkingSet& ws) {
    std::vector<PlacedLesson> out;
    const KBGrid& g = ws.grid;
    for (int c = 1; c <= g.Classes(); ++c)
        for (int d = 2; d <= g.Days() + 1; ++d)
            for (int p = 1; p <= g.Periods(); ++p)
                for (const LessonEntry& e : g.Cell(d, p, c))
                    if (e.manual == 0 && e.blockPos <= 1)
                        out.push_back(
                            {c, d, p, e, PlanRowOfLesson(ws, c, e), SegmentOfPeriod(ws, p).segment});
    return out;
}

namespace {

void Renumber(WorkingSet& ws, const PlacedLesson& x, int period) {
    const VenueLookup rule = FindVenueRule(ws, x.klass, x.lesson.subject);
    // Only alternating venue rules need their use numbers redone, over the segment that holds the
    // period.
    if (rule.Alternating())
        RenumberVenueUse(ws, x.klass, x.lesson.subject, rule.use, SegmentOfPeriod(ws, period).range,
                         rule.venue);
}

}  // namespace

void TakeOutLesson(WorkingSet& ws, const PlacedLesson& x) {
    // For each period of the block, the first automatic entry with the lesson's subject and
    // teacher is removed and the count drops by one. A period where no such entry is found is
    // skipped and not counted. Renumbering runs once, after all removals, at the old first period.
    for (int i = 0; i < x.Length(); ++i) {
        KBCell cell = ws.grid.Cell(x.day, x.first + i, x.klass);
        const auto it = std::find_if(cell.begin(), cell.end(), [&](const LessonEntry& e) {
            return e.subject == x.lesson.subject && e.teacher == x.lesson.teacher && e.manual == 0;
        });
        if (it == cell.end()) continue;
        cell.erase(it);
        ws.grid.SetCell(x.day, x.first + i, x.klass, std::move(cell));
        AddToCounts(ws, x.planRow, x.segment, -1, false);
    }
    Renumber(ws, x, x.first);
}

void PutLessonAt(WorkingSet& ws, const PlacedLesson& x, int day, int first) {
    // The block is placed as automatic, with the venue of the class's rule or 0 if there is none,
    // and the count rises by its length. Nothing checks that the target is free; callers pick
    // cells the map marks free.
    const VenueLookup rule = FindVenueRule(ws, x.klass, x.lesson.subject);
    PutLesson(ws, day, first, x.klass, x.lesson.subject, x.lesson.teacher, rule.found ? rule.venue : 0,
              x.lesson.weekValidity, 0, x.Length(), 1, PutMode::Block);
    AddToCounts(ws, x.planRow, x.segment, x.Length(), false);
    Renumber(ws, x, first);
}

LabRun RunEveryClass(WorkingSet& ws, const ScheduleSettings& settings, std::uint64_t seed, double seconds,
                     bool repair) {
    AutoScheduleOptions options;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) options.classes.push_back(c);
    options.settings = settings;
    options.seed = seed;
    options.timeLimitSeconds = seconds;
    options.keepPartial = true;
    options.repair = repair;
    LabRun run;
    autopk::GateReport report;
    run.result = autopk::RunAuditedSchedule(ws, options, &report);
    run.breaches = report.breaches;
    run.texts = report.texts;
    return run;
}

// Multiset difference: each earlier finding cancels one equal later finding, so before {A} and
// after {A, A, B} give {A, B}, in the order of after.
std::vector<Finding> NewFindings(const std::vector<Finding>& before, const std::vector<Finding>& after) {
    std::vector<Finding> left = before, fresh;
    for (const Finding& f : after) {
        const auto it = std::find(left.begin(), left.end(), f);
        if (it != left.end())
            left.erase(it);
        else
            fresh.push_back(f);
    }
    return fresh;
}

std::string Describe(const std::vector<Finding>& findings) {
    std::string s;
    // One line per finding, indented two spaces; an empty list gives an empty string.
    for (const Finding& f : findings) s += "  " + f.Describe() + "\n";
    return s;
}

}  // namespace kelvora::testing
