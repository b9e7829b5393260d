// Batch scheduling and clearing.

#include <gtest/gtest.h>

#include "autopk/school_fixture.h"
#include "engine/edits/batch_schedule.h"
#include "engine/edits/clear_schedule.h"

namespace kelvora {
namespace {

using testing::kMon;
using testing::kTue;
using testing::SchoolBuilder;

// Each of the three grade g classes plans one main lesson of the meeting subject with its own
// teacher, and the other grade's class plans the same. Main period 1 is grid period 2 in the small
// format (see the numbering test), so cells (kMon, 2, k) are checked. The index k - 1 fits because
// the rows were added in class order. The batch places hand lessons, raising both executed and
// manual counters, and the one pushed record undoes all three.
TEST(Batch, EveryFreeClassOfTheGradeGetsTheLessonAndOneUndoStepRemovesThem) {
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int other = b.Grade("初二");
    const int meeting = b.Subject("班会");
    for (int i = 0; i < 3; ++i) {
        const int k = b.Class(std::to_string(i + 1) + "班", g);
        b.Plan(k, meeting, b.Teacher("班主任" + std::to_string(i)), 0, 1, 0);
    }
    const int k4 = b.Class("初二1班", other);
    b.Plan(k4, meeting, b.Teacher("班主任4"), 0, 1, 0);

    BatchResult r = RunBatchSchedule(b.ws, g, meeting, kMon, BatchPeriod(b.ws.format, kSegMain, 1));
    EXPECT_TRUE(r.failures.empty());
    ASSERT_EQ(r.record.lessons.size(), 3u);
    for (int k = 1; k <= 3; ++k) {
        const KBCell& cell = b.ws.grid.Cell(kMon, 2, k);
        ASSERT_EQ(cell.size(), 1u);
        EXPECT_EQ(cell[0].manual, 1);
        EXPECT_EQ(b.ws.plan[static_cast<std::size_t>(k - 1)].executed[kSegMain], 1);
        EXPECT_EQ(b.ws.plan[static_cast<std::size_t>(k - 1)].manual[kSegMain], 1);
    }
    EXPECT_TRUE(b.ws.grid.IsEmpty(kMon, 2, k4));

    UndoStack undo;
    undo.Push(r.record);
    ASSERT_TRUE(undo.Undo(b.ws));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(b.ws.grid.IsEmpty(kMon, 2, k));
        EXPECT_EQ(b.ws.plan[static_cast<std::size_t>(k - 1)].executed[kSegMain], 0);
    }
}

// The raw period 3 is passed here. Class 1 takes the lesson first. Class 2 then fails on its
// shared teacher, and class 3 fails because its one planned lesson is already placed. So one
// lesson is recorded and the two failures come back in class order.
TEST(Batch, FailingClassesAreReportedOneByOne) {
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int pe = b.Subject("体育");
    const int shared = b.Teacher("体育甲");
    const int k1 = b.Class("1班", g), k2 = b.Class("2班", g), k3 = b.Class("3班", g);
    b.Plan(k1, pe, shared, 0, 1, 0);
    b.Plan(k2, pe, shared, 0, 1, 0);  // the same teacher: busy once class 1 has the lesson
    const int done = b.Plan(k3, pe, b.Teacher("体育乙"), 0, 1, 0);
    b.HandLesson(done, kTue, 3);  // class 3 has placed its only lesson

    const BatchResult r = RunBatchSchedule(b.ws, g, pe, kMon, 3);
    EXPECT_EQ(r.record.lessons.size(), 1u);
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(BatchFailureText(b.ws, r.failures[0]), "2班该位置教师有课，不能排课！");
    EXPECT_EQ(BatchFailureText(b.ws, r.failures[1]), "3班该课程此时段教学计划已经执行完成！");
}

// Only the subject planned in both classes of grade g is offered; the one only class 2 plans and
// the one no class plans are left out. For a grade with no classes every subject is listed, in the
// order they were made.
TEST(Batch, SubjectListHoldsOnlySubjectsOfEveryClass) {
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int empty = b.Grade("初三");
    const int common = b.Subject("语文"), some = b.Subject("俄语"), none = b.Subject("日语");
    const int k1 = b.Class("1班", g), k2 = b.Class("2班", g);
    b.Plan(k1, common, 1, 0, 1, 0);
    b.Plan(k2, common, 1, 0, 1, 0);
    b.Plan(k2, some, 1, 0, 1, 0);
    EXPECT_EQ(BatchSubjects(b.ws, g), std::vector<int>{common});
    EXPECT_EQ(BatchSubjects(b.ws, empty), (std::vector<int>{common, some, none}));
}

// The expected numbers show the small format's layout: one early period (1), main periods 2 to 8,
// evening periods from 9.
TEST(Batch, PeriodsAreNumberedWithinTheirSegment) {
    const ProjectFormat f = testing::SmallFormat();
    EXPECT_EQ(BatchPeriod(f, kSegEarly, 1), 1);
    EXPECT_EQ(BatchPeriod(f, kSegMain, 1), 2);
    EXPECT_EQ(BatchPeriod(f, kSegMain, 7), 8);
    EXPECT_EQ(BatchPeriod(f, kSegEvening, 1), 9);
}

// Class a's row gets one lesson of each kind: hand early (Mon 1), automatic main (Mon 2), hand
// main (Tue 3) and automatic evening (Tue 9). Its counters therefore start at executed {1, 2, 1}
// and manual {1, 1, 0}. The kept class shares teacher t and has one early and one main lesson on
// Tuesday.
class Clearing : public ::testing::Test {
protected:
    void SetUp() override {
        const int g = b.Grade("初一");
        a = b.Class("1班", g);
        kept = b.Class("2班", g);
        const int t = b.Teacher("甲");
        rowA = b.Plan(a, b.Subject("语文"), t, 1, 2, 1);
        rowKept = b.Plan(kept, 1, t, 1, 2, 0);
        b.HandLesson(rowA, kMon, 1);
        b.AutoLesson(rowA, kMon, 2);
        b.HandLesson(rowA, kTue, 3);
        b.AutoLesson(rowA, kTue, 9);
        b.HandLesson(rowKept, kTue, 2);
        b.AutoLesson(rowKept, kTue, 1);
    }
    SchoolBuilder b;
    int a = 0, kept = 0, rowA = 0, rowKept = 0;
};

// Only the hand lesson at Mon 1 is early, so one is taken from both the early executed and early
// manual counters. Hand lessons are cleared just like automatic ones.
TEST_F(Clearing, EarlyRangeEmptiesOnlyEarlyCellsManualIncluded) {
    const std::vector<int> classes{a};
    ClearSchedule(b.ws, classes, ScheduleRange::Early);
    EXPECT_TRUE(b.ws.grid.IsEmpty(kMon, 1, a));
    EXPECT_FALSE(b.ws.grid.IsEmpty(kMon, 2, a));
    EXPECT_FALSE(b.ws.grid.IsEmpty(kTue, 9, a));
    const PlanRow& r = b.ws.plan[static_cast<std::size_t>(rowA - 1)];
    EXPECT_EQ(r.executed, (SegmentCounts{0, 2, 1}));
    EXPECT_EQ(r.manual, (SegmentCounts{0, 1, 0}));
    EXPECT_TRUE(b.ws.Class(a).changed);
}

TEST_F(Clearing, WholeDayEmptiesTheClassAndKeepsOtherClasses) {
    const std::vector<int> classes{a};
    int steps = 0;
    ClearSchedule(b.ws, classes, ScheduleRange::All, [&] { ++steps; });
    EXPECT_EQ(steps, ClearStepCount(b.ws, classes, ScheduleRange::All));
    // The 5 * 1 * 9 term is five days times one class times nine periods; the callback count must
    // also match ClearStepCount for the same input.
    EXPECT_EQ(steps, 2 + 5 * 1 * 9);
    for (int d = 2; d <= 6; ++d)
        for (int p = 1; p <= 9; ++p) EXPECT_TRUE(b.ws.grid.IsEmpty(d, p, a));
    EXPECT_EQ(b.ws.plan[static_cast<std::size_t>(rowA - 1)].executed, (SegmentCounts{0, 0, 0}));
    EXPECT_EQ(b.ws.plan[static_cast<std::size_t>(rowA - 1)].manual, (SegmentCounts{0, 0, 0}));
    EXPECT_FALSE(b.ws.grid.IsEmpty(kTue, 2, kept));
    EXPECT_FALSE(b.ws.grid.IsEmpty(kTue, 1, kept));
    EXPECT_EQ(b.ws.plan[static_cast<std::size_t>(rowKept - 1)].executed, (SegmentCounts{1, 1, 0}));
    EXPECT_TRUE(AuditTimetable(b.ws).empty()) << testing::Describe(AuditTimetable(b.ws));
}

}  // namespace
}  // namespace kelvora
