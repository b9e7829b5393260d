// Forming teaching classes over plain data, as the command line and the window run it: grades of
// 600 students (3+1+2 and 3+3, three blocks) and 1,500 students, and impossible grades proven by a
// count and by the SAT model. Each run is checked to end as expected.
#include <benchmark/benchmark.h>

#include <set>

#include "engine/zouban/forming.h"
#include "zouban/forming_instances.h"

namespace {

using namespace kelvora;
using testing::GradeShape;

void Form(benchmark::State& state, const zouban::FormingInput& in, zouban::FormingStatus expected) {
    for (auto _ : state) {
        const zouban::FormingResult r = zouban::FormTeachingClasses(in);
        if (r.status != expected) {
            state.SkipWithError("unexpected outcome");
            return;
        }
        benchmark::DoNotOptimize(r.classes.data());
    }
    state.counters["students"] = double(in.students.size());
}

void Typical312_600(benchmark::State& state) {
    Form(state, testing::MakeGrade({}, testing::Typical312()), zouban::FormingStatus::Formed);
}
void Typical33_600(benchmark::State& state) {
    Form(state, testing::MakeGrade({.teachersPerSubject = 5, .rooms = 18}, testing::Typical33()),
         zouban::FormingStatus::Formed);
}
void Typical312_1500(benchmark::State& state) {
    Form(state,
         testing::MakeGrade({.students = 1500, .adminClasses = 30, .teachersPerSubject = 9, .rooms = 36},
                            testing::Typical312()),
         zouban::FormingStatus::Formed);
}
// Too few physics teachers: a count proves it.
void ImpossibleByCount(benchmark::State& state) {
    Form(state, testing::MakeGrade({.blocks = 3, .teachersPerSubject = 2}, testing::Typical312()),
         zouban::FormingStatus::Impossible);
}
// 3+3 where each subject has one teacher for one class: all twenty combinations cannot be spread
// over three blocks; only the SAT model proves it.
void ImpossibleBySat(benchmark::State& state) {
    zouban::FormingInput in = testing::MakeGrade(
        {.minSize = 1, .maxSize = 400, .blocks = 3, .teachersPerSubject = 1, .teacherLimit = 5},
        testing::Typical33());
    Form(state, in, zouban::FormingStatus::Impossible);
}

BENCHMARK(Typical312_600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Typical33_600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Typical312_1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImpossibleByCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImpossibleBySat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
