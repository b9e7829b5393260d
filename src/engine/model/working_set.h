#pragma once
// The in-memory tables of the open timetable project.
//
// Contract shared by every layer:
//  - Rows of teachers, subjects, venues, grades and classes are addressed by their 1-based row
//    number: the position of the row in key order. Row r lives at index r - 1 of its vector; use
//    the accessors (Teacher(r), ...) to stay off by-one errors. 0 always means "none".
//  - Every reference between tables is such a row number. Deleting a row renumbers every
//    reference to later rows (RemoveTeacherRow etc.), so references always name the same thing.
//  - Days are numbered 2..D+1 (2 = Monday), periods 1..P through the whole day (early self-study
//    first). The same numbers are the ZS / JS fields of the database.
//  - An empty table is an empty vector.
//
// Text is UTF-8. The engine does not depend on Qt; the store converts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/kb_grid.h"
#include "engine/model/restriction_matrix.h"

namespace kelvora {

// Priority level of a subject / plan row (SubjectJB).
inline constexpr int kLevelHighest = 1;   // "最高级"
inline constexpr int kLevelHigher = 2;    // "较高级"
inline constexpr int kLevelOrdinary = 3;  // "普通级"

// Segments of the school day, as indexes into per-segment counters.
inline constexpr int kSegEarly = 0;    // 早自习 (ZZX)
inline constexpr int kSegMain = 1;     // 上下午 (SXW)
inline constexpr int kSegEvening = 2;  // 晚自习 (WZX)

using SegmentCounts = std::array<int, 3>;

struct TeacherRow {
    int id = 0;                  // TeacherSet.TeacherID
    std::string name;            // TeacherXM
    int totalLessons = 0;        // TeacherZKS
    std::string note;            // TeacherBZ
    std::optional<RestrictionMatrix> restriction;  // "教师受限"; absent when unmarked
    int autoCount = 0;           // working value of an automatic run
    std::vector<SegmentCounts> dayTally;  // automatic run only: index day - 2; empty when not built
};

struct SubjectRow {
    int id = 0;          // SubjectID
    std::string name;    // SubjectMC
    int level = kLevelOrdinary;  // SubjectJB 1..3
    std::optional<RestrictionMatrix> restriction;  // "课程受限"
};

struct VenueRow {
    int id = 0;          // CDID
    std::string name;    // CDMC
    int capacity = 1;    // CDBS: classes the venue holds at once
    std::string keeper;  // CDGLY
    std::optional<RestrictionMatrix> restriction;  // "场地受限"
    int spare = 0;       // kept for every venue, not otherwise used
};

struct GradeRow {
    std::string id;      // GradeID as decimal text (compared as text)
    std::string name;    // GradeMC
    std::string note;    // GradeBZ
    int Key() const;     // GradeID as a number (0 when not numeric)
};

struct ClassRow {
    int id = 0;              // ClassID
    std::string name;        // ClassMC
    int grade = 0;           // grade row number
    std::string headTeacher; // ClassBZR
    int totalLessons = 0;    // ClassZKS
    std::optional<RestrictionMatrix> restriction;  // "班级受限"
    bool changed = false;    // set by every operation that changes one of the class's cells
};

// Week validity of a lesson (YXSD).
inline constexpr int kEveryWeek = 0;  // "每周有效"
inline constexpr int kOddWeeks = 1;   // "单周有效"
inline constexpr int kEvenWeeks = 2;  // "双周有效"

struct PlanRow {
    int grade = 0;    // grade row number
    int klass = 0;    // class row number
    int subject = 0;  // subject row number
    int teacher = 0;  // teacher row number, 0 = no teacher
    int level = kLevelOrdinary;  // SubjectJB of the row
    SegmentCounts planned{};     // ZZXKS, SXWKS, WZXKS
    int weekValidity = kEveryWeek;  // YXSD
    int syncSubject = 0;         // TBSubjectID as subject row number, 0 = none
    SegmentCounts executed{};    // ZZXZXJS, SXWZXJS, WZXZXJS: lessons placed
    SegmentCounts manual{};      // MZZXZXJS, MSXWZXJS, MWZXZXJS: of those, placed by hand or batch
    int priority = 0;            // automatic run: priority score
    std::vector<SegmentCounts> dayTally;  // automatic run only: index day - 2; empty when not built
};

struct ExclusionRow {
    int teacher = 0;          // teacher row number
    int excludedTeacher = 0;  // teacher row number
};

struct ConsecutiveRule {
    int klass = 0;
    int subject = 0;
    int length = 0;     // LTJS
    int count = 0;      // LTCS
    std::string where;  // APSD: "自动", "上午" or "下午"
};

// Venue use mode (SYCDFS).
inline constexpr int kVenueEveryLesson = 0;  // "每节都使用"
inline constexpr int kVenueOddLessons = 1;   // "奇数节使用"
inline constexpr int kVenueEvenLessons = 2;  // "偶数节使用"

struct VenueRule {
    int klass = 0;
    int subject = 0;
    int venue = 0;  // venue row number
    int use = kVenueEveryLesson;
};

struct CombinedRow {
    std::string group;  // GroupMC
    int klass = 0;
    int subject = 0;
    int teacher = 0;
};

// Day and period layout of the open project.
struct ProjectFormat {
    int early = 1;      // ZAOSHANG 0..2
    int morning = 4;    // SHANGWU 1..6
    int afternoon = 4;  // XIAWU 1..5
    int evening = 2;    // WANSHANG 0..4
    bool saturday = false;  // XING6
    bool sunday = false;    // XING7
    int colW = 66;
    int rowH = 30;

    int PeriodCount() const { return early + morning + afternoon + evening; }  // P
    int DayCount() const { return 5 + (saturday ? 1 : 0) + (sunday ? 1 : 0); }  // D
    int LastDay() const { return DayCount() + 1; }
    // Segment of a period: kSegEarly/kSegMain/kSegEvening, or -1 outside 1..P.
    int SegmentOf(int period) const;
};

struct WorkingSet {
    int kbid = 0;          // key of the open project; 0 = none open
    std::string kbmc;      // name of the open project
    ProjectFormat format;
    std::vector<std::string> periodTimes;  // SJ of periods 1..P (index period - 1), "" when unset

    std::vector<TeacherRow> teachers;   // TeacherSet in TeacherID order
    std::vector<SubjectRow> subjects;   // SubjectSet in SubjectID order
    std::vector<VenueRow> venues;       // CDSet in CDID order
    std::vector<GradeRow> grades;       // GradeSet in GradeID order
    std::vector<ClassRow> classes;      // ClassSet in ClassID order
    std::vector<PlanRow> plan;          // ClassPlan in ClassPlanID order
    std::vector<ExclusionRow> exclusions;     // TeacherHC in key order
    std::vector<ConsecutiveRule> consecutive;  // LTKE in key order
    std::vector<VenueRule> venueRules;         // CDKE in key order
    std::vector<CombinedRow> combined;         // HBKE in key order
    KBGrid grid;  // sized days x periods x classes; no cells when there are no classes

    bool IsOpen() const { return kbid != 0; }

    TeacherRow& Teacher(int row) { return teachers[row - 1]; }
    const TeacherRow& Teacher(int row) const { return teachers[row - 1]; }
    SubjectRow& Subject(int row) { return subjects[row - 1]; }
    const SubjectRow& Subject(int row) const { return subjects[row - 1]; }
    VenueRow& Venue(int row) { return venues[row - 1]; }
    const VenueRow& Venue(int row) const { return venues[row - 1]; }
    GradeRow& Grade(int row) { return grades[row - 1]; }
    const GradeRow& Grade(int row) const { return grades[row - 1]; }
    ClassRow& Class(int row) { return classes[row - 1]; }
    const ClassRow& Class(int row) const { return classes[row - 1]; }

    // Row lookups by key or name (names: exact UTF-8 match after trimming, Latin letters ignoring
    // case). Return the row number, 0 when absent.
    int TeacherRowOfKey(int id) const;
    int SubjectRowOfKey(int id) const;
    int VenueRowOfKey(int id) const;
    int GradeRowOfKey(const std::string& id) const;
    int ClassRowOfKey(int id) const;
    int TeacherRowOfName(const std::string& name) const;
    int SubjectRowOfName(const std::string& name) const;
    int VenueRowOfName(const std::string& name) const;
    int GradeRowOfName(const std::string& name) const;
    int ClassRowOfName(const std::string& name) const;

    // Remove one base-data row and renumber every reference to later rows. References to the
    // removed row itself become 0 (the caller refuses deletion of rows in use beforehand).
    // Removing a class also drops its grid slice, its plan rows and its rules.
    void RemoveTeacherRow(int row);
    void RemoveSubjectRow(int row);
    void RemoveVenueRow(int row);
    void RemoveGradeRow(int row);
    void RemoveClassRow(int row);
    // Append a class: grows the grid by one empty class slice. Returns the new row number.
    int AppendClassRow(ClassRow row);

    // Reset everything to "no project open".
    void Clear();
};

// Latin letters folded to lower case; other bytes (Chinese UTF-8) unchanged.
std::string FoldLatinCase(const std::string& text);
// Blanks (ASCII whitespace and the ideographic space U+3000) trimmed at both ends.
std::string TrimText(const std::string& text);
bool SameName(const std::string& a, const std::string& b);

}  // namespace kelvora
