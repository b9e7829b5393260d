// bench_sat_backend: the stop latency of the solver and the time to a proof.
//
//   bench_sat_backend [--repeat N]
//
// stop: fifteen lessons of one teacher for fourteen cells (beyond the solver as pairwise clauses);
// the stop flag is set 50 ms into the search and the time until Solve returns is measured.
// proof: three classes whose lab lessons only fit four shared cells of a lab holding one class;
// the whole automatic run, from start to "无可行解" with the minimal set of rules named.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/candidates.h"
#include "engine/search/segment_sat.h"

using namespace kelvora;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

ProjectFormat Format(int morning, int afternoon, bool weekend) {
    ProjectFormat f;
    f.early = 0;
    f.morning = morning;
    f.afternoon = afternoon;
    f.evening = 0;
    f.saturday = f.sunday = weekend;
    return f;
}

std::vector<WorkItem> Prepare(WorkingSet& ws, std::unique_ptr<RankingLookups>& lookups) {
    std::vector<int> classes;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) classes.push_back(c);
    ClearAutomaticLessons(ws, classes, ScheduleRange::All);
    PrepareTeachers(ws, classes, ScheduleRange::All);
    PreparePlanRows(ws, classes, ScheduleRange::All);
    lookups = std::make_unique<RankingLookups>(ws);
    const int top = ComputePriorities(ws, classes, *lookups);
    return BuildWorkLists(ws, classes, ScheduleRange::All, top)[kSegMain];
}

double StopLatency() {
    testing::SchoolBuilder b(Format(1, 1, true));
    const int g = b.Grade("高一");
    const int t = b.Teacher("甲");
    for (int i = 1; i <= 15; ++i)
        b.Plan(b.Class(std::to_string(i) + "班", g), b.Subject("科" + std::to_string(i)), t, 0, 1, 0);
    std::unique_ptr<RankingLookups> lookups;
    const std::vector<WorkItem> items = Prepare(b.ws, lookups);
    SegmentEncoding encoding(b.ws, *lookups, ScheduleSettings{}, items, kSegMain);
    std::atomic<bool> cancel{false};
    SatLimits limits;
    limits.cancel = &cancel;
    Clock::time_point returned;
    std::thread solver([&] {
        encoding.Solve(limits);
        returned = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Clock::time_point asked = Clock::now();
    cancel = true;
    solver.join();
    return Ms(returned - asked);
}

double ProofTime(std::string& cause) {
    testing::SchoolBuilder b(Format(2, 2, false));
    const int g = b.Grade("高一");
    const int physics = b.Subject("物理");
    const int lab = b.Venue("实验室", 1);
    for (int i = 1; i <= 3; ++i) {
        const int c = b.Class("高一(" + std::to_string(i) + ")班", g);
        b.Plan(c, physics, b.Teacher("理" + std::to_string(i)), 0, 2, 0);
        b.ws.venueRules.push_back({c, physics, lab, kVenueEveryLesson});
        for (int d = 2; d <= 6; ++d)
            for (int p = 1; p <= 4; ++p)
                if (!(d <= 3 && p <= 2))
                    testing::SchoolBuilder::Mark(b.ws.Class(c).restriction, b.ws.format, d, p, kForbidden);
    }
    AutoScheduleOptions o;
    o.classes = {1, 2, 3};
    o.seed = 1;
    o.timeLimitSeconds = 10;
    const Clock::time_point start = Clock::now();
    const AutoScheduleResult r = RunAutoSchedule(b.ws, o);
    const double ms = Ms(Clock::now() - start);
    cause = r.causes.empty() ? "(none)" : r.causes.front();
    return ms;
}

}  // namespace

int main(int argc, char* argv[]) {
    int repeat = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
    std::vector<double> stop, proof;
    std::string cause;
    for (int i = 0; i < repeat; ++i) {
        stop.push_back(StopLatency());
        proof.push_back(ProofTime(cause));
    }
    std::sort(stop.begin(), stop.end());
    std::sort(proof.begin(), proof.end());
    std::printf(
        "| measure                    | median ms | worst ms "
        "|\n|----------------------------|-----------|----------|\n");
    std::printf("| stop flag to solver return | %9.2f | %8.2f |\n", stop[stop.size() / 2], stop.back());
    std::printf("| impossible school to proof | %9.2f | %8.2f |\n", proof[proof.size() / 2], proof.back());
    std::printf("\ncause: %s\n", cause.c_str());
    return 0;
}
