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

// The whole school with every unit placed on its cell: what an overview with cost marks pays.
void BM_MeasureQualityCells(benchmark::State& state) {
    const WorkingSet& ws = School();
    ScheduleSettings settings;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureQualityCells(ws, settings).marks.size());
}
BENCHMARK(BM_MeasureQualityCells)->Unit(benchmark::kMillisecond);

// One class's or one teacher's week view with cost marks: what a hand edit pays to redraw them.
void BM_CostMarksOfOneClass(benchmark::State& state) {
    const WorkingSet& ws = School();
    ScheduleSettings settings;
    int klass = 0;
    for (auto _ : state) {
        klass = klass % static_cast<int>(ws.classes.size()) + 1;
        benchmark::DoNotOptimize(CostMarksOf(ws, settings, QualityScope{{klass}, {}}).size());
    }
}
BENCHMARK(BM_CostMarksOfOneClass)->Unit(benchmark::kMillisecond);

void BM_CostMarksOfOneTeacher(benchmark::State& state) {
    const WorkingSet& ws = School();
    ScheduleSettings settings;
    int teacher = 0;
    for (auto _ : state) {
        teacher = teacher % static_cast<int>(ws.teachers.size()) + 1;
        benchmark::DoNotOptimize(CostMarksOf(ws, settings, QualityScope{{}, {teacher}}).size());
    }
}
BENCHMARK(BM_CostMarksOfOneTeacher)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
