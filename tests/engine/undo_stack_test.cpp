/*
 * Checks that UndoStack takes back and reapplies hand placements, deletions and cell exchanges on
 * a WorkingSet. Each parameterised case builds a small school and runs a setup. It snapshots the
 * grid and the executed and manual plan counters, then pushes the record the change returns. It
 * then undoes and restores, comparing snapshots and checking the grid index each time. The single
 * tests cover the stack's bookkeeping, where a push after an undo drops the undone record. They
 * also cover cells shared with another row's lesson, plan rows deleted after recording, and cells
 * an automatic run changed without a record.
 */
#include "engine/edits/undo_stack.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/rules/checks.h"
#include "engine/edits/hand_edits.h"
#include "engine/rules/primitives.h"
#include "engine/school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;

// Subject ids follow the order MakeSchool creates them in (S1 to S3); kMon and kTue are the day
// columns PlaceHandLesson and the grid take.
constexpr int kPhysics = 1, kChemistry = 2, kMaths = 3;
constexpr int kMon = 2, kTue = 3;

// What undo and restore must bring back: the cells and the plan counters.
struct Snapshot {
    // The whole grid, so an undo that disturbs any other cell also fails the comparison.
    KBGrid grid;
    // One entry per plan row in plan order, so a count moved to the wrong row shows up, and a
    // change in row count makes the lists differ in length.
    std::vector<SegmentCounts> executed, manual;
    bool operator==(const Snapshot&) const = default;
};

// Copies the grid and each row's executed and manual counts; the defaulted == then compares all
// three members.
Snapshot Take(const WorkingSet& ws) {
    Snapshot s{ws.grid, {}, {}};
    for (const PlanRow& r : ws.plan) {
        s.executed.push_back(r.executed);
        s.manual.push_back(r.manual);
    }
    return s;
}

// Two classes; plan: 1 (class 1, maths, t3), 2 (class 1, chemistry, t2, even weeks),
// 3 (class 2, maths, t3), 4 (class 1, physics, t1).
WorkingSet School() {
    // Two classes, four teachers, three subjects, and two venues of capacity 1 and 2; the row
    // numbers used below are the 1-based positions of these AddPlan calls.
    WorkingSet ws = MakeSchool(2, 4, 3, {1, 2});
    AddPlan(ws, 1, kMaths, 3);
    AddPlan(ws, 1, kChemistry, 2, kEvenWeeks);
    AddPlan(ws, 2, kMaths, 3);
    AddPlan(ws, 1, kPhysics, 1);
    return ws;
}

// Puts an automatic lesson and counts it, as an automatic run leaves it.
void PutAutomatic(WorkingSet& ws, int planRow, int day, int period, int length = 1, int pos = 1) {
    // Plan rows are numbered from 1, hence the minus one.
    const PlanRow& r = ws.plan[static_cast<std::size_t>(planRow - 1)];
    // Venue 0 and manual flag 0 make this an automatic lesson; the row's own week validity is
    // kept, so odd and even partners can share a cell.
    PutLesson(ws, day, period, r.klass, r.subject, r.teacher, 0, r.weekValidity, 0, length, pos,
              PutMode::Single);
    // Adds one to the row's counts for the segment holding the period, so undo finds counts as an
    // automatic run would leave them.
    AddToCounts(ws, planRow, SegmentOfPeriod(ws, period).segment, 1, false);
}

// setup builds the state before the change with calls that push no record, so undo must stop at
// that state.
struct UndoCase {
    const char* name;
    std::function<void(WorkingSet&)> setup;
    // Each change returns its own record, so one test body serves placements, deletions and swaps
    // alike.
    std::function<UndoRecord(WorkingSet&)> change;  // makes the change and returns its record
};
// Gives each parameter a readable name in gtest output.
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

// Wraps the UndoLesson entries from hand placements into a placement record with an empty swap
// part.
UndoRecord Placement(std::vector<UndoLesson> rows) { return {UndoKind::Placement, std::move(rows), {}}; }

const UndoCase kCases[] = {
    {"place_into_empty_cell", [](WorkingSet&) {},
     [](WorkingSet& ws) { return Placement({PlaceHandLesson(ws, 1, kMon, 3)}); }},
    {"place_beside_odd_even_partner",
     [](WorkingSet& ws) {
         // Row 1 made odd weeks beside row 2's even weeks, so the new lesson shares the cell with
         // its partner and undo must remove only its own entry.
         ws.plan[0].weekValidity = kOddWeeks;
         PlaceHandLesson(ws, 2, kMon, 3);
     },
     [](WorkingSet& ws) { return Placement({PlaceHandLesson(ws, 1, kMon, 3)}); }},
    {"place_renumbering_odd_even_venue",
     [](WorkingSet& ws) {
         // Two maths lessons already stand on Tuesday under an odd/even-lesson venue rule; any
         // venue the earlier Monday placement changes in their cells must come back, since the
         // snapshot compares the whole grid.
         ws.venueRules = {{1, kMaths, 1, kVenueOddLessons}};
         PlaceHandLesson(ws, 1, kTue, 3);
         PlaceHandLesson(ws, 1, kTue, 5);
     },
     [](WorkingSet& ws) { return Placement({PlaceHandLesson(ws, 1, kMon, 4)}); }},
    {"batch_of_two_classes", [](WorkingSet&) {},
     [](WorkingSet& ws) {
         // Rows 1 and 3 put teacher 3 into both classes at once; one record holds both, so one
         // undo removes both.
         return Placement({PlaceHandLesson(ws, 1, kMon, 3), PlaceHandLesson(ws, 3, kMon, 3)});
     }},
    {"delete_manual_and_automatic_lessons",
     [](WorkingSet& ws) {
         // Odd row 1 by hand and even row 2 automatic share Monday period 3; the deletion returns
         // both and undo must restore each entry's manual flag and each row's counts.
         ws.plan[0].weekValidity = kOddWeeks;
         PlaceHandLesson(ws, 1, kMon, 3);
         PutAutomatic(ws, 2, kMon, 3);
     },
     [](WorkingSet& ws) {
         return UndoRecord{UndoKind::Deletion, DeleteCellLessons(ws, kMon, 3, 1), {}};
     }},
    {"delete_one_period_of_automatic_block",
     [](WorkingSet& ws) {
         // A two-period automatic block at positions 1 and 2; the deletion starts from its second
         // period, and whatever it takes of the block undo must put back.
         PutAutomatic(ws, 4, kMon, 3, 2, 1);
         PutAutomatic(ws, 4, kMon, 4, 2, 2);
     },
     [](WorkingSet& ws) {
         return UndoRecord{UndoKind::Deletion, DeleteCellLessons(ws, kMon, 4, 1), {}};
     }},
    {"delete_renumbering_odd_even_venue",
     [](WorkingSet& ws) {
         // Deleting the Monday lesson, first of three maths lessons under the even-lesson rule,
         // affects the venues of the Tuesday ones.
         ws.venueRules = {{1, kMaths, 2, kVenueEvenLessons}};
         PlaceHandLesson(ws, 1, kMon, 3);
         PlaceHandLesson(ws, 1, kTue, 3);
         PlaceHandLesson(ws, 1, kTue, 5);
     },
     [](WorkingSet& ws) {
         return UndoRecord{UndoKind::Deletion, DeleteCellLessons(ws, kMon, 3, 1), {}};
     }},
    {"swap_lesson_with_empty_cell", [](WorkingSet& ws) { PlaceHandLesson(ws, 1, kMon, 3); },
     [](WorkingSet& ws) {
         // Exchanging class 1's lesson with an empty cell; a swap record carries the exchange and
         // no lesson list.
         return UndoRecord{UndoKind::Swap, {}, ExchangeCells(ws, {1}, kMon, 3, kTue, 5)};
     }},
    {"swap_two_full_cells_with_odd_even_venue",
     [](WorkingSet& ws) {
         // Two Monday maths lessons under an odd-lesson venue rule and physics on Tuesday, so
         // moving a maths lesson can touch venues on both sides.
         ws.venueRules = {{1, kMaths, 2, kVenueOddLessons}};
         PlaceHandLesson(ws, 1, kMon, 3);
         PlaceHandLesson(ws, 1, kMon, 5);
         PlaceHandLesson(ws, 4, kTue, 2);
     },
     [](WorkingSet& ws) {
         return UndoRecord{UndoKind::Swap, {}, ExchangeCells(ws, {1}, kMon, 3, kTue, 2)};
     }},
    {"swap_combined_classes_together",
     [](WorkingSet& ws) {
         // Classes 1 and 2 share maths with teacher 3 as group G, and the exchange names both
         // classes, so both cells move and must come back together.
         ws.combined = {{"G", 1, kMaths, 3}, {"G", 2, kMaths, 3}};
         PlaceHandLesson(ws, 1, kMon, 3);
         PlaceHandLesson(ws, 3, kMon, 3);
         PlaceHandLesson(ws, 4, kTue, 5);
     },
     [](WorkingSet& ws) {
         return UndoRecord{UndoKind::Swap, {}, ExchangeCells(ws, {1, 2}, kMon, 3, kTue, 5)};
     }},
};

class UndoRestoreTest : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoRestoreTest, UndoGivesBackTheStateBeforeAndRestoreTheStateAfter) {
    WorkingSet ws = School();
    GetParam().setup(ws);
    // Taken after setup, so setup's own lessons belong to the state undo must return to.
    const Snapshot before = Take(ws);
    UndoStack stack;
    stack.Push(GetParam().change(ws));
    const Snapshot after = Take(ws);
    // Each case must change something, or undo and restore could pass by doing nothing.
    ASSERT_NE(before, after);
    // Cleared so the check below proves that undo itself marks the touched class as changed.
    for (ClassRow& c : ws.classes) c.changed = false;

    ASSERT_TRUE(stack.Undo(ws));
    EXPECT_EQ(Take(ws), before);
    // Undo edits cells through the grid, and the grid's index must still match them.
    EXPECT_TRUE(ws.grid.IndexConsistent());
    EXPECT_TRUE(ws.Class(1).changed);
    // One record pushed and undone: nothing left to undo, one record waiting to be restored.
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_TRUE(stack.CanRestore());

    ASSERT_TRUE(stack.Restore(ws));
    EXPECT_EQ(Take(ws), after);
    EXPECT_TRUE(ws.grid.IndexConsistent());
    EXPECT_TRUE(stack.CanUndo());
    EXPECT_FALSE(stack.CanRestore());
}

INSTANTIATE_TEST_SUITE_P(All, UndoRestoreTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UndoStackTest, PushAfterUndoLosesTheUndoneRecord) {
    WorkingSet ws = School();
    UndoStack stack;
    EXPECT_FALSE(stack.CanUndo());
    // An empty stack refuses both directions and leaves the school untouched.
    EXPECT_FALSE(stack.Undo(ws));
    EXPECT_FALSE(stack.Restore(ws));
    stack.Push(Placement({PlaceHandLesson(ws, 1, kMon, 3)}));
    stack.Push(Placement({PlaceHandLesson(ws, 1, kMon, 4)}));
    ASSERT_TRUE(stack.Undo(ws));
    // The second placement is gone; its record can be restored only until the next push.
    EXPECT_TRUE(ws.grid.IsEmpty(kMon, 4, 1));
    stack.Push(UndoRecord{UndoKind::Deletion, DeleteCellLessons(ws, kMon, 3, 1), {}});
    // The first placement and the deletion; Top equals Size, so nothing lies above for Restore.
    EXPECT_EQ(stack.Size(), 2u);
    EXPECT_EQ(stack.Top(), 2u);
    EXPECT_FALSE(stack.CanRestore());
    EXPECT_FALSE(stack.Restore(ws));
    // The refused Restore did not bring the second placement back.
    EXPECT_TRUE(ws.grid.IsEmpty(kMon, 4, 1));
    // Undo now takes back the deletion, then the first placement.
    ASSERT_TRUE(stack.Undo(ws));
    EXPECT_EQ(ws.grid.Cell(kMon, 3, 1), (KBCell{Lesson(kMaths, 3)}));
    ASSERT_TRUE(stack.Undo(ws));
    EXPECT_TRUE(ws.grid.IsEmpty(kMon, 3, 1));
    // Undoing the first placement gives its count back: row 1's executed is zero in every segment.
    EXPECT_EQ(ws.plan[0].executed, (SegmentCounts{0, 0, 0}));
    EXPECT_FALSE(stack.CanUndo());
    stack.Clear();
    EXPECT_EQ(stack.Size(), 0u);
    EXPECT_FALSE(stack.CanRestore());
}

TEST(UndoStackTest, UndoPlacementTakesBothWeeksOfSameSubjectAndTeacher) {
    WorkingSet ws = School();
    // Row 1 becomes odd-week maths, and a new even-week maths row for the same class and teacher
    // fills Monday period 3 automatically.
    ws.plan[0].weekValidity = kOddWeeks;
    const int evenRow = AddPlan(ws, 1, kMaths, 3, kEvenWeeks);
    PutAutomatic(ws, evenRow, kMon, 3);
    UndoStack stack;
    stack.Push(Placement({PlaceHandLesson(ws, 1, kMon, 3)}));
    // Both week halves sit in the cell after the hand placement.
    ASSERT_EQ(ws.grid.Cell(kMon, 3, 1).size(), 2u);
    stack.Undo(ws);
    // Undo empties the whole cell, taking the automatic even-week lesson out with the recorded
    // one.
    EXPECT_TRUE(ws.grid.IsEmpty(kMon, 3, 1));
    // Only the recorded lesson's row gives its count back.
    EXPECT_EQ(ws.plan[0].executed[kSegMain], 0);
    // The automatic row keeps the count PutAutomatic gave it, although its lesson has left the
    // grid.
    EXPECT_EQ(ws.plan[static_cast<std::size_t>(evenRow - 1)].executed[kSegMain], 1);
}

TEST(UndoStackTest, DeletedPlanRowChangesCellsButNoCounts) {
    WorkingSet ws = School();
    UndoStack stack;
    stack.Push(Placement({PlaceHandLesson(ws, 1, kMon, 3)}));
    stack.Push(UndoRecord{UndoKind::Deletion, DeleteCellLessons(ws, kMon, 3, 1), {}});
    stack.Undo(ws);                  // the lesson is back
    ws.plan.erase(ws.plan.begin());  // its plan row is deleted afterwards
    // Taken after the erase, so each remaining row is held to its counts at this point through
    // undo and restore.
    const std::vector<PlanRow> planBefore = ws.plan;
    ASSERT_TRUE(stack.Undo(ws));
    EXPECT_TRUE(ws.grid.IsEmpty(kMon, 3, 1));
    ASSERT_TRUE(stack.Restore(ws));
    EXPECT_EQ(ws.grid.Cell(kMon, 3, 1), (KBCell{Lesson(kMaths, 3)}));
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        EXPECT_EQ(ws.plan[i].executed, planBefore[i].executed);
        EXPECT_EQ(ws.plan[i].manual, planBefore[i].manual);
    }
}

TEST(UndoStackTest, DeletingAnEntryMatchingTwoPlanRowsIsRestoredOnce) {
    WorkingSet ws = School();
    // Both rows match the placed entry, yet the deletion yields a single UndoLesson.
    AddPlan(ws, 1, kMaths, 3);  // a second row with the same class, subject, teacher and weeks
    UndoStack stack;
    PlaceHandLesson(ws, 1, kMon, 3);
    const std::vector<UndoLesson> rows = DeleteCellLessons(ws, kMon, 3, 1);
    EXPECT_EQ(rows.size(), 1u);
    // Neither matching row keeps a count after the deletion.
    EXPECT_EQ(ws.plan[0].executed[kSegMain], 0);
    EXPECT_EQ(ws.plan.back().executed[kSegMain], 0);
    stack.Push(UndoRecord{UndoKind::Deletion, rows, {}});
    stack.Undo(ws);
    EXPECT_EQ(ws.grid.Cell(kMon, 3, 1), (KBCell{Lesson(kMaths, 3)}));
    // Undo gives the count back to the first matching row.
    EXPECT_EQ(ws.plan[0].executed[kSegMain], 1);
}

TEST(UndoStackTest, UndoAppliesToWhateverTheCellsHoldAfterAnAutomaticRun) {
    WorkingSet ws = School();
    UndoStack stack;
    // The stack keeps no copy of the cells: undo applies its record to the grid as it stands when
    // called.
    stack.Push(Placement({PlaceHandLesson(ws, 1, kMon, 3)}));
    // A clearing run empties the cell and the counters without pushing a record.
    ws.grid.ClearCell(kMon, 3, 1);
    ws.plan[0].executed = ws.plan[0].manual = {0, 0, 0};
    // An automatic physics lesson now occupies the cell the recorded maths lesson was in.
    PutAutomatic(ws, 4, kMon, 3);
    ASSERT_TRUE(stack.Undo(ws));
    // The physics lesson survives the undo unchanged, still automatic with manual flag 0.
    EXPECT_EQ(ws.grid.Cell(kMon, 3, 1), (KBCell{Lesson(kPhysics, 1, 0, kEveryWeek, 0)}));
    // Nothing of the recorded lesson was left to take out: no count drops below the grid.
    EXPECT_EQ(ws.plan[0].executed[kSegMain], 0);
    EXPECT_EQ(ws.plan[3].executed[kSegMain], 1);
}

}  // namespace
}  // namespace kelvora
