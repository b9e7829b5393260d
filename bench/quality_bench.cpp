// Cost of measuring a timetable's quality: what a report, and any later improvement step that
// compares totals, pays per call.
#include <benchmark/benchmark.h>

#include "engine/analysis/quality.h"
#include "engine_fixture.h"

namespace {

using namespace kelvora;

const WorkingSet& School() {
    static const WorkingSet ws = [] {
        WorkingSet w = bench::LargeSchool();
        bench::FillHalf(w);
        return w;
    }();
    return ws;
}

void BM_MeasureQuality(benchmark::State& state) {
    const WorkingSet& ws = School();
    ScheduleSettings settings;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureQuality(ws, settings).weightedTotal);
    state.counters["classes"] = static_cast<double>(ws.classes.size());
}
BENCHMARK(BM_MeasureQuality)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
