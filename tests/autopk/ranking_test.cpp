// Candidate positions and their ranking.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/candidates.h"

namespace kelvora {
namespace {

using testing::kFri;
using testing::kMon;
using testing::kThu;
using testing::kTue;
using testing::kWed;
using testing::SchoolBuilder;
using Position = std::pair<int, int>;

// Looks up the class of the 1-based plan row and prepares teachers and plan rows for that class
// alone before building the candidates for one work item of the given length. The fixed seed makes
// the random tie-breaking repeatable.
std::vector<CandidateRow> Candidates(WorkingSet& ws, const ScheduleSettings& settings, int planRow,
                                     int length, unsigned seed, int segment = kSegMain) {
    const std::vector<int> classes{ws.plan[static_cast<std::size_t>(planRow - 1)].klass};
    PrepareTeachers(ws, classes, ScheduleRange::All);
    PreparePlanRows(ws, classes, ScheduleRange::All);
    std::mt19937 rng(seed);
    return BuildCandidates(ws, settings, WorkItem{planRow, length}, segment, rng);
}

// Collapses candidate rows to their (day, period) starts, dropping order and duplicates, so a
// candidate list can be compared with a window set.
std::set<Position> Positions(const std::vector<CandidateRow>& rows) {
    std::set<Position> out;
    for (const CandidateRow& r : rows) out.insert({r.Day(), r.Period()});
    return out;
}

// Ties are allowed: the check only fails when a row ranks strictly before the row above it.
void ExpectSorted(const std::vector<CandidateRow>& rows) {
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_FALSE(RanksBefore(rows[i], rows[i - 1])) << "row " << i;
}

// Only Monday period 3 is marked preferred for the subject, so across five seeds the random order
// of the other 34 positions must never push it out of first place.
TEST(Ranking, PreferredPositionIsTriedFirstWhateverTheSeed) {
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    const int s = b.Subject("数学");
    const int row = b.Plan(k, s, b.Teacher("甲"), 0, 3, 0);
    SchoolBuilder::Mark(b.ws.Subject(s).restriction, b.ws.format, kMon, 3, kPreferred);
    for (unsigned seed : {1u, 2u, 3u, 99u, 12345u}) {
        const auto rows = Candidates(b.ws, {}, row, 1, seed);
        ASSERT_EQ(rows.size(), 35u);  // 5 days x 7 main periods, nothing placed yet
        EXPECT_EQ(Position(rows[0].Day(), rows[0].Period()), Position(kMon, 3)) << "seed " << seed;
        EXPECT_EQ(rows[0][kColSubjectPrefers], 1);
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][kColSubjectPrefers], 0);
        ExpectSorted(rows);
    }
}

// A plan of four lessons with a consecutive rule, asked for a block of 2: a pair may not cross
// from morning into afternoon or past period 8. That gives five starts on each of five days, hence
// 25 rows.
TEST(Ranking, BlocksStayInsideOnePartOfTheDay) {
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    const int s = b.Subject("语文");
    const int row = b.Plan(k, s, b.Teacher("甲"), 0, 4, 0);
    b.Consecutive(k, s, 2, 1);
    const auto rows = Candidates(b.ws, {}, row, 2, 7);
    std::set<int> starts;
    for (const CandidateRow& r : rows) starts.insert(r.Period());
    // Morning 2..5 and afternoon 6..8: a pair may start at 2, 3, 4, 6 and 7 only.
    EXPECT_EQ(starts, (std::set<int>{2, 3, 4, 6, 7}));
    EXPECT_EQ(rows.size(), 25u);

    // Limiting the rule to the morning drops the afternoon starts 6 and 7.
    b.ws.consecutive[0].where = "上午";
    const auto morning = Candidates(b.ws, {}, row, 2, 7);
    starts.clear();
    for (const CandidateRow& r : morning) starts.insert(r.Period());
    EXPECT_EQ(starts, (std::set<int>{2, 3, 4}));
}

// One call of CheckBlockFit on Tuesday. In the listed cases, 0 means the block fits, 1 means it
// leaves its part of the day, and 2 means it sits right next to the same lesson.
struct FitCase {
    const char* name;
    int period;
    int length;
    int expected;
};

// gtest prints the case name instead of the raw struct bytes in failure messages.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class BlockFit : public ::testing::TestWithParam<FitCase> {};

// The hand lesson at Tuesday 7 makes periods 6 and 8 direct neighbours of the same subject and
// teacher.
TEST_P(BlockFit, JudgesPartsOfTheDayAndNeighbours) {
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    const int s = b.Subject("语文");
    const int t = b.Teacher("甲");
    const int row = b.Plan(k, s, t, 1, 6, 0);
    b.HandLesson(row, kTue, 7);  // a lesson of the same subject and teacher on Tuesday afternoon
    const FitCase& c = GetParam();
    EXPECT_EQ(CheckBlockFit(b.ws, kTue, c.period, c.length, k, s, t), c.expected);
}

// Worked cases: a pair starting at 5 covers 5 and 6 across lunch, and a pair starting at 8 reaches
// 9 in the evening, so both give 1. Singles at 6 or 8 touch the lesson at 7 and give 2. The last
// lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    All, BlockFit,
    ::testing::Values(FitCase{"pair_inside_morning", 2, 2, 0}, FitCase{"pair_across_lunch", 5, 2, 1},
                      FitCase{"pair_from_last_early_period", 1, 2, 1}, FitCase{"pair_into_evening", 8, 2, 1},
                      FitCase{"single_right_before_same_lesson", 6, 1, 2},
                      FitCase{"single_right_after_same_lesson", 8, 1, 2},
                      FitCase{"before_lunch_not_next_to_afternoon", 5, 1, 0},
                      FitCase{"evening_after_afternoon_lesson", 9, 1, 0}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// The progress window: the class's k-th lesson goes after the parallel class's (k-1)-th and
// before its (k+1)-th lesson of the same subject and teacher.
class ProgressWindow : public ::testing::Test {
protected:
    // Class a already has Monday 5 and 7, so the item is its 3rd lesson. The parallel class's 2nd
    // lesson is Tuesday 2 and its 4th is Wednesday 4, which bounds the window.
    void SetUp() override {
        const int g = b.Grade("初一");
        a = b.Class("1班", g);
        parallel = b.Class("2班", g);
        s = b.Subject("数学");
        t = b.Teacher("甲");
        row = b.Plan(a, s, t, 0, 5, 0);
        const int rowB = b.Plan(parallel, s, t, 0, 5, 0);
        b.HandLesson(rowB, kMon, 3);  // 1st
        b.HandLesson(rowB, kTue, 2);  // 2nd
        b.HandLesson(rowB, kTue, 6);  // 3rd
        b.HandLesson(rowB, kWed, 4);  // 4th
        b.HandLesson(row, kMon, 5);   // this class's 1st and 2nd: the item is its 3rd
        b.HandLesson(row, kMon, 7);
    }
    // After Tuesday period 2, before Wednesday period 4; Tuesday period 6 the teacher is busy.
    const std::set<Position> window{{kTue, 3}, {kTue, 4}, {kTue, 5}, {kTue, 7},
                                    {kTue, 8}, {kWed, 2}, {kWed, 3}};
    // Filled in by SetUp; the ids are the builder's 1-based numbers.
    SchoolBuilder b;
    int a = 0, parallel = 0, s = 0, t = 0, row = 0;
};

// The window bounds are inclusive: Tuesday 3 to Wednesday 3 for the 3rd lesson. With no earlier
// parallel lesson, the 1st lesson is bounded only by the main range, which ends Monday 8.
TEST_F(ProgressWindow, WindowFinderFollowsTheParallelClass) {
    const PeriodRange range = SearchRange(b.ws.format, kSegMain);
    EXPECT_EQ(FindProgressWindow(b.ws, 1, a, s, t, 3, range), (Window{kTue, 3, kWed, 3}));
    // The first lesson may go anywhere before the parallel class's second.
    EXPECT_EQ(FindProgressWindow(b.ws, 1, a, s, t, 1, range), (Window{kMon, 2, kMon, 8}));
    EXPECT_TRUE(ProgressRuleApplies(b.ws, row, kSegMain, 1));
    EXPECT_FALSE(ProgressRuleApplies(b.ws, row, kSegMain, 2));
    EXPECT_FALSE(ProgressRuleApplies(b.ws, row, kSegEvening, 1));
}

// With subjectProgress strict, positions outside the window are removed rather than ranked lower.
TEST_F(ProgressWindow, StrictSettingAllowsOnlyTheWindow) {
    ScheduleSettings strict;
    strict.subjectProgress = 1;
    EXPECT_EQ(Positions(Candidates(b.ws, strict, row, 1, 5)), window);
}

// With default settings, outside positions remain. Each row's kColProgress flag must match window
// membership, and the seven window rows must fill exactly the first seven places.
TEST_F(ProgressWindow, SoftSettingRanksTheWindowFirst) {
    const auto rows = Candidates(b.ws, {}, row, 1, 5);
    ASSERT_GT(rows.size(), window.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool inside = window.count({rows[i].Day(), rows[i].Period()}) > 0;
        EXPECT_EQ(rows[i][kColProgress], inside ? 1 : 0);
        EXPECT_EQ(inside, i < window.size()) << "row " << i;
    }
}

// The parameter is the teacherCrossGrade setting: 0 is soft and 1 is hard.
class CrossGrade : public ::testing::TestWithParam<int> {};

// The same teacher has an other-grade lesson on Monday 6. Soft: 35 positions minus Monday 6 leaves
// 34, with Monday ranked last. Hard: all seven Monday positions go, leaving 28.
TEST_P(CrossGrade, DaysWithOtherGradeLessonsAreAvoidedOrBarred) {
    SchoolBuilder b;
    const int g1 = b.Grade("初一"), g2 = b.Grade("初二");
    const int a = b.Class("初一1班", g1);
    const int other = b.Class("初二1班", g2);
    const int s = b.Subject("物理");
    const int t = b.Teacher("甲");
    const int row = b.Plan(a, s, t, 0, 2, 0);
    b.HandLesson(b.Plan(other, s, t, 0, 2, 0), kMon, 6);
    ScheduleSettings settings;
    settings.teacherCrossGrade = GetParam();
    const auto rows = Candidates(b.ws, settings, row, 1, 11);
    // Once a Monday row has appeared, no other day may follow it.
    bool seenMonday = false;
    for (const CandidateRow& r : rows) {
        EXPECT_EQ(r[kColCrossGrade], r.Day() == kMon ? 0 : 1);
        if (r.Day() == kMon)
            seenMonday = true;
        else
            EXPECT_FALSE(seenMonday) << "a free day ranked after Monday";
    }
    EXPECT_EQ(seenMonday, GetParam() == 0);
    EXPECT_EQ(rows.size(), GetParam() == 0 ? 34u : 28u);  // Monday 6 is the teacher's own lesson
}

INSTANTIATE_TEST_SUITE_P(Settings, CrossGrade, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("soft") : std::string("hard");
                         });

// The odd row's Tuesday 4 already matches the even row's Tuesday 4. The only unmatched even lesson
// is Thursday 6, so exactly one candidate carries the pair mark and it ranks first.
TEST(Ranking, OddWeekLessonGoesFirstToTheMatchingEvenWeekLesson) {
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    const int odd = b.Plan(k, b.Subject("物理"), b.Teacher("甲"), 0, 2, 0, kOddWeeks);
    const int even = b.Plan(k, b.Subject("化学"), b.Teacher("乙"), 0, 2, 0, kEvenWeeks);
    b.HandLesson(even, kTue, 4);
    b.HandLesson(even, kThu, 6);
    b.HandLesson(odd, kTue, 4);  // the first pair is complete; the item is the odd row's 2nd lesson
    const auto rows = Candidates(b.ws, {}, odd, 1, 3);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Position(rows[0].Day(), rows[0].Period()), Position(kThu, 6));
    EXPECT_EQ(rows[0][kColPair], 1);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const CandidateRow& r) { return r[kColPair] == 1; }),
              1);
}

// One TeacherDayScore call for the teacher's class a on Monday.
struct DayScoreCase {
    const char* name;
    int otherLessonPeriod;  // the teacher's lesson in the other class, Monday
    int position;           // the candidate period, Monday
    int setting;
    int expected;
};

void PrintTo(const DayScoreCase& c, std::ostream* os) { *os << c.name; }

class TeacherDay : public ::testing::TestWithParam<DayScoreCase> {};

// The teacher also teaches the other class at otherLessonPeriod, so the score counts whether the
// candidate period sits next to that lesson.
TEST_P(TeacherDay, ScoresNeighbouringLessonsInOtherClasses) {
    const DayScoreCase& c = GetParam();
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int a = b.Class("1班", g);
    const int other = b.Class("2班", g);
    const int t = b.Teacher("甲");
    b.Plan(a, b.Subject("语文"), t, 0, 2, 0);
    b.HandLesson(b.Plan(other, b.Subject("历史"), t, 0, 2, 0), kMon, c.otherLessonPeriod);
    EXPECT_EQ(TeacherDayScore(b.ws, t, a, kMon, c.position, SearchRange(b.ws.format, kSegMain), c.setting),
              c.expected);
}

// Periods 3 or 5 beside 4 score 1, and 2 beside 4 scores 0. Periods 5 and 6 straddle lunch: they
// score 0 with setting 0 and 1 with setting 1.
INSTANTIATE_TEST_SUITE_P(All, TeacherDay,
                         ::testing::Values(DayScoreCase{"right_after_other_class", 3, 4, 0, 1},
                                           DayScoreCase{"right_before_other_class", 5, 4, 0, 1},
                                           DayScoreCase{"not_adjacent", 2, 4, 0, 0},
                                           DayScoreCase{"across_lunch_clipped_to_zero", 5, 6, 0, 0},
                                           DayScoreCase{"across_lunch_counts_when_spreading", 5, 6, 1, 1}),
                         [](const ::testing::TestParamInfo<DayScoreCase>& info) {
                             return std::string(info.param.name);
                         });

// The window runs from Tuesday 3 to Thursday 4, and the last two arguments match the main periods
// 2 to 8 used elsewhere. A pair at Tuesday 7 covers 7 and 8 and is inside. A pair at Thursday 4
// ends at 5, past the bound, and is outside. All of Wednesday lies inside.
TEST(Ranking, WindowMembership) {
    const Window w{kTue, 3, kThu, 4};
    struct Row {
        int day, period, length;
        bool inside;
    } rows[] = {{kTue, 3, 1, true}, {kTue, 2, 1, false}, {kTue, 7, 2, true},  {kWed, 2, 1, true},
                {kThu, 4, 1, true}, {kThu, 4, 2, false}, {kFri, 2, 1, false}, {kMon, 8, 1, false}};
    for (const Row& r : rows)
        EXPECT_EQ(InWindow(r.day, r.period, r.length, w, 2, 8), r.inside) << r.day << "/" << r.period;
}

}  // namespace
}  // namespace kelvora
