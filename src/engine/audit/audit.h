#pragma once
// The audit: every hard rule a finished timetable breaks, judged from a flat copy of the project's
// rows (audit_input.h) by code of its own. It shares nothing with the placement checks, the
// judgement of the automatic run or the primitives (the build links it against the model only),
// so it can stand as the gate every automatic result passes before it is shown or saved.
//
// The rules, each stated once (audit_rules.cpp, audit_lessons.cpp):
//  - ClassSharing: two lessons of one class at one time that may not share it: the same subject
//    and teacher, or two subjects that are not one odd-week and one even-week lesson. One subject
//    taught by two teachers at once is allowed.
//  - TeacherDoubleBooked: one teacher in two classes at one time, not one odd-week and one
//    even-week lesson, unless it is one combined-class lesson: the first HBKE group of one of the
//    two lessons' (class, subject, teacher) holds the other lesson's class, subject and teacher
//    (either may have come last).
//  - TeacherExcluded: the two teachers of an exclusion pair at one time, whatever the weeks; a
//    pair of a teacher with himself forbids any two of his lessons at one time.
//  - VenueOverCapacity: in odd weeks or in even weeks, more classes use a venue at one time than
//    its capacity (a class counts once); an every-week lesson counts in both.
//  - Class/Subject/Teacher/VenueRestricted: a lesson on a "×". The venue judged is the venue of
//    the class's venue rule for the subject (what the checks judge, for every lesson of the subject,
//    also the odd/even lessons that do not hold it) and the venue stored on the lesson.
//  - BrokenBlock: an automatic lesson of a block without its neighbours in one part of the day.
//  - OutsideConsecutiveRange: an automatic block outside the morning / afternoon / main periods its
//    consecutive rule (APSD) asks for.
//  - NextToSameLesson (AuditOptions::sideBySide): an automatic lesson right before or after a
//    lesson of the same class, subject and teacher in one part of the day that is not its block.
//  - VenueNumbering: with odd/even venue use, a lesson whose venue is not the one its number in
//    the segment gives.
//  - GroupApart / PartnerApart: combined classes are taught together, hand lessons and automatic
//    ones alike. In a segment, the lessons of a member of a combined-class group (the class with
//    the subject and teacher of its group row) stand at the lessons of every other member that
//    has at least as many (its plan count, or its lessons when more are placed). Lessons of the
//    member that stand where the other member has none may number no more than the other
//    member's lessons still to place; when they are more, each of them is named. On a complete
//    timetable: every lesson of every member at the same times, so a group of three that only
//    ever meets in pairs breaks it. The same for a subject the class has from two teachers (each
//    teacher's lessons with the other's).
//  - ProgressBehind ("课程进度" 1): an automatic main-segment lesson of a class, the k-th of its
//    subject and teacher, that does not lie after the (k-1)-th and before the (k+1)-th lesson of
//    every parallel class (same grade, subject and teacher). The rule binds classes whose subject
//    has no consecutive rule, on both sides: a class with blocks is not kept in step and keeps
//    no other class in step (the run places its blocks without looking at the others). Classes
//    taught together in one combined-class group are one class here, not parallel classes.
//  - CrossGradeDay ("跨年级课程" 1) / OtherSubjectDay ("不同学科课" 1): an automatic lesson of a
//    teacher who teaches several grades (subjects) on a day when he also teaches another grade
//    (subject).
//  - CountMismatch: a plan row's executed or manual count differs from the lessons in the grid;
//    OverPlan: more lessons executed than planned in a segment.
//  - Incomplete (AuditOptions::completeness): fewer lessons placed than planned.
//
// Cost: O(lessons x lessons at one time) plus O(plan rows x lessons) for the per-row rules.

#include <string>
#include <vector>

#include "engine/audit/audit_input.h"
#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"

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
    OutsideConsecutiveRange,
    NextToSameLesson,
    GroupApart,
    PartnerApart,
    ProgressBehind,
    CrossGradeDay,
    OtherSubjectDay,
    OverPlan,
    Incomplete,
};

struct Finding {
    Breach breach = Breach::ClassSharing;
    int day = 0;         // 0 for the plan's counters
    int period = 0;      // 0 for the plan's counters
    int klass = 0;       // class concerned (row number, or database key for a loaded snapshot)
    int otherClass = 0;  // the second class (double booking, exclusion, progress), else 0
    int subject = 0;
    int teacher = 0;  // the teacher concerned (for exclusions: the first of the pair)
    int venue = 0;
    int planRow = 0;         // counters: first plan row (1-based) of the (class, subject, teacher)
    int segment = -1;        // counters: the segment
    bool automatic = false;  // the lesson at (day, period) named by klass/subject/teacher was placed
                             // by the automatic run (ManualKE 0)
    // Every lesson the breach involves was placed by hand (or batch), and nothing the automatic run
    // placed could mend it: the user's own breach, which no run causes or may be blamed for.
    bool byHand = false;
    // A one-line English description for test output and logs.
    std::string Describe() const;
    bool operator==(const Finding&) const = default;
};

struct AuditOptions {
    bool sideBySide = false;    // automatic lessons never touch a lesson of the same subject and teacher
    bool completeness = false;  // every planned lesson placed
};

std::vector<Finding> Audit(const audit::Snapshot& snapshot, const AuditOptions& options = {});

// The WorkingSet's timetable with every setting at 0 (no strict rule) and no extra option.
std::vector<Finding> AuditTimetable(const WorkingSet& ws);
// The same with the run's settings and options.
std::vector<Finding> AuditTimetable(const WorkingSet& ws, const ScheduleSettings& settings,
                                    const AuditOptions& options);

// The finding in words a timetabler reads, with the names of the class, subject, teacher and
// venue (UTF-8), e.g. "周二第3节 初一(1)班 数学（张老师）：教师同时在初一(2)班上课".
std::string FindingText(const audit::Snapshot& snapshot, const Finding& finding);
std::string FindingText(const WorkingSet& ws, const Finding& finding);

}  // namespace kelvora
