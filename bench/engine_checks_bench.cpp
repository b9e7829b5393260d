// Cost of one placement check on a large school (60 classes, ~420 teachers) with a half-filled
// timetable. Each iteration judges one of a fixed list of random lessons and positions.

#include <benchmark/benchmark.h>

#include "engine/rules/checks.h"
#include "engine/reference_checks.h"
#include "engine_fixture.h"

namespace kelvora::bench {
namespace {

// Holds every argument of the checks, worked out in advance, so the timed loops do no lookups of
// their own.
struct Query {
    int planRow, day, period;
    int klass, subject, teacher, venue, week, use;
    std::string group;
    PeriodRange range;
    int dayB = 0, periodB = 0;  // second cell of a swap
};

struct Fixture {
    WorkingSet ws;
    std::vector<Query> all;        // every plan row
    std::vector<Query> alternate;  // plan rows with an odd/even venue rule
    std::vector<Query> swaps;      // day/period pairs of one segment

    // The generator is seeded with 3, so the query lists, like the school, are the same on every
    // run.
    Fixture() : ws(LargeSchool()) {
        FillHalf(ws);
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> row(1, static_cast<int>(ws.plan.size()));
        std::uniform_int_distribution<int> day(2, ws.format.LastDay());
        // Covers the periods after the early ones through the end of the afternoon; with early 1,
        // morning 4 and afternoon 4 that is periods 2 to 9.
        std::uniform_int_distribution<int> mainPeriod(
            ws.format.early + 1, ws.format.early + ws.format.morning + ws.format.afternoon);
        // Draws continue until both lists hold 4096 queries. all stops growing at 4096, while
        // alternate keeps taking only rows whose venue rule alternates.
        while (all.size() < 4096 || alternate.size() < 4096) {
            const int r = row(rng);
            const PlanRow& p = ws.plan[static_cast<std::size_t>(r - 1)];
            const VenueLookup rule = FindVenueRule(ws, p.klass, p.subject);
            const int period = mainPeriod(rng);
            Query q{r,
                    day(rng),
                    period,
                    p.klass,
                    p.subject,
                    p.teacher,
                    rule.venue,
                    p.weekValidity,
                    rule.use,
                    FindCombinedGroup(ws, p.klass, p.subject, p.teacher).group,
                    SegmentOfPeriod(ws, period).range};
            if (all.size() < 4096) all.push_back(q);
            if (rule.Alternating() && alternate.size() < 4096) alternate.push_back(q);
        }
        // Each swap reuses one of the first 4096 queries, with a second random cell in the main
        // periods.
        for (std::size_t i = 0; i < 4096; ++i) {
            Query q = all[i];
            q.dayB = day(rng);
            q.periodB = mainPeriod(rng);
            swaps.push_back(q);
        }
    }
};

// Built on first use and shared by every benchmark in this file, so the build is paid once.
Fixture& Shared() {
    static Fixture f;
    return f;
}

// How full the timetable is: placed lessons over planned lessons.
void ReportFill(benchmark::State& state, const WorkingSet& ws) {
    // Adds the executed and planned counts of all three segments over every plan row.
    int placed = 0, planned = 0;
    for (const PlanRow& r : ws.plan)
        for (std::size_t s = 0; s < 3; ++s) {
            placed += r.executed[s];
            planned += r.planned[s];
        }
    state.counters["placed"] = placed;
    state.counters["planned"] = planned;
}

void BM_CheckOccupancy(benchmark::State& state) {
    Fixture& f = Shared();
    ReportFill(state, f.ws);
    std::size_t i = 0;
    for (auto _ : state) {
        // Masking with 4095 cycles through exactly the 4096 queries; for example, i = 4097 selects
        // query 1.
        const Query& q = f.all[i++ & 4095];
        benchmark::DoNotOptimize(CheckOccupancy(f.ws, q.day, q.period, 1, q.klass, q.subject, q.teacher,
                                                q.venue, q.week, q.use != 0, q.group));
    }
}
BENCHMARK(BM_CheckOccupancy);

// Times the same queries as BM_CheckOccupancy, so the two results can be compared directly.
void BM_CheckOccupancyReference(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = f.all[i++ & 4095];
        benchmark::DoNotOptimize(reference::CheckOccupancy(f.ws, q.day, q.period, 1, q.klass, q.subject,
                                                           q.teacher, q.venue, q.week, q.use != 0, q.group));
    }
}
BENCHMARK(BM_CheckOccupancyReference);

void BM_CheckVenueAdjustment(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        // Only the alternating-rule queries are used, so every call judges an odd/even venue rule.
        const Query& q = f.alternate[i++ & 4095];
        benchmark::DoNotOptimize(CheckVenueAdjustment(f.ws, q.day, q.period, q.klass, q.subject, q.teacher,
                                                      q.venue, q.week, q.use, q.range));
    }
}
BENCHMARK(BM_CheckVenueAdjustment);

void BM_CheckVenueAdjustmentReference(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = f.alternate[i++ & 4095];
        benchmark::DoNotOptimize(reference::CheckVenueAdjustment(f.ws, q.day, q.period, q.klass, q.subject,
                                                                 q.teacher, q.venue, q.week, q.use, q.range));
    }
}
BENCHMARK(BM_CheckVenueAdjustmentReference);

void BM_CheckSwap(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = f.swaps[i++ & 4095];
        benchmark::DoNotOptimize(CheckSwap(f.ws, q.klass, q.day, q.period, q.dayB, q.periodB, q.range));
    }
}
BENCHMARK(BM_CheckSwap);

void BM_CheckSwapReference(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = f.swaps[i++ & 4095];
        benchmark::DoNotOptimize(
            reference::CheckSwap(f.ws, q.klass, q.day, q.period, q.dayB, q.periodB, q.range));
    }
}
BENCHMARK(BM_CheckSwapReference);

void BM_JudgePlacement(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = f.all[i++ & 4095];
        // Takes only the plan row and the cell and derives the lesson's other data itself, unlike
        // the checks above.
        benchmark::DoNotOptimize(JudgePlacement(f.ws, q.planRow, q.day, q.period));
    }
}
BENCHMARK(BM_JudgePlacement);

}  // namespace
}  // namespace kelvora::bench

BENCHMARK_MAIN();
