// The audit's rules one at a time, on small hand-made timetables: each case shows one fault (or
// the allowed neighbour of one) with the settings and options it needs. Linked against the audit
// and the model only.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/audit/audit.h"
#include "engine/school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;
using test::Mark;

constexpr int kMon = 2, kTue = 3, kWed = 4, kThu = 5;
constexpr int kAuto = 0, kHand = 1;

ScheduleSettings Strict() {
    ScheduleSettings s;
    for (int* v : s.Values()) *v = 1;
    return s;
}

struct RuleCase {
    const char* name;
    std::function<void(WorkingSet&)> setup;
    ScheduleSettings settings;
    AuditOptions options;
    std::set<Breach> expected;
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

void Put(WorkingSet& ws, int klass, int day, int period, LessonEntry e) {
    ws.grid.Append(day, period, klass, e);
}
LessonEntry Auto(int subject, int teacher, int venue = 0, int week = kEveryWeek, int length = 1,
                 int pos = 1) {
    return Lesson(subject, teacher, venue, week, kAuto, length, pos);
}

AuditOptions SideBySide() {
    AuditOptions o;
    o.sideBySide = true;
    return o;
}
AuditOptions Completeness() {
    AuditOptions o;
    o.completeness = true;
    return o;
}

// 4 classes (one grade unless a case moves one), 6 teachers, 4 subjects, venue 1 capacity 2,
// venue 2 capacity 1. Periods: early 1, morning 2..5, afternoon 6..9, evening 10..11.
const RuleCase kCases[] = {
    {"block_in_its_part_of_the_day_is_clean",
     [](WorkingSet& ws) {
         ws.consecutive = {{1, 1, 2, 1, "上午"}};
         Put(ws, 1, kMon, 2, Auto(1, 1, 0, kEveryWeek, 2, 1));
         Put(ws, 1, kMon, 3, Auto(1, 1, 0, kEveryWeek, 2, 2));
     },
     {},
     {},
     {}},
    {"morning_block_in_the_afternoon",
     [](WorkingSet& ws) {
         ws.consecutive = {{1, 1, 2, 1, "上午"}};
         Put(ws, 1, kMon, 6, Auto(1, 1, 0, kEveryWeek, 2, 1));
         Put(ws, 1, kMon, 7, Auto(1, 1, 0, kEveryWeek, 2, 2));
     },
     {},
     {},
     {Breach::OutsideConsecutiveRange}},
    {"afternoon_block_in_the_morning",
     [](WorkingSet& ws) {
         ws.consecutive = {{1, 1, 2, 1, "下午"}};
         Put(ws, 1, kMon, 4, Auto(1, 1, 0, kEveryWeek, 2, 1));
         Put(ws, 1, kMon, 5, Auto(1, 1, 0, kEveryWeek, 2, 2));
     },
     {},
     {},
     {Breach::OutsideConsecutiveRange}},
    {"automatic_lessons_side_by_side",
     [](WorkingSet& ws) {
         Put(ws, 1, kMon, 3, Auto(1, 1));
         Put(ws, 1, kMon, 4, Auto(1, 1));
     },
     {},
     SideBySide(),
     {Breach::NextToSameLesson}},
    {"automatic_lesson_next_to_a_hand_lesson",
     [](WorkingSet& ws) {
         Put(ws, 1, kMon, 3, Lesson(1, 1));
         Put(ws, 1, kMon, 4, Auto(1, 1));
     },
     {},
     SideBySide(),
     {Breach::NextToSameLesson}},
    {"side_by_side_across_lunch_is_clean",
     [](WorkingSet& ws) {
         Put(ws, 1, kMon, 5, Auto(1, 1));
         Put(ws, 1, kMon, 6, Auto(1, 1));
     },
     {},
     SideBySide(),
     {}},
    {"hand_lessons_side_by_side_are_clean",
     [](WorkingSet& ws) {
         Put(ws, 1, kMon, 3, Lesson(1, 1));
         Put(ws, 1, kMon, 4, Lesson(1, 1));
     },
     {},
     SideBySide(),
     {}},
    {"side_by_side_not_asked",
     [](WorkingSet& ws) {
         Put(ws, 1, kMon, 3, Auto(1, 1));
         Put(ws, 1, kMon, 4, Auto(1, 1));
     },
     {},
     {},
     {}},
    {"combined_group_apart",
     [](WorkingSet& ws) {
         ws.combined = {{"G", 1, 3, 1}, {"G", 2, 3, 1}};
         Put(ws, 1, kMon, 3, Auto(3, 1));
         Put(ws, 2, kTue, 3, Auto(3, 1));
     },
     {},
     {},
     {Breach::GroupApart}},
    {"combined_group_with_fewer_lessons_elsewhere_is_clean",
     [](WorkingSet& ws) {
         ws.combined = {{"G", 1, 3, 1}, {"G", 2, 3, 1}};
         Put(ws, 1, kMon, 3, Auto(3, 1));
         Put(ws, 1, kTue, 3, Auto(3, 1));
         Put(ws, 2, kMon, 3, Auto(3, 1));
     },
     {},
     {},
     {}},
    // Combined classes are taught together whoever placed the lessons: two hand lessons apart
    // break the rule as two automatic ones do.
    {"combined_group_hand_lessons_apart",
     [](WorkingSet& ws) {
         ws.combined = {{"G", 1, 3, 1}, {"G", 2, 3, 1}};
         Put(ws, 1, kMon, 3, Lesson(3, 1));
         Put(ws, 2, kTue, 3, Lesson(3, 1));
     },
     {},
     {},
     {Breach::GroupApart}},
    // Three classes with two lessons each, meeting only in pairs: every class meets some other
    // class at every lesson, yet the group never meets as one.
    {"combined_group_of_three_meeting_in_pairs",
     [](WorkingSet& ws) {
         ws.combined = {{"G", 1, 3, 1}, {"G", 2, 3, 1}, {"G", 3, 3, 1}};
         Put(ws, 1, kMon, 3, Auto(3, 1));
         Put(ws, 2, kMon, 3, Auto(3, 1));
         Put(ws, 2, kTue, 3, Auto(3, 1));
         Put(ws, 3, kTue, 3, Auto(3, 1));
         Put(ws, 3, kWed, 3, Auto(3, 1));
         Put(ws, 1, kWed, 3, Auto(3, 1));
     },
     {},
     {},
     {Breach::GroupApart}},
    {"combined_group_of_three_together_is_clean",
     [](WorkingSet& ws) {
         ws.combined = {{"G", 1, 3, 1}, {"G", 2, 3, 1}, {"G", 3, 3, 1}};
         for (const int c : {1, 2, 3})
             for (const int d : {kMon, kWed})
                 Put(ws, c, d, 3, Lesson(3, 1, 0, kEveryWeek, c == 2 ? kHand : kAuto));
     },
     {},
     {},
     {}},
    // While a class still has lessons to place (its plan asks for two), one lesson of the other
    // class standing alone can still be joined.
    {"combined_group_lesson_that_can_still_be_joined_is_clean",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 3, 1, kEveryWeek, {0, 2, 0});
         AddPlan(ws, 2, 3, 1, kEveryWeek, {0, 2, 0});
         ws.combined = {{"G", 1, 3, 1}, {"G", 2, 3, 1}};
         Put(ws, 1, kMon, 3, Lesson(3, 1));
         Put(ws, 2, kTue, 3, Lesson(3, 1));
         ws.plan[0].executed = ws.plan[0].manual = ws.plan[1].executed = ws.plan[1].manual = {0, 1, 0};
     },
     {},
     {},
     {}},
    {"second_teacher_hand_lessons_apart",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 2, 1, kEveryWeek, {0, 1, 0});
         AddPlan(ws, 1, 2, 2, kEveryWeek, {0, 1, 0});
         ws.plan[0].executed = ws.plan[1].executed = ws.plan[0].manual = ws.plan[1].manual = {0, 1, 0};
         Put(ws, 1, kMon, 3, Lesson(2, 1));
         Put(ws, 1, kTue, 3, Lesson(2, 2));
     },
     {},
     {},
     {Breach::PartnerApart}},
    {"second_teacher_apart",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 2, 1, kEveryWeek, {0, 1, 0});
         AddPlan(ws, 1, 2, 2, kEveryWeek, {0, 1, 0});
         ws.plan[0].executed = ws.plan[1].executed = {0, 1, 0};
         Put(ws, 1, kMon, 3, Auto(2, 1));
         Put(ws, 1, kTue, 3, Auto(2, 2));
     },
     {},
     {},
     {Breach::PartnerApart}},
    {"second_teacher_together_is_clean",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 2, 1, kEveryWeek, {0, 1, 0});
         AddPlan(ws, 1, 2, 2, kEveryWeek, {0, 1, 0});
         ws.plan[0].executed = ws.plan[1].executed = {0, 1, 0};
         Put(ws, 1, kMon, 3, Auto(2, 1));
         Put(ws, 1, kMon, 3, Auto(2, 2));
     },
     {},
     {},
     {}},
    // Class 2's first lesson comes after class 1's second: a whole lesson behind.
    {"parallel_class_a_lesson_behind",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 2, 0});
         AddPlan(ws, 2, 1, 1, kEveryWeek, {0, 2, 0});
         ws.plan[0].executed = ws.plan[1].executed = {0, 2, 0};
         Put(ws, 1, kMon, 3, Auto(1, 1));
         Put(ws, 1, kTue, 3, Auto(1, 1));
         Put(ws, 2, kWed, 3, Auto(1, 1));
         Put(ws, 2, kThu, 3, Auto(1, 1));
     },
     Strict(),
     {},
     {Breach::ProgressBehind}},
    {"parallel_classes_in_step_are_clean",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 2, 0});
         AddPlan(ws, 2, 1, 1, kEveryWeek, {0, 2, 0});
         ws.plan[0].executed = ws.plan[1].executed = {0, 2, 0};
         Put(ws, 1, kMon, 3, Auto(1, 1));
         Put(ws, 2, kMon, 5, Auto(1, 1));
         Put(ws, 1, kWed, 3, Auto(1, 1));
         Put(ws, 2, kTue, 3, Auto(1, 1));
     },
     Strict(),
     {},
     {}},
    // Two single lessons that meet only across the lunch break are two lessons, not one: class 1
    // has had both by Monday afternoon, class 2 has its first on Tuesday.
    {"singles_either_side_of_lunch_are_two_lessons",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 2, 0});
         AddPlan(ws, 2, 1, 1, kEveryWeek, {0, 2, 0});
         ws.plan[0].executed = ws.plan[1].executed = {0, 2, 0};
         Put(ws, 1, kMon, 5, Auto(1, 1));
         Put(ws, 1, kMon, 6, Auto(1, 1));
         Put(ws, 2, kTue, 3, Auto(1, 1));
         Put(ws, 2, kWed, 3, Auto(1, 1));
     },
     Strict(),
     {},
     {Breach::ProgressBehind}},
    {"a_lesson_behind_with_progress_preferred_only",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 2, 0});
         AddPlan(ws, 2, 1, 1, kEveryWeek, {0, 2, 0});
         ws.plan[0].executed = ws.plan[1].executed = {0, 2, 0};
         Put(ws, 1, kMon, 3, Auto(1, 1));
         Put(ws, 1, kTue, 3, Auto(1, 1));
         Put(ws, 2, kWed, 3, Auto(1, 1));
         Put(ws, 2, kThu, 3, Auto(1, 1));
     },
     {},
     {},
     {}},
    {"teacher_in_another_grade_the_same_day",
     [](WorkingSet& ws) {
         ws.grades.push_back(GradeRow{"2", "高二", ""});
         ws.Class(3).grade = 2;
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 1, 0});
         AddPlan(ws, 3, 1, 1, kEveryWeek, {0, 1, 0});
         ws.plan[1].grade = 2;
         ws.plan[0].executed = ws.plan[1].executed = {0, 1, 0};
         Put(ws, 1, kMon, 3, Auto(1, 1));
         Put(ws, 3, kMon, 7, Auto(1, 1));
     },
     Strict(),
     {},
     {Breach::CrossGradeDay}},
    {"teacher_of_another_subject_the_same_day",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 1, 0});
         AddPlan(ws, 2, 2, 1, kEveryWeek, {0, 1, 0});
         ws.plan[0].executed = ws.plan[1].executed = {0, 1, 0};
         Put(ws, 1, kMon, 3, Auto(1, 1));
         Put(ws, 2, kMon, 7, Auto(2, 1));
     },
     Strict(),
     {},
     {Breach::OtherSubjectDay}},
    {"teacher_of_another_subject_on_another_day_is_clean",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 1, 0});
         AddPlan(ws, 2, 2, 1, kEveryWeek, {0, 1, 0});
         ws.plan[0].executed = ws.plan[1].executed = {0, 1, 0};
         Put(ws, 1, kMon, 3, Auto(1, 1));
         Put(ws, 2, kTue, 7, Auto(2, 1));
     },
     Strict(),
     {},
     {}},
    {"more_executed_than_planned",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 1, 0});
         ws.plan[0].executed = ws.plan[0].manual = {0, 2, 0};
         Put(ws, 1, kMon, 3, Lesson(1, 1));
         Put(ws, 1, kWed, 3, Lesson(1, 1));
     },
     {},
     {},
     {Breach::OverPlan}},
    {"planned_lessons_missing",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 2, 0});
         ws.plan[0].executed = ws.plan[0].manual = {0, 1, 0};
         Put(ws, 1, kMon, 3, Lesson(1, 1));
     },
     {},
     Completeness(),
     {Breach::Incomplete}},
    {"planned_lessons_missing_not_asked",
     [](WorkingSet& ws) {
         AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 2, 0});
         ws.plan[0].executed = ws.plan[0].manual = {0, 1, 0};
         Put(ws, 1, kMon, 3, Lesson(1, 1));
     },
     {},
     {},
     {}},
    // The venue rule's venue is judged for every lesson of the subject, also the even-numbered
    // ones that do not hold it.
    {"cross_of_the_ruled_venue_on_a_lesson_without_it",
     [](WorkingSet& ws) {
         ws.venueRules = {{1, 1, 2, kVenueOddLessons}};
         Put(ws, 1, kMon, 3, Lesson(1, 1, 2));
         Put(ws, 1, kTue, 3, Lesson(1, 1, 0));
         Mark(ws, ws.Venue(2).restriction, kTue, 3, kForbidden);
     },
     {},
     {},
     {Breach::VenueRestricted}},
    {"every_week_use_beside_odd_and_even_users_fits_per_week",
     [](WorkingSet& ws) {
         Put(ws, 1, kMon, 3, Lesson(1, 1, 1, kOddWeeks));
         Put(ws, 2, kMon, 3, Lesson(1, 2, 1, kEvenWeeks));
         Put(ws, 3, kMon, 3, Lesson(1, 3, 1));
     },
     {},
     {},
     {}},
    {"every_week_use_over_capacity_in_odd_weeks",
     [](WorkingSet& ws) {
         Put(ws, 1, kMon, 3, Lesson(1, 1, 1, kOddWeeks));
         Put(ws, 2, kMon, 3, Lesson(1, 2, 1, kOddWeeks));
         Put(ws, 3, kMon, 3, Lesson(1, 3, 1));
     },
     {},
     {},
     {Breach::VenueOverCapacity}},
    // Class 1's first group (B) does not hold class 2's lesson, but class 2's first group (A) holds
    // class 1's: one combined lesson, whichever of the two was placed last.
    {"combined_lesson_by_the_other_lessons_first_group",
     [](WorkingSet& ws) {
         ws.combined = {{"B", 1, 3, 1}, {"B", 4, 3, 1}, {"A", 2, 3, 1}, {"A", 1, 3, 1}};
         Put(ws, 1, kMon, 3, Lesson(3, 1));
         Put(ws, 2, kMon, 3, Lesson(3, 1));
     },
     {},
     {},
     {}},
    {"one_teacher_in_two_groups_not_together",
     [](WorkingSet& ws) {
         ws.combined = {{"A", 1, 3, 1}, {"A", 2, 3, 1}, {"B", 3, 3, 1}, {"B", 4, 3, 1}};
         Put(ws, 1, kMon, 3, Lesson(3, 1));
         Put(ws, 3, kMon, 3, Lesson(3, 1));
     },
     {},
     {},
     {Breach::TeacherDoubleBooked}},
    {"teacher_excluded_with_himself",
     [](WorkingSet& ws) {
         ws.exclusions = {{1, 1}};
         Put(ws, 1, kMon, 3, Lesson(1, 1, 0, kOddWeeks));
         Put(ws, 2, kMon, 3, Lesson(1, 1, 0, kEvenWeeks));
     },
     {},
     {},
     {Breach::TeacherExcluded}},
};

class AuditRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AuditRuleTest, FindsExactlyTheBrokenRules) {
    WorkingSet ws = MakeSchool(4, 6, 4, {2, 1});
    GetParam().setup(ws);
    std::set<Breach> found;
    std::string described;
    for (const Finding& f : AuditTimetable(ws, GetParam().settings, GetParam().options)) {
        found.insert(f.breach);
        described += f.Describe() + "\n";
    }
    EXPECT_EQ(found, GetParam().expected) << described;
}

INSTANTIATE_TEST_SUITE_P(All, AuditRuleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A breach made of hand lessons only is named as the user's own; one that an automatic lesson
// takes part in is not.
TEST(AuditFindings, NameTheBreachesOfHandLessonsAsSuch) {
    WorkingSet ws = MakeSchool(4, 6, 4, {2, 1});
    ws.grid.Append(kMon, 3, 1, Lesson(1, 1));
    ws.grid.Append(kMon, 3, 2, Lesson(1, 1));  // one teacher in two classes, both by hand
    ws.grid.Append(kTue, 3, 1, Lesson(2, 2));
    ws.grid.Append(kTue, 3, 3, Auto(2, 2));  // the same with an automatic lesson
    ws.combined = {{"G", 3, 3, 3}, {"G", 4, 3, 3}};
    ws.grid.Append(kWed, 3, 3, Lesson(3, 3));
    ws.grid.Append(kThu, 3, 4, Lesson(3, 3));  // the group's hand lessons apart
    const auto findings = AuditTimetable(ws);
    int byHand = 0, others = 0;
    for (const Finding& f : findings) {
        const bool handDay = f.day == kMon || f.day == kWed || f.day == kThu;
        EXPECT_EQ(f.byHand, handDay) << f.Describe();
        EXPECT_EQ(FindingText(ws, f).find("手动") != std::string::npos, handDay) << FindingText(ws, f);
        (f.byHand ? byHand : others) += 1;
    }
    EXPECT_EQ(byHand, 3);  // the double booking, the group's two lessons
    EXPECT_EQ(others, 1);
}

// The audit reads the snapshot's rows as the project is opened: rows outside the week, of unknown
// classes or without a known subject hold no lesson; unknown teachers and venues read as none; a
// later mark of one cell replaces an earlier one.
TEST(AuditSnapshot, RowsAreReadAsTheProjectIsOpened) {
    audit::Snapshot s;
    s.layout = {0, 4, 4, 0, 5};
    s.classes = {{10, "一班", 1}, {20, "二班", 1}};
    s.subjects = {{5, "数学"}};
    s.teachers = {{7, "张"}};
    s.venues = {{3, "实验室", 1}};
    s.lessons = {
        {10, 2, 1, 5, 7, 3, 0, 1, 1, 1},
        {20, 2, 1, 5, 7, 3, 0, 1, 1, 1},    // the teacher and the venue twice at one time
        {30, 2, 1, 5, 99, 0, 0, 1, 1, 1},   // unknown class
        {10, 9, 1, 5, 7, 0, 0, 1, 1, 1},    // outside the week
        {20, 3, 1, 6, 7, 0, 0, 1, 1, 1},    // unknown subject
        {20, 4, 1, 5, 99, 77, 0, 1, 1, 1},  // unknown teacher and venue: none
    };
    s.marks = {{audit::MarkOf::Class, 20, 4, 1, 0},
               {audit::MarkOf::Class, 20, 4, 1, 1},
               {audit::MarkOf::Teacher, 99, 4, 1, 0}};
    std::multiset<Breach> found;
    std::string described;
    for (const Finding& f : Audit(s)) {
        found.insert(f.breach);
        described += f.Describe() + "\n";
    }
    EXPECT_EQ(found, (std::multiset<Breach>{Breach::TeacherDoubleBooked, Breach::VenueOverCapacity}))
        << described;
    const std::vector<Finding> findings = Audit(s);
    ASSERT_FALSE(findings.empty());
    EXPECT_NE(FindingText(s, findings.front()).find("二班"), std::string::npos)
        << FindingText(s, findings.front());
}

}  // namespace
}  // namespace kelvora
