// Cost of the map a pick draws on the class's week (the target is well under 20 ms for a 60-class
// school, so that it can follow a drag on the GUI thread) and of placing a lesson after moving the
// lessons in its way. The school is the large synthetic one with a half-filled timetable.

#include <benchmark/benchmark.h>

#include <random>

#include "engine/analysis/lesson_load.h"
#include "engine/analysis/lesson_map.h"
#include "engine/analysis/unplaced_lessons.h"
#include "engine_fixture.h"

namespace kelvora::bench {
namespace {

struct Fixture {
    WorkingSet ws;
    std::vector<int> rows;  // plan rows with a main lesson left to place
    Fixture() : ws(LargeSchool()) {
        FillHalf(ws);
        for (int r = 1; r <= static_cast<int>(ws.plan.size()); ++r) {
            const PlanRow& p = ws.plan[static_cast<std::size_t>(r - 1)];
            if (p.executed[kSegMain] < p.planned[kSegMain]) rows.push_back(r);
        }
    }
};

const Fixture& Shared() {
    static const Fixture f;
    return f;
}

// One map per pick, lookups included (a pick builds them when the plan or rules changed).
void BM_LessonMapWithLookups(benchmark::State& state) {
    const Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        const RankingLookups lookups(f.ws);
        const LessonMap map =
            BuildLessonMap(f.ws, lookups, ScheduleSettings{}, WorkItem{f.rows[i++ % f.rows.size()], 1});
        benchmark::DoNotOptimize(map.cells.data());
    }
}
BENCHMARK(BM_LessonMapWithLookups)->Unit(benchmark::kMillisecond);

// One map with the lookups kept (the workspace caches them per project state).
void BM_LessonMap(benchmark::State& state) {
    const Fixture& f = Shared();
    const RankingLookups lookups(f.ws);
    ScheduleSettings strict;
    strict.subjectProgress = strict.teacherCrossGrade = strict.teacherCrossSubject = 1;
    std::size_t i = 0;
    for (auto _ : state) {
        const LessonMap map = BuildLessonMap(f.ws, lookups, strict, WorkItem{f.rows[i++ % f.rows.size()], 1});
        benchmark::DoNotOptimize(map.cells.data());
    }
}
BENCHMARK(BM_LessonMap)->Unit(benchmark::kMicrosecond);

// The map of a lesson picked from a grid cell: judged on a copy without the lesson.
void BM_LessonMapOfPlaced(benchmark::State& state) {
    const Fixture& f = Shared();
    std::vector<std::array<int, 3>> cells;
    for (int c = 1; c <= static_cast<int>(f.ws.classes.size()) && cells.size() < 256; ++c)
        for (int d = 2; d <= f.ws.format.LastDay(); ++d)
            for (int p = 1; p <= f.ws.format.PeriodCount(); ++p)
                if (!f.ws.grid.Cell(d, p, c).empty()) cells.push_back({c, d, p});
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [c, d, p] = cells[i++ % cells.size()];
        auto map = BuildLessonMapOfPlaced(f.ws, ScheduleSettings{}, c, d, p);
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_LessonMapOfPlaced)->Unit(benchmark::kMillisecond);

// Double-click on an amber cell: place the lesson and move every blocker. Each iteration works on
// a fresh copy of the school (the copy is not timed).
void BM_PlaceMovingBlockers(benchmark::State& state) {
    const Fixture& f = Shared();
    const RankingLookups lookups(f.ws);
    struct Pick {
        int row, day, period;
    };
    std::vector<Pick> picks;
    for (int r : f.rows) {
        const LessonMap map = BuildLessonMap(f.ws, lookups, ScheduleSettings{}, WorkItem{r, 1});
        for (const MapCell& cell : map.cells)
            if (cell.state == MapState::AfterMoving) {
                picks.push_back({r, cell.day, cell.period});
                break;
            }
        if (picks.size() >= 64) break;
    }
    if (picks.empty()) {
        state.SkipWithError("no amber cell in the fixture");
        return;
    }
    std::size_t i = 0, moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WorkingSet ws = f.ws;
        const Pick& pick = picks[i++ % picks.size()];
        state.ResumeTiming();
        const MovePlacement result =
            PlaceMovingBlockers(ws, lookups, ScheduleSettings{}, pick.row, pick.day, pick.period);
        moved += result.ok ? 1 : 0;
        benchmark::DoNotOptimize(result.record.placed.data());
    }
    state.counters["moved"] = static_cast<double>(moved) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlaceMovingBlockers)->Unit(benchmark::kMillisecond);

// The unplaced-lessons window after a change: every gap of the half-filled school with its reasons
// (one map per plan row with lessons left).
void BM_PlanGapsWithReasons(benchmark::State& state) {
    const Fixture& f = Shared();
    std::size_t gaps = 0;
    for (auto _ : state) {
        const auto list = FindPlanGaps(f.ws, ScheduleSettings{}, true);
        gaps = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["gaps"] = static_cast<double>(gaps);
}
BENCHMARK(BM_PlanGapsWithReasons)->Unit(benchmark::kMillisecond);

// The load charts: lessons per day of every teacher and class.
void BM_Loads(benchmark::State& state) {
    const Fixture& f = Shared();
    for (auto _ : state) {
        const auto teachers = TeacherLoads(f.ws);
        const auto classes = ClassLoads(f.ws);
        benchmark::DoNotOptimize(teachers.data());
        benchmark::DoNotOptimize(classes.data());
    }
}
BENCHMARK(BM_Loads)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvora::bench

BENCHMARK_MAIN();
