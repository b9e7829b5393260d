#pragma once
// Placement primitives: the only operations through which lessons enter and leave KBGrid, and the
// lookups of the consecutive-lesson, venue-lesson and combined-class rules.
//
// Conventions:
//  - days 2..D+1, periods 1..P, class / subject / teacher / venue / plan rows are 1-based row
//    numbers (0 = none); callers pass valid coordinates.
//  - segments are kSegEarly / kSegMain / kSegEvening (0, 1, 2) from working_set.h, the index of
//    the per-segment counters.
//  - The primitives change no plan counter; callers keep the counters with AddToCounts (below).
//    Every primitive that changes a class's cell sets that class's changed mark.

#include <string>
#include <string_view>

#include "engine/model/working_set.h"

namespace kelvora {

// A rectangle of the week: days firstDay..lastDay, periods firstPeriod..lastPeriod of each day.
struct PeriodRange {
    int firstDay = 0;
    int lastDay = 0;
    int firstPeriod = 0;
    int lastPeriod = 0;
    bool IsSet() const { return firstDay > 0; }
    bool operator==(const PeriodRange&) const = default;
};

struct SegmentInfo {
    int segment = -1;  // kSegEarly / kSegMain / kSegEvening, -1 for a period outside 1..P
    bool early = false;
    bool main = false;
    bool evening = false;
    PeriodRange range;  // days 2..D+1 and the segment's periods; unset (all 0) when segment is -1
};

// The days and periods of a segment: days 2..D+1; periods 1..Z (early), Z+1..Z+S+X (main),
// Z+S+X+1..P (evening). Unset for another segment number. Every segment range comes from here.
PeriodRange SegmentRange(const ProjectFormat& format, int segment);

// Segment of a period and the whole segment's range.
SegmentInfo SegmentOfPeriod(const ProjectFormat& format, int period);
inline SegmentInfo SegmentOfPeriod(const WorkingSet& ws, int period) {
    return SegmentOfPeriod(ws.format, period);
}

enum class PutMode {
    Block,   // cells period..period+length-1, ZXKS 1..length; `position` ignored (automatic run)
    Single,  // the one cell (day, period) with LTJS = length, ZXKS = position
};

// Appends lesson entries to the class's cells (existing entries keep their order). Checks nothing.
void PutLesson(WorkingSet& ws, int day, int period, int klass, int subject, int teacher, int venue,
               int weekValidity, int manual, int length, int position, PutMode mode);

// Removes from the cell (day, period) of the class every entry with this subject and teacher.
// Returns the number of entries removed.
int TakeOutLesson(WorkingSet& ws, int day, int period, int klass, int subject, int teacher);

struct ConsecutiveLookup {
    bool found = false;
    int length = 1;        // LTJS; 1 when not found
    int timesPerWeek = 0;  // LTCS; 0 when not found
    int firstPeriod = 0;   // allowed period range by APSD ("自动", "上午", "下午"); 0 when not found
    int lastPeriod = 0;
};
// First LTKE rule of (class, subject) with LTJS > 0 and LTCS > 0.
ConsecutiveLookup FindConsecutiveRule(const WorkingSet& ws, int klass, int subject);

struct VenueLookup {
    bool found = false;
    int venue = 0;     // venue row number, 0 when not found
    int use = 0;       // SYCDFS: kVenueEveryLesson / kVenueOddLessons / kVenueEvenLessons
    int capacity = 0;  // CDBS of the venue
    // Odd/even usage: the capacity is judged by CheckVenueAdjustment instead of CheckOccupancy,
    // and RenumberVenueUse runs after every change.
    bool Alternating() const { return found && (use == kVenueOddLessons || use == kVenueEvenLessons); }
};
// First CDKE rule of (class, subject).
VenueLookup FindVenueRule(const WorkingSet& ws, int klass, int subject);

struct CombinedLookup {
    bool found = false;
    std::string group;  // GroupMC, empty when not found
};
// First HBKE row of (class, subject, teacher).
CombinedLookup FindCombinedGroup(const WorkingSet& ws, int klass, int subject, int teacher);

// Gives the venue to the odd-numbered (mode 1) or even-numbered (mode 2) lessons of the subject in
// the class within `range`, walking day by day and period by period, and venue 0 to the others.
// A cell counts as one lesson however many entries of the subject it holds. Mode 0: no change.
void RenumberVenueUse(WorkingSet& ws, int klass, int subject, int mode, const PeriodRange& range, int venue);

// ---- Plan counters -------------------------------------------------------------------------

// First plan row (1-based) with this class, subject and teacher; 0 when there is none.
int FindPlanRow(const WorkingSet& ws, int klass, int subject, int teacher);

// Whether two classes take the subject from the teacher together: the first combined-class
// group of each (class, subject, teacher) is one group. Such classes are one class for the
// progress rule, never parallel classes.
bool TaughtTogether(const WorkingSet& ws, int klassA, int klassB, int subject, int teacher);

// The plan row a placed lesson of the class belongs to: the first row with the class and the
// entry's subject and teacher whose week validity equals the entry's, else the first row with the
// class, subject and teacher (FindPlanRow); 0 when there is none. With one plan row per class,
// subject and teacher this is FindPlanRow; it tells apart an odd-week and an even-week row of the
// same teacher.
int PlanRowOfLesson(const WorkingSet& ws, int klass, const LessonEntry& lesson);

// Adds `amount` to the plan row's executed count of the segment and, when `manual`, to its
// manual count. Does nothing for plan row 0 or a segment outside 0..2.
void AddToCounts(WorkingSet& ws, int planRow, int segment, int amount, bool manual);

// The week-compatibility rule: two lessons may share a time only when one is odd-weeks and the
// other even-weeks.
inline bool WeekCompatible(int a, int b) { return a != 0 && b != 0 && a != b; }

}  // namespace kelvora
