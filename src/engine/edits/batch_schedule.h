#pragma once
// Batch scheduling: one subject at one day and period for every class of a grade, each class's
// lesson judged like a manual placement. Placed lessons count as hand-made (ManualKE 1) and go
// into one undo record; classes that fail are reported with their verdict, in order.

#include <string>
#include <vector>

#include "engine/rules/checks.h"
#include "engine/edits/undo_stack.h"
#include "engine/model/working_set.h"

namespace kelvora {

struct BatchFailure {
    int klass = 0;
    int planRow = 0;
    PlacementVerdict verdict = PlacementVerdict::Ok;
};

struct BatchResult {
    UndoRecord record;  // kind Placement, one row per placed lesson; empty when nothing was placed
    std::vector<BatchFailure> failures;
};

// Subjects (row numbers, in row order) that every class of the grade has in its plan. A grade
// without classes offers every subject.
std::vector<int> BatchSubjects(const WorkingSet& ws, int grade);

// Period of the `number`-th period (1-based) of segment `segment` (kSegEarly / kSegMain /
// kSegEvening): the number itself, + Z, + Z + S + X.
int BatchPeriod(const ProjectFormat& f, int segment, int number);

// For each class of the grade in row order and each of its plan rows with the subject, in row
// order: JudgePlacement at (day, period); Ok places the lesson (PlaceHandLesson), anything else is
// a failure. Does nothing when classes, subjects, teachers or the plan are empty.
BatchResult RunBatchSchedule(WorkingSet& ws, int grade, int subject, int day, int period);

// The warning of a failed class: the class name followed by the verdict's message.
std::string BatchFailureText(const WorkingSet& ws, const BatchFailure& failure);

}  // namespace kelvora
