/*
 * Checks the engine's basic placement steps: which day segment a period falls in, putting lessons
 * into the grid and taking them out, finding the consecutive, venue and combined-class rule rows
 * for a class, moving a venue onto the odd or even lessons of a week, and the plan-row counters.
 * Each test builds its own school with MakeSchool, so no state is shared between tests. Several
 * tests also check that the grid's teacher and venue indexes still match its cells after a change.
 */
#include "engine/rules/primitives.h"

#include <gtest/gtest.h>

#include "engine/school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;

// ---- SegmentOfPeriod ---------------------------------------------------------------------------

struct SegmentCase {
    const char* name;
    // Lengths of the four segments in periods; the early segment comes first, so with 2, 4, 4, 3
    // periods 1-2 are early, 3-10 main and 11-13 evening.
    int early, morning, afternoon, evening;
    int period;
    // Expected segment constant, or -1 when the period lies in no segment, such as period 0 or
    // period 14 in that layout.
    int segment;
    // Expected first and last period of that segment's range; unused when segment is -1.
    int firstPeriod, lastPeriod;
};
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class SegmentOfPeriodTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentOfPeriodTest, FlagsAndRange) {
    const SegmentCase& c = GetParam();
    ProjectFormat f;
    f.early = c.early;
    f.morning = c.morning;
    f.afternoon = c.afternoon;
    f.evening = c.evening;
    // With Saturday on, the range's days run from 2 to 7, which is why every expected range below
    // starts with 2, 7.
    f.saturday = true;
    const SegmentInfo info = SegmentOfPeriod(f, c.period);
    EXPECT_EQ(info.segment, c.segment);
    EXPECT_EQ(info.early, c.segment == kSegEarly);
    EXPECT_EQ(info.main, c.segment == kSegMain);
    EXPECT_EQ(info.evening, c.segment == kSegEvening);
    // A period outside every segment sets no flag and leaves the range unset.
    if (c.segment < 0) {
        EXPECT_FALSE(info.range.IsSet());
    } else {
        EXPECT_EQ(info.range, (PeriodRange{2, 7, c.firstPeriod, c.lastPeriod}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, SegmentOfPeriodTest,
    ::testing::Values(SegmentCase{"period0_sets_no_flag", 2, 4, 4, 3, 0, -1, 0, 0},
                      SegmentCase{"first_early", 2, 4, 4, 3, 1, kSegEarly, 1, 2},
                      SegmentCase{"last_early", 2, 4, 4, 3, 2, kSegEarly, 1, 2},
                      SegmentCase{"first_morning_is_main", 2, 4, 4, 3, 3, kSegMain, 3, 10},
                      SegmentCase{"last_afternoon_is_main", 2, 4, 4, 3, 10, kSegMain, 3, 10},
                      SegmentCase{"first_evening", 2, 4, 4, 3, 11, kSegEvening, 11, 13},
                      SegmentCase{"last_evening", 2, 4, 4, 3, 13, kSegEvening, 11, 13},
                      SegmentCase{"beyond_last_period", 2, 4, 4, 3, 14, -1, 0, 0},
                      SegmentCase{"no_early_study_period1_is_main", 0, 4, 4, 0, 1, kSegMain, 1, 8},
                      SegmentCase{"no_evening_last_is_main", 0, 4, 4, 0, 8, kSegMain, 1, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- PutLesson / TakeOutLesson -------------------------------------------------------------------

TEST(PutLessonTest, SingleModeAppendsKeepingOrder) {
    WorkingSet ws = MakeSchool(2, 3, 3, {});
    PutLesson(ws, 3, 4, 2, 1, 1, 0, kOddWeeks, 1, 1, 1, PutMode::Single);
    // In single mode the entry is appended to the cell; the call's trailing 1, 1, 1 yield an entry
    // equal to the default Lesson for that subject, teacher, venue and weeks.
    ASSERT_EQ(ws.grid.Cell(3, 4, 2), (KBCell{Lesson(1, 1, 0, kOddWeeks)}));
    PutLesson(ws, 3, 4, 2, 2, 2, 0, kEvenWeeks, 0, 3, 2, PutMode::Single);
    // The second entry goes after the first rather than replacing it, and keeps its own trailing
    // values 0, 3, 2.
    EXPECT_EQ(ws.grid.Cell(3, 4, 2),
              (KBCell{Lesson(1, 1, 0, kOddWeeks), Lesson(2, 2, 0, kEvenWeeks, 0, 3, 2)}));
    // Only the class whose cell was written is marked changed.
    EXPECT_TRUE(ws.Class(2).changed);
    EXPECT_FALSE(ws.Class(1).changed);
    EXPECT_TRUE(ws.grid.IsEmpty(3, 4, 1));
    EXPECT_EQ(ws.grid.TeacherAt(3, 4, 2).size(), 1u);
}

TEST(PutLessonTest, BlockModeNumbersThePeriodsAndIgnoresPosition) {
    WorkingSet ws = MakeSchool(1, 2, 2, {1});
    // In block mode the 2 is the block length and the 7 is not used: each period gets its own
    // place in the block, so period 3 holds number 1 of 2 and period 4 holds number 2 of 2.
    PutLesson(ws, 2, 3, 1, 1, 2, 1, kEveryWeek, 0, 2, 7, PutMode::Block);
    EXPECT_EQ(ws.grid.Cell(2, 3, 1), (KBCell{Lesson(1, 2, 1, kEveryWeek, 0, 2, 1)}));
    EXPECT_EQ(ws.grid.Cell(2, 4, 1), (KBCell{Lesson(1, 2, 1, kEveryWeek, 0, 2, 2)}));
    EXPECT_TRUE(ws.grid.IsEmpty(2, 5, 1));
    // The venue index is filled for the block's second period as well as its first.
    EXPECT_EQ(ws.grid.VenueAt(2, 4, 1).size(), 1u);
    EXPECT_TRUE(ws.grid.IndexConsistent());
}

struct TakeOutCase {
    const char* name;
    // Cell contents before the call and the contents expected after it.
    KBCell before;
    int subject, teacher;
    KBCell after;
};
void PrintTo(const TakeOutCase& c, std::ostream* os) { *os << c.name; }

class TakeOutLessonTest : public ::testing::TestWithParam<TakeOutCase> {};

TEST_P(TakeOutLessonTest, RemovesEveryEntryOfSubjectAndTeacher) {
    const TakeOutCase& c = GetParam();
    WorkingSet ws = MakeSchool(1, 3, 3, {1});
    ws.grid.SetCell(4, 2, 1, c.before);
    // Every entry with this subject and teacher goes, whatever its weeks; other entries stay in
    // their old order.
    TakeOutLesson(ws, 4, 2, 1, c.subject, c.teacher);
    EXPECT_EQ(ws.grid.Cell(4, 2, 1), c.after);
    EXPECT_TRUE(ws.grid.IndexConsistent());
}

INSTANTIATE_TEST_SUITE_P(
    All, TakeOutLessonTest,
    ::testing::Values(
        TakeOutCase{"leaves_odd_even_partner",
                    {Lesson(1, 1, 1, kOddWeeks), Lesson(2, 2, 0, kEvenWeeks)},
                    1,
                    1,
                    {Lesson(2, 2, 0, kEvenWeeks)}},
        TakeOutCase{"only_lesson_leaves_empty_cell", {Lesson(1, 1)}, 1, 1, {}},
        TakeOutCase{"both_weeks_of_same_subject_and_teacher_go",
                    {Lesson(1, 1, 0, kOddWeeks), Lesson(2, 2), Lesson(1, 1, 0, kEvenWeeks)},
                    1,
                    1,
                    {Lesson(2, 2)}},
        TakeOutCase{"same_subject_other_teacher_stays", {Lesson(1, 1), Lesson(1, 2)}, 1, 1, {Lesson(1, 2)}},
        TakeOutCase{"nothing_matches_nothing_changes", {Lesson(1, 1)}, 1, 2, {Lesson(1, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Rule lookups --------------------------------------------------------------------------------

struct ConsecutiveCase {
    const char* name;
    std::vector<ConsecutiveRule> rules;
    ConsecutiveLookup expected;
};
void PrintTo(const ConsecutiveCase& c, std::ostream* os) { *os << c.name; }

class FindConsecutiveRuleTest : public ::testing::TestWithParam<ConsecutiveCase> {};

TEST_P(FindConsecutiveRuleTest, FirstUsableRow) {
    WorkingSet ws = MakeSchool(2, 1, 2, {});  // early 1, morning 4 (2..5), afternoon 4 (6..9), evening 2
    ws.consecutive = GetParam().rules;
    // Class 1, subject 2: the first rule row that matches and has a nonzero length and count
    // decides the result.
    const ConsecutiveLookup got = FindConsecutiveRule(ws, 1, 2);
    const ConsecutiveLookup& want = GetParam().expected;
    // When no row is found the lookup reports length 1, zero times a week and no period range.
    EXPECT_EQ(got.found, want.found);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.timesPerWeek, want.timesPerWeek);
    EXPECT_EQ(got.firstPeriod, want.firstPeriod);
    EXPECT_EQ(got.lastPeriod, want.lastPeriod);
}

// Row columns are class, subject, length, times a week and the part of the day. "Auto" spans
// periods 2-9, morning alone 2-5 and afternoon alone 6-9.
INSTANTIATE_TEST_SUITE_P(
    All, FindConsecutiveRuleTest,
    ::testing::Values(
        ConsecutiveCase{"none", {}, {false, 1, 0, 0, 0}},
        ConsecutiveCase{"auto_is_morning_and_afternoon", {{1, 2, 2, 1, "自动"}}, {true, 2, 1, 2, 9}},
        ConsecutiveCase{"morning", {{1, 2, 3, 2, "上午"}}, {true, 3, 2, 2, 5}},
        ConsecutiveCase{"afternoon", {{1, 2, 2, 1, "下午"}}, {true, 2, 1, 6, 9}},
        ConsecutiveCase{
            "zero_length_row_ignored", {{1, 2, 0, 2, "上午"}, {1, 2, 2, 1, "下午"}}, {true, 2, 1, 6, 9}},
        ConsecutiveCase{"zero_times_row_ignored", {{1, 2, 2, 0, "上午"}}, {false, 1, 0, 0, 0}},
        ConsecutiveCase{"other_class_or_subject_ignored",
                        {{2, 2, 2, 1, "上午"}, {1, 1, 2, 1, "上午"}},
                        {false, 1, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindVenueRuleTest, FirstRowWithCapacityOfItsVenue) {
    // Venues 1 and 2 are given capacities 1 and 3, in that order.
    WorkingSet ws = MakeSchool(2, 1, 2, {1, 3});
    // Rows are class, subject, venue, use. The first row is for class 2, so the second row, venue
    // 2 on even lessons, is the first match for class 1 and subject 1.
    ws.venueRules = {{2, 1, 1, kVenueEveryLesson}, {1, 1, 2, kVenueEvenLessons}, {1, 1, 1, kVenueOddLessons}};
    const VenueLookup v = FindVenueRule(ws, 1, 1);
    EXPECT_TRUE(v.found);
    EXPECT_EQ(v.venue, 2);
    EXPECT_EQ(v.use, kVenueEvenLessons);
    EXPECT_EQ(v.capacity, 3);
    EXPECT_TRUE(v.Alternating());
    // With no matching row, found is false and venue is 0.
    EXPECT_FALSE(FindVenueRule(ws, 1, 2).found);
    EXPECT_EQ(FindVenueRule(ws, 1, 2).venue, 0);
}

TEST(FindCombinedGroupTest, MatchesClassSubjectAndTeacher) {
    WorkingSet ws = MakeSchool(2, 2, 2, {});
    // Rows are group, class, subject, teacher; lookups take class, subject, teacher, so teacher 1
    // finds G2 and teacher 2 finds G1.
    ws.combined = {{"G1", 1, 1, 2}, {"G2", 1, 1, 1}};
    EXPECT_EQ(FindCombinedGroup(ws, 1, 1, 1).group, "G2");
    EXPECT_TRUE(FindCombinedGroup(ws, 1, 1, 2).found);
    EXPECT_FALSE(FindCombinedGroup(ws, 2, 1, 1).found);
    // When nothing matches, found is false and the group name is empty.
    EXPECT_EQ(FindCombinedGroup(ws, 2, 1, 1).group, "");
}

// ---- RenumberVenueUse: the worked example ------------------------------------------------------

struct Pos {
    int day, period;
};

struct RenumberCase {
    const char* name;
    // Venue use passed to the renumbering: every, odd or even lessons.
    int mode;
    std::vector<Pos> lessons;
    // Positions whose lesson should still hold venue 1 afterwards; every other lesson in the list
    // loses it.
    std::vector<Pos> withVenue;
};
void PrintTo(const RenumberCase& c, std::ostream* os) { *os << c.name; }

class RenumberVenueUseTest : public ::testing::TestWithParam<RenumberCase> {};

TEST_P(RenumberVenueUseTest, VenueOnTheOddOrEvenLessons) {
    const RenumberCase& c = GetParam();
    ProjectFormat f = test::DefaultFormat();
    f.early = 0;  // periods 1..8 all in the main segment
    WorkingSet ws = MakeSchool(2, 2, 2, {1}, f);
    // The range of period 1, which is in the main segment once the early segment is 0; the
    // renumbering is limited to this range.
    const PeriodRange range = SegmentOfPeriod(ws, 1).range;
    // Each lesson starts with venue 1, so the test checks which lessons keep it.
    for (const Pos& p : c.lessons) PutLesson(ws, p.day, p.period, 1, 1, 1, 1, 0, 1, 1, 1, PutMode::Single);
    // A lesson of another subject in the same cell keeps its venue.
    PutLesson(ws, 2, 3, 1, 2, 2, 1, kOddWeeks, 1, 1, 1, PutMode::Single);
    // Lessons are counted by their place in the week, day first and then period. For the four
    // positions that order is Monday 3, Tuesday 1, Tuesday 5, Friday 2, so the odd ones are Monday
    // 3 and Tuesday 5.
    RenumberVenueUse(ws, 1, 1, c.mode, range, 1);
    for (const Pos& p : c.lessons) {
        const bool want = std::any_of(c.withVenue.begin(), c.withVenue.end(),
                                      [&](const Pos& q) { return q.day == p.day && q.period == p.period; });
        // front() is the subject 1 lesson, since it was put into each cell before any other entry.
        EXPECT_EQ(ws.grid.Cell(p.day, p.period, 1).front().venue, want ? 1 : 0)
            << "day " << p.day << " period " << p.period;
    }
    // The subject 2 entry, appended after the subject 1 lesson at Monday 3, must keep venue 1.
    EXPECT_EQ(ws.grid.Cell(2, 3, 1).back().venue, 1);
    EXPECT_TRUE(ws.grid.IndexConsistent());
}

// Monday period 3, Tuesday period 1, Tuesday period 5, Friday period 2 (days 2, 3, 3, 6).
const std::vector<Pos> kFour = {{2, 3}, {3, 1}, {3, 5}, {6, 2}};

INSTANTIATE_TEST_SUITE_P(
    All, RenumberVenueUseTest,
    ::testing::Values(RenumberCase{"odd_lessons_1_and_3", kVenueOddLessons, kFour, {{2, 3}, {3, 5}}},
                      RenumberCase{"even_lessons_2_and_4", kVenueEvenLessons, kFour, {{3, 1}, {6, 2}}},
                      RenumberCase{"odd_after_adding_monday_period_1",
                                   kVenueOddLessons,
                                   {{2, 1}, {2, 3}, {3, 1}, {3, 5}, {6, 2}},
                                   {{2, 1}, {3, 1}, {6, 2}}},
                      RenumberCase{"every_lesson_mode_changes_nothing",
                                   kVenueEveryLesson,
                                   kFour,
                                   {{2, 3}, {3, 1}, {3, 5}, {6, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenumberVenueUseTest, AddingALessonMovesTheVenue) {
    ProjectFormat f = test::DefaultFormat();
    f.early = 0;
    WorkingSet ws = MakeSchool(1, 1, 1, {1}, f);
    const PeriodRange range = SegmentOfPeriod(ws, 1).range;
    for (const Pos& p : kFour) PutLesson(ws, p.day, p.period, 1, 1, 1, 1, 0, 1, 1, 1, PutMode::Single);
    // Renumbering again after a lesson is added shifts every place by one.
    RenumberVenueUse(ws, 1, 1, kVenueOddLessons, range, 1);
    PutLesson(ws, 2, 1, 1, 1, 1, 1, 0, 1, 1, 1, PutMode::Single);
    // With Monday 1 added the order is Monday 1, Monday 3, Tuesday 1, Tuesday 5, Friday 2, so
    // places 1, 3 and 5 now hold the venue and Monday 3 loses it.
    RenumberVenueUse(ws, 1, 1, kVenueOddLessons, range, 1);
    const std::vector<std::pair<Pos, int>> want = {
        {{2, 1}, 1}, {{2, 3}, 0}, {{3, 1}, 1}, {{3, 5}, 0}, {{6, 2}, 1}};
    for (const auto& [p, venue] : want) EXPECT_EQ(ws.grid.Cell(p.day, p.period, 1).front().venue, venue);
    // The venue index follows the cells: Monday 3 has no venue entry, and Monday 1 has one.
    EXPECT_EQ(ws.grid.VenueAt(2, 3, 1).size(), 0u);
    EXPECT_EQ(ws.grid.VenueAt(2, 1, 1).size(), 1u);
}

// ---- Plan counters -------------------------------------------------------------------------------

TEST(CountersTest, PlanRowOfLessonPrefersTheRowOfItsWeeks) {
    WorkingSet ws = MakeSchool(1, 2, 2, {});
    AddPlan(ws, 1, 1, 1, kOddWeeks);
    const int even = AddPlan(ws, 1, 1, 1, kEvenWeeks);
    // FindPlanRow gives the 1-based number of the first row matching class, subject and teacher,
    // here the odd-weeks row.
    EXPECT_EQ(FindPlanRow(ws, 1, 1, 1), 1);
    // A lesson on even weeks goes to the even-weeks row even though the odd-weeks row comes first;
    // an every-week lesson falls back to row 1, and a lesson of a subject with no row gets 0.
    EXPECT_EQ(PlanRowOfLesson(ws, 1, Lesson(1, 1, 0, kEvenWeeks)), even);
    EXPECT_EQ(PlanRowOfLesson(ws, 1, Lesson(1, 1, 0, kEveryWeek)), 1);
    EXPECT_EQ(PlanRowOfLesson(ws, 1, Lesson(1, 2)), 0);
    // Adds 2 to the evening count of the even-weeks row; the true flag also adds it to the
    // hand-placed count, while false adds to the executed count only.
    AddToCounts(ws, even, kSegEvening, 2, true);
    AddToCounts(ws, 1, kSegMain, 1, false);
    AddToCounts(ws, 0, kSegMain, 1, true);  // no row: nothing
    EXPECT_EQ(ws.plan[1].executed, (SegmentCounts{0, 0, 2}));
    EXPECT_EQ(ws.plan[1].manual, (SegmentCounts{0, 0, 2}));
    EXPECT_EQ(ws.plan[0].executed, (SegmentCounts{0, 1, 0}));
    EXPECT_EQ(ws.plan[0].manual, (SegmentCounts{0, 0, 0}));
}

}  // namespace
}  // namespace kelvora
