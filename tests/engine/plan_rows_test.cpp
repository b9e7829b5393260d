// Removing plan rows with their placed lessons, and the rule rows of a pair or plan entry.
#include <gtest/gtest.h>

#include "engine/edits/plan_rows.h"
#include "school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;

class PlanRowsTest : public ::testing::Test {
protected:
    // Class 1 takes subject 1 from teacher 1 and from teacher 2, and subject 1 without teacher;
    // class 2 takes subject 1 from teacher 1.
    void SetUp() override {
        ws = MakeSchool(2, 2, 2, {1});
        AddPlan(ws, 1, 1, 1);
        AddPlan(ws, 1, 1, 2);
        AddPlan(ws, 1, 1, 0);
        AddPlan(ws, 2, 1, 1);
        ws.grid.Append(2, 2, 1, Lesson(1, 1));
        ws.grid.Append(2, 2, 1, Lesson(2, 2));  // a second entry in the same cell stays
        ws.grid.Append(3, 4, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 1));
        ws.grid.Append(3, 5, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 2));
        ws.grid.Append(4, 2, 1, Lesson(1, 2));
        ws.grid.Append(5, 3, 1, Lesson(1, 0));
        ws.grid.Append(2, 2, 2, Lesson(1, 1));
    }
    WorkingSet ws;
};

TEST_F(PlanRowsTest, RemovingARowTakesOutOnlyThatClassSubjectAndTeacher) {
    EXPECT_EQ(RemovePlanRow(ws, 1, 1, 1), 3);
    ASSERT_EQ(ws.plan.size(), 3u);
    EXPECT_EQ(ws.plan[0].teacher, 2);
    EXPECT_EQ(ws.plan[1].teacher, 0);
    EXPECT_EQ(ws.plan[2].klass, 2);
    EXPECT_EQ(ws.grid.Cell(2, 2, 1), (KBCell{Lesson(2, 2)}));
    EXPECT_TRUE(ws.grid.IsEmpty(3, 4, 1));
    EXPECT_TRUE(ws.grid.IsEmpty(3, 5, 1));
    EXPECT_EQ(ws.grid.Cell(4, 2, 1), (KBCell{Lesson(1, 2)}));  // same subject, other teacher
    EXPECT_EQ(ws.grid.Cell(5, 3, 1), (KBCell{Lesson(1, 0)}));  // same subject, no teacher
    EXPECT_EQ(ws.grid.Cell(2, 2, 2), (KBCell{Lesson(1, 1)}));  // other class
    EXPECT_TRUE(ws.Class(1).changed);
    EXPECT_FALSE(ws.Class(2).changed);
    EXPECT_TRUE(ws.grid.IndexConsistent());
    EXPECT_TRUE(ws.grid.TeacherAt(3, 4, 1).empty());
}

TEST_F(PlanRowsTest, ARowWithoutTeacherTakesOutOnlyLessonsWithoutTeacher) {
    EXPECT_EQ(RemovePlanRow(ws, 1, 1, 0), 1);
    EXPECT_TRUE(ws.grid.IsEmpty(5, 3, 1));
    EXPECT_EQ(ws.grid.Cell(4, 2, 1), (KBCell{Lesson(1, 2)}));
    EXPECT_EQ(ws.plan.size(), 3u);
}

TEST_F(PlanRowsTest, WithoutAMatchNothingChanges) {
    const WorkingSet before = ws;
    EXPECT_EQ(RemovePlanRow(ws, 2, 1, 2), 0);
    RemoveLTKERow(ws, 1, 2);
    RemoveCDKERow(ws, 1, 2);
    RemoveHBKERow(ws, "合班", 1, 2, 1);
    EXPECT_EQ(ws.plan.size(), before.plan.size());
    EXPECT_TRUE(ws.grid == before.grid);
    EXPECT_FALSE(ws.Class(2).changed);
}

TEST_F(PlanRowsTest, OfTwoEqualRowsTheLastGoesAndRemovingEveryRowEmptiesThePlan) {
    AddPlan(ws, 2, 1, 1);
    ws.plan.back().planned = {0, 9, 0};
    RemovePlanRow(ws, 2, 1, 1);
    ASSERT_EQ(ws.plan.size(), 4u);
    EXPECT_NE(ws.plan.back().planned[1], 9);
    RemovePlanRow(ws, 1, 1, 1);
    RemovePlanRow(ws, 1, 1, 2);
    RemovePlanRow(ws, 1, 1, 0);
    RemovePlanRow(ws, 2, 1, 1);
    EXPECT_TRUE(ws.plan.empty());
    // Only the lesson of subject 2, which no plan row covered, is left.
    int left = 0;
    for (int c = 1; c <= 2; ++c)
        for (int d = 2; d <= 6; ++d)
            for (int p = 1; p <= ws.grid.Periods(); ++p) left += static_cast<int>(ws.grid.Cell(d, p, c).size());
    EXPECT_EQ(left, 1);
    EXPECT_EQ(ws.grid.Cell(2, 2, 1), (KBCell{Lesson(2, 2)}));
}

TEST_F(PlanRowsTest, RuleRemovalsTakeOnlyTheMatchingRow) {
    ws.consecutive = {{1, 1, 2, 1, "上午"}, {1, 2, 2, 1, "自动"}, {2, 1, 2, 1, "下午"}};
    ws.venueRules = {{1, 1, 1, kVenueEveryLesson}, {2, 1, 1, kVenueOddLessons}};
    ws.combined = {{"合班一", 1, 1, 1}, {"合班一", 2, 1, 1}, {"合班二", 1, 1, 1}, {"合班一", 1, 1, 2}};

    RemoveLTKERow(ws, 1, 2);
    ASSERT_EQ(ws.consecutive.size(), 2u);
    EXPECT_EQ(ws.consecutive[1].klass, 2);
    RemoveCDKERow(ws, 2, 1);
    ASSERT_EQ(ws.venueRules.size(), 1u);
    EXPECT_EQ(ws.venueRules[0].klass, 1);
    // Arguments: group, class, teacher, subject; the row's columns are group, class, subject, teacher.
    RemoveHBKERow(ws, "合班一", 1, 2, 1);
    ASSERT_EQ(ws.combined.size(), 3u);
    EXPECT_EQ(ws.combined[2].group, "合班二");
    EXPECT_EQ(ws.combined[0].teacher, 1);
}

}  // namespace
}  // namespace kelvora
