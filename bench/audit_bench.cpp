// bench_audit: the independent audit on the large sample school (60 classes) with its timetable.
//   BM_ReadAuditSnapshot    the project's rows read by the audit's own SQL (SQLite file)
//   BM_FlattenWorkingSet    the same rows copied from a loaded WorkingSet
//   BM_AuditStrict          every rule, every setting strict, side by side and completeness on
//   BM_GateClean            the gate after an automatic run that broke nothing (one audit)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "engine/audit/audit.h"
#include "services/projects/sample_school.h"
#include "services/scheduling/audit_gate.h"
#include "store/audit_source.h"
#include "store/database.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

ScheduleSettings Strict() {
    ScheduleSettings s;
    for (int* v : s.Values()) *v = 1;
    return s;
}

// The large sample school with its hidden timetable saved as automatic lessons.
struct ScheduledLarge {
    QTemporaryDir dir;
    store::Database db;
    int kbid = 0;
    WorkingSet ws;

    ScheduledLarge() {
        if (!db.Open(dir.filePath(u"bench.db"_s)).isEmpty()) return;
        QString error;
        projects::SampleOptions options{projects::SampleSize::Large, 1, u"大"_s, false};
        options.scheduled = true;
        const auto s = projects::CreateSampleSchool(db.Connection(), options, &error);
        if (!s) return;
        kbid = s->kbid;
        store::LoadWorkingSet(db.Connection(), kbid, ws);
        // The hidden timetable puts a few odd/even lab lessons on the lab's "×" (they do not hold
        // the lab); the gate takes them out once so that the timed gate has nothing to mend.
        AutoScheduleOptions all;
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) all.classes.push_back(c);
        AutoScheduleResult result;
        autopk::PassAuditGate(ws, all, result);
    }
};

ScheduledLarge& School() {
    static ScheduledLarge school;
    return school;
}

void BM_ReadAuditSnapshot(benchmark::State& state) {
    ScheduledLarge& s = School();
    std::size_t lessons = 0;
    for (auto _ : state) {
        audit::Snapshot snapshot;
        store::LoadAuditSnapshot(s.db.Connection(), s.kbid, snapshot);
        lessons = snapshot.lessons.size();
    }
    state.counters["lessons"] = static_cast<double>(lessons);
}
BENCHMARK(BM_ReadAuditSnapshot)->Unit(benchmark::kMillisecond);

void BM_FlattenWorkingSet(benchmark::State& state) {
    ScheduledLarge& s = School();
    for (auto _ : state) benchmark::DoNotOptimize(audit::FlattenWorkingSet(s.ws, Strict()));
}
BENCHMARK(BM_FlattenWorkingSet)->Unit(benchmark::kMillisecond);

void BM_AuditStrict(benchmark::State& state) {
    ScheduledLarge& s = School();
    const audit::Snapshot snapshot = audit::FlattenWorkingSet(s.ws, Strict());
    AuditOptions options;
    options.sideBySide = options.completeness = true;
    std::size_t findings = 0;
    for (auto _ : state) findings = Audit(snapshot, options).size();
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_AuditStrict)->Unit(benchmark::kMillisecond);

void BM_GateClean(benchmark::State& state) {
    ScheduledLarge& s = School();
    AutoScheduleOptions options;
    for (int c = 1; c <= static_cast<int>(s.ws.classes.size()); ++c) options.classes.push_back(c);
    for (auto _ : state) {
        state.PauseTiming();
        WorkingSet ws = s.ws;
        AutoScheduleResult result;
        state.ResumeTiming();
        benchmark::DoNotOptimize(autopk::PassAuditGate(ws, options, result));
    }
}
BENCHMARK(BM_GateClean)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
