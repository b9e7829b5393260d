#pragma once
// An independent checker of a whole timetable: lists every hard rule the WorkingSet's KBGrid and
// plan counters break. It shares no code with the placement checks (no time index, no helper of
// checks.cpp), so tests can run it on every search result and the workspace can show conflicts.
//
// Rules:
//  - ClassSharing: two entries of one cell that may not share the time (same subject and teacher,
//    or different subjects that are not one odd-week and one even-week lesson).
//  - TeacherDoubleBooked: one teacher in two classes at one time with lessons that are not one
//    odd-week and one even-week, unless both classes' lessons belong to one combined-class group
//    of that teacher (HBKE rows of one GroupMC for each class with the entry's subject).
//  - TeacherExcluded: both teachers of an exclusion pair teach at one time (any weeks).
//  - VenueOverCapacity: in odd or in even weeks, more classes use a venue at one time than its
//    capacity.
//  - ClassRestricted / SubjectRestricted / TeacherRestricted / VenueRestricted: a lesson on a "×".
//  - BrokenBlock: an automatic lesson (ManualKE 0) of a block whose neighbouring lessons of the
//    block (same subject and teacher, ZXKS one less / one more, same LTJS, one part of the day)
//    are missing, or with ZXKS outside 1..LTJS. Hand-made lessons are exempt: deleting or moving a
//    single period of a block by hand is allowed.
//  - VenueNumbering: a lesson of a class and subject with odd/even venue use whose venue differs
//    from what RenumberVenueUse gives in its segment.
//  - CountMismatch: a plan row's executed or manual count of a segment differs from the lessons
//    of its class, subject and teacher in the grid (rows with the same three are summed).
//
// Cost: O(cells x entries^2) plus O(plan rows); meant for tests and an on-demand report.

#include <string>
#include <vector>

#include "engine/working_set.h"

namespace kelvora {

enum class Breach {
    ClassSharing,
    TeacherDoubleBooked,
    TeacherExcluded,
    VenueOverCapacity,
    ClassRestricted,
    SubjectRestricted,
    TeacherRestricted,
    VenueRestricted,
    BrokenBlock,
    VenueNumbering,
    CountMismatch,
};

struct Finding {
    Breach breach = Breach::ClassSharing;
    int day = 0;         // 0 for CountMismatch
    int period = 0;      // 0 for CountMismatch
    int klass = 0;       // class row number concerned
    int otherClass = 0;  // the second class (double booking, exclusion), else 0
    int subject = 0;
    int teacher = 0;  // the teacher concerned (for exclusions: the first of the pair)
    int venue = 0;
    int planRow = 0;   // CountMismatch: first plan row of the (class, subject, teacher)
    int segment = -1;  // CountMismatch: the segment
    // A one-line English description for test output and logs.
    std::string Describe() const;
};

std::vector<Finding> AuditTimetable(const WorkingSet& ws);

// The finding in words a timetabler reads, with the names of the class, subject, teacher and
// venue (UTF-8), e.g. "周二第3节 初一(1)班 数学（张老师）：教师同时在初一(2)班上课".
std::string FindingText(const WorkingSet& ws, const Finding& finding);

}  // namespace kelvora
