// The per-cell breakdown of the quality measures: every unit of the report lies on one cell, the
// marks add up to the report's counts (per measure, class, teacher and plan row), they sit on the
// cells the measures mean, and a scoped measurement gives the same marks as the whole school.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "engine/analysis/quality.h"
#include "engine/random_school.h"
#include "engine/school_builder.h"
#include "quality/breakdown_check.h"

namespace kelvora {
namespace {

using M = QualityMeasure;
using test::AddPlan;
using test::Chance;
using test::MakeSchool;
using test::Uniform;

// A random school whose cells hold, besides the random noise of RandomSchool (entries of no plan
// row, clashes), some of each plan row's lessons at random places (blocks among them), with
// synchronised subjects and main subjects: a partial timetable that exercises every measure.
WorkingSet RandomTimetable(std::mt19937& rng) {
    WorkingSet ws = test::RandomSchool(rng, Chance(rng, 0.5));
    const ProjectFormat& f = ws.format;
    const int subjects = static_cast<int>(ws.subjects.size());
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        PlanRow& r = ws.plan[i];
        if (Chance(rng, 0.25)) r.level = kLevelHighest;
        if (Chance(rng, 0.2)) r.syncSubject = Uniform(rng, 1, subjects);
        const int lessons = Uniform(rng, 0, 6);
        for (int k = 0; k < lessons; ++k) {
            const int d = Uniform(rng, 2, f.LastDay());
            const int length = Chance(rng, 0.15) ? 2 : 1;
            const int p = Uniform(rng, 1, std::max(1, f.PeriodCount() - length + 1));
            for (int j = 0; j < length && p + j <= f.PeriodCount(); ++j)
                ws.grid.Append(
                    d, p + j, r.klass,
                    LessonEntry{r.subject, r.teacher, 0, r.weekValidity, Uniform(rng, 0, 1), length, j + 1});
        }
    }
    if (Chance(rng, 0.3) && !ws.teachers.empty()) {
        ws.teachers[0].restriction = RestrictionMatrix(f.DayCount(), f.PeriodCount());
        for (int d = 2; d <= f.LastDay(); ++d) ws.teachers[0].restriction->Set(d, f.early + 1, kPreferred);
    }
    return ws;
}

ScheduleSettings SettingsOf(int bits) {
    ScheduleSettings s;
    int i = 0;
    for (int* v : s.Values()) *v = (bits >> i++) & 1;
    return s;
}

using MarkKey = std::tuple<int, int, int, int, int, int, int, int, int>;
std::vector<MarkKey> Keys(const std::vector<CostMark>& marks) {
    std::vector<MarkKey> keys;
    for (const CostMark& m : marks)
        keys.emplace_back(static_cast<int>(m.measure), m.units, m.day, m.period, m.klass, m.teacher,
                          m.chargedClass, m.chargedTeacher, m.planRow);
    std::sort(keys.begin(), keys.end());
    return keys;
}
std::vector<CostMark> Filter(const std::vector<CostMark>& marks, const QualityScope& scope) {
    std::vector<CostMark> out;
    auto in = [](const std::vector<int>& rows, int row) {
        return row > 0 && std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    for (const CostMark& m : marks)
        if (in(scope.classes, m.klass) || in(scope.teachers, m.teacher)) out.push_back(m);
    return out;
}

class RandomBreakdownTest : public ::testing::TestWithParam<int> {};

// Every combination of the six settings (all soft, all strict, and between), with and without a
// named main subject, on random partial timetables.
TEST_P(RandomBreakdownTest, MarksAddUpToTheReport) {
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    const WorkingSet ws = RandomTimetable(rng);
    for (int bits = 0; bits < 64; bits += Uniform(rng, 1, 9)) {
        SCOPED_TRACE("settings bits " + std::to_string(bits) + "\n" + test::Dump(ws));
        QualityOptions options;
        if (bits % 2 == 1 && !ws.subjects.empty()) options.mainSubjects = {1};
        test::ExpectSound(ws, SettingsOf(bits), options);
        if (HasFatalFailure() || HasFailure()) return;
    }
    SCOPED_TRACE(test::Dump(ws));
    test::ExpectSound(ws, SettingsOf(63), {});
}

TEST_P(RandomBreakdownTest, ScopedMarksAreTheWholeSchoolsMarksOfTheScope) {
    std::mt19937 rng(static_cast<unsigned>(GetParam()) + 1000u);
    const WorkingSet ws = RandomTimetable(rng);
    const ScheduleSettings settings = SettingsOf(Uniform(rng, 0, 63));
    const std::vector<CostMark> all = MeasureQualityCells(ws, settings).marks;
    std::vector<QualityScope> scopes;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) scopes.push_back({{c}, {}});
    for (int t = 1; t <= static_cast<int>(ws.teachers.size()); ++t) scopes.push_back({{}, {t}});
    scopes.push_back({{1, static_cast<int>(ws.classes.size())}, {1}});
    for (const QualityScope& scope : scopes) {
        SCOPED_TRACE(test::Dump(ws));
        ASSERT_EQ(Keys(CostMarksOf(ws, settings, scope)), Keys(Filter(all, scope)))
            << "scope of " << scope.classes.size() << " classes and " << scope.teachers.size() << " teachers";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomBreakdownTest, ::testing::Range(1, 41));

// Where a unit goes when the measure leaves a choice: small timetables with the expected cells.
// Default layout: early 1, morning 2..5, afternoon 6..9, evening 10..11; Monday is day 2.
struct PlaceCase {
    const char* name;
    ScheduleSettings settings;
    std::function<void(WorkingSet&)> setup;
    M measure;
    std::vector<std::tuple<int, int, int>> cells;  // (day, period, units), in any order
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

void Put(WorkingSet& ws, int klass, int subject, int teacher, int day, int period, int week = kEveryWeek) {
    ws.grid.Append(day, period, klass, LessonEntry{subject, teacher, 0, week, 0, 1, 1});
}
ScheduleSettings Soft(int spread = 1) {
    ScheduleSettings s;
    s.subjectSpread = spread;
    return s;
}

const PlaceCase kPlaces[] = {
    {"idle_periods_are_the_free_cells",
     Soft(),
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 2, 1);
         Put(ws, 1, 1, 1, 2, 2);
         Put(ws, 2, 2, 1, 2, 5);
     },
     M::Gaps,
     {{2, 3, 1}, {2, 4, 1}}},
    {"stacked_day_marks_its_later_lessons",
     Soft(),
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1);
         for (int p : {7, 2, 4}) Put(ws, 1, 1, 1, 3, p);
     },
     M::Stacked,
     {{3, 4, 1}, {3, 7, 1}}},
    {"afternoon_marks_the_latest_periods",
     Soft(),
     [](WorkingSet& ws) {
         const int r = AddPlan(ws, 1, 1, 1);
         ws.plan[static_cast<std::size_t>(r - 1)].level = kLevelHighest;
         // 4 periods, all in the afternoon; the share is floor(4 x 4 / 8) = 2.
         Put(ws, 1, 1, 1, 2, 6);
         Put(ws, 1, 1, 1, 3, 9);
         Put(ws, 1, 1, 1, 4, 7);
         Put(ws, 1, 1, 1, 5, 8);
     },
     M::Afternoon,
     {{3, 9, 1}, {5, 8, 1}}},
    {"unpaired_odd_week_lessons",
     Soft(),
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kOddWeeks);
         AddPlan(ws, 1, 2, 2, kEvenWeeks);
         Put(ws, 1, 1, 1, 2, 2, kOddWeeks);
         Put(ws, 1, 2, 2, 2, 2, kEvenWeeks);  // a pair
         Put(ws, 1, 1, 1, 3, 3, kOddWeeks);
         Put(ws, 1, 2, 2, 4, 3, kEvenWeeks);
         Put(ws, 1, 2, 2, 5, 3, kEvenWeeks);
     },
     M::Pair,
     {{3, 3, 1}}},
    {"even_spread_charges_the_later_day",
     Soft(0),
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1);
         Put(ws, 1, 1, 1, 2, 2);
         Put(ws, 1, 1, 1, 2, 7);
         Put(ws, 1, 1, 1, 3, 3);
     },
     M::Spread,
     {{3, 3, 2}}},
    {"a_teacher_day_too_many_is_the_least_used_day",
     Soft(),
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 2, 1);
         Put(ws, 1, 1, 1, 2, 2);
         Put(ws, 1, 1, 1, 2, 3);
         Put(ws, 2, 2, 1, 4, 4);
     },
     M::TeacherWeek,
     {{4, 4, 1}}},
    {"a_second_grade_on_a_teachers_day",
     [] {
         ScheduleSettings s = Soft();
         s.teacherWeek = 1;
         return s;
     }(),
     [](WorkingSet& ws) {
         ws.grades.push_back(GradeRow{"2", "高二", ""});
         ws.classes[1].grade = 2;
         AddPlan(ws, 1, 1, 1);
         AddPlan(ws, 2, 1, 1);
         Put(ws, 2, 1, 1, 2, 2);
         Put(ws, 1, 1, 1, 2, 3);
         Put(ws, 2, 1, 1, 2, 4);
     },
     M::CrossGrade,
     {{2, 3, 1}}},
};

class PlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTest, UnitsLieOnTheMeantCells) {
    const PlaceCase& c = GetParam();
    WorkingSet ws = MakeSchool(3, 3, 3, {});
    c.setup(ws);
    const QualityBreakdown b = MeasureQualityCells(ws, c.settings);
    std::vector<std::tuple<int, int, int>> got;
    for (const CostMark& m : b.marks)
        if (m.measure == c.measure) got.emplace_back(m.day, m.period, m.units);
    std::vector<std::tuple<int, int, int>> want = c.cells;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    test::ExpectSound(ws, c.settings, {});
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora
