/*
 * Checks the quality measures against small hand-built timetables. Each QualityCase names its
 * settings, a setup that adds plan rows and places lessons into a fresh School(), the nonzero
 * counts it expects and the measures expected to report inactive. The one parameterised test runs
 * MeasureQuality and compares every measure, so a case also fails when a measure counts something
 * the case does not name. Separate tests cover how counts are charged to plan rows, classes and
 * teachers, totals under given weights, the ordering of WorstRows, and the measure catalogue
 * itself.
 */
#include "engine/analysis/quality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "engine/school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::MakeSchool;
using test::Mark;
using M = QualityMeasure;

// Day numbers as the grid uses them, counting from 2. Wednesday is left out of several cases so
// that Tuesday and Thursday stand apart.
constexpr int kMon = 2, kTue = 3, kWed = 4, kThu = 5;
// Default layout: early 1, morning 2..5, afternoon 6..9, evening 10..11.
constexpr int kFirstMorning = 2, kLastMorning = 5, kFirstAfternoon = 6;

// Places a lesson (a block when length > 1) of the class into the grid, as the run would.
void Put(WorkingSet& ws, int klass, int subject, int teacher, int day, int period, int length = 1,
         int week = kEveryWeek) {
    // Each period of a block gets its own entry carrying the block length and its 1-based position
    // i + 1. With length 2 at period 6 that gives positions 1 and 2 at periods 6 and 7.
    for (int i = 0; i < length; ++i)
        ws.grid.Append(day, period + i, klass, LessonEntry{subject, teacher, 0, week, 0, length, i + 1});
}

// The six settings at values under which the fixtures cost nothing but what a case is about: all
// soft, lessons of a row may sit on neighbouring days.
ScheduleSettings Quiet() {
    ScheduleSettings s;
    // Only subjectSpread moves off the defaults; cases that need one more measure switched set it
    // on top of this.
    s.subjectSpread = 1;
    return s;
}
// The same with "教师周课时" "尽量均匀": a teacher with one lesson a day costs nothing.
ScheduleSettings QuietEven() {
    ScheduleSettings s = Quiet();
    s.teacherWeek = 1;
    return s;
}
ScheduleSettings Strict() {
    ScheduleSettings s;
    // Values() gives a pointer to each setting, so this loop sets every one of them to 1 however
    // many there are.
    for (int* v : s.Values()) *v = 1;
    return s;
}

// One parameter of the suite. inactive lists the measures expected to report active false; every
// measure not listed there must report active.
struct QualityCase {
    const char* name;
    ScheduleSettings settings;
    std::function<void(WorkingSet&, QualityOptions&)> setup;
    std::map<M, int> expected;  // every measure not named here must count 0
    std::vector<M> inactive = {};
};
// gtest calls this to print a parameter, so failure messages show the case name.
void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.name; }

// 3 classes of grade 1, 4 teachers, 4 subjects; no lessons planned beyond what each case adds, so
// every timetable here is a partial one (plans ask for more lessons than are placed).
WorkingSet School() { return MakeSchool(3, 4, 4, {}); }

// The expected counts also feed the weighted-total check through each measure's default weight, so
// a case must give exact totals, not bounds.
const QualityCase kCases[] = {
    {"empty_timetable_costs_nothing",
     ScheduleSettings{},
     [](WorkingSet& ws, QualityOptions&) { AddPlan(ws, 1, 1, 1); },
     {}},
    {"worked_example_of_the_header",
     ScheduleSettings{},
     [](WorkingSet& ws, QualityOptions&) {
         // AddPlan returns a 1-based row number, hence r - 1 to reach the row in ws.plan.
         const int r = AddPlan(ws, 1, 1, 1);
         ws.plan[static_cast<std::size_t>(r - 1)].level = kLevelHighest;
         // Five lessons of one teacher and class: Monday morning and Monday afternoon, then one
         // afternoon each on Tuesday, Wednesday and Thursday. Monday holds two lessons and four of
         // the five sit in the afternoon.
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 1, 1, 1, kMon, kFirstAfternoon);
         for (int d : {kTue, kWed, kThu}) Put(ws, 1, 1, 1, d, kFirstAfternoon);
     },
     {{M::Stacked, 1}, {M::Spread, 4}, {M::Afternoon, 2}, {M::TeacherWeek, 3}}},
    {"idle_periods_inside_a_half_day",
     Quiet(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 1, 1);
         // The same teacher in two classes at periods 2 and 5 of one morning leaves periods 3 and
         // 4 free between them.
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 2, 1, 1, kMon, kLastMorning);
     },
     // Two free periods between them; "尽量连续" counts the second run.
     {{M::Gaps, 2}, {M::TeacherDay, 1}}},
    {"lunch_is_no_idle_period",
     Quiet(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 1, 1);
         // Period 5 ends the morning and period 7 stands alone in the afternoon. The free period 6
         // only opens that half-day, so no free period lies between two lessons of one half-day.
         Put(ws, 1, 1, 1, kMon, kLastMorning);
         Put(ws, 2, 1, 1, kMon, kFirstAfternoon + 1);
     },
     {}},
    {"combined_classes_are_one_teacher_lesson",
     Quiet(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 1, 1);
         // Both classes hold teacher 1 at periods 2 and 4, so the teacher has the same two periods
         // in each class and period 3 is free only once.
         for (int c : {1, 2}) {
             Put(ws, c, 1, 1, kMon, kFirstMorning);
             Put(ws, c, 1, 1, kMon, kFirstMorning + 2);
         }
     },
     // One free period for the teacher, not one per class; each class has two lessons on Monday.
     {{M::Gaps, 1}, {M::TeacherDay, 1}, {M::Stacked, 2}}},
    {"spread_out_teacher_day_counts_neighbours_not_block_periods",
     [] {
         ScheduleSettings s = Quiet();
         // With teacherDay at 1, the teacher meets periods 2 and 3 side by side and a 2-period
         // block at 6 and 7. Only the 2-3 pair is expected to count.
         s.teacherDay = 1;
         return s;
     }(),
     [](WorkingSet& ws, QualityOptions&) {
         for (int c : {1, 2, 3}) AddPlan(ws, c, 1, 1);
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 2, 1, 1, kMon, kFirstMorning + 1);
         Put(ws, 3, 1, 1, kMon, kFirstAfternoon, 2);
     },
     {{M::TeacherDay, 1}}},
    {"even_spread_counts_neighbouring_days",
     [] {
         ScheduleSettings s = QuietEven();
         // subjectSpread is 0 here and 1 in the next case. With lessons on Monday, Tuesday and
         // Thursday, the Monday-Tuesday pair counts under 0 and the lonely Thursday under 1, each
         // giving 1.
         s.subjectSpread = 0;
         return s;
     }(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         for (int d : {kMon, kTue, kThu}) Put(ws, 1, 1, 1, d, kFirstMorning);
     },
     {{M::Spread, 1}}},
    {"concentrated_spread_counts_lonely_days",
     QuietEven(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         for (int d : {kMon, kTue, kThu}) Put(ws, 1, 1, 1, d, kFirstMorning);
     },
     {{M::Spread, 1}}},
    {"concentrated_teacher_week_counts_extra_days",
     Quiet(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 1, 1);
         // One lesson each on Monday and Tuesday: under Quiet() the second teaching day is the one
         // extra day counted.
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 2, 1, 1, kTue, kFirstMorning);
     },
     {{M::TeacherWeek, 1}}},
    {"even_teacher_week_counts_a_crowded_day",
     QuietEven(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 1, 1);
         // Under QuietEven() the same two lessons on one Monday make the crowded day.
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 2, 1, 1, kMon, kFirstMorning + 1);
     },
     {{M::TeacherWeek, 1}}},
    {"progress_out_of_step_with_a_parallel_class",
     QuietEven(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 1, 1);
         for (int d : {kMon, kTue, kWed}) Put(ws, 1, 1, 1, d, kFirstMorning);
         Put(ws, 2, 1, 1, kTue, kFirstMorning + 1);
         Put(ws, 2, 1, 1, kWed, kFirstMorning + 1);
         Put(ws, 2, 1, 1, kThu, kFirstMorning);
     },
     // Class 1's 2nd and 3rd lessons come no later than class 2's 1st and 2nd; class 2's 1st and
     // 2nd come no earlier than class 1's 2nd and 3rd.
     {{M::Progress, 4}}},
    {"progress_under_the_hard_rule_is_not_counted",
     Strict(),
     [](WorkingSet& ws, QualityOptions&) {
         // Strict() sets every setting to 1. Progress, CrossGrade and CrossSubject are then
         // expected inactive, and Progress counts 0 even though the two classes move out of step.
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 1, 1);
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 1, 1, 1, kTue, kFirstMorning);
         Put(ws, 2, 1, 1, kTue, kFirstMorning + 1);
         Put(ws, 2, 1, 1, kWed, kFirstMorning + 1);
     },
     // Tuesday holds two of the teacher's four periods, side by side.
     {{M::TeacherWeek, 1}, {M::TeacherDay, 1}},
     {M::Progress, M::CrossGrade, M::CrossSubject}},
    {"teacher_in_two_grades_and_subjects_on_one_day",
     [] {
         ScheduleSettings s = Quiet();
         s.teacherCrossGrade = 0;
         s.teacherCrossSubject = 0;
         return s;
     }(),
     [](WorkingSet& ws, QualityOptions&) {
         // A second grade row is added. Class 2 and its plan row move into it, so teacher 1
         // teaches grade 1 subject 1 and grade 2 subject 2 on the same Monday.
         ws.grades.push_back(GradeRow{"2", "高二", ""});
         ws.Class(2).grade = 2;
         AddPlan(ws, 1, 1, 1);
         const int r = AddPlan(ws, 2, 2, 1);
         ws.plan[static_cast<std::size_t>(r - 1)].grade = 2;
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 2, 2, 1, kMon, kFirstMorning + 1);
     },
     {{M::CrossGrade, 1}, {M::CrossSubject, 1}}},
    {"lessons_off_the_preferred_cells",
     QuietEven(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         Mark(ws, ws.Subject(1).restriction, kMon, kFirstMorning, kPreferred);
         // Only "×" marks, and "√" marks outside the lesson's segment, prefer nothing.
         Mark(ws, ws.Class(1).restriction, kWed, kFirstMorning, kForbidden);
         Mark(ws, ws.Teacher(1).restriction, kMon, 1, kPreferred);
         // Only the Tuesday lesson lies off the subject's preferred cell at Monday period 2, which
         // gives the count of 1.
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 1, 1, 1, kTue, kFirstMorning);
     },
     {{M::Preferred, 1}}},
    {"block_half_on_preferred_cells",
     Quiet(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         Mark(ws, ws.Class(1).restriction, kMon, kFirstMorning, kPreferred);
         // The block covers periods 2 and 3 against one preferred cell at period 2, so only period
         // 3 lies off it.
         Put(ws, 1, 1, 1, kMon, kFirstMorning, 2);
     },
     {{M::Preferred, 1}}},
    {"synchronised_subject_not_side_by_side",
     QuietEven(),
     [](WorkingSet& ws, QualityOptions&) {
         const int r = AddPlan(ws, 1, 1, 1);
         // syncSubject 2 ties plan row 1 to subject 2 of the same class. Monday's periods 2 and 3
         // are side by side.
         ws.plan[static_cast<std::size_t>(r - 1)].syncSubject = 2;
         AddPlan(ws, 1, 2, 2);
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 1, 2, 2, kMon, kFirstMorning + 1);
         // Across lunch is not side by side.
         Put(ws, 1, 1, 1, kTue, kLastMorning);
         Put(ws, 1, 2, 2, kTue, kFirstAfternoon);
     },
     {{M::Sync, 1}}},
    {"odd_and_even_weeks_in_different_cells",
     QuietEven(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1, kOddWeeks);
         AddPlan(ws, 1, 2, 2, kEvenWeeks);
         // Monday puts the odd-week and even-week lessons in one cell. Tuesday splits them over
         // periods 2 and 3, which gives the one Pair count.
         Put(ws, 1, 1, 1, kMon, kFirstMorning, 1, kOddWeeks);
         Put(ws, 1, 2, 2, kMon, kFirstMorning, 1, kEvenWeeks);
         Put(ws, 1, 1, 1, kTue, kFirstMorning, 1, kOddWeeks);
         Put(ws, 1, 2, 2, kTue, kFirstMorning + 1, 1, kEvenWeeks);
     },
     {{M::Pair, 1}}},
    {"lessons_piled_on_one_day",
     QuietEven(),
     [](WorkingSet& ws, QualityOptions&) {
         AddPlan(ws, 1, 1, 1);
         // Monday holds two lessons of the subject, one morning and one afternoon; Tuesday holds
         // one.
         Put(ws, 1, 1, 1, kMon, kFirstMorning);
         Put(ws, 1, 1, 1, kMon, kFirstAfternoon);
         Put(ws, 1, 1, 1, kTue, kFirstMorning);
     },
     // The teacher's Monday holds two periods against an even share of one.
     {{M::Stacked, 1}, {M::TeacherWeek, 1}}},
    {"main_subject_named_in_the_options",
     QuietEven(),
     [](WorkingSet& ws, QualityOptions& o) {
         // Main subjects are named by subject number.
         o.mainSubjects = {1};
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 1, 2, 2);
         for (int d : {kMon, kTue, kWed, kThu}) {
             Put(ws, 1, 1, 1, d, kFirstAfternoon);
             Put(ws, 1, 2, 2, d, kFirstAfternoon + 1);
         }
     },
     // Subject 1: 4 afternoon periods against a share of 4 x 4 / 8 = 2; subject 2 is no main subject.
     {{M::Afternoon, 2}}},
};

class QualityCases : public ::testing::TestWithParam<QualityCase> {};

TEST_P(QualityCases, CountsWhatTheTimetableWasBuiltWith) {
    const QualityCase& c = GetParam();
    WorkingSet ws = School();
    QualityOptions options;
    c.setup(ws, options);
    const QualityReport report = MeasureQuality(ws, c.settings, options);
    // Both the total and the active flag are checked per measure. The weighted total must equal
    // the sum of default weight times expected count, so default QualityOptions are expected to
    // weigh each measure by InfoOf(m).defaultWeight.
    std::int64_t weighted = 0;
    for (int i = 0; i < kQualityMeasureCount; ++i) {
        const M m = MeasureAt(i);
        const auto it = c.expected.find(m);
        const int want = it == c.expected.end() ? 0 : it->second;
        // The key is streamed so a failure names the measure.
        EXPECT_EQ(report.Of(m).total, want) << InfoOf(m).key;
        const bool inactive = std::find(c.inactive.begin(), c.inactive.end(), m) != c.inactive.end();
        EXPECT_EQ(report.Of(m).active, !inactive) << InfoOf(m).key;
        weighted += static_cast<std::int64_t>(InfoOf(m).defaultWeight) * want;
    }
    EXPECT_EQ(report.weightedTotal, weighted);
}

// Each instance is named after its case; gtest takes only letters, digits and underscores in such
// names, which the case names keep.
INSTANTIATE_TEST_SUITE_P(Measures, QualityCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QualityCharges, UnitsGoToTheirClassTeacherAndPlanRow) {
    WorkingSet ws = School();
    const ScheduleSettings s = Quiet();
    AddPlan(ws, 1, 1, 1);
    AddPlan(ws, 2, 1, 1);
    AddPlan(ws, 3, 2, 2);
    // Classes 1 and 2 repeat the progress case with one plan row each, giving 2 per row and per
    // class and all 4 to teacher 1.
    for (int d : {kMon, kTue, kWed}) Put(ws, 1, 1, 1, d, kFirstMorning);
    Put(ws, 2, 1, 1, kTue, kFirstMorning + 1);
    Put(ws, 2, 1, 1, kWed, kFirstMorning + 1);
    Put(ws, 2, 1, 1, kThu, kFirstMorning);
    // Teacher 2 idles twice in class 3's morning.
    Put(ws, 3, 2, 2, kMon, kFirstMorning);
    Put(ws, 3, 2, 2, kTue, kFirstMorning);
    Put(ws, 3, 2, 2, kTue, kLastMorning);

    const QualityReport r = MeasureQuality(ws, s);
    const MeasureCount& progress = r.Of(M::Progress);
    // One slot per plan row (three rows) and per class; byTeacher has one slot per teacher, four
    // in all.
    EXPECT_EQ(progress.byPlanRow, (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(progress.byClass, (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(progress.byTeacher, (std::vector<int>{4, 0, 0, 0}));
    const MeasureCount& gaps = r.Of(M::Gaps);
    EXPECT_EQ(gaps.total, 2);
    EXPECT_EQ(gaps.byTeacher, (std::vector<int>{0, 2, 0, 0}));
    // Teacher time belongs to no single class.
    EXPECT_EQ(gaps.byClass, (std::vector<int>{0, 0, 0}));
    // WorstRows yields (1-based row, count) pairs. Class 3's zero is left out and the tie at 2
    // keeps row order.
    EXPECT_EQ(WorstRows(progress.byClass, 5), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST(QualityWeights, TotalFollowsTheGivenWeights) {
    WorkingSet ws = School();
    AddPlan(ws, 1, 1, 1);
    AddPlan(ws, 2, 1, 1);
    Put(ws, 1, 1, 1, kMon, kFirstMorning);
    Put(ws, 2, 1, 1, kMon, kLastMorning);
    QualityOptions o;
    o.weights.fill(0);
    // Measures index the weights array by their enum value. Every other weight is 0, so
    // TeacherDay's count of 1 adds nothing and the total is 10 x 2 = 20.
    o.weights[static_cast<std::size_t>(M::Gaps)] = 10;
    const QualityReport r = MeasureQuality(ws, Quiet(), o);
    EXPECT_EQ(r.Of(M::Gaps).total, 2);
    EXPECT_EQ(r.Of(M::TeacherDay).total, 1);
    EXPECT_EQ(r.weightedTotal, 20);
}

TEST(QualityWorstRows, HighestFirstTiesByRowAndZeroesLeftOut) {
    const std::vector<int> counts{0, 3, 5, 3, 0, 1};
    // Count 5 at index 2 and count 3 at indices 1 and 3 become rows 3, 2 and 4: highest first,
    // with equal counts ordered by lower row.
    EXPECT_EQ(WorstRows(counts, 3), (std::vector<std::pair<int, int>>{{3, 5}, {2, 3}, {4, 3}}));
    // Four counts are nonzero, so a limit of 10 returns only those four.
    EXPECT_EQ(WorstRows(counts, 10).size(), 4u);
    EXPECT_TRUE(WorstRows(std::vector<int>(4, 0), 3).empty());
}

TEST(QualityMeasures, NamesAndKeysAreDistinct) {
    std::set<std::string_view> keys, names;
    // Sets drop duplicates, so a size below kQualityMeasureCount means two measures share a key or
    // a name.
    for (int i = 0; i < kQualityMeasureCount; ++i) {
        keys.insert(InfoOf(MeasureAt(i)).key);
        names.insert(InfoOf(MeasureAt(i)).name);
        EXPECT_GT(InfoOf(MeasureAt(i)).defaultWeight, 0);
    }
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(kQualityMeasureCount));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kQualityMeasureCount));
}

}  // namespace
}  // namespace kelvora
