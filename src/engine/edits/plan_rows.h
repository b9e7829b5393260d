#pragma once
// Removing teaching-plan rows and the rule rows that hang on a (class, subject) pair or a plan
// entry, in the WorkingSet only (the caller has already written the database).
//
// Each operation removes only what matches and renumbers nothing: plan and rule rows are referred
// to by no other table. When nothing matches, nothing changes.

#include <string>

#include "engine/model/working_set.h"

namespace kelvora {

// Removes the plan row of class `klass`, subject `subject` and teacher `teacher` (0 = none; the
// last one when several match) and takes every lesson of that subject and teacher out of the
// class's cells, keeping the order of the other entries. A class that lost a lesson gets its
// changed mark. Returns the number of lessons taken out. O(days x periods x entries of the class).
int RemovePlanRow(WorkingSet& ws, int klass, int subject, int teacher);

// Removes the consecutive-lesson rule (LTKE) of the class and subject.
void RemoveLTKERow(WorkingSet& ws, int klass, int subject);
// Removes the venue rule (CDKE) of the class and subject.
void RemoveCDKERow(WorkingSet& ws, int klass, int subject);
// Removes the combined-class row (HBKE) of group `group` for the class, teacher and subject.
void RemoveHBKERow(WorkingSet& ws, const std::string& group, int klass, int teacher, int subject);

// ---- Editing a plan row with lessons already placed ---------------------------------------------

// What happens to the hand-placed lessons (ManualKE 1) of an edited plan row: they are never moved
// without the user's word.
enum class HandLessons {
    KeepWhereLegal,  // they take the new values where every placement check still passes
    TakeOut,         // they leave the grid
};

// The placed lessons an edit touches: all lessons of the row when its class, subject, teacher or
// week validity changes; otherwise those of the segments whose new count is below the lessons
// placed there. Nothing when the edit changes neither.
struct PlanEditLessons {
    int lessons = 0;      // lessons touched
    int handLessons = 0;  // of them, placed by hand
};
PlanEditLessons LessonsTouchedByEdit(const WorkingSet& ws, int planRow, const PlanRow& updated);

struct PlanEditOutcome {
    int kept = 0;      // touched lessons still placed, now with the row's new values
    int takenOut = 0;  // touched lessons taken out of the grid
    int handKept = 0;  // of `kept`, placed by hand
    int handTakenOut = 0;
    bool Touched() const { return kept + takenOut > 0; }
};

// Gives plan row `planRow` the values of `updated` (class and grade, subject, teacher, level,
// counts, validity, synchronised subject; its placed counts are kept by the engine) and keeps the
// timetable consistent with it. The touched lessons (see LessonsTouchedByEdit) leave their cells
// first; then each is put back at its own day and period, in the row's (new) class, with the new
// subject, teacher and validity, when JudgePlacement passes for it there, and is taken out
// otherwise: hand lessons first (or all taken out, by `hand`), then the automatic ones, whose
// consecutive blocks stay or go whole. The venue is the new pair's venue rule, renumbered for
// odd/even use. Afterwards the row's placed counts equal its lessons in the grid.
//
// Call after the rule rows that the edit drops (LTKE, CDKE, HBKE) are gone, so that the lessons are
// judged under the rules that hold after the edit. O(cells of the two classes x entries) plus one
// placement check per touched lesson.
PlanEditOutcome EditPlanRow(WorkingSet& ws, int planRow, const PlanRow& updated, HandLessons hand);

}  // namespace kelvora
