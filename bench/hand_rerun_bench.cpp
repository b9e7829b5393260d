// A school office works in rounds: run, fix some lessons by hand, run again for the rest. This
// measures the second run: the sample school's timetable from a first run (seed 1), every 4th or
// 10th single lesson of it turned into a hand lesson, scheduled again with seeds 1-3 (the run and
// its audit gate, the copy of the school outside the timing).
//
//   bench_hand_rerun [--benchmark_filter=tight] [--benchmark_repetitions=5]
//
// Counters: placed and items of the rerun, complete (1 when every lesson was placed) and the
// breaches the audit finds afterwards (0 expected), so that a fast run that gives up shows.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "engine/audit/audit.h"
#include "engine/rules/primitives.h"
#include "engine/search/auto_schedule.h"
#include "services/projects/sample_school.h"
#include "services/scheduling/audit_gate.h"
#include "services/scheduling/schedule_request.h"
#include "store/database.h"
#include "store/working_set_store.h"
#include "sample_fixture.h"

using namespace Qt::StringLiterals;

namespace kelvora::bench {
namespace {

// Every `every`-th single lesson placed by the run becomes a hand lesson.
void HandOver(WorkingSet& ws, int every) {
    int n = 0;
    for (int c = 1; c <= ws.grid.Classes(); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                KBCell cell = ws.grid.Cell(d, p, c);
                bool changed = false;
                for (LessonEntry& e : cell) {
                    if (e.manual != 0 || e.blockLength > 1 || ++n % every != 0) continue;
                    e.manual = 1;
                    changed = true;
                    const int row = PlanRowOfLesson(ws, c, e);
                    if (row > 0)
                        ++ws.plan[static_cast<std::size_t>(row - 1)]
                              .manual[static_cast<std::size_t>(ws.format.SegmentOf(p))];
                }
                if (changed) ws.grid.SetCell(d, p, c, std::move(cell));
            }
}

const School& HandPlacedSchool(projects::SampleSize size, bool tight, int every) {
    static std::map<std::tuple<int, bool, int>, School> schools;
    const auto key = std::tuple(static_cast<int>(size), tight, every);
    if (const auto it = schools.find(key); it != schools.end()) return it->second;
    School school = LoadSampleSchool(size, tight);
    AutoScheduleOptions first;
    first.classes = school.classes;
    first.seed = 1;
    const AutoScheduleResult done = autopk::RunAuditedSchedule(school.ws, first);
    if (!done.success) {
        std::fprintf(stderr, "the first run did not complete the sample school\n");
        std::exit(2);
    }
    HandOver(school.ws, every);
    return schools.emplace(key, std::move(school)).first->second;
}

void Rerun(benchmark::State& state, projects::SampleSize size, bool tight, int every) {
    const School& school = HandPlacedSchool(size, tight, every);
    AutoScheduleOptions options;
    options.classes = school.classes;
    options.seed = static_cast<std::uint64_t>(state.range(0));
    options.timeLimitSeconds = 60;  // a guard: a rerun that does not end is reported as incomplete
    AutoScheduleResult result;
    int breaches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WorkingSet ws = school.ws;
        state.ResumeTiming();
        result = autopk::RunAuditedSchedule(ws, options);
        benchmark::DoNotOptimize(result.placedTotal);
        state.PauseTiming();
        breaches = static_cast<int>(AuditTimetable(ws).size());
        ws = WorkingSet{};
        state.ResumeTiming();
    }
    state.counters["placed"] = result.placedTotal;
    state.counters["items"] = result.listSizes[0] + result.listSizes[1] + result.listSizes[2];
    state.counters["complete"] = result.success ? 1 : 0;
    state.counters["breaches"] = breaches;
    state.counters["steps"] = static_cast<double>(result.steps);
    state.counters["repaired"] = result.repaired[kSegMain] ? 1 : 0;
}

double Minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void Register(const std::string& name, projects::SampleSize size, bool tight, int every) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { Rerun(s, size, tight, every); })
        ->DenseRange(1, 3)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Minimum);
}

}  // namespace
}  // namespace kelvora::bench

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using kelvora::projects::SampleSize;
    for (const int every : {4, 10}) {
        const std::string n = std::to_string(every);
        kelvora::bench::Register("rerun/medium/every" + n, SampleSize::Medium, false, every);
        kelvora::bench::Register("rerun/large/every" + n, SampleSize::Large, false, every);
        kelvora::bench::Register("rerun/tight/every" + n, SampleSize::Large, true, every);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
