/*
 * Checks that the grid's time index, which maps a day, a period and a teacher or venue to the
 * class entries there, keeps matching the cells. A parameterized test crosses nine grid or school
 * changes with seeds 1 to 5. It builds a random school, checks the index, applies the change and
 * checks again, then applies random mutations and checks a last time. A fixed test looks up
 * entries through TeacherAt and VenueAt and follows them through a removal and a venue change.
 */
#include "engine/model/kb_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/random_school.h"
#include "engine/school_builder.h"

namespace kelvora {
namespace {

using test::Lesson;

// The time index must follow every change of the cells, structural ones included.
struct GridChangeCase {
    const char* name;
    std::function<void(WorkingSet&)> change;
};
void PrintTo(const GridChangeCase& c, std::ostream* os) { *os << c.name; }

// The cases cover row removals that renumber ids, an append, whole-grid copy and assignment, two
// entries of one teacher in one cell, and a reset to the same size.
const GridChangeCase kChanges[] = {
    {"remove_first_class", [](WorkingSet& ws) { ws.RemoveClassRow(1); }},
    {"remove_middle_class", [](WorkingSet& ws) { ws.RemoveClassRow(2); }},
    {"append_class_then_fill",
     [](WorkingSet& ws) {
         const int c = ws.AppendClassRow(ClassRow{});
         ws.grid.Append(2, 1, c, Lesson(1, 1, 1));
     }},
    {"remove_teacher_renumbers", [](WorkingSet& ws) { ws.RemoveTeacherRow(1); }},
    {"remove_venue_renumbers",
     [](WorkingSet& ws) {
         ws.venues.push_back(VenueRow{});  // keep at least one venue for the random changes after
         ws.RemoveVenueRow(1);
     }},
    {"remove_subject_renumbers", [](WorkingSet& ws) { ws.RemoveSubjectRow(1); }},
    {"copy_then_change_copy",
     [](WorkingSet& ws) {
         // The changed copy is assigned back, so the assigned grid's index must describe the
         // copy's cells, not the old ones.
         KBGrid copy = ws.grid;
         copy.ClearCell(2, 1, 1);
         ws.grid = copy;
     }},
    {"set_cell_to_same_teacher_twice",
     [](WorkingSet& ws) {
         // Teacher 1 appears twice in one cell, in odd and even weeks, so the index must hold two
         // entries for one teacher at one time.
         ws.grid.SetCell(2, 1, 1, {Lesson(1, 1, 1, kOddWeeks), Lesson(2, 1, 1, kEvenWeeks)});
     }},
    {"reset", [](WorkingSet& ws) { ws.grid.Reset(ws.grid.Days(), ws.grid.Periods(), ws.grid.Classes()); }},
};

class GridIndexTest : public ::testing::TestWithParam<std::tuple<GridChangeCase, int>> {};

TEST_P(GridIndexTest, IndexMatchesCellsAfterChange) {
    const auto& [c, seed] = GetParam();
    std::mt19937 rng(static_cast<unsigned>(seed));
    WorkingSet ws = test::RandomSchool(rng);
    ASSERT_TRUE(ws.grid.IndexConsistent());
    c.change(ws);
    EXPECT_TRUE(ws.grid.IndexConsistent()) << test::Dump(ws);
    test::MutateRandomly(ws, rng, 40);
    EXPECT_TRUE(ws.grid.IndexConsistent()) << test::Dump(ws);
}

// Nine changes times five seeds gives 45 instances, with names such as remove_first_class_seed3.
INSTANTIATE_TEST_SUITE_P(All, GridIndexTest,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::Range(1, 6)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(GridIndexTest, LooksUpEntriesOfOneTeacherAndVenueAtOneTime) {
    WorkingSet ws = test::MakeSchool(3, 3, 2, {2});
    // At day 2 period 3: class 1 entry 0 (teacher 2, venue 1), class 3 entry 0 (teacher 2, no
    // venue) and class 3 entry 1 (teacher 3, venue 1). Class 2's teacher-2 lesson is at period 4
    // and must not show up.
    ws.grid.Append(2, 3, 1, Lesson(1, 2, 1, kOddWeeks));
    ws.grid.Append(2, 3, 3, Lesson(2, 2, 0, kEvenWeeks));
    ws.grid.Append(2, 3, 3, Lesson(1, 3, 1));
    ws.grid.Append(2, 4, 2, Lesson(1, 2, 1));

    // Sorting the (class, entry) pairs makes the comparison independent of index order.
    auto classes = [](std::span<const TimeRef> refs) {
        std::vector<std::pair<int, int>> out;
        for (const TimeRef& r : refs) out.push_back({r.klass, r.entry});
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(classes(ws.grid.TeacherAt(2, 3, 2)), (std::vector<std::pair<int, int>>{{1, 0}, {3, 0}}));
    EXPECT_EQ(classes(ws.grid.VenueAt(2, 3, 1)), (std::vector<std::pair<int, int>>{{1, 0}, {3, 1}}));
    EXPECT_TRUE(ws.grid.TeacherAt(2, 3, 1).empty());
    // Teacher ids 99 and 0 have no entries and give empty spans.
    EXPECT_TRUE(ws.grid.TeacherAt(2, 3, 99).empty());
    EXPECT_TRUE(ws.grid.TeacherAt(2, 3, 0).empty());

    // Removing the first entry of class 3 moves the second to position 0.
    ws.grid.RemoveLessons(2, 3, 3, 2, 2);
    EXPECT_EQ(classes(ws.grid.VenueAt(2, 3, 1)), (std::vector<std::pair<int, int>>{{1, 0}, {3, 0}}));
    // Setting class 1 entry 0's venue to 0 drops it from venue 1's lookup, and the teacher lookup
    // sees the new venue. Teacher 2 now has only this entry, because class 3's teacher-2 lesson
    // was removed.
    ws.grid.SetEntryVenue(2, 3, 1, 0, 0);
    EXPECT_EQ(classes(ws.grid.VenueAt(2, 3, 1)), (std::vector<std::pair<int, int>>{{3, 0}}));
    EXPECT_EQ(ws.grid.TeacherAt(2, 3, 2).front().lesson.venue, 0);
    EXPECT_TRUE(ws.grid.IndexConsistent());
}

}  // namespace
}  // namespace kelvora
