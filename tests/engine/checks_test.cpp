/*
 * Five placement checks are tested from tables of cases, each case built on a fresh copy of the
 * same school. Every case runs twice, against the indexed check and against the reference check,
 * and both must give the expected verdict, so the two implementations are held to one behaviour.
 * The occupancy, restriction and venue-adjustment checks are tested alone. JudgePlacement combines
 * them and reports the last one that fails. CheckSwap returns a numeric code and must leave the
 * grid as it found it. A last test pins the message texts and the mapping from verdicts to swap
 * codes.
 */
#include "engine/rules/checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "engine/reference_checks.h"
#include "engine/school_builder.h"
#include "engine/verdict_print.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;
using test::Mark;
using V = PlacementVerdict;

// Every case runs against the indexed checks and the reference checks: one behaviour, two
// implementations.
enum class Impl { Indexed, Reference };

// The same short name serves gtest's printer and the suffix of each generated test name, such as
// `empty_cell_ok_indexed`.
std::string ImplName(Impl i) { return i == Impl::Indexed ? "indexed" : "reference"; }
void PrintTo(Impl i, std::ostream* os) { *os << ImplName(i); }

// The test school: 3 classes, 6 teachers, 4 subjects (1 物理, 2 化学, 3 数学, 4 语文), venue 1 of
// capacity 2 and venue 2 of capacity 1. Monday is day 2; period 3 lies in the morning.
WorkingSet School() { return MakeSchool(3, 6, 4, {2, 1}); }

// The numbers follow the subject order that School() creates.
constexpr int kPhysics = 1, kChemistry = 2, kMaths = 3, kChinese = 4;
constexpr int kMon = 2, kTue = 3;

// ---- CheckOccupancy ----------------------------------------------------------------------------

struct OccupancyQuery {
    // Default query: class 1's physics with teacher 1, one period at Monday period 3, no venue,
    // every week. Cases change only the fields they name with designated initializers.
    int day = kMon, period = 3, length = 1;
    int klass = 1, subject = kPhysics, teacher = 1, venue = 0, week = kEveryWeek;
    bool skipCapacity = false;
    // An empty group means that the placed lesson belongs to no combined group.
    std::string group = {};
};

struct OccupancyCase {
    const char* name;
    std::function<void(WorkingSet&)> setup;
    OccupancyQuery q;
    V expected;
};
void PrintTo(const OccupancyCase& c, std::ostream* os) { *os << c.name; }

void Put(WorkingSet& ws, int klass, LessonEntry e, int day = kMon, int period = 3) {
    ws.grid.Append(day, period, klass, e);
}

// Each setup writes the lessons already present; the query then asks whether class 1's lesson fits
// among them.
const OccupancyCase kOccupancy[] = {
    {"empty_cell_ok", [](WorkingSet&) {}, {}, V::Ok},
    {"odd_physics_and_even_chemistry_share",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(kPhysics, 1, 0, kOddWeeks)); },
     {.subject = kChemistry, .teacher = 2, .week = kEvenWeeks},
     V::Ok},
    {"two_every_week_subjects_clash",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(kPhysics, 1)); },
     {.subject = kChemistry, .teacher = 2},
     V::ClassBusy},
    {"odd_week_with_every_week_clash",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(kPhysics, 1, 0, kOddWeeks)); },
     {.subject = kChemistry, .teacher = 2},
     V::ClassBusy},
    {"two_odd_weeks_clash",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(kPhysics, 1, 0, kOddWeeks)); },
     {.subject = kChemistry, .teacher = 2, .week = kOddWeeks},
     V::ClassBusy},
    {"same_subject_same_teacher_clash_even_in_opposite_weeks",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(kPhysics, 1, 0, kOddWeeks)); },
     {.week = kEvenWeeks},
     V::ClassBusy},
    {"same_subject_second_teacher_shares",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(kPhysics, 2)); },
     {},
     V::Ok},
    {"block_second_period_busy",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(kChemistry, 2), kMon, 4); },
     {.length = 2},
     V::ClassBusy},
    {"teacher_busy_in_other_class",
     [](WorkingSet& ws) { Put(ws, 2, Lesson(kMaths, 3)); },
     {.subject = kChemistry, .teacher = 3},
     V::TeacherBusy},
    {"teacher_odd_in_one_class_even_in_other",
     [](WorkingSet& ws) { Put(ws, 2, Lesson(kMaths, 3, 0, kOddWeeks)); },
     {.subject = kMaths, .teacher = 3, .week = kEvenWeeks},
     V::Ok},
    {"combined_group_teacher_exception",
     [](WorkingSet& ws) {
         // Class 2 already has teacher 3's maths lesson from group G, and class 1's maths lesson
         // is placed in G too, so the teacher's two lessons are one.
         ws.combined = {{"G", 1, kMaths, 3}, {"G", 2, kMaths, 3}};
         Put(ws, 2, Lesson(kMaths, 3));
     },
     {.subject = kMaths, .teacher = 3, .group = "G"},
     V::Ok},
    // The teacher's lesson in class 2 (语文) has group H first, which holds this maths lesson of
    // class 1, although G (maths' first group) does not hold 语文: one lesson all the same, as it
    // is when the 语文 lesson is the one placed.
    {"combined_group_of_the_other_lesson_holds_this_one",
     [](WorkingSet& ws) {
         ws.combined = {{"G", 1, kMaths, 3}, {"G", 2, kMaths, 3}, {"H", 2, kChinese, 3}, {"H", 1, kMaths, 3}};
         Put(ws, 2, Lesson(kChinese, 3));
     },
     {.subject = kMaths, .teacher = 3, .group = "G"},
     V::Ok},
    {"combined_group_of_other_subject_no_exception",
     [](WorkingSet& ws) {
         // Group G holds only maths, so teacher 3's 语文 lesson in class 2 is a second lesson at the
         // same time.
         ws.combined = {{"G", 1, kMaths, 3}, {"G", 2, kMaths, 3}};
         Put(ws, 2, Lesson(kChinese, 3));
     },
     {.subject = kMaths, .teacher = 3, .group = "G"},
     V::TeacherBusy},
    {"combined_class_not_in_group_no_exception",
     [](WorkingSet& ws) {
         // Class 3 is not in group G, so its maths lesson with teacher 3 is a separate booking.
         ws.combined = {{"G", 1, kMaths, 3}, {"G", 2, kMaths, 3}};
         Put(ws, 3, Lesson(kMaths, 3));
     },
     {.subject = kMaths, .teacher = 3, .group = "G"},
     V::TeacherBusy},
    // Class 2's lesson is first in group H, which does not hold class 1: without the placed
    // lesson's group name nothing makes the two one lesson.
    {"combined_group_without_group_name_no_exception",
     [](WorkingSet& ws) {
         ws.combined = {{"H", 2, kMaths, 3}, {"H", 3, kMaths, 3}, {"G", 1, kMaths, 3}, {"G", 2, kMaths, 3}};
         Put(ws, 2, Lesson(kMaths, 3));
     },
     {.subject = kMaths, .teacher = 3},
     V::TeacherBusy},
    {"exclusion_stored_forward",
     [](WorkingSet& ws) {
         // Teacher 1 (the query's teacher) and teacher 2 are an excluded pair, and teacher 2
         // teaches class 2 at this time.
         ws.exclusions = {{1, 2}};
         Put(ws, 2, Lesson(kMaths, 2));
     },
     {},
     V::TeacherExcluded},
    {"exclusion_stored_backward_blocks_too",
     [](WorkingSet& ws) {
         // The pair is stored in reverse order and still blocks, so the order within an exclusion
         // pair does not matter.
         ws.exclusions = {{2, 1}};
         Put(ws, 2, Lesson(kMaths, 2));
     },
     {},
     V::TeacherExcluded},
    {"exclusion_across_opposite_weeks",
     [](WorkingSet& ws) {
         // Exclusion ignores weeks: an even-week lesson is still refused beside the other
         // teacher's odd-week lesson.
         ws.exclusions = {{1, 2}};
         Put(ws, 2, Lesson(kMaths, 2, 0, kOddWeeks));
     },
     {.week = kEvenWeeks},
     V::TeacherExcluded},
    {"exclusion_of_other_pair_no_effect",
     [](WorkingSet& ws) {
         // The pair (3, 2) does not include teacher 1, so teacher 2's lesson does not matter.
         ws.exclusions = {{3, 2}};
         Put(ws, 2, Lesson(kMaths, 2));
     },
     {},
     V::Ok},
    {"first_class_in_row_order_decides_excluded",
     [](WorkingSet& ws) {
         // Two problems meet here: teacher 1 is busy in class 3, and excluded teacher 2 teaches in
         // class 2. Class 2 comes first in row order, so the exclusion is reported.
         ws.exclusions = {{1, 2}};
         Put(ws, 3, Lesson(kMaths, 1));
         Put(ws, 2, Lesson(kMaths, 2));
     },
     {},
     V::TeacherExcluded},
    {"first_class_in_row_order_decides_busy",
     [](WorkingSet& ws) {
         // The same teachers in swapped classes: teacher 1 is now in class 2, which is found
         // first, so the teacher is reported busy.
         ws.exclusions = {{1, 2}};
         Put(ws, 3, Lesson(kMaths, 2));
         Put(ws, 2, Lesson(kMaths, 1));
     },
     {},
     V::TeacherBusy},
    {"no_teacher_skips_teacher_step",
     [](WorkingSet& ws) { Put(ws, 2, Lesson(kMaths, 0)); },
     {.teacher = 0},
     V::Ok},
    {"venue_capacity_2_takes_a_second_class",
     [](WorkingSet& ws) { Put(ws, 2, Lesson(kMaths, 3, 1)); },
     {.venue = 1},
     V::Ok},
    {"venue_capacity_2_full_with_two_classes",
     [](WorkingSet& ws) {
         // Classes 2 and 3 already fill venue 1's two places, so class 1 would make three.
         Put(ws, 2, Lesson(kMaths, 3, 1));
         Put(ws, 3, Lesson(kMaths, 4, 1));
     },
     {.venue = 1},
     V::VenueFull},
    {"venue_class_with_two_entries_counts_once",
     [](WorkingSet& ws) {
         // Class 2 uses venue 1 with two entries in opposite weeks but counts as one class,
         // leaving one place for class 1.
         Put(ws, 2, Lesson(kMaths, 3, 1, kOddWeeks));
         Put(ws, 2, Lesson(kChinese, 4, 1, kEvenWeeks));
     },
     {.venue = 1},
     V::Ok},
    {"venue_opposite_weeks_not_counted",
     [](WorkingSet& ws) { Put(ws, 2, Lesson(kMaths, 3, 2, kOddWeeks)); },
     {.venue = 2, .week = kEvenWeeks},
     V::Ok},
    {"venue_same_week_counted",
     [](WorkingSet& ws) { Put(ws, 2, Lesson(kMaths, 3, 2, kOddWeeks)); },
     {.venue = 2, .week = kOddWeeks},
     V::VenueFull},
    // The capacity holds per week: an every-week lesson meets the odd-week and the even-week users,
    // never both at once, whichever of the three came first.
    {"venue_every_week_lesson_beside_odd_and_even_users_fits_each_week",
     [](WorkingSet& ws) {
         // Odd weeks hold class 2 and the new lesson, and even weeks hold class 3 and the new
         // lesson: two each, within capacity 2.
         Put(ws, 2, Lesson(kMaths, 3, 1, kOddWeeks));
         Put(ws, 3, Lesson(kMaths, 4, 1, kEvenWeeks));
     },
     {.venue = 1},
     V::Ok},
    {"venue_every_week_lesson_needs_room_in_its_odd_weeks",
     [](WorkingSet& ws) {
         // In odd weeks venue 1 would hold class 2's every-week lesson, class 3's odd-week lesson
         // and the new one: 3 against capacity 2.
         Put(ws, 2, Lesson(kMaths, 3, 1));
         Put(ws, 3, Lesson(kMaths, 4, 1, kOddWeeks));
     },
     {.venue = 1},
     V::VenueFull},
    {"venue_odd_lesson_beside_every_week_and_even_users_fits",
     [](WorkingSet& ws) {
         // For an odd-week lesson, only class 2 counts, because class 3 is in even weeks. That
         // makes 2 with the new lesson.
         Put(ws, 2, Lesson(kMaths, 3, 1));
         Put(ws, 3, Lesson(kMaths, 4, 1, kEvenWeeks));
     },
     {.venue = 1, .week = kOddWeeks},
     V::Ok},
    {"venue_skip_capacity_for_odd_even_rule",
     [](WorkingSet& ws) { Put(ws, 2, Lesson(kMaths, 3, 2)); },
     {.venue = 2, .skipCapacity = true},
     V::Ok},
    {"venue_partner_entry_not_counted",
     [](WorkingSet& ws) {
         // Class 1 has two physics plan rows, with teachers 1 and 2. Teacher 2's entry is then the
         // placed lesson's partner, and its use of venue 2 is not counted against it.
         AddPlan(ws, 1, kPhysics, 1);
         AddPlan(ws, 1, kPhysics, 2);
         Put(ws, 1, Lesson(kPhysics, 2, 2));
     },
     {.venue = 2},
     V::Ok},
    {"venue_same_subject_without_plan_row_counted",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(kPhysics, 2, 2)); },
     {.venue = 2},
     V::VenueFull},
    {"venue_partner_of_other_class_counted",
     [](WorkingSet& ws) {
         // The same two plan rows, but the venue user is in class 2, so it is no partner of class
         // 1's lesson and fills venue 2.
         AddPlan(ws, 1, kPhysics, 1);
         AddPlan(ws, 1, kPhysics, 2);
         Put(ws, 2, Lesson(kPhysics, 2, 2));
     },
     {.venue = 2},
     V::VenueFull},
    {"class_step_before_teacher_step",
     [](WorkingSet& ws) {
         // Class 1 is busy with chemistry, and teacher 1 is also busy in class 2. The class step
         // runs first, so its verdict wins.
         Put(ws, 1, Lesson(kChemistry, 5));
         Put(ws, 2, Lesson(kMaths, 1));
     },
     {},
     V::ClassBusy},
    {"earlier_period_decides_in_block",
     [](WorkingSet& ws) {
         // The two-period block fails at period 3 on venue 2 (class 2 holds it) and at period 4 on
         // class 1's chemistry. Period 3 is checked first, so the venue is reported.
         Put(ws, 2, Lesson(kMaths, 3, 2), kMon, 3);
         Put(ws, 1, Lesson(kChemistry, 5), kMon, 4);
     },
     {.length = 2, .venue = 2},
     V::VenueFull},
};

class OccupancyTest : public ::testing::TestWithParam<std::tuple<OccupancyCase, Impl>> {};

TEST_P(OccupancyTest, Verdict) {
    const auto& [c, impl] = GetParam();
    WorkingSet ws = School();
    c.setup(ws);
    const OccupancyQuery& q = c.q;
    // Both implementations take the same arguments in the same order, so a case cannot test one
    // differently from the other.
    const V got = impl == Impl::Indexed
                      ? CheckOccupancy(ws, q.day, q.period, q.length, q.klass, q.subject, q.teacher, q.venue,
                                       q.week, q.skipCapacity, q.group)
                      : reference::CheckOccupancy(ws, q.day, q.period, q.length, q.klass, q.subject,
                                                  q.teacher, q.venue, q.week, q.skipCapacity, q.group);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, OccupancyTest,
                         ::testing::Combine(::testing::ValuesIn(kOccupancy),
                                            ::testing::Values(Impl::Indexed, Impl::Reference)),
                         [](const auto& info) {
                             // The case name plus the implementation name keeps every generated
                             // test name unique.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ImplName(std::get<1>(info.param));
                         });

// ---- CheckRestrictions -------------------------------------------------------------------------

struct RestrictionCase {
    const char* name;
    std::function<void(WorkingSet&)> setup;
    // Each case varies only the block length, the teacher and the venue. A teacher or venue of 0
    // means none, so its restriction grid is not consulted.
    int length;
    int teacher;
    int venue;
    V expected;
};
void PrintTo(const RestrictionCase& c, std::ostream* os) { *os << c.name; }

const RestrictionCase kRestrictions[] = {
    {"unmarked", [](WorkingSet&) {}, 1, 1, 1, V::Ok},
    {"preferred_marks_never_block",
     [](WorkingSet& ws) {
         // Preferred marks on all four owners at the judged slot never count as crosses.
         Mark(ws, ws.Class(1).restriction, kMon, 3, kPreferred);
         Mark(ws, ws.Subject(kPhysics).restriction, kMon, 3, kPreferred);
         Mark(ws, ws.Teacher(1).restriction, kMon, 3, kPreferred);
         Mark(ws, ws.Venue(1).restriction, kMon, 3, kPreferred);
     },
     1, 1, 1, V::Ok},
    {"class_cross", [](WorkingSet& ws) { Mark(ws, ws.Class(1).restriction, kMon, 3, kForbidden); }, 1, 1, 1,
     V::ClassRestricted},
    {"subject_cross", [](WorkingSet& ws) { Mark(ws, ws.Subject(kPhysics).restriction, kMon, 3, kForbidden); },
     1, 1, 1, V::SubjectRestricted},
    {"teacher_cross", [](WorkingSet& ws) { Mark(ws, ws.Teacher(1).restriction, kMon, 3, kForbidden); }, 1, 1,
     1, V::TeacherRestricted},
    {"teacher_cross_ignored_without_teacher",
     [](WorkingSet& ws) { Mark(ws, ws.Teacher(1).restriction, kMon, 3, kForbidden); }, 1, 0, 1, V::Ok},
    {"venue_cross", [](WorkingSet& ws) { Mark(ws, ws.Venue(1).restriction, kMon, 3, kForbidden); }, 1, 1, 1,
     V::VenueRestricted},
    {"venue_cross_ignored_without_venue",
     [](WorkingSet& ws) { Mark(ws, ws.Venue(1).restriction, kMon, 3, kForbidden); }, 1, 1, 0, V::Ok},
    {"class_before_teacher",
     [](WorkingSet& ws) {
         // The teacher is marked before the class, yet the class is reported: the check order, not
         // the marking order, decides.
         Mark(ws, ws.Teacher(1).restriction, kMon, 3, kForbidden);
         Mark(ws, ws.Class(1).restriction, kMon, 3, kForbidden);
     },
     1, 1, 1, V::ClassRestricted},
    {"other_position_cross_no_effect",
     [](WorkingSet& ws) { Mark(ws, ws.Class(1).restriction, kTue, 3, kForbidden); }, 1, 1, 1, V::Ok},
    {"block_second_period_cross",
     [](WorkingSet& ws) { Mark(ws, ws.Venue(1).restriction, kMon, 4, kForbidden); }, 2, 1, 1,
     V::VenueRestricted},
    {"block_first_period_decides",
     [](WorkingSet& ws) {
         // The teacher's cross at period 3 is found before the class's cross at period 4, because
         // the block is checked period by period.
         Mark(ws, ws.Teacher(1).restriction, kMon, 3, kForbidden);
         Mark(ws, ws.Class(1).restriction, kMon, 4, kForbidden);
     },
     2, 1, 1, V::TeacherRestricted},
};

class RestrictionsTest : public ::testing::TestWithParam<std::tuple<RestrictionCase, Impl>> {};

TEST_P(RestrictionsTest, Verdict) {
    const auto& [c, impl] = GetParam();
    WorkingSet ws = School();
    c.setup(ws);
    // The call passes venue before teacher, then physics and class 1, an order that differs from
    // the case's fields.
    const V got = impl == Impl::Indexed
                      ? CheckRestrictions(ws, kMon, 3, c.length, c.venue, c.teacher, kPhysics, 1)
                      : reference::CheckRestrictions(ws, kMon, 3, c.length, c.venue, c.teacher, kPhysics, 1);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, RestrictionsTest,
                         ::testing::Combine(::testing::ValuesIn(kRestrictions),
                                            ::testing::Values(Impl::Indexed, Impl::Reference)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ImplName(std::get<1>(info.param));
                         });

// ---- CheckVenueAdjustment ----------------------------------------------------------------------

struct AdjustCase {
    const char* name;
    std::function<void(WorkingSet&)> setup;
    // `mode` is one of the kVenue rule modes; day, period and week give the new lesson's position.
    int mode;
    int day, period;
    int week;
    V expected;
};
void PrintTo(const AdjustCase& c, std::ostream* os) { *os << c.name; }

// Class 1's maths uses venue 2 (capacity 1) by an odd/even rule. Main segment: periods 2..9.
const AdjustCase kAdjust[] = {
    {"second_lesson_not_blocked_by_first", [](WorkingSet& ws) { Put(ws, 1, Lesson(kMaths, 3, 2), kMon, 2); },
     kVenueOddLessons, kTue, 2, kEveryWeek, V::Ok},
    {"new_first_lesson_where_other_class_holds_venue",
     [](WorkingSet& ws) {
         // Class 1's Monday period 4 lesson holds venue 2 as lesson 1. A new lesson at Monday
         // period 2 becomes lesson 1 instead and needs venue 2, which class 2 holds there
         // (capacity 1).
         Put(ws, 1, Lesson(kMaths, 3, 2), kMon, 4);
         Put(ws, 2, Lesson(kChinese, 4, 2), kMon, 2);
     },
     kVenueOddLessons, kMon, 2, kEveryWeek, V::VenueAdjustConflict},
    {"renumbered_existing_lesson_meets_other_class",
     [](WorkingSet& ws) {
         Put(ws, 1, Lesson(kMaths, 3, 2), kMon, 4);
         Put(ws, 1, Lesson(kMaths, 3, 0), kTue, 4);
         Put(ws, 2, Lesson(kChinese, 4, 2), kTue, 4);
     },
     // New lesson on Monday period 2 makes Tuesday period 4 lesson 3, which needs the venue.
     kVenueOddLessons, kMon, 2, kEveryWeek, V::VenueAdjustConflict},
    {"even_numbered_target_needs_no_venue",
     [](WorkingSet& ws) {
         // Monday period 2 stays lesson 1; the new Tuesday lesson becomes lesson 2, even-numbered,
         // so class 2's use of venue 2 does not matter.
         Put(ws, 1, Lesson(kMaths, 3, 2), kMon, 2);
         Put(ws, 2, Lesson(kChinese, 4, 2), kTue, 2);
     },
     kVenueOddLessons, kTue, 2, kEveryWeek, V::Ok},
    {"even_mode_target_needs_venue",
     [](WorkingSet& ws) {
         // In even mode, the Monday lesson (number 1) needs no venue. The new Tuesday lesson
         // becomes number 2, needs venue 2 and meets class 2.
         Put(ws, 1, Lesson(kMaths, 3, 0), kMon, 2);
         Put(ws, 2, Lesson(kChinese, 4, 2), kTue, 2);
     },
     kVenueEvenLessons, kTue, 2, kEveryWeek, V::VenueAdjustConflict},
    {"opposite_week_use_not_counted",
     [](WorkingSet& ws) { Put(ws, 2, Lesson(kChinese, 4, 2, kEvenWeeks), kMon, 2); }, kVenueOddLessons, kMon,
     2, kOddWeeks, V::Ok},
    // Monday 4 holds the venue beside class 2 already (a hand edit's doing); the new lesson leaves
    // it the first lesson, with its venue, so nothing changes there.
    {"lesson_keeping_the_venue_it_holds_is_not_judged_again",
     [](WorkingSet& ws) {
         Put(ws, 1, Lesson(kMaths, 3, 2), kMon, 4);
         Put(ws, 2, Lesson(kChinese, 4, 2), kMon, 4);
     },
     kVenueOddLessons, kTue, 2, kEveryWeek, V::Ok},
    {"every_lesson_mode_never_conflicts", [](WorkingSet& ws) { Put(ws, 2, Lesson(kChinese, 4, 2), kMon, 2); },
     kVenueEveryLesson, kMon, 2, kEveryWeek, V::Ok},
    {"outside_range_not_walked", [](WorkingSet& ws) { Put(ws, 2, Lesson(kChinese, 4, 2), kMon, 10); },
     kVenueOddLessons, kMon, 10, kEveryWeek, V::Ok},
};

class VenueAdjustmentTest : public ::testing::TestWithParam<std::tuple<AdjustCase, Impl>> {};

TEST_P(VenueAdjustmentTest, Verdict) {
    const auto& [c, impl] = GetParam();
    WorkingSet ws = School();
    c.setup(ws);
    // Period 2 lies in the main segment (periods 2 to 9), so numbering runs only over lessons
    // inside that range. Period 10 in the last case falls outside it.
    const PeriodRange range = SegmentOfPeriod(ws, 2).range;
    const V got =
        impl == Impl::Indexed
            ? CheckVenueAdjustment(ws, c.day, c.period, 1, kMaths, 3, 2, c.week, c.mode, range)
            : reference::CheckVenueAdjustment(ws, c.day, c.period, 1, kMaths, 3, 2, c.week, c.mode, range);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, VenueAdjustmentTest,
                         ::testing::Combine(::testing::ValuesIn(kAdjust),
                                            ::testing::Values(Impl::Indexed, Impl::Reference)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ImplName(std::get<1>(info.param));
                         });

// ---- JudgePlacement: every check runs, the last failing one is reported -----------------------

struct JudgeCase {
    const char* name;
    std::function<void(WorkingSet&)> setup;
    V expected;
};
void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

// Plan row 1: class 1, maths, teacher 3, 5 main-segment lessons; judged at Monday period 3.
const JudgeCase kJudge[] = {
    {"all_pass", [](WorkingSet&) {}, V::Ok},
    {"plan_done", [](WorkingSet& ws) { ws.plan[0].executed[kSegMain] = 5; }, V::PlanDone},
    {"nothing_planned_in_segment", [](WorkingSet& ws) { ws.plan[0].planned[kSegMain] = 0; }, V::PlanDone},
    {"restriction_beats_plan_done",
     [](WorkingSet& ws) {
         // The plan is used up, and teacher 3 is also crossed here. The restriction check runs
         // after the plan check, so its verdict is reported.
         ws.plan[0].executed[kSegMain] = 5;
         Mark(ws, ws.Teacher(3).restriction, kMon, 3, kForbidden);
     },
     V::TeacherRestricted},
    {"occupancy_beats_restriction",
     [](WorkingSet& ws) {
         // Plan done, class crossed, and teacher 3 busy in class 2: occupancy runs after
         // restrictions, so TeacherBusy is the last failure.
         ws.plan[0].executed[kSegMain] = 5;
         Mark(ws, ws.Class(1).restriction, kMon, 3, kForbidden);
         Put(ws, 2, Lesson(kChinese, 3));
     },
     V::TeacherBusy},
    {"venue_adjustment_beats_all",
     [](WorkingSet& ws) {
         // Every check fails here. The new maths lesson would be class 1's first and need venue 2,
         // which class 2 holds, so the venue adjustment, checked last, is reported.
         ws.venueRules = {{1, kMaths, 2, kVenueOddLessons}};
         ws.plan[0].executed[kSegMain] = 5;
         Mark(ws, ws.Venue(2).restriction, kMon, 3, kForbidden);
         Put(ws, 1, Lesson(kPhysics, 1));
         Put(ws, 2, Lesson(kChinese, 4, 2));
     },
     V::VenueAdjustConflict},
    {"venue_rule_venue_is_checked",
     [](WorkingSet& ws) {
         // With an every-lesson rule, the rule's venue 2 is the one checked for capacity, and
         // class 2 already fills it.
         ws.venueRules = {{1, kMaths, 2, kVenueEveryLesson}};
         Put(ws, 2, Lesson(kChinese, 4, 2));
     },
     V::VenueFull},
    {"odd_even_rule_skips_capacity",
     [](WorkingSet& ws) {
         // Monday period 2 is lesson 1 and holds venue 2. The new Monday period 3 lesson is lesson
         // 2, needing no venue, so class 2's use of venue 2 is not judged.
         ws.venueRules = {{1, kMaths, 2, kVenueOddLessons}};
         Put(ws, 1, Lesson(kMaths, 3, 2), kMon, 2);
         Put(ws, 2, Lesson(kChinese, 4, 2));
     },
     V::Ok},
    {"combined_group_found_from_plan_row",
     [](WorkingSet& ws) {
         // No group is passed to JudgePlacement; class 1's maths with teacher 3 is found in group
         // G from the plan row, so teacher 3's lesson in class 2 is the same lesson.
         ws.combined = {{"G", 1, kMaths, 3}, {"G", 2, kMaths, 3}};
         Put(ws, 2, Lesson(kMaths, 3));
     },
     V::Ok},
};

class JudgePlacementTest : public ::testing::TestWithParam<std::tuple<JudgeCase, Impl>> {};

TEST_P(JudgePlacementTest, LastFailingVerdict) {
    const auto& [c, impl] = GetParam();
    WorkingSet ws = School();
    // Plan row 1 is `ws.plan[0]`. Adding it before setup lets the cases edit its counters.
    AddPlan(ws, 1, kMaths, 3);
    c.setup(ws);
    const V got =
        impl == Impl::Indexed ? JudgePlacement(ws, 1, kMon, 3) : reference::JudgePlacement(ws, 1, kMon, 3);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, JudgePlacementTest,
                         ::testing::Combine(::testing::ValuesIn(kJudge),
                                            ::testing::Values(Impl::Indexed, Impl::Reference)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ImplName(std::get<1>(info.param));
                         });

// ---- CheckSwap -----------------------------------------------------------------------------------

struct SwapCase {
    const char* name;
    std::function<void(WorkingSet&)> setup;
    // Codes 1 to 9 report the source lesson's failure at the target (class restricted 1, subject
    // 2, teacher 3, venue 4, teacher busy 6, excluded 7, venue full 8, venue adjustment 9). Codes
    // 10 to 18 report the same failures for the target lesson at the source; 0 means allowed.
    int code;
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

// Class 1 exchanges Monday period 3 (A) with Tuesday period 5 (B).
const SwapCase kSwap[] = {
    {"lesson_to_empty_cell", [](WorkingSet& ws) { Put(ws, 1, Lesson(kMaths, 3)); }, 0},
    {"source_teacher_busy_at_target",
     [](WorkingSet& ws) {
         // Teacher 3 already teaches class 2 at the target, so the source maths lesson cannot move
         // there: 6.
         Put(ws, 1, Lesson(kMaths, 3));
         Put(ws, 2, Lesson(kMaths, 3), kTue, 5);
     },
     6},
    {"source_subject_restricted_at_target",
     [](WorkingSet& ws) {
         Put(ws, 1, Lesson(kMaths, 3));
         Mark(ws, ws.Subject(kMaths).restriction, kTue, 5, kForbidden);
     },
     2},
    {"target_lesson_class_restricted_at_source",
     [](WorkingSet& ws) {
         // No source lesson; the target's 语文 lesson would land on class 1's cross at Monday period
         // 3: 1 + 9 = 10.
         Put(ws, 1, Lesson(kChinese, 4), kTue, 5);
         Mark(ws, ws.Class(1).restriction, kMon, 3, kForbidden);
     },
     10},
    {"target_teacher_excluded_at_source",
     [](WorkingSet& ws) {
         // Moving the 语文 lesson (teacher 4) to Monday period 3 puts it beside teacher 5 in class
         // 3, and the two are excluded: 7 + 9 = 16.
         ws.exclusions = {{4, 5}};
         Put(ws, 1, Lesson(kChinese, 4), kTue, 5);
         Put(ws, 3, Lesson(kPhysics, 5));
     },
     16},
    {"source_checked_before_target",
     [](WorkingSet& ws) {
         // Both directions fail on a teacher cross. The source lesson is judged first, so 3 rather
         // than 12 is reported.
         Put(ws, 1, Lesson(kMaths, 3));
         Put(ws, 1, Lesson(kChinese, 4), kTue, 5);
         Mark(ws, ws.Teacher(3).restriction, kTue, 5, kForbidden);
         Mark(ws, ws.Teacher(4).restriction, kMon, 3, kForbidden);
     },
     3},
    {"restriction_before_occupancy_within_a_lesson",
     [](WorkingSet& ws) {
         // The rule gives the maths lesson venue 1, which is crossed at the target, where teacher
         // 3 is also busy. Within one lesson, the restriction (4) is reported before occupancy
         // (6).
         Put(ws, 1, Lesson(kMaths, 3));
         Put(ws, 2, Lesson(kMaths, 3), kTue, 5);
         Mark(ws, ws.Venue(1).restriction, kTue, 5, kForbidden);
         ws.venueRules = {{1, kMaths, 1, kVenueEveryLesson}};
     },
     4},
    {"second_source_lesson_fails",
     [](WorkingSet& ws) {
         // Cell A holds two lessons. The odd-week maths fits at the target, but the even-week 语文
         // with teacher 4 meets teacher 4's every-week lesson in class 2: 6.
         Put(ws, 1, Lesson(kMaths, 3, 0, kOddWeeks));
         Put(ws, 1, Lesson(kChinese, 4, 0, kEvenWeeks));
         Put(ws, 2, Lesson(kPhysics, 4, 2), kTue, 5);
     },
     6},
    {"source_venue_full_at_target",
     [](WorkingSet& ws) {
         // The rule sends the maths lesson to venue 2, and class 2 fills venue 2 at the target: 8.
         ws.venueRules = {{1, kMaths, 2, kVenueEveryLesson}};
         Put(ws, 1, Lesson(kMaths, 3, 2));
         Put(ws, 2, Lesson(kPhysics, 1, 2), kTue, 5);
     },
     8},
    {"target_venue_adjustment_at_source",
     [](WorkingSet& ws) {
         // The target's maths lesson moved to Monday would remain class 1's first lesson, keeping
         // venue 2, which class 2 holds there: 9 + 9 = 18.
         ws.venueRules = {{1, kMaths, 2, kVenueOddLessons}};
         Put(ws, 1, Lesson(kMaths, 3, 2), kTue, 5);
         Put(ws, 2, Lesson(kPhysics, 1, 2));
     },
     18},
};

class SwapTest : public ::testing::TestWithParam<std::tuple<SwapCase, Impl>> {};

TEST_P(SwapTest, CodeAndCellsRestored) {
    const auto& [c, impl] = GetParam();
    WorkingSet ws = School();
    c.setup(ws);
    // The grid is copied so that the test can require the check to leave every cell as it was.
    const KBGrid before = ws.grid;
    // Periods 3 and 5 both lie in the main segment, so one range covers both ends of the swap.
    const PeriodRange range = SegmentOfPeriod(ws, 3).range;
    const SwapVerdict got = impl == Impl::Indexed ? CheckSwap(ws, 1, kMon, 3, kTue, 5, range)
                                                  : reference::CheckSwap(ws, 1, kMon, 3, kTue, 5, range);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.Allowed(), c.code == 0);
    // After the check, the cells must be equal to the copy and the grid's index must agree with
    // them. Class 1 must not be marked as changed.
    EXPECT_TRUE(ws.grid == before);
    EXPECT_TRUE(ws.grid.IndexConsistent());
    EXPECT_FALSE(ws.Class(1).changed);
}

INSTANTIATE_TEST_SUITE_P(All, SwapTest,
                         ::testing::Combine(::testing::ValuesIn(kSwap),
                                            ::testing::Values(Impl::Indexed, Impl::Reference)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ImplName(std::get<1>(info.param));
                         });

// ---- Messages ------------------------------------------------------------------------------------

TEST(MessagesTest, VerdictAndSwapWords) {
    EXPECT_EQ(VerdictMessage(V::Ok), "");
    EXPECT_EQ(VerdictMessage(V::PlanDone), "该课程此时段教学计划已经执行完成！");
    EXPECT_EQ(VerdictMessage(V::VenueFull), "该位置场地容量冲突，不能排课！");
    EXPECT_EQ(VerdictMessage(V::VenueAdjustConflict), "该位置场地调整冲突，不能排课！");
    EXPECT_EQ(SwapMessage(0), "");
    EXPECT_EQ(SwapMessage(1), "源位置调到目标位置后班级受限，不能调课！");
    EXPECT_EQ(SwapMessage(9), "源位置调到目标位置后场地调整冲突，不能调课！");
    EXPECT_EQ(SwapMessage(15), "目标位置调到源位置后教师有课，不能调课！");
    EXPECT_EQ(SwapMessage(17), "目标位置调到源位置后场地容量冲突，不能调课！");
    // Every code from 1 to 18 has its own message.
    for (int code = 1; code <= 18; ++code) EXPECT_FALSE(SwapMessage(code).empty()) << code;
    // The same verdict gives 7 for the source side and 16 for the target side, 9 apart.
    EXPECT_EQ(SwapCode(V::TeacherExcluded, false), 7);
    EXPECT_EQ(SwapCode(V::TeacherExcluded, true), 16);
}

}  // namespace
}  // namespace kelvora
