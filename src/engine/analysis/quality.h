#pragma once
// How good a timetable is once its hard rules hold: soft measures counted over the placed lessons.
//
// A measure never rejects a position and never changes the grid; it only counts. Every unit of a
// measure is charged to the class, the teacher and the plan row it belongs to (whichever apply),
// so a report can name the worst ones. A "lesson" is one placed block (a consecutive block of L
// periods is one lesson); lessons of combined classes count once per class, but a teacher's time
// counts once per (day, period) however many classes share it.
//
// The measures (key, Chinese name, default weight):
//  spread      课程分布    1  "尽量均匀": pairs of a plan row's lessons on neighbouring days (a day's
//                             n lessons and the next day's m lessons make n x m pairs);
//                             "尽量集中": lessons on a day whose neighbouring days hold none of the
//                             row's lessons, when the row has lessons on more than one day.
//  progress    课程进度    2  only when "尽量一致": a lesson k of a plan row that is not after lesson
//                             k-1 and before lesson k+1 of a parallel class (same grade, subject and
//                             teacher; main segment; rows without consecutive rule), once per
//                             parallel class. With "一定一致" it is a hard rule and not counted.
//  teacherWeek 教师周课时  1  "尽量集中": days with lessons beyond the fewest that could hold the
//                             teacher's main-segment periods; "尽量均匀": the teacher's periods on a
//                             day beyond ceil(week periods / days).
//  teacherDay  教师日课时  1  "尽量连续": runs of lessons in a half-day beyond the first;
//                             "尽量分散": neighbouring periods of a half-day both taught (a
//                             consecutive block's own periods excepted).
//  crossGrade  跨年级课程  2  only when "尽量不同一天": per teacher and day, grades taught beyond one.
//  crossSubject 不同学科课 2  only when "尽量不同一天": per teacher and day, subjects beyond one.
//  preferred   “√”未用    1  a lesson that is not wholly on "√" cells of a subject, teacher, venue or
//                             class matrix that has "√" marks in the lesson's segment (once per
//                             such matrix).
//  sync        同步课分离  2  per plan row with a synchronised subject: min(its lessons, the
//                             synchronised subject's lessons in the class) minus its lessons that
//                             sit at the same time as or right next to a synchronised lesson.
//  pair        单双周拆开  2  per class and segment: min(odd-week, even-week lessons) minus the cells
//                             where an odd-week and an even-week lesson share the period.
//  gaps        教师空堂    3  per teacher, day and half-day (morning, afternoon): free periods between
//                             the first and the last taught period.
//  stacked     课程堆积    3  per plan row, segment and day: lessons beyond ceil(row's lessons in the
//                             segment / days).
//  afternoon   主课下午    2  per main-subject plan row (level "最高级" or a subject named in the
//                             options): main-segment periods in the afternoon beyond
//                             floor(main-segment periods x afternoon periods / (morning + afternoon)).
// The weighted total is the sum of weight x count over the measures.
//
// Worked example (1 early, 4 morning, 4 afternoon periods, Monday to Friday, default settings): a
// class has 语文 (level "最高级", teacher A) with 5 lessons, two of them on Monday periods 2 and 6
// (the first of the morning and of the afternoon) and one on each of Tuesday, Wednesday and Thursday in the
// afternoon; A teaches nothing else. Then stacked = 1 (Monday holds 2, ceil(5/5) = 1), spread = 2 x 1 + 1 x 1
// + 1 x 1 = 4 (Mon-Tue, Tue-Wed, Wed-Thu), afternoon = 4 - floor(5 x 4 / 8) = 2, gaps = 0 (periods 2 and 6
// are in different half-days), teacherWeek ("尽量集中") = 4 days - ceil(5 / 8) = 3. Weighted total: 1 x 4 + 1
// x 3 + 3 x 1 + 2 x 2 = 14.
//
// Cost: O(cells + plan rows x parallel rows x lessons).

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"

namespace kelvora {

enum class QualityMeasure : int {
    Spread,
    Progress,
    TeacherWeek,
    TeacherDay,
    CrossGrade,
    CrossSubject,
    Preferred,
    Sync,
    Pair,
    Gaps,
    Stacked,
    Afternoon,
};
inline constexpr int kQualityMeasureCount = 12;

struct QualityMeasureInfo {
    std::string_view key;   // stable name for the command line and files
    std::string_view name;  // Chinese name shown to users
    int defaultWeight = 1;
};
const QualityMeasureInfo& InfoOf(QualityMeasure m);
inline QualityMeasure MeasureAt(int index) { return static_cast<QualityMeasure>(index); }

struct QualityOptions {
    // Weight per measure, in the order of QualityMeasure; defaults from InfoOf.
    std::array<int, kQualityMeasureCount> weights{};
    // Subject row numbers counted as main subjects besides those of level "最高级".
    std::vector<int> mainSubjects;
    QualityOptions();
};

struct MeasureCount {
    bool active = true;          // false when the setting makes this a hard rule
    std::int64_t total = 0;      // all units, whoever they are charged to
    std::vector<int> byClass;    // index class row - 1
    std::vector<int> byTeacher;  // index teacher row - 1
    std::vector<int> byPlanRow;  // index plan row - 1
};

struct QualityReport {
    std::array<MeasureCount, kQualityMeasureCount> measures;
    std::array<int, kQualityMeasureCount> weights{};
    std::int64_t weightedTotal = 0;

    const MeasureCount& Of(QualityMeasure m) const { return measures[static_cast<std::size_t>(m)]; }
};

// Counts every measure over the grid of `ws` (lessons placed by hand and by the run alike).
QualityReport MeasureQuality(const WorkingSet& ws, const ScheduleSettings& settings,
                             const QualityOptions& options = {});

// Where the units of the measures lie: every unit counted by MeasureQuality is placed on one cell
// of the week, so that a view can mark the cells that cost. The marks of one measure add up to its
// total, and grouped by the charged class, teacher and plan row to the report's counts.
//
// The cell of a unit: a lesson that breaks a preference is marked at its first period (a block at
// its start); a unit that belongs to a choice among several lessons goes to the one that spoils the
// even layout: on a stacked day the latest lessons beyond the share, of a main subject the latest
// afternoon periods beyond the share, of two lessons on neighbouring days ("尽量均匀") the later
// day's lessons, of a day too many ("教师周课时") the first lesson of the least-used days, of a grade
// or subject beyond the first on a teacher's day the first lesson of each further one, of a teacher's
// runs the start of each further run; a teacher's idle period (教师空堂) is the free cell itself.
struct CostMark {
    QualityMeasure measure{};
    int units = 0;
    int day = 0;      // 2..D+1
    int period = 0;   // 1..P
    int klass = 0;    // class whose cell holds the lesson concerned; 0 for a teacher's free period
    int teacher = 0;  // the lesson's teacher, or the teacher whose free period it is; 0 none
    // Whom the report charges (MeasureCount::byClass / byTeacher / byPlanRow; 0 none).
    int chargedClass = 0;
    int chargedTeacher = 0;
    int planRow = 0;
};

// The classes and teachers whose cells are wanted. Only their measures are taken: the plan rows
// of the classes and teachers, the teachers who teach the classes and the classes the teachers
// teach, so that the cost of one view follows a hand edit without measuring the whole school.
struct QualityScope {
    std::vector<int> classes;   // class row numbers
    std::vector<int> teachers;  // teacher row numbers
};

struct QualityBreakdown {
    QualityReport report;
    std::vector<CostMark> marks;  // in no particular order; one cell may carry several marks
};

// The whole report with every unit placed on its cell.
QualityBreakdown MeasureQualityCells(const WorkingSet& ws, const ScheduleSettings& settings,
                                     const QualityOptions& options = {});

// The marks at cells of the scope's classes (CostMark::klass) and teachers (CostMark::teacher):
// the same marks MeasureQualityCells gives for those cells, at the cost of the scope's share.
std::vector<CostMark> CostMarksOf(const WorkingSet& ws, const ScheduleSettings& settings,
                                  const QualityScope& scope, const QualityOptions& options = {});

// The `limit` rows with the highest positive counts, highest first (ties by row number); each
// pair is (1-based row number, count).
std::vector<std::pair<int, int>> WorstRows(const std::vector<int>& counts, int limit);

}  // namespace kelvora
