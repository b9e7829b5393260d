// Runs over timetables the office has partly placed by hand, and runs whose rules once ended in a
// false "无可行解": combined classes and second teachers kept whole across hand and automatic
// lessons, hand-made breaches said before anything else, and an impossibility claimed only with a
// proof. Every timetable a run returns is read back through the audit; every school here has a
// solution, shown by a witness the audit accepts.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "autopk/school_fixture.h"
#include "engine/audit/audit.h"
#include "engine/search/auto_schedule.h"

namespace kelvora {
namespace {

using testing::Describe;
using testing::kFri;
using testing::kMon;
using testing::kThu;
using testing::kTue;
using testing::kWed;
using testing::SchoolBuilder;

ScheduleSettings Strict() {
    ScheduleSettings s;
    for (int* v : s.Values()) *v = 1;
    return s;
}

AutoScheduleResult RunAll(WorkingSet& ws, std::uint64_t seed, const ScheduleSettings& settings = {}) {
    AutoScheduleOptions run;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) run.classes.push_back(c);
    run.seed = seed;
    run.settings = settings;
    run.timeLimitSeconds = 20;  // a guard only
    return RunAutoSchedule(ws, run);
}

// Main-segment cells (day * 256 + period) holding a lesson of (class, subject, teacher).
std::set<int> Cells(const WorkingSet& ws, int klass, int subject, int teacher) {
    std::set<int> out;
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p)
            if (ws.format.SegmentOf(p) == kSegMain)
                for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                    if (e.subject == subject && e.teacher == teacher) out.insert(d * 256 + p);
    return out;
}

bool SaysSuccess(const AutoScheduleResult& r) {
    return std::any_of(r.messages.begin(), r.messages.end(),
                       [](const AutoMessage& m) { return m.text == "恭喜您，自动排课成功！"; });
}

// Two classes take 体育 together from one teacher, two lessons a week; each class has one lesson
// placed by hand, on different days. The automatic lesson of each class must join the other
// class's hand lesson: every seed, both classes at the same two times.
TEST(HandLessons, CombinedGroupJoinsTheHandLessonsOfItsClasses) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SchoolBuilder b;
        const int g = b.Grade("初一");
        const int c1 = b.Class("1班", g), c2 = b.Class("2班", g);
        const int pe = b.Subject("体育");
        const int maths = b.Subject("数学");
        const int t = b.Teacher("王老师");
        const int tm = b.Teacher("李老师");
        const int r1 = b.Plan(c1, pe, t, 0, 2, 0);
        const int r2 = b.Plan(c2, pe, t, 0, 2, 0);
        b.Plan(c1, maths, tm, 0, 4, 0);
        b.Plan(c2, maths, tm, 0, 4, 0);
        b.ws.combined = {{"体育合班", c1, pe, t}, {"体育合班", c2, pe, t}};
        b.HandLesson(r1, kMon, 3);
        b.HandLesson(r2, kWed, 4);
        const AutoScheduleResult r = RunAll(b.ws, seed);
        ASSERT_TRUE(r.success) << "seed " << seed;
        EXPECT_TRUE(r.handBreaches.empty());
        EXPECT_EQ(Cells(b.ws, c1, pe, t), Cells(b.ws, c2, pe, t)) << "seed " << seed;
        EXPECT_EQ(Cells(b.ws, c1, pe, t).size(), 2u);
        const auto findings = AuditTimetable(b.ws);
        EXPECT_TRUE(findings.empty()) << Describe(findings);
    }
}

// A group of three meets as one: no class may be left to meet the others in pairs. With one hand
// lesson in each class on three different days, the only timetable has every class at all three.
TEST(HandLessons, ThreeClassGroupMeetsAsOne) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SchoolBuilder b;
        const int g = b.Grade("初一");
        const int pe = b.Subject("体育");
        const int t = b.Teacher("王老师");
        std::vector<int> classes, rows;
        for (const char* name : {"1班", "2班", "3班"}) {
            classes.push_back(b.Class(name, g));
            rows.push_back(b.Plan(classes.back(), pe, t, 0, 3, 0));
            b.ws.combined.push_back({"G", classes.back(), pe, t});
        }
        b.HandLesson(rows[0], kMon, 2);
        b.HandLesson(rows[1], kTue, 3);
        b.HandLesson(rows[2], kThu, 6);
        const AutoScheduleResult r = RunAll(b.ws, seed);
        ASSERT_TRUE(r.success) << "seed " << seed;
        const std::set<int> want{kMon * 256 + 2, kTue * 256 + 3, kThu * 256 + 6};
        for (const int c : classes) EXPECT_EQ(Cells(b.ws, c, pe, t), want) << "class " << c;
        EXPECT_TRUE(AuditTimetable(b.ws).empty());
    }
}

// Breaches made by hand, said first: the list names the lessons and the rule, the run does not
// end with the plain success message, and it adds nothing to the breach.
TEST(HandLessons, HandMadeBreachesAreSaidAndNeverEndInSuccess) {
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int c1 = b.Class("1班", g), c2 = b.Class("2班", g);
    const int maths = b.Subject("数学"), art = b.Subject("美术");
    const int t = b.Teacher("张老师"), ta = b.Teacher("赵老师");
    const int r1 = b.Plan(c1, maths, t, 0, 3, 0);
    const int r2 = b.Plan(c2, maths, t, 0, 3, 0);
    b.Plan(c1, art, ta, 0, 2, 0);
    b.Plan(c2, art, ta, 0, 2, 0);
    b.HandLesson(r1, kTue, 3);
    b.HandLesson(r2, kTue, 3);  // one teacher, two classes, one time
    const AutoScheduleResult r = RunAll(b.ws, 3);
    EXPECT_FALSE(r.success);
    EXPECT_FALSE(SaysSuccess(r));
    ASSERT_EQ(r.handBreaches.size(), 1u);
    EXPECT_NE(r.handBreaches[0].find("教师同时在"), std::string::npos) << r.handBreaches[0];
    EXPECT_NE(r.handBreaches[0].find("手动"), std::string::npos) << r.handBreaches[0];
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages.front().text.find("手动排的课已违反排课规则"), std::string::npos);
    // Every lesson is placed and the only breach is the hand-made one.
    EXPECT_EQ(r.placedTotal, r.listSizes[0] + r.listSizes[1] + r.listSizes[2]);
    const auto findings = AuditTimetable(b.ws);
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    EXPECT_TRUE(findings[0].byHand);
}

// A school that can be completed, for the runs below to prove nothing about.
struct SolvableCase {
    const char* name;
    std::function<void(SchoolBuilder&)> build;
    ScheduleSettings settings;
};
void PrintTo(const SolvableCase& c, std::ostream* os) { *os << c.name; }

class SolvableSchools : public ::testing::TestWithParam<SolvableCase> {};

// Every seed either completes the school (audit clean) or, failing that, never claims a proof.
TEST_P(SolvableSchools, AreCompletedAndNeverCalledImpossible) {
    int complete = 0;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        SchoolBuilder b;
        GetParam().build(b);
        const AutoScheduleResult r = RunAll(b.ws, seed, GetParam().settings);
        for (int seg = 0; seg < 3; ++seg)
            EXPECT_FALSE(r.proven[static_cast<std::size_t>(seg)]) << "seed " << seed;
        EXPECT_TRUE(r.causes.empty()) << "seed " << seed << ": " << r.causes.front();
        EXPECT_TRUE(r.obstacles.empty()) << "seed " << seed << ": " << r.obstacles.front();
        complete += r.success ? 1 : 0;
        const auto findings = AuditTimetable(b.ws, GetParam().settings, {});
        EXPECT_TRUE(findings.empty()) << "seed " << seed << "\n" << Describe(findings);
    }
    EXPECT_EQ(complete, 5);
}

// Two parallel classes of one teacher, one with a block rule for the subject (listed first): the
// class with blocks keeps no one in step. Class 1 may be taught only from Thursday, class 2 only
// until Tuesday: had class 1 been a parallel class, class 2's second lesson would have to follow
// class 1's first, which no timetable allows.
void BlockClassFirst(SchoolBuilder& b) {
    const int g = b.Grade("初一");
    const int c1 = b.Class("1班", g), c2 = b.Class("2班", g);
    const int maths = b.Subject("数学");
    const int t = b.Teacher("张老师");
    b.Plan(c1, maths, t, 0, 4, 0);
    b.Plan(c2, maths, t, 0, 4, 0);
    b.Consecutive(c1, maths, 2, 1);
    for (int p = 1; p <= b.ws.format.PeriodCount(); ++p) {
        for (const int d : {kMon, kTue, kWed})
            SchoolBuilder::Mark(b.ws.Class(c1).restriction, b.ws.format, d, p, kForbidden);
        for (const int d : {kWed, kThu, kFri})
            SchoolBuilder::Mark(b.ws.Class(c2).restriction, b.ws.format, d, p, kForbidden);
    }
}

// Strict progress with a hand lesson, and elsewhere a subject taught by two teachers with unequal
// counts: the depth-first search's order of lessons is not the week's order, so running out of
// positions would prove nothing; the school is completed.
void ProgressWithHandLesson(SchoolBuilder& b) {
    const int g = b.Grade("初一");
    const int c1 = b.Class("1班", g), c2 = b.Class("2班", g);
    const int maths = b.Subject("数学"), english = b.Subject("英语");
    const int t = b.Teacher("张老师"), te1 = b.Teacher("钱老师"), te2 = b.Teacher("孙老师");
    const int r1 = b.Plan(c1, maths, t, 0, 3, 0);
    b.Plan(c2, maths, t, 0, 3, 0);
    b.Plan(c1, english, te1, 0, 3, 0);
    b.Plan(c1, english, te2, 0, 2, 0);
    b.HandLesson(r1, kWed, 2);  // class 1's maths: one lesson on Wednesday by hand
    for (const int d : {kThu, kFri})
        for (int p = 1; p <= b.ws.format.PeriodCount(); ++p)
            SchoolBuilder::Mark(b.ws.Teacher(t).restriction, b.ws.format, d, p, kForbidden);
}

// A combined group with one hand lesson in each class, and a teacher with no other free cell:
// the automatic lessons join the hand lessons and need no cell of their own.
void GroupHalfOnHandLessons(SchoolBuilder& b) {
    const int g = b.Grade("初一");
    const int c1 = b.Class("1班", g), c2 = b.Class("2班", g);
    const int pe = b.Subject("体育");
    const int t = b.Teacher("王老师");
    const int r1 = b.Plan(c1, pe, t, 0, 2, 0);
    const int r2 = b.Plan(c2, pe, t, 0, 2, 0);
    b.ws.combined = {{"G", c1, pe, t}, {"G", c2, pe, t}};
    b.HandLesson(r1, kMon, 3);
    b.HandLesson(r2, kTue, 4);
    // The teacher is free only at the two hand lessons.
    for (int d = kMon; d <= kFri; ++d)
        for (int p = 1; p <= b.ws.format.PeriodCount(); ++p)
            if (!((d == kMon && p == 3) || (d == kTue && p == 4)))
                SchoolBuilder::Mark(b.ws.Teacher(t).restriction, b.ws.format, d, p, kForbidden);
}

// The same for a subject taught by two teachers at once, each with one hand lesson.
void PartnerHalfOnHandLessons(SchoolBuilder& b) {
    const int g = b.Grade("初一");
    const int c1 = b.Class("1班", g);
    const int english = b.Subject("英语");
    const int t1 = b.Teacher("钱老师"), t2 = b.Teacher("孙老师");
    const int r1 = b.Plan(c1, english, t1, 0, 2, 0);
    const int r2 = b.Plan(c1, english, t2, 0, 2, 0);
    b.HandLesson(r1, kMon, 3);
    b.HandLesson(r2, kTue, 4);
    for (int d = kMon; d <= kFri; ++d)
        for (int p = 1; p <= b.ws.format.PeriodCount(); ++p)
            if (!((d == kMon && p == 3) || (d == kTue && p == 4)))
                SchoolBuilder::Mark(b.ws.Class(c1).restriction, b.ws.format, d, p, kForbidden);
}

INSTANTIATE_TEST_SUITE_P(
    All, SolvableSchools,
    ::testing::Values(SolvableCase{"parallel_class_with_a_block_rule_listed_first", BlockClassFirst,
                                   Strict()},
                      SolvableCase{"strict_progress_with_a_hand_lesson", ProgressWithHandLesson, Strict()},
                      SolvableCase{"combined_group_half_on_hand_lessons", GroupHalfOnHandLessons, {}},
                      SolvableCase{"second_teacher_half_on_hand_lessons", PartnerHalfOnHandLessons, {}}),
    [](const ::testing::TestParamInfo<SolvableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora
