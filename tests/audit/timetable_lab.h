#pragma once
// Helpers of the audit tests: valid timetables from real runs, and lessons taken out and put back
// the way the automatic run does it (counters and odd/even venues kept in step).

#include <string>
#include <vector>

#include "engine/audit/audit.h"
#include "engine/search/auto_schedule.h"
#include "engine/model/working_set.h"

namespace kelvora::testing {

// One automatic lesson or block, at its first period.
struct PlacedLesson {
    int klass = 0;
    int day = 0;
    int first = 0;
    LessonEntry lesson;
    int planRow = 0;
    int segment = 0;
    int Length() const { return lesson.blockLength > 1 ? lesson.blockLength : 1; }
};

// Every automatic lesson and block of the timetable, in class, day, period order.
std::vector<PlacedLesson> AutomaticLessons(const WorkingSet& ws);
// Takes the lesson (every period of its block) out of the grid.
void TakeOutLesson(WorkingSet& ws, const PlacedLesson& x);
// Puts it back as the automatic run would, with its block starting at (day, first).
void PutLessonAt(WorkingSet& ws, const PlacedLesson& x, int day, int first);

// The automatic run over every class, all parts of the day, with the given settings, seed and
// kept partial results (`repair` false: the depth-first search alone); the audit gate runs after
// it. Returns the gate's report.
struct LabRun {
    AutoScheduleResult result;
    std::vector<Finding> breaches;   // the gate's
    std::vector<std::string> texts;  // the same in words
};
LabRun RunEveryClass(WorkingSet& ws, const ScheduleSettings& settings, std::uint64_t seed, double seconds,
                     bool repair = true);

// Findings of `after` that `before` does not hold (as many times).
std::vector<Finding> NewFindings(const std::vector<Finding>& before, const std::vector<Finding>& after);

std::string Describe(const std::vector<Finding>& findings);

}  // namespace kelvora::testing
