// The rules that tie a lesson to other lessons of the week (progress with parallel classes,
// combined groups, second teachers), judged on the week a placement leaves behind: lessons are
// numbered by their place in the week, and a placement that puts an automatic lesson of its own
// class, of a parallel class or of the group out of line is refused like one that misplaces itself.
#include "engine/rules/linked_lessons.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;

constexpr int kMaths = 1;
constexpr int kMon = 2, kTue = 3, kWed = 4, kThu = 5, kFri = 6;

// Main segment: periods 2..9 (period 1 is early self-study).
void Auto(WorkingSet& ws, int klass, int teacher, int day, int period) {
    ws.grid.Append(day, period, klass, Lesson(kMaths, teacher, 0, kEveryWeek, 0));
}
void Hand(WorkingSet& ws, int klass, int teacher, int day, int period) {
    ws.grid.Append(day, period, klass, Lesson(kMaths, teacher, 0, kEveryWeek, 1));
}

struct LinkedCase {
    const char* name;
    // Builds the school on three classes of one grade and returns the plan row placed.
    std::function<int(WorkingSet&)> setup;
    int day, period;
    Rule expected;
    bool progress = true;
};
void PrintTo(const LinkedCase& c, std::ostream* os) { *os << c.name; }

// Teacher 1 teaches maths to classes 1 and 2 (parallel classes); class 1's row is placed.
int Parallel(WorkingSet& ws) {
    const int row = AddPlan(ws, 1, kMaths, 1);
    AddPlan(ws, 2, kMaths, 1);
    return row;
}

// Classes 1 and 2 (and 3 when asked) take maths from teacher 1 together as group G, two lessons a
// week each.
int Combined(WorkingSet& ws, bool three) {
    const int row = AddPlan(ws, 1, kMaths, 1, kEveryWeek, {0, 2, 0});
    AddPlan(ws, 2, kMaths, 1, kEveryWeek, {0, 2, 0});
    ws.combined = {{"G", 1, kMaths, 1}, {"G", 2, kMaths, 1}};
    if (three) {
        AddPlan(ws, 3, kMaths, 1, kEveryWeek, {0, 2, 0});
        ws.combined.push_back({"G", 3, kMaths, 1});
    }
    return row;
}

// Class 1 takes maths from teachers 1 and 2 at once, two lessons a week; teacher 1's row is placed.
int TwoTeachers(WorkingSet& ws) {
    const int row = AddPlan(ws, 1, kMaths, 1, kEveryWeek, {0, 2, 0});
    AddPlan(ws, 1, kMaths, 2, kEveryWeek, {0, 2, 0});
    return row;
}

const LinkedCase kCases[] = {
    // Class 1 has one lesson (Monday 5), class 2 three. A new lesson on Monday 2 is class 1's
    // first by its place, however many were placed before it, and Monday 5 becomes the second:
    // both in step.
    {"progress_lesson_before_the_class_lessons_is_numbered_by_its_place",
     [](WorkingSet& ws) {
         const int row = Parallel(ws);
         for (const int d : {kMon, kTue, kWed}) Auto(ws, 2, 1, d, 3);
         Auto(ws, 1, 1, kMon, 5);
         return row;
     },
     kMon, 2, Rule::Ok},
    // The same move when class 2 starts on Tuesday: Monday 5 becomes the second lesson, before
    // class 2's first.
    {"progress_lesson_that_pushes_a_later_one_behind_is_refused",
     [](WorkingSet& ws) {
         const int row = Parallel(ws);
         for (const int d : {kTue, kWed, kThu}) Auto(ws, 2, 1, d, 3);
         Auto(ws, 1, 1, kMon, 5);
         return row;
     },
     kMon, 2, Rule::ProgressWindow},
    // Class 1's Monday 5 is a hand lesson (not bound itself), but class 2's automatic first lesson
    // must come before class 1's second, which the new Monday 2 lesson makes of Monday 5.
    {"progress_parallel_lesson_put_out_of_step_by_the_renumbering_is_refused",
     [](WorkingSet& ws) {
         const int row = Parallel(ws);
         for (const int d : {kTue, kWed, kThu}) Auto(ws, 2, 1, d, 3);
         Hand(ws, 1, 1, kMon, 5);
         return row;
     },
     kMon, 2, Rule::ProgressWindow},
    {"progress_first_lesson_after_the_second_of_the_parallel_class_is_refused",
     [](WorkingSet& ws) {
         const int row = Parallel(ws);
         for (const int d : {kMon, kTue, kWed}) Auto(ws, 2, 1, d, 3);
         return row;
     },
     kFri, 2, Rule::ProgressWindow},
    {"progress_not_strict_binds_nothing",
     [](WorkingSet& ws) {
         const int row = Parallel(ws);
         for (const int d : {kMon, kTue, kWed}) Auto(ws, 2, 1, d, 3);
         return row;
     },
     kFri, 2, Rule::Ok, false},
    // A class whose maths comes in blocks is placed without looking at the others, so it keeps
    // no other class in step either.
    {"progress_parallel_class_with_blocks_takes_no_part",
     [](WorkingSet& ws) {
         const int row = Parallel(ws);
         ws.consecutive = {{2, kMaths, 2, 1, "自动"}};
         for (const int d : {kMon, kTue, kWed}) Auto(ws, 2, 1, d, 3);
         return row;
     },
     kFri, 2, Rule::Ok},
    {"progress_lesson_out_of_step_before_does_not_close_the_position",
     [](WorkingSet& ws) {
         const int row = Parallel(ws);
         for (const int d : {kMon, kTue}) Auto(ws, 2, 1, d, 3);
         Auto(ws, 1, 1, kFri, 5);  // its first lesson, after class 2's second: out of step already
         return row;
     },
     kFri, 8, Rule::Ok},
    // Class 1's Tuesday lesson meets class 2's second; a new lesson may meet the first, whatever
    // the order the two were placed in.
    {"group_lesson_meets_any_lesson_of_the_group",
     [](WorkingSet& ws) {
         const int row = Combined(ws, false);
         Auto(ws, 2, 1, kMon, 3);
         Auto(ws, 2, 1, kTue, 3);
         Auto(ws, 1, 1, kTue, 3);
         return row;
     },
     kMon, 3, Rule::Ok},
    {"group_lesson_alone_is_refused",
     [](WorkingSet& ws) {
         const int row = Combined(ws, false);
         Auto(ws, 2, 1, kMon, 3);
         Auto(ws, 2, 1, kTue, 3);
         Auto(ws, 1, 1, kTue, 3);
         return row;
     },
     kWed, 3, Rule::GroupWindow},
    // Class 2 still has a lesson to place: it can join the new one later.
    {"group_lesson_may_stand_alone_while_the_other_class_has_lessons_to_place",
     [](WorkingSet& ws) {
         const int row = Combined(ws, false);
         Auto(ws, 2, 1, kTue, 3);
         Auto(ws, 1, 1, kTue, 3);
         return row;
     },
     kWed, 3, Rule::Ok},
    // Classes 2 and 3 are complete and meet on Monday and Tuesday; class 1 has its Monday lesson.
    // Its second lesson must be the Tuesday one: meeting class 2 and 3 in pairs is not meeting.
    {"group_of_three_lesson_away_from_the_others_is_refused",
     [](WorkingSet& ws) {
         const int row = Combined(ws, true);
         for (const int c : {2, 3})
             for (const int d : {kMon, kTue}) Auto(ws, c, 1, d, 3);
         Auto(ws, 1, 1, kMon, 3);
         return row;
     },
     kWed, 3, Rule::GroupWindow},
    {"group_of_three_lesson_with_the_others_is_allowed",
     [](WorkingSet& ws) {
         const int row = Combined(ws, true);
         for (const int c : {2, 3})
             for (const int d : {kMon, kTue}) Auto(ws, c, 1, d, 3);
         Auto(ws, 1, 1, kMon, 3);
         return row;
     },
     kTue, 3, Rule::Ok},
    // Each class has one hand lesson on a different day: class 1's automatic lesson must join
    // class 2's hand lesson (a lesson elsewhere would leave both hand lessons alone for good).
    {"group_lesson_joins_the_other_class_hand_lesson",
     [](WorkingSet& ws) {
         const int row = Combined(ws, false);
         Hand(ws, 1, 1, kMon, 3);
         Hand(ws, 2, 1, kTue, 4);
         return row;
     },
     kTue, 4, Rule::Ok},
    {"group_lesson_beside_both_hand_lessons_is_refused",
     [](WorkingSet& ws) {
         const int row = Combined(ws, false);
         Hand(ws, 1, 1, kMon, 3);
         Hand(ws, 2, 1, kTue, 4);
         return row;
     },
     kWed, 3, Rule::GroupWindow},
    {"second_teacher_lesson_joins_the_other_teacher_hand_lesson",
     [](WorkingSet& ws) {
         const int row = TwoTeachers(ws);
         Hand(ws, 1, 1, kMon, 3);
         Hand(ws, 1, 2, kTue, 4);
         return row;
     },
     kTue, 4, Rule::Ok},
    {"second_teacher_lesson_beside_both_hand_lessons_is_refused",
     [](WorkingSet& ws) {
         const int row = TwoTeachers(ws);
         Hand(ws, 1, 1, kMon, 3);
         Hand(ws, 1, 2, kTue, 4);
         return row;
     },
     kWed, 3, Rule::PartnerWindow},
    {"second_teacher_lesson_meets_any_lesson_of_the_other_teacher",
     [](WorkingSet& ws) {
         const int row = TwoTeachers(ws);
         Auto(ws, 1, 2, kMon, 3);
         Auto(ws, 1, 2, kTue, 3);
         Auto(ws, 1, 1, kTue, 3);
         return row;
     },
     kMon, 3, Rule::Ok},
    {"second_teacher_lesson_alone_is_refused",
     [](WorkingSet& ws) {
         const int row = TwoTeachers(ws);
         Auto(ws, 1, 2, kMon, 3);
         Auto(ws, 1, 2, kTue, 3);
         Auto(ws, 1, 1, kTue, 3);
         return row;
     },
     kThu, 3, Rule::PartnerWindow},
};

class LinkedLessonsTest : public ::testing::TestWithParam<LinkedCase> {};

TEST_P(LinkedLessonsTest, Verdict) {
    const LinkedCase& c = GetParam();
    WorkingSet ws = MakeSchool(3, 3, 1, {});
    const int row = c.setup(ws);
    const LinkedLessons rules(ws, row, kSegMain, c.progress);
    EXPECT_EQ(static_cast<int>(rules.Judge(c.day, c.period, 1)), static_cast<int>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(All, LinkedLessonsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the linked rules (a unit placed together with its partners) the group binds nothing.
TEST(LinkedLessons, UnitsLeaveTheGroupToTheirPlacement) {
    WorkingSet ws = MakeSchool(3, 3, 1, {});
    const int row = Combined(ws, false);
    Auto(ws, 2, 1, kMon, 3);
    Auto(ws, 2, 1, kTue, 3);
    EXPECT_EQ(LinkedLessons(ws, row, kSegMain, false, true).Judge(kWed, 3, 1), Rule::GroupWindow);
    EXPECT_EQ(LinkedLessons(ws, row, kSegMain, false, false).Judge(kWed, 3, 1), Rule::Ok);
}

}  // namespace
}  // namespace kelvora
