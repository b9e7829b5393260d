// The search alone (kelvora-cli schedule's "search" phase: the run and its audit gate) on the
// sample schools, with the school loaded once and copied before each run outside the timing.
//
//   bench_search [--benchmark_filter=tight] [--benchmark_repetitions=9]
//
// Cases: small, medium, large and large tight ("tight"), each with run seeds 1-3; the school is
// the one `kelvora-cli demo --size ... [--tight]` makes (sample seed 1). The repetitions' minimum
// is reported next to mean and median: on a shared machine it is the figure that moves least.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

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

// Each sample school is made and loaded once per process.
const School& SampleSchool(projects::SampleSize size, bool tight) {
    static std::map<std::pair<int, bool>, School> schools;
    const auto key = std::pair(static_cast<int>(size), tight);
    if (const auto it = schools.find(key); it != schools.end()) return it->second;
    School school = LoadSampleSchool(size, tight);
    return schools.emplace(key, std::move(school)).first->second;
}

void Search(benchmark::State& state, projects::SampleSize size, bool tight) {
    const School& school = SampleSchool(size, tight);
    AutoScheduleOptions options;
    options.classes = school.classes;
    options.seed = static_cast<std::uint64_t>(state.range(0));
    AutoScheduleResult result;
    for (auto _ : state) {
        state.PauseTiming();
        WorkingSet ws = school.ws;
        state.ResumeTiming();
        result = autopk::RunAuditedSchedule(ws, options);
        benchmark::DoNotOptimize(result.placedTotal);
        state.PauseTiming();
        ws = WorkingSet{};  // freeing the copy is not the search's cost
        state.ResumeTiming();
    }
    state.counters["placed"] = result.placedTotal;
    state.counters["steps"] = static_cast<double>(result.steps);
}

double Minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void Register(const char* name, projects::SampleSize size, bool tight) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& s) { Search(s, size, tight); })
        ->DenseRange(1, 3)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Minimum);
}

}  // namespace
}  // namespace kelvora::bench

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using kelvora::projects::SampleSize;
    kelvora::bench::Register("search/small", SampleSize::Small, false);
    kelvora::bench::Register("search/medium", SampleSize::Medium, false);
    kelvora::bench::Register("search/large", SampleSize::Large, false);
    kelvora::bench::Register("search/tight", SampleSize::Large, true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
