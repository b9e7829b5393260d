// The repair phase of the automatic run, partial results and the reasons a lesson cannot go.

#include <gtest/gtest.h>

#include "autopk/planted_school.h"
#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/judgement.h"

namespace kelvora {
namespace {

using testing::BuildPlantedSchool;
using testing::CountLessons;
using testing::Describe;
using testing::kMon;
using testing::kTue;
using testing::PlantedOptions;
using testing::SchoolBuilder;

AutoScheduleOptions AllClasses(const WorkingSet& ws, std::uint64_t seed) {
    AutoScheduleOptions o;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) o.classes.push_back(c);
    o.seed = seed;
    o.timeLimitSeconds = 30;  // a guard only; these schools take milliseconds
    return o;
}

void ExpectComplete(const WorkingSet& ws, const AutoScheduleResult& r, const std::string& what) {
    EXPECT_TRUE(r.success) << what;
    const auto findings = AuditTimetable(ws);
    EXPECT_TRUE(findings.empty()) << what << "\n" << Describe(findings);
    for (const PlanRow& row : ws.plan)
        EXPECT_EQ(CountLessons(ws, row.klass, row.subject, row.teacher, kSegMain), row.planned[kSegMain]) << what;
}

struct PlantedCase {
    const char* name;
    PlantedOptions options;
};
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class PlantedSchools : public ::testing::TestWithParam<PlantedCase> {};

// Schools known to have a timetable, 50 seeds each: the run completes every one, soundly.
TEST_P(PlantedSchools, AreCompletedAndPassTheAudit) {
    int built = 0;
    for (std::uint32_t seed = 1; built < 50 && seed < 200; ++seed) {
        PlantedOptions o = GetParam().options;
        o.seed = seed;
        WorkingSet ws;
        if (!BuildPlantedSchool(o, ws)) continue;
        ++built;
        const AutoScheduleResult r = RunAutoSchedule(ws, AllClasses(ws, seed));
        ExpectComplete(ws, r, "seed " + std::to_string(seed));
        EXPECT_TRUE(r.obstacles.empty()) << r.obstacles.front();  // never reported for a possible school
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(built, 50);
}

INSTANTIATE_TEST_SUITE_P(
    All, PlantedSchools,
    ::testing::Values(PlantedCase{"near_full_week_with_crosses", {1, 6, 2, 38, 0.3, true, 0}},
                      PlantedCase{"full_week_teachers_of_three_classes", {1, 6, 3, 40, 0.1, true, 0}},
                      PlantedCase{"hand_lessons_kept", {1, 5, 2, 36, 0.3, true, 4}}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// A full week of eight classes, half of every teacher's free cells marked "×": the depth-first
// search stops making progress and the repair phase completes it. Hand lessons stay where they
// were and equal seeds give equal timetables.
TEST(Repair, CompletesWhatTheDepthFirstSearchLeavesAndKeepsHandLessons) {
    PlantedOptions o{7, 8, 2, 40, 0.5, true, 3};
    WorkingSet ws;
    ASSERT_TRUE(BuildPlantedSchool(o, ws));
    const WorkingSet start = ws;
    std::vector<std::tuple<int, int, int, LessonEntry>> hand;
    for (int c = 1; c <= ws.grid.Classes(); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                    if (e.manual == 1) hand.emplace_back(c, d, p, e);
    ASSERT_FALSE(hand.empty());

    const AutoScheduleResult r = RunAutoSchedule(ws, AllClasses(ws, 5));
    ExpectComplete(ws, r, "repair");
    EXPECT_TRUE(r.repaired[kSegMain]);
    for (const auto& [c, d, p, e] : hand) {
        const KBCell& cell = ws.grid.Cell(d, p, c);
        EXPECT_NE(std::find(cell.begin(), cell.end(), e), cell.end()) << c << " " << d << "," << p;
    }

    WorkingSet again = start;
    const AutoScheduleResult r2 = RunAutoSchedule(again, AllClasses(again, 5));
    EXPECT_TRUE(again.grid == ws.grid);
    EXPECT_EQ(r2.steps, r.steps);
}

// One class: eight lessons for seven open periods (every other main cell is "×" for the class).
SchoolBuilder Overfull() {
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    for (int i = 0; i < 8; ++i)
        b.Plan(k, b.Subject("科" + std::to_string(i)), b.Teacher("师" + std::to_string(i)), 0, 1, 0);
    for (int d = 2; d <= b.ws.format.LastDay(); ++d)
        for (int p = 2; p <= 8; ++p)
            if (d != kTue) SchoolBuilder::Mark(b.ws.Class(k).restriction, b.ws.format, d, p, kForbidden);
    return b;
}

TEST(Repair, KeepPartialKeepsTheMostCompleteTimetableWithAgreeingCounters) {
    SchoolBuilder b = Overfull();
    AutoScheduleOptions o = AllClasses(b.ws, 1);
    o.keepPartial = true;
    const AutoScheduleResult r = RunAutoSchedule(b.ws, o);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.segments[kSegMain], SegmentOutcome::Partial);
    EXPECT_EQ(r.placedItems[kSegMain], 7);
    EXPECT_TRUE(AuditTimetable(b.ws).empty()) << Describe(AuditTimetable(b.ws));
    ASSERT_EQ(r.unplaced.size(), 1u);
    // Its 35 positions: 28 "×" of the class, 7 taken by the class's other lessons.
    const UnplacedLesson& u = r.unplaced.front();
    ASSERT_EQ(u.reasons.size(), 2u);
    EXPECT_EQ(u.reasons[0].rule, Rule::ClassRestricted);
    EXPECT_EQ(u.reasons[0].positions, 28);
    EXPECT_EQ(u.reasons[1].rule, Rule::ClassBusy);
    EXPECT_EQ(u.reasons[1].positions, 7);
    EXPECT_FALSE(u.reasons[1].blockers.empty());
    const std::string text = DescribeUnplaced(b.ws, u);
    EXPECT_NE(text.find("班级受限"), std::string::npos) << text;
    EXPECT_NE(text.find("班级有课"), std::string::npos) << text;

    // Without the option the segment keeps none of its lessons, as before, but still says why.
    SchoolBuilder plain = Overfull();
    const AutoScheduleResult r2 = RunAutoSchedule(plain.ws, AllClasses(plain.ws, 1));
    EXPECT_EQ(r2.segments[kSegMain], SegmentOutcome::NoSolution);
    for (int p = 2; p <= 8; ++p) EXPECT_TRUE(plain.ws.grid.IsEmpty(kTue, p, 1));
    EXPECT_EQ(r2.unplaced.size(), 1u);
    EXPECT_TRUE(AuditTimetable(plain.ws).empty());
}

// A lesson whose teacher is "×" wherever the class is free: the reason names the teacher's marks,
// and a teacher already teaching elsewhere by hand is named with that lesson.
TEST(Repair, ExplanationNamesTheBlockingRuleAndLessons) {
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int k = b.Class("1班", g), other = b.Class("2班", g);
    const int s = b.Subject("语文"), t = b.Teacher("甲");
    b.Plan(k, s, t, 0, 1, 0);
    const int otherRow = b.Plan(other, s, t, 0, 1, 0);
    b.HandLesson(otherRow, kMon, 2);
    for (int d = 2; d <= b.ws.format.LastDay(); ++d)
        for (int p = 2; p <= 8; ++p)
            if (!(d == kMon && p == 2)) SchoolBuilder::Mark(b.ws.Teacher(t).restriction, b.ws.format, d, p, kForbidden);
    AutoScheduleOptions o = AllClasses(b.ws, 1);
    o.classes = {k};
    const AutoScheduleResult r = RunAutoSchedule(b.ws, o);
    EXPECT_EQ(r.segments[kSegMain], SegmentOutcome::NoSolution);
    ASSERT_EQ(r.unplaced.size(), 1u);
    const UnplacedLesson& u = r.unplaced.front();
    ASSERT_EQ(u.reasons.size(), 2u);
    EXPECT_EQ(u.reasons[0].rule, Rule::TeacherRestricted);
    EXPECT_EQ(u.reasons[0].positions, 34);
    EXPECT_EQ(u.reasons[1].rule, Rule::TeacherBusy);
    ASSERT_EQ(u.reasons[1].blockers.size(), 1u);
    EXPECT_EQ(u.reasons[1].blockers[0].klass, other);
    EXPECT_EQ(u.openPositions, 0);
}

// Impossibilities found by counting, before any search, named in the result.
TEST(Obstacles, OverfullClassTeacherAndGroupAreNamed) {
    {
        SchoolBuilder b = Overfull();
        const AutoScheduleResult r = RunAutoSchedule(b.ws, AllClasses(b.ws, 1));
        EXPECT_EQ(r.obstacles, std::vector<std::string>{"1班 上下午还需排8节，班级只有7个可排位置"});
    }
    {
        SchoolBuilder b;
        const int g = b.Grade("初一");
        const int k1 = b.Class("1班", g), k2 = b.Class("2班", g);
        const int s = b.Subject("语文"), t = b.Teacher("甲");
        b.Plan(k1, s, t, 0, 4, 0);
        b.Plan(k2, s, t, 0, 4, 0);
        for (int d = 2; d <= b.ws.format.LastDay(); ++d)
            for (int p = 2; p <= 8; ++p)
                if (d != kTue) SchoolBuilder::Mark(b.ws.Teacher(t).restriction, b.ws.format, d, p, kForbidden);
        const AutoScheduleResult r = RunAutoSchedule(b.ws, AllClasses(b.ws, 1));
        EXPECT_EQ(r.obstacles, std::vector<std::string>{"教师甲 上下午还需上8节，只有7个可排位置"});
    }
    {
        SchoolBuilder b;
        const int g = b.Grade("初一");
        const int k1 = b.Class("1班", g), k2 = b.Class("2班", g);
        const int s = b.Subject("体育"), t = b.Teacher("乙");
        b.Plan(k1, s, t, 0, 1, 0);
        b.Plan(k2, s, t, 0, 1, 0);
        b.ws.combined.push_back({"合班一", k1, s, t});
        b.ws.combined.push_back({"合班一", k2, s, t});
        for (int d = 2; d <= b.ws.format.LastDay(); ++d)
            for (int p = 2; p <= 8; ++p)
                SchoolBuilder::Mark(d == kMon ? b.ws.Class(k1).restriction : b.ws.Class(k2).restriction, b.ws.format,
                                    d, p, kForbidden);
        const AutoScheduleResult r = RunAutoSchedule(b.ws, AllClasses(b.ws, 1));
        EXPECT_EQ(r.obstacles, std::vector<std::string>{"合班合班一（教师乙）的各班级上下午没有共同的空闲位置"});
        EXPECT_FALSE(r.success);
    }
}

}  // namespace
}  // namespace kelvora
