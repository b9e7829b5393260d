#pragma once
// Placement checks: may a lesson go to a position of KBGrid?
//
// Every check reads the WorkingSet only (CheckSwap changes two cells for the time of the check and
// puts them back) and returns a verdict, never a message; VerdictMessage / SwapMessage give the
// words every window shows.
//
// Cost: the checks use KBGrid's time index (the entries of one teacher or venue at one time), so a
// call costs about the number of entries at the periods concerned plus the exclusion pairs, not a
// scan of every class. Plan rows are read only for the rare partner entries (an entry of the own
// class with the lesson's subject, another teacher and the venue). CheckVenueAdjustment walks the
// one class's cells of the range.

#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/judgement_rule.h"
#include "engine/rules/primitives.h"
#include "engine/model/working_set.h"

namespace kelvora {

enum class PlacementVerdict {
    Ok,
    PlanDone,             // the plan row has placed all its lessons of the segment
    ClassRestricted,      // "×" in the class's matrix
    SubjectRestricted,    // "×" in the subject's matrix
    TeacherRestricted,    // "×" in the teacher's matrix
    VenueRestricted,      // "×" in the venue's matrix
    ClassBusy,            // the class already has a lesson there that cannot share the time
    TeacherBusy,          // the teacher already teaches another class then
    TeacherExcluded,      // a teacher who must not teach at the same time teaches then
    VenueFull,            // the venue already holds as many classes as its capacity allows
    VenueAdjustConflict,  // renumbering the odd/even venue lessons would overfill the venue
};

// The warning a placement window shows for a verdict (UTF-8); empty for Ok.
std::string VerdictMessage(PlacementVerdict verdict);

// PlanDone when the plan row's executed count of the segment has reached its planned count.
PlacementVerdict CheckPlanDone(const WorkingSet& ws, int planRow, int segment);

// "×" marks at periods firstPeriod..firstPeriod+length-1 of the day: per period the class,
// subject, teacher (when not 0) and venue (when not 0) matrices, in that order; the first hit.
PlacementVerdict CheckRestrictions(const WorkingSet& ws, int day, int firstPeriod, int length, int venue,
                                   int teacher, int subject, int klass);

// Occupancy at periods firstPeriod..firstPeriod+length-1, per period: own class (ClassBusy),
// teachers (TeacherBusy unless the two lessons are one combined-class lesson: `group`, the placed
// lesson's group, holds the other one, or the other lesson's first group holds the placed one;
// TeacherExcluded both ways; the first offending entry in class and entry order decides), venue
// capacity (VenueFull, skipped when `skipCapacity` or venue 0; partner entries do not count). The
// capacity holds in each week apart: an every-week lesson needs room in odd and in even weeks, an
// odd-week user and an even-week user never meet, so the verdict does not depend on which of
// them was placed first. The first failure is returned.
PlacementVerdict CheckOccupancy(const WorkingSet& ws, int day, int firstPeriod, int length, int klass,
                                int subject, int teacher, int venue, int weekValidity, bool skipCapacity,
                                std::string_view group);

// Would renumbering the class's lessons of the subject (odd/even venue use `useMode`) with a new
// lesson at periods period..period+length-1 of the day (a block counts one lesson per period, as
// RenumberVenueUse numbers it) overfill the venue at one of the lessons that get it? Ok or
// VenueAdjustConflict. Uses of the venue by other classes count once per class and week (as in
// CheckOccupancy); the own class's partner entries and its entries of this subject and teacher do
// not count; any other own entry using the venue adds one. A lesson that holds the venue already
// keeps it unchanged and is not judged again: an overfull venue there is not the placement's doing.
PlacementVerdict CheckVenueAdjustment(const WorkingSet& ws, int day, int period, int klass, int subject,
                                      int teacher, int venue, int weekValidity, int useMode,
                                      const PeriodRange& range, int length = 1);

// A placed lesson that keeps a position closed: removing every such lesson opens the position
// for the rule that named it.
struct BlockingLesson {
    int klass = 0;
    int day = 0;
    int period = 0;
    LessonEntry lesson;
    Rule rule = Rule::Ok;  // the rule by which it blocks
};

// The rules of CheckOccupancy, naming every entry that breaks them instead of stopping at the
// first: the own class's clashing entries, the teacher's busy entries, the excluded teachers'
// entries and, when the venue is full, as many of its users (automatic lessons first) as must go
// to make room. Returns the verdict of the first failure found (period by period: class, teacher,
// venue), Ok when nothing blocks the position. Appends to `out`.
PlacementVerdict OccupancyBlockers(const WorkingSet& ws, int day, int firstPeriod, int length, int klass,
                                   int subject, int teacher, int venue, int weekValidity, bool skipCapacity,
                                   std::string_view group, std::vector<BlockingLesson>& out);
// The rule of CheckVenueAdjustment naming, at every lesson that would get an overfilled venue, as
// many other users of the venue as must go.
PlacementVerdict VenueAdjustmentBlockers(const WorkingSet& ws, int day, int period, int klass, int subject,
                                         int teacher, int venue, int weekValidity, int useMode,
                                         const PeriodRange& range, int length, std::vector<BlockingLesson>& out);

// The combined judgement of one single lesson of a plan row at (day, period), as manual placement
// and batch scheduling use it: CheckPlanDone, CheckRestrictions (the venue rule's venue),
// CheckOccupancy (the row's week validity, capacity skipped for odd/even venue use, the combined
// group of the row's class, subject and teacher) and, for odd/even venue use, CheckVenueAdjustment
// over the segment. Every check runs; the verdict of the last failing one is returned.
PlacementVerdict JudgePlacement(const WorkingSet& ws, int planRow, int day, int period);

// The same for a lesson given by its values instead of a plan row (CheckPlanDone is skipped).
PlacementVerdict JudgeLesson(const WorkingSet& ws, int day, int period, int klass, int subject, int teacher,
                             int weekValidity);

// ---- Swapping two cells of one class ---------------------------------------------------------

// Result of CheckSwap. code 0: allowed. 1-9: a lesson of the source (A) cannot go to the target
// (B): 1 class, 2 subject, 3 teacher, 4 venue restricted, 5 class busy, 6 teacher busy, 7 teacher
// excluded, 8 venue full, 9 venue adjustment. 10-18: the same for a lesson of B moved to A.
struct SwapVerdict {
    int code = 0;
    PlacementVerdict verdict = PlacementVerdict::Ok;  // the failing check behind the code
    bool Allowed() const { return code == 0; }
};

// Code of a failing verdict: 1..9 for the source's lessons (`reverse` false), 10..18 for the
// target's (`reverse` true); 0 for Ok and PlanDone.
int SwapCode(PlacementVerdict verdict, bool reverse);

// May the whole cells A = (dayA, periodA) and B = (dayB, periodB) of the class exchange places?
// Each lesson of A is judged at B (while A holds B's lessons and B is empty), then each lesson of B
// at A (A empty, B holding A's lessons), one period long with its own subject, teacher and week
// validity and its venue rule and combined group. Within one lesson the checks run in the order
// restrictions, occupancy, venue adjustment and the first failure gives the code; the first failing
// lesson ends the check. The cells are restored before it returns.
SwapVerdict CheckSwap(WorkingSet& ws, int klass, int dayA, int periodA, int dayB, int periodB,
                      const PeriodRange& range);

// The information message shown for a refused swap (UTF-8); empty for code 0.
std::string SwapMessage(int code);

}  // namespace kelvora
