// The gate: every timetable the automatic run returns passes the audit before it is shown or
// saved. Hundreds of seeded runs with every setting strict, complete and partial, must come out
// without a breach; a breach put into a result is taken out, reported as unplaced and logged.
#include <gtest/gtest.h>

#include "audit/rule_school.h"
#include "audit/seeded_runs.h"
#include "audit/timetable_lab.h"
#include "engine/rules/primitives.h"
#include "services/projects/sample_school.h"
#include "services/scheduling/audit_gate.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

namespace kelvora::testing {
namespace {

// 8 blocks: 200 runs of the depth-first search alone (the search as specified).
class DepthFirstRuns : public ::testing::TestWithParam<int> {};
TEST_P(DepthFirstRuns, NoResultBreaksARule) { RunBlock(GetParam(), false); }
INSTANTIATE_TEST_SUITE_P(Blocks, DepthFirstRuns, ::testing::Range(0, 8));

// Small sample schools, tight and not, 25 seeds each.
class SampleRuns : public StoreFixture, public ::testing::WithParamInterface<bool> {};
TEST_P(SampleRuns, SmallSampleSchoolsStrictAndPartial) { RunSamples(Db(), GetParam(), false); }
INSTANTIATE_TEST_SUITE_P(TightAndNot, SampleRuns, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tight" : "roomy"); });

// A result with a breach of the run's own making: the gate takes the run's lesson out, keeps the
// counters and lists it as unplaced; a breach between lessons placed by hand stays as it is.
class GateMends : public ::testing::Test {
protected:
    void SetUp() override {
        ws = RuleSchool(5);
        run = RunEveryClass(ws, StrictSettings(), 5, 0.5, false);
        ASSERT_TRUE(run.breaches.empty());
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) options.classes.push_back(c);
        options.settings = StrictSettings();
    }
    // A first automatic lesson of class `klass` and the first automatic lesson of another class
    // with another teacher, both in the main segment.
    std::pair<PlacedLesson, PlacedLesson> TwoLessons() const {
        const auto all = AutomaticLessons(ws);
        PlacedLesson a{}, b{};
        for (const PlacedLesson& x : all)
            if (x.segment == kSegMain && x.Length() == 1 && x.lesson.teacher != 0) {
                if (a.klass == 0)
                    a = x;
                else if (x.klass != a.klass && x.lesson.teacher != a.lesson.teacher && b.klass == 0)
                    b = x;
            }
        return {a, b};
    }
    WorkingSet ws;
    LabRun run;
    AutoScheduleOptions options;
};

TEST_F(GateMends, TheRunsLessonBehindABreachIsTakenOut) {
    auto [a, b] = TwoLessons();
    ASSERT_NE(b.klass, 0);
    // b's teacher also teaches a's class at b's time: a double booking the run made.
    ws.grid.Append(b.day, b.first, a.klass,
                   LessonEntry{a.lesson.subject, b.lesson.teacher, 0, kEveryWeek, 0, 1, 1});
    ASSERT_FALSE(AuditTimetable(ws, options.settings, RunRules()).empty());
    AutoScheduleResult result = run.result;
    result.success = true;
    const std::size_t unplacedBefore = result.unplaced.size();
    const autopk::GateReport report = autopk::PassAuditGate(ws, options, result);
    EXPECT_FALSE(report.breaches.empty());
    EXPECT_GE(report.lessonsTakenOut, 1);
    EXPECT_FALSE(result.success);
    EXPECT_GT(result.unplaced.size(), unplacedBefore);
    ASSERT_FALSE(result.messages.empty());
    EXPECT_NE(result.messages.back().text.find("未通过规则审核"), std::string::npos);
    const auto after = AuditTimetable(ws, options.settings, RunRules());
    EXPECT_TRUE(after.empty()) << Describe(after);
}

TEST_F(GateMends, BreachesAmongHandLessonsAreLeftAndNotCounted) {
    const PlacedLesson a = TwoLessons().first;
    ASSERT_NE(a.klass, 0);
    // A lesson placed by hand on a "×" of its class: not the run's doing.
    auto& marks = ws.Class(a.klass).restriction;
    if (!marks) marks = RestrictionMatrix(ws.format.DayCount(), ws.format.PeriodCount());
    marks->Set(a.day, a.first, kForbidden);
    KBCell cell = ws.grid.Cell(a.day, a.first, a.klass);
    for (LessonEntry& e : cell)
        if (e.subject == a.lesson.subject && e.teacher == a.lesson.teacher) e.manual = 1;
    ws.grid.SetCell(a.day, a.first, a.klass, cell);
    ws.plan[static_cast<std::size_t>(a.planRow - 1)].manual[static_cast<std::size_t>(a.segment)] += 1;
    AutoScheduleResult result = run.result;
    const autopk::GateReport report = autopk::PassAuditGate(ws, options, result);
    EXPECT_TRUE(report.breaches.empty()) << Describe(report.breaches);
    ASSERT_EQ(report.untouched.size(), 1u) << Describe(report.untouched);
    EXPECT_EQ(report.untouched[0].breach, Breach::ClassRestricted);
    EXPECT_EQ(report.lessonsTakenOut, 0);
}

}  // namespace
}  // namespace kelvora::testing
