#pragma once
// Removing teaching-plan rows and the rule rows that hang on a (class, subject) pair or a plan
// entry, in the WorkingSet only (the caller has already written the database).
//
// Each operation removes only what matches and renumbers nothing: plan and rule rows are referred
// to by no other table. When nothing matches, nothing changes.

#include <string>

#include "engine/working_set.h"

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

}  // namespace kelvora
