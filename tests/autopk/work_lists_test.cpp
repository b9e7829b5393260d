// Work lists, preparation and priority scores of the automatic run.

#include <gtest/gtest.h>

#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"

namespace kelvora {
namespace {

using testing::SchoolBuilder;

// One case of the main-segment split: how many lessons the row plans, how many are already placed
// by hand, the consecutive rule if any, and how many block and single items the list should then
// hold.
struct MainListCase {
    const char* name;
    int planned;     // SXWKS
    int handPlaced;  // lessons already placed by hand (become the executed count)
    int length;      // LTJS, 0 = no consecutive rule
    int times;       // LTCS
    int blocks;      // expected (row, length) items
    int singles;     // expected (row, 1) items
};

// Lets gtest print a case by its name.
void PrintTo(const MainListCase& c, std::ostream* os) { *os << c.name; }

class MainWorkList : public ::testing::TestWithParam<MainListCase> {};

// A one-class school with one plan row; what is still missing after the hand lessons is split into
// blocks of the rule's length and single lessons, all for that row.
TEST_P(MainWorkList, SplitsMissingLessonsIntoBlocksAndSingles) {
    const MainListCase& c = GetParam();
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int k = b.Class("1班", g);
    const int s = b.Subject("语文");
    const int t = b.Teacher("张老师");
    // The three counts after the teacher read as early, main and evening, as the ordering test
    // below bears out; only the main count is set here, so the early and evening lists stay empty.
    const int row = b.Plan(k, s, t, 0, c.planned, 0);
    if (c.length > 0) b.Consecutive(k, s, c.length, c.times);
    // Hand lessons go on successive days from Monday, one a day, each at period 2.
    for (int i = 0; i < c.handPlaced; ++i) b.HandLesson(row, testing::kMon + i, 2);

    const std::vector<int> classes{k};
    // Preparation runs first so that the executed counts, taken from the hand lessons, are in
    // place when the lists are built.
    PreparePlanRows(b.ws, classes, ScheduleRange::All);
    // No priorities are computed here, so 0 is passed as the top score.
    const WorkLists lists = BuildWorkLists(b.ws, classes, ScheduleRange::All, 0);

    std::vector<WorkItem> expected;
    // All block items come before all single items.
    for (int i = 0; i < c.blocks; ++i) expected.push_back({row, c.length});
    for (int i = 0; i < c.singles; ++i) expected.push_back({row, 1});
    EXPECT_EQ(lists[kSegMain], expected);
    EXPECT_TRUE(lists[kSegEarly].empty());
    EXPECT_TRUE(lists[kSegEvening].empty());
}

// Traces: five lessons with one pair wanted give one pair and three singles (2 + 3); three lessons
// with three pairs wanted hold only one pair and one single; five planned less two by hand leave
// three, again one pair and one single; seven lessons with two triples give 3 + 3 + 1.
INSTANTIATE_TEST_SUITE_P(All, MainWorkList,
                         ::testing::Values(MainListCase{"five_lessons_one_pair", 5, 0, 2, 1, 1, 3},
                                           MainListCase{"three_left_three_pairs_wanted", 3, 0, 2, 3, 1, 1},
                                           MainListCase{"hand_lessons_reduce_what_is_left", 5, 2, 2, 3, 1, 1},
                                           MainListCase{"no_rule_all_singles", 4, 0, 0, 0, 0, 4},
                                           MainListCase{"everything_placed_by_hand", 2, 2, 2, 1, 0, 0},
                                           MainListCase{"triple_block", 7, 0, 3, 2, 2, 1}),
                         [](const ::testing::TestParamInfo<MainListCase>& info) {
                             return std::string(info.param.name);
                         });

// The list follows the selected classes' order, then the scores from high to low, then row order;
// the early and evening lists hold single lessons of their own counts only.
TEST(WorkLists, OrderedByClassThenScoreThenRow) {
    // Two classes of one grade and three rows: an ordinary subject in class 1 with one early and
    // one main lesson, the highest-level subject in class 1 with one main and one evening lesson,
    // and the ordinary subject in class 2 with two main lessons.
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int a = b.Class("1班", g);
    const int c2 = b.Class("2班", g);
    const int plain = b.Subject("美术", kLevelOrdinary);
    const int top = b.Subject("数学", kLevelHighest);
    const int t1 = b.Teacher("甲"), t2 = b.Teacher("乙"), t3 = b.Teacher("丙");
    const int rA1 = b.Plan(a, plain, t1, 1, 1, 0);
    const int rA2 = b.Plan(a, top, t2, 0, 1, 1);
    const int rB1 = b.Plan(c2, plain, t3, 0, 2, 0);

    // Class 2 is selected first, so its row leads the main list though it was planned last.
    const std::vector<int> classes{c2, a};  // class 2 selected first
    PrepareTeachers(b.ws, classes, ScheduleRange::All);
    PreparePlanRows(b.ws, classes, ScheduleRange::All);
    // Teachers and rows are prepared before the priorities are computed, in the same order as the
    // priority tests.
    const int topScore = ComputePriorities(b.ws, classes);
    EXPECT_EQ(topScore, 3);  // level 1 (+2) and one class taught (+1)
    const WorkLists lists = BuildWorkLists(b.ws, classes, ScheduleRange::All, topScore);
    // Class 2's two main lessons come first as two singles; within class 1 the highest-level row
    // (score 3) precedes the ordinary one.
    EXPECT_EQ(lists[kSegMain], (std::vector<WorkItem>{{rB1, 1}, {rB1, 1}, {rA2, 1}, {rA1, 1}}));
    // The early and evening lists each hold one single, from the only row that plans that segment.
    EXPECT_EQ(lists[kSegEarly], (std::vector<WorkItem>{{rA1, 1}}));
    EXPECT_EQ(lists[kSegEvening], (std::vector<WorkItem>{{rA2, 1}}));

    // Only the chosen range gets a list.
    const WorkLists mainOnly = BuildWorkLists(b.ws, classes, ScheduleRange::Main, topScore);
    EXPECT_TRUE(mainOnly[kSegEarly].empty());
    EXPECT_TRUE(mainOnly[kSegEvening].empty());
    EXPECT_EQ(mainOnly[kSegMain].size(), 4u);
}

// A priority case: the score expected for the first plan row after `setup` has changed the school.
struct PriorityCase {
    const char* name;
    int expected;  // score of the row under test
    void (*setup)(SchoolBuilder&, int klass, int subject, int teacher);
};

void PrintTo(const PriorityCase& c, std::ostream* os) { *os << c.name; }

class PriorityScore : public ::testing::TestWithParam<PriorityCase> {};

// Every case starts from one class, subject and teacher with a row of two main lessons, which
// scores 1 as the base case shows; `setup` adds the difficulty under test.
TEST_P(PriorityScore, AddsOneForEachDifficulty) {
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int k = b.Class("1班", g);
    const int s = b.Subject("物理");
    const int t = b.Teacher("甲");
    b.Plan(k, s, t, 0, 2, 0);
    GetParam().setup(b, k, s, t);
    const std::vector<int> classes{k};
    PrepareTeachers(b.ws, classes, ScheduleRange::All);
    PreparePlanRows(b.ws, classes, ScheduleRange::All);
    ComputePriorities(b.ws, classes);
    // plan[0] is the base row even where `setup` adds more rows.
    EXPECT_EQ(b.ws.plan[0].priority, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    All, PriorityScore,
    ::testing::Values(
        PriorityCase{"base_one_class_taught", 1, [](SchoolBuilder&, int, int, int) {}},
        PriorityCase{
            "subject_and_teacher_crosses", 1 + 2 + 1,
            [](SchoolBuilder& b, int, int s, int t) {
                // Two forbidden cells and one preferred cell on the subject, then one forbidden
                // cell on the teacher; the case writes its total of 4 as 1 + 2 + 1.
                SchoolBuilder::Mark(b.ws.Subject(s).restriction, b.ws.format, testing::kMon, 2, kForbidden);
                SchoolBuilder::Mark(b.ws.Subject(s).restriction, b.ws.format, testing::kTue, 2, kForbidden);
                SchoolBuilder::Mark(b.ws.Subject(s).restriction, b.ws.format, testing::kWed, 2, kPreferred);
                SchoolBuilder::Mark(b.ws.Teacher(t).restriction, b.ws.format, testing::kMon, 3, kForbidden);
            }},
        PriorityCase{"consecutive_rule", 2,
                     [](SchoolBuilder& b, int k, int s, int) { b.Consecutive(k, s, 2, 1); }},
        PriorityCase{"partner_teacher_and_other_subject_of_partner_ignored", 2,
                     [](SchoolBuilder& b, int k, int s, int) { b.Plan(k, s, b.Teacher("乙"), 0, 1, 0); }},
        PriorityCase{"teacher_in_other_grade_and_subject",
                     1 + 1 + 1 + 1,  // two classes taught, other grade, other subject
                     [](SchoolBuilder& b, int, int, int t) {
                         // The teacher gains a row in a class of a second grade, with a second
                         // subject.
                         const int g2 = b.Grade("初二");
                         const int k2 = b.Class("初二1班", g2);
                         b.Plan(k2, b.Subject("化学"), t, 0, 1, 0);
                     }},
        PriorityCase{"odd_week_and_sync", 3,
                     [](SchoolBuilder& b, int, int, int) {
                         // Odd-week validity and a sync subject together raise the base score of 1
                         // to 3.
                         b.ws.plan[0].weekValidity = kOddWeeks;
                         b.ws.plan[0].syncSubject = b.Subject("生物");
                     }},
        PriorityCase{"highest_level", 3,
                     [](SchoolBuilder& b, int, int, int) { b.ws.plan[0].level = kLevelHighest; }}),
    [](const ::testing::TestParamInfo<PriorityCase>& info) { return std::string(info.param.name); });

// Preparation: executed counts restart from the manual counts, day tallies come from the grid.
TEST(Preparation, CountsStartFromHandLessonsAndTalliesFromGrid) {
    // Class 1 has one hand lesson and one automatic lesson of its row; the same teacher has a hand
    // lesson in class 2, which is not selected.
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int a = b.Class("1班", g);
    const int other = b.Class("2班", g);
    const int s = b.Subject("语文");
    const int t = b.Teacher("甲");
    const int row = b.Plan(a, s, t, 0, 4, 0);
    const int rowOther = b.Plan(other, s, t, 0, 4, 0);
    b.HandLesson(row, testing::kMon, 2);
    b.AutoLesson(row, testing::kTue, 3);       // an earlier run's lesson: cleared by the run
    b.HandLesson(rowOther, testing::kMon, 4);  // the teacher's lesson in an unselected class

    const std::vector<int> classes{a};
    // The automatic lessons are cleared before the preparation, so neither the row nor the teacher
    // counts the Tuesday lesson.
    ClearAutomaticLessons(b.ws, classes, ScheduleRange::All);
    PrepareTeachers(b.ws, classes, ScheduleRange::All);
    PreparePlanRows(b.ws, classes, ScheduleRange::All);

    // Plan rows are numbered from 1, so row N sits at index N - 1.
    const PlanRow& r = b.ws.plan[static_cast<std::size_t>(row - 1)];
    // Only the Monday hand lesson counts; the cleared Tuesday lesson does not.
    EXPECT_EQ(r.executed[kSegMain], 1);
    // One tally per day of the five-day week, Monday at index 0.
    ASSERT_EQ(r.dayTally.size(), 5u);
    EXPECT_EQ(r.dayTally[0][kSegMain], 1);
    EXPECT_EQ(r.dayTally[1][kSegMain], 0);
    const TeacherRow& teacher = b.ws.Teacher(t);
    // Two after clearing: the cleared Tuesday lesson is not among them, while the lesson in the
    // unselected class is.
    EXPECT_EQ(teacher.autoCount, 2);
    EXPECT_EQ(teacher.dayTally[0][kSegMain], 2);  // both classes on Monday
    EXPECT_TRUE(b.ws.grid.IsEmpty(testing::kTue, 3, a));
}

}  // namespace
}  // namespace kelvora
