/*
 * Each case in the first table starts from the same small school, puts lessons straight into the
 * grid and edits rules or counters. It then requires the set of breach kinds that AuditTimetable
 * reports to equal the expected set exactly. A seeded test places random hand lessons, only where
 * JudgePlacement answers Ok, and audits after each one. The audit may then report nothing except
 * hand lessons standing apart from their combined group or second teacher. A last test checks that
 * a finding's text names the time, the lessons and the rule.
 */
#include "engine/audit/audit.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/rules/checks.h"
#include "engine/edits/hand_edits.h"
#include "engine/random_school.h"
#include "engine/school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;
using test::Mark;

// Days are numbered so that Monday is day 2; period 3 of the default layout lies in the morning.
constexpr int kMon = 2, kTue = 3;

// `setup` edits a fresh school. `expected` is a set, so only which breach kinds appear is
// compared, not how many findings there are or their order.
struct AuditCase {
    const char* name;
    std::function<void(WorkingSet&)> setup;
    std::set<Breach> expected;
};
void PrintTo(const AuditCase& c, std::ostream* os) { *os << c.name; }

// Append adds an entry to a cell without removing what is there, so several cases stack two
// lessons in one cell to make them meet.
void Put(WorkingSet& ws, int klass, LessonEntry e, int day = kMon, int period = 3) {
    ws.grid.Append(day, period, klass, e);
}

// 3 classes, 6 teachers, 4 subjects, venue 1 capacity 2, venue 2 capacity 1. Default layout:
// early 1, morning 2..5, afternoon 6..9, evening 10..11.
const AuditCase kCases[] = {
    {"odd_even_sharing_is_clean",
     [](WorkingSet& ws) {
         // Lesson's first four arguments are subject, teacher, venue (0 for none) and weeks. One
         // odd-week and one even-week lesson never meet, so sharing the class's cell is allowed.
         Put(ws, 1, Lesson(1, 1, 0, kOddWeeks));
         Put(ws, 1, Lesson(2, 2, 0, kEvenWeeks));
     },
     {}},
    {"two_teachers_of_one_subject_is_clean",
     [](WorkingSet& ws) {
         Put(ws, 1, Lesson(1, 1));
         Put(ws, 1, Lesson(1, 2));
     },
     {}},
    {"two_every_week_subjects_share_a_cell",
     [](WorkingSet& ws) {
         Put(ws, 1, Lesson(1, 1));
         Put(ws, 1, Lesson(2, 2));
     },
     {Breach::ClassSharing}},
    {"teacher_in_two_classes",
     [](WorkingSet& ws) {
         Put(ws, 1, Lesson(1, 1));
         Put(ws, 2, Lesson(2, 1));
     },
     {Breach::TeacherDoubleBooked}},
    {"teacher_odd_and_even_in_two_classes_is_clean",
     [](WorkingSet& ws) {
         Put(ws, 1, Lesson(1, 1, 0, kOddWeeks));
         Put(ws, 2, Lesson(1, 1, 0, kEvenWeeks));
     },
     {}},
    {"combined_group_lesson_is_clean",
     [](WorkingSet& ws) {
         // Group G holds teacher 3's subject-3 lesson in both class 1 and class 2, so the two
         // entries are one combined lesson, not a double booking.
         ws.combined = {{"G", 1, 3, 1}, {"G", 2, 3, 1}};
         Put(ws, 1, Lesson(3, 1));
         Put(ws, 2, Lesson(3, 1));
     },
     {}},
    {"excluded_teachers_at_one_time",
     [](WorkingSet& ws) {
         // The excluded pair is stored as (2, 1). Odd and even weeks do not separate the two
         // teachers, unlike the plain double-booking case above.
         ws.exclusions = {{2, 1}};
         Put(ws, 1, Lesson(1, 1, 0, kOddWeeks));
         Put(ws, 2, Lesson(1, 2, 0, kEvenWeeks));
     },
     {Breach::TeacherExcluded}},
    {"venue_over_capacity",
     [](WorkingSet& ws) {
         // Venue 2 holds one class: the every-week lesson already uses it in odd weeks, so the
         // odd-week lesson makes two.
         Put(ws, 1, Lesson(1, 1, 2));
         Put(ws, 2, Lesson(1, 2, 2, kOddWeeks));
     },
     {Breach::VenueOverCapacity}},
    {"venue_in_opposite_weeks_is_clean",
     [](WorkingSet& ws) {
         // Each week sees one user of venue 2, so its capacity of 1 holds.
         Put(ws, 1, Lesson(1, 1, 2, kEvenWeeks));
         Put(ws, 2, Lesson(1, 2, 2, kOddWeeks));
     },
     {}},
    {"venue_capacity_2_with_two_classes_is_clean",
     [](WorkingSet& ws) {
         // Venue 1 takes two classes at once, so two every-week users fill it without exceeding
         // it.
         Put(ws, 1, Lesson(1, 1, 1));
         Put(ws, 2, Lesson(1, 2, 1));
     },
     {}},
    {"lessons_on_crosses",
     [](WorkingSet& ws) {
         // One lesson sits on a cross in each of the four restriction grids, and each owner gives
         // its own breach kind.
         Put(ws, 1, Lesson(1, 1, 1));
         Mark(ws, ws.Class(1).restriction, kMon, 3, kForbidden);
         Mark(ws, ws.Subject(1).restriction, kMon, 3, kForbidden);
         Mark(ws, ws.Teacher(1).restriction, kMon, 3, kForbidden);
         Mark(ws, ws.Venue(1).restriction, kMon, 3, kForbidden);
     },
     {Breach::ClassRestricted, Breach::SubjectRestricted, Breach::TeacherRestricted,
      Breach::VenueRestricted}},
    {"preferred_marks_are_clean",
     [](WorkingSet& ws) {
         Put(ws, 1, Lesson(1, 1, 1));
         Mark(ws, ws.Class(1).restriction, kMon, 3, kPreferred);
         Mark(ws, ws.Teacher(1).restriction, kMon, 3, kPreferred);
     },
     {}},
    {"automatic_block_whole_is_clean",
     [](WorkingSet& ws) {
         // The last three Lesson arguments are 0 here, then block length 2 and the part number, so
         // parts 1 and 2 lie on adjacent periods 3 and 4.
         Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 1), kMon, 3);
         Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 2), kMon, 4);
     },
     {}},
    {"automatic_block_missing_second_period",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 1), kMon, 3); },
     {Breach::BrokenBlock}},
    {"automatic_block_across_lunch",
     [](WorkingSet& ws) {
         // Periods 5 and 6 are adjacent in number, but 5 ends the morning and 6 starts the
         // afternoon, so the block is broken.
         Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 1), kMon, 5);
         Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 2), kMon, 6);
     },
     {Breach::BrokenBlock}},
    {"hand_made_part_of_block_is_exempt",
     [](WorkingSet& ws) { Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 1, 2, 2), kMon, 3); },
     {}},
    {"odd_even_venue_numbering_kept_is_clean",
     [](WorkingSet& ws) {
         // The rule sends class 1's subject-1 lessons to venue 2 by their numbering. Monday's
         // lesson is number 1 and holds the venue, while Tuesday's number 2 goes without it.
         ws.venueRules = {{1, 1, 2, kVenueOddLessons}};
         Put(ws, 1, Lesson(1, 1, 2), kMon, 3);
         Put(ws, 1, Lesson(1, 1, 0), kTue, 3);
     },
     {}},
    {"odd_even_venue_numbering_broken",
     [](WorkingSet& ws) {
         ws.venueRules = {{1, 1, 2, kVenueOddLessons}};
         Put(ws, 1, Lesson(1, 1, 2), kMon, 3);
         Put(ws, 1, Lesson(1, 1, 2), kTue, 3);
     },
     {Breach::VenueNumbering}},
    {"counts_match_grid",
     [](WorkingSet& ws) {
         // Plan row for class 1, subject 1, teacher 1. The three counters match the grid: period 1
         // counts in the first slot, and the hand-flagged lesson at period 3 counts in the second
         // slot of both executed and manual.
         AddPlan(ws, 1, 1, 1);
         ws.plan[0].executed = {1, 1, 0};
         ws.plan[0].manual = {0, 1, 0};
         Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 0), kMon, 1);
         Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 1), kMon, 3);
     },
     {}},
    {"executed_count_without_lesson",
     [](WorkingSet& ws) {
         // The counter claims a lesson that the grid does not hold.
         AddPlan(ws, 1, 1, 1);
         ws.plan[0].executed = {0, 1, 0};
     },
     {Breach::CountMismatch}},
    {"manual_count_of_automatic_lesson",
     [](WorkingSet& ws) {
         // The lesson's fifth argument is 0, so it is automatic, yet the manual counter says one
         // hand lesson.
         AddPlan(ws, 1, 1, 1);
         ws.plan[0].executed = {0, 1, 0};
         ws.plan[0].manual = {0, 1, 0};
         Put(ws, 1, Lesson(1, 1, 0, kEveryWeek, 0));
     },
     {Breach::CountMismatch}},
};

class AuditTest : public ::testing::TestWithParam<AuditCase> {};

TEST_P(AuditTest, FindsExactlyTheBrokenRules) {
    WorkingSet ws = MakeSchool(3, 6, 4, {2, 1});
    GetParam().setup(ws);
    std::set<Breach> found;
    std::string described;
    // `described` collects every finding's text so that a failed comparison shows what the audit
    // actually said.
    for (const Finding& f : AuditTimetable(ws)) {
        found.insert(f.breach);
        described += f.Describe() + "\n";
    }
    EXPECT_EQ(found, GetParam().expected) << described;
}

INSTANTIATE_TEST_SUITE_P(All, AuditTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hand placements that the checks accept never break a rule the audit knows, whatever the rules,
// except that a hand lesson may stand apart from its combined group or second teacher (placing by
// hand does not judge those): the audit then names it as the user's own breach.
std::vector<Finding> BeyondTheHandsChoice(std::vector<Finding> findings) {
    // Only hand findings of these two kinds are dropped; the same kinds on automatic lessons are
    // still reported.
    std::erase_if(findings, [](const Finding& f) {
        return f.byHand && (f.breach == Breach::GroupApart || f.breach == Breach::PartnerApart);
    });
    return findings;
}

class AuditOfAcceptedPlacementsTest : public ::testing::TestWithParam<int> {};

TEST_P(AuditOfAcceptedPlacementsTest, JudgedHandPlacementsAreClean) {
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    WorkingSet ws = test::RandomSchool(rng, false);
    // With every counter zeroed, the audit must first find nothing. Any later finding then comes
    // from the hand placements alone.
    for (PlanRow& r : ws.plan) r.executed = r.manual = {0, 0, 0};
    const std::vector<Finding> none = AuditTimetable(ws);
    ASSERT_TRUE(none.empty()) << none.front().Describe();
    int placed = 0;
    // Plan rows are numbered from 1 and days from 2 (Monday), and Uniform draws from both bounds
    // inclusive. Refused positions are skipped, so fewer than 600 lessons may be placed.
    for (int attempt = 0; attempt < 600; ++attempt) {
        const int planRow = test::Uniform(rng, 1, static_cast<int>(ws.plan.size()));
        const int day = test::Uniform(rng, 2, ws.format.LastDay());
        const int period = test::Uniform(rng, 1, ws.format.PeriodCount());
        if (JudgePlacement(ws, planRow, day, period) != PlacementVerdict::Ok) continue;
        PlaceHandLesson(ws, planRow, day, period);
        ++placed;
        const std::vector<Finding> findings = BeyondTheHandsChoice(AuditTimetable(ws));
        ASSERT_TRUE(findings.empty()) << "after placing plan row " << planRow << " at day " << day
                                      << " period " << period << ": " << findings.front().Describe() << "\n"
                                      << test::Dump(ws);
    }
    // If no attempt was accepted, the loop checked nothing, so the test fails instead.
    EXPECT_GT(placed, 0);
}

// Range excludes its end, so this runs seeds 1 to 30.
INSTANTIATE_TEST_SUITE_P(Seeds, AuditOfAcceptedPlacementsTest, ::testing::Range(1, 31));

}  // namespace
}  // namespace kelvora

namespace kelvora {
namespace {

// The audit's findings in a timetabler's words: when, which lessons, what is wrong.
TEST(AuditText, NamesTheLessonsAndTheBrokenRule) {
    WorkingSet ws = test::MakeSchool(3, 6, 4, {2, 1});
    // Teacher 1 teaches class 1 and class 2 on Tuesday (day 3) at period 3, which makes a double
    // booking whose text the test reads.
    ws.grid.Append(kTue, 3, 1, test::Lesson(1, 1));
    ws.grid.Append(kTue, 3, 2, test::Lesson(2, 1));
    const auto findings = AuditTimetable(ws);
    ASSERT_FALSE(findings.empty());
    const std::string text = FindingText(ws, findings.front());
    EXPECT_NE(text.find("周二第3节"), std::string::npos) << text;
    EXPECT_NE(text.find(ws.Class(1).name), std::string::npos) << text;
    EXPECT_NE(text.find(ws.Teacher(1).name), std::string::npos) << text;
    EXPECT_NE(text.find("教师同时在" + ws.Class(2).name + "上课"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelvora
