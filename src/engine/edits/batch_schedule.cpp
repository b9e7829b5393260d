/*
 * Supports placing one subject for a whole grade at once. It lists the subjects that every class
 * of the grade plans, turns a segment's period number into a day period, and places each class's
 * matching plan rows through the manual-placement check, collecting the failures.
 */
#include "engine/edits/batch_schedule.h"

#include <algorithm>

#include "engine/edits/hand_edits.h"

namespace kelvora {

std::vector<int> BatchSubjects(const WorkingSet& ws, int grade) {
    std::vector<int> out;
    // Subjects and classes are numbered from 1. The class loop stops at the first class of the
    // grade that lacks a plan row for the subject.
    for (int s = 1; s <= static_cast<int>(ws.subjects.size()); ++s) {
        bool everyClass = true;
        for (int c = 1; c <= static_cast<int>(ws.classes.size()) && everyClass; ++c) {
            if (ws.Class(c).grade != grade) continue;
            everyClass = std::any_of(ws.plan.begin(), ws.plan.end(),
                                     [&](const PlanRow& r) { return r.klass == c && r.subject == s; });
        }
        if (everyClass) out.push_back(s);
    }
    return out;
}

int BatchPeriod(const ProjectFormat& f, int segment, int number) {
    switch (segment) {
        case kSegEarly:
            return number;
        case kSegMain:
            return number + f.early;
        default:
            // kSegEvening and any other segment value land here. Example with early 2, morning 4,
            // afternoon 3: main number 1 gives period 3, and evening number 1 gives period 10.
            return number + f.early + f.morning + f.afternoon;
    }
}

BatchResult RunBatchSchedule(WorkingSet& ws, int grade, int subject, int day, int period) {
    BatchResult result;
    result.record.kind = UndoKind::Placement;
    if (ws.classes.empty() || ws.subjects.empty() || ws.teachers.empty() || ws.plan.empty()) return result;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) {
        if (ws.Class(c).grade != grade) continue;
        for (std::size_t i = 0; i < ws.plan.size(); ++i) {
            if (ws.plan[i].klass != c || ws.plan[i].subject != subject) continue;
            // Plan rows are numbered from 1. Each verdict is judged on the working set that
            // already holds the lessons this batch placed before it.
            const int row = static_cast<int>(i) + 1;
            const PlacementVerdict verdict = JudgePlacement(ws, row, day, period);
            if (verdict == PlacementVerdict::Ok)
                result.record.lessons.push_back(PlaceHandLesson(ws, row, day, period));
            else
                result.failures.push_back({c, row, verdict});
        }
    }
    return result;
}

std::string BatchFailureText(const WorkingSet& ws, const BatchFailure& failure) {
    // No separator is inserted, so the message follows the name directly.
    return ws.Class(failure.klass).name + VerdictMessage(failure.verdict);
}

}  // namespace kelvora
