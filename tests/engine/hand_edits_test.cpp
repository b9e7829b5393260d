/*
 * Exercises the hand edits on one small fixed school: placing a lesson from a plan row, emptying a
 * cell, and exchanging whole cells between two periods. Each test starts from School(), applies
 * one edit, then checks the grid cells, the plan row's executed and manual counts per segment, and
 * the class changed flags. Physics carries an odd-lesson venue rule, so placing or moving physics
 * must renumber its lessons in time order and give the venue only to the odd ones.
 */
#include "engine/edits/hand_edits.h"

#include <gtest/gtest.h>

#include "engine/rules/primitives.h"
#include "engine/school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;

// Days are numbered with Monday as 2.
constexpr int kMon = 2, kTue = 3;
constexpr int kPhysics = 1, kChemistry = 2, kMaths = 3;

// Class 1 plan: 1 maths t3, 2 physics t1 (venue 1 on odd lessons), 3 chemistry t2 (odd weeks).
WorkingSet School() {
    WorkingSet ws = MakeSchool(2, 3, 3, {1});
    AddPlan(ws, 1, kMaths, 3);
    AddPlan(ws, 1, kPhysics, 1);
    AddPlan(ws, 1, kChemistry, 2, kOddWeeks);
    // Class 1 physics gets venue 1 on odd-numbered lessons only, and the numbering follows time
    // order across the segment.
    ws.venueRules = {{1, kPhysics, 1, kVenueOddLessons}};
    return ws;
}

TEST(PlaceHandLessonTest, WritesAManualSingleLessonAndCountsIt) {
    WorkingSet ws = School();
    // Plan row 3 is chemistry. ws.plan is 0-based, so its counts sit at ws.plan[2], and period 1
    // counts toward the first segment.
    const UndoLesson row = PlaceHandLesson(ws, 3, kMon, 1);  // early self-study
    EXPECT_EQ(row.lesson, Lesson(kChemistry, 2, 0, kOddWeeks, 1, 1, 1));
    EXPECT_EQ(ws.grid.Cell(kMon, 1, 1), (KBCell{Lesson(kChemistry, 2, 0, kOddWeeks, 1, 1, 1)}));
    EXPECT_EQ(ws.plan[2].executed, (SegmentCounts{1, 0, 0}));
    EXPECT_EQ(ws.plan[2].manual, (SegmentCounts{1, 0, 0}));
    EXPECT_TRUE(ws.Class(1).changed);
    EXPECT_FALSE(ws.Class(2).changed);
}

TEST(PlaceHandLessonTest, OddEvenVenueIsRenumberedOverTheSegment) {
    WorkingSet ws = School();
    // Tuesday 3 is placed first and takes the venue. Monday 3 comes earlier in time, so it becomes
    // lesson 1 and takes venue 1, while Tuesday 3 drops to lesson 2 and loses the venue.
    PlaceHandLesson(ws, 2, kTue, 3);
    EXPECT_EQ(ws.grid.Cell(kTue, 3, 1).front().venue, 1);
    const UndoLesson row = PlaceHandLesson(ws, 2, kMon, 3);
    EXPECT_EQ(row.lesson.venue, 1);  // the record keeps the rule's venue
    EXPECT_EQ(ws.grid.Cell(kMon, 3, 1).front().venue, 1);
    EXPECT_EQ(ws.grid.Cell(kTue, 3, 1).front().venue, 0);
}

// Each case puts one cell at Monday period 3 of class 1 and gives the undo-row count and the maths
// counts expected after deleting that cell.
struct DeleteCase {
    const char* name;
    KBCell cell;
    std::size_t undoRows;
    SegmentCounts mathsExecuted, mathsManual;  // of plan row 1 afterwards, main segment counted 3/2 before
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteCellLessonsTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteCellLessonsTest, EmptiesTheCellAndCountsOffPlannedLessons) {
    const DeleteCase& c = GetParam();
    WorkingSet ws = School();
    // Maths starts at 3 executed and 2 manual in the middle segment. Deleting a manual lesson
    // takes one off both counts, while deleting an automatic block part takes one off executed
    // only.
    ws.plan[0].executed = {0, 3, 0};
    ws.plan[0].manual = {0, 2, 0};
    ws.grid.SetCell(kMon, 3, 1, c.cell);
    // This is the second period of a maths block, placed at period 4; it must survive the deletion
    // of period 3.
    ws.grid.Append(kMon, 4, 1, Lesson(kMaths, 3, 0, kEveryWeek, 0, 2, 2));
    const std::vector<UndoLesson> rows = DeleteCellLessons(ws, kMon, 3, 1);
    EXPECT_TRUE(ws.grid.IsEmpty(kMon, 3, 1));
    EXPECT_EQ(rows.size(), c.undoRows);
    for (const UndoLesson& r : rows) EXPECT_TRUE(r.day == kMon && r.period == 3 && r.klass == 1);
    EXPECT_EQ(ws.plan[0].executed, c.mathsExecuted);
    EXPECT_EQ(ws.plan[0].manual, c.mathsManual);
    // The other period of the block stays.
    EXPECT_EQ(ws.grid.Cell(kMon, 4, 1).size(), 1u);
    EXPECT_TRUE(ws.Class(1).changed);
}

// A maths lesson with teacher 1 does not match plan row 1 (maths, teacher 3), so nothing is
// counted off and no undo row is made. In the two-lesson case only the maths lesson touches row
// 1's counts.
INSTANTIATE_TEST_SUITE_P(
    All, DeleteCellLessonsTest,
    ::testing::Values(
        DeleteCase{"manual_lesson", {Lesson(kMaths, 3)}, 1, {0, 2, 0}, {0, 1, 0}},
        DeleteCase{
            "automatic_part_of_block", {Lesson(kMaths, 3, 0, kEveryWeek, 0, 2, 1)}, 1, {0, 2, 0}, {0, 2, 0}},
        DeleteCase{
            "lesson_without_plan_row_leaves_no_undo_row", {Lesson(kMaths, 1)}, 0, {0, 3, 0}, {0, 2, 0}},
        DeleteCase{"two_lessons_of_the_cell",
                   {Lesson(kMaths, 3, 0, kEvenWeeks), Lesson(kChemistry, 2, 0, kOddWeeks)},
                   2,
                   {0, 2, 0},
                   {0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExchangeCellsTest, MovesWholeCellsOfEveryClassAndRenumbersVenues) {
    WorkingSet ws = School();
    PlaceHandLesson(ws, 2, kMon, 3);  // physics lesson 1: venue
    PlaceHandLesson(ws, 2, kMon, 5);  // physics lesson 2: no venue
    PlaceHandLesson(ws, 1, kMon, 2);
    ws.grid.Append(kMon, 2, 2, Lesson(kMaths, 3));
    const KBCell physics = ws.grid.Cell(kMon, 3, 1);
    // Exchanging Monday periods 2 and 3 for classes 1 and 2 yields one undo row per class. Class 2
    // had nothing at period 3, so its period 2 ends up empty.
    const std::vector<UndoSwap> rows = ExchangeCells(ws, {1, 2}, kMon, 2, kMon, 3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sourceCell, (KBCell{Lesson(kMaths, 3)}));
    EXPECT_EQ(rows[0].targetCell, physics);
    EXPECT_EQ(ws.grid.Cell(kMon, 3, 1), (KBCell{Lesson(kMaths, 3)}));
    EXPECT_EQ(ws.grid.Cell(kMon, 3, 2), (KBCell{Lesson(kMaths, 3)}));
    EXPECT_TRUE(ws.grid.IsEmpty(kMon, 2, 2));
    // Physics moved to period 2 stays the first lesson and keeps the venue.
    EXPECT_EQ(ws.grid.Cell(kMon, 2, 1).front().venue, 1);
    // Physics at period 5 is still the second lesson in time, so it keeps no venue.
    EXPECT_EQ(ws.grid.Cell(kMon, 5, 1).front().venue, 0);
    EXPECT_TRUE(ws.Class(2).changed);
    EXPECT_TRUE(ws.grid.IndexConsistent());
}

}  // namespace
}  // namespace kelvora
