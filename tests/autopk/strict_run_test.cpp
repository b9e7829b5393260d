// Whole runs with every setting at its strict value, complete and partial: the rules that follow
// other lessons (progress, odd/even venue numbering) hold in what the run returns, whatever the
// repair withdrew on the way.

#include <gtest/gtest.h>

#include <map>

#include "autopk/planted_school.h"
#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/candidates.h"

namespace kelvora {
namespace {

using testing::BuildPlantedSchool;
using testing::Describe;
using testing::PlantedOptions;

ScheduleSettings Strict() {
    ScheduleSettings s;
    for (int* v : s.Values()) *v = 1;
    return s;
}

// Start cells (day, period) of the lessons of (class, subject, teacher) in the main segment, in
// week order; a block counts once, at its first period.
std::vector<std::pair<int, int>> LessonStarts(const WorkingSet& ws, int klass, int subject, int teacher) {
    std::vector<std::pair<int, int>> out;
    const PeriodRange r = SearchRange(ws.format, kSegMain);
    for (int d = r.firstDay; d <= r.lastDay; ++d)
        for (int p = r.firstPeriod; p <= r.lastPeriod; ++p) {
            bool starts = false;
            for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                starts = starts || (e.subject == subject && e.teacher == teacher && e.blockPos <= 1);
            if (starts) out.emplace_back(d, p);
        }
    return out;
}

// "课程进度" strict, stated on the timetable: for parallel classes A and B (one grade, subject and
// teacher, single lessons), A's k-th lesson lies after B's (k-1)-th and before B's (k+1)-th.
std::string ProgressBreaches(const WorkingSet& ws) {
    std::string out;
    for (const PlanRow& a : ws.plan)
        for (const PlanRow& b : ws.plan) {
            if (a.klass == b.klass || a.grade != b.grade || a.subject != b.subject ||
                a.teacher != b.teacher || a.teacher == 0 || FindConsecutiveRule(ws, a.klass, a.subject).found)
                continue;
            const auto la = LessonStarts(ws, a.klass, a.subject, a.teacher);
            const auto lb = LessonStarts(ws, b.klass, b.subject, b.teacher);
            for (std::size_t k = 1; k <= la.size(); ++k) {
                const bool early = k >= 2 && lb.size() >= k - 1 && !(lb[k - 2] < la[k - 1]);
                const bool late = lb.size() >= k + 1 && !(la[k - 1] < lb[k]);
                if (early || late)
                    out += ws.Class(a.klass).name + " lesson " + std::to_string(k) + " of subject " +
                           std::to_string(a.subject) + " out of step with " + ws.Class(b.klass).name + "\n";
            }
        }
    return out;
}

struct StrictCase {
    const char* name;
    PlantedOptions options;
    bool lab;  // a lab of capacity 1 for the third subject, odd-numbered lessons
};
void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }

class StrictRuns : public ::testing::TestWithParam<StrictCase> {};

// Every seed, complete or kept partial: the audit finds nothing and progress holds.
TEST_P(StrictRuns, ReturnOnlyLegalTimetables) {
    int built = 0, complete = 0;
    for (std::uint32_t seed = 1; built < 12 && seed < 80; ++seed) {
        PlantedOptions o = GetParam().options;
        o.seed = seed;
        WorkingSet ws;
        if (!BuildPlantedSchool(o, ws)) continue;
        ++built;
        if (GetParam().lab) {
            VenueRow lab;
            lab.id = 1;
            lab.name = "实验室";
            lab.capacity = 1;
            ws.venues.push_back(lab);
            for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
                ws.venueRules.push_back({c, 3, 1, kVenueOddLessons});
        }
        AutoScheduleOptions run;
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) run.classes.push_back(c);
        run.seed = seed;
        run.settings = Strict();
        run.keepPartial = true;
        run.timeLimitSeconds = 20;  // a guard only
        const AutoScheduleResult r = RunAutoSchedule(ws, run);
        complete += r.success ? 1 : 0;
        const auto findings = AuditTimetable(ws);
        EXPECT_TRUE(findings.empty()) << "seed " << seed << "\n" << Describe(findings);
        EXPECT_EQ(ProgressBreaches(ws), "") << "seed " << seed;
        if (!r.success) {
            // A failure says why: a proof with its cause, or that nothing was found in the time.
            EXPECT_TRUE(!r.causes.empty() || !r.obstacles.empty() || r.stop == AutoStop::TimeLimit)
                << "seed " << seed;
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(built, 12);
    EXPECT_GT(complete, 0);  // the strict settings leave schools that can be completed
}

INSTANTIATE_TEST_SUITE_P(
    All, StrictRuns,
    ::testing::Values(StrictCase{"parallel_classes_in_step", {1, 6, 2, 34, 0.3, true, 0}, false},
                      StrictCase{"full_week_needs_the_repair", {1, 8, 2, 38, 0.5, true, 0}, false},
                      StrictCase{"odd_numbered_lab_lessons", {1, 6, 2, 34, 0.3, true, 0}, true}),
    [](const ::testing::TestParamInfo<StrictCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora
