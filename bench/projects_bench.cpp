// bench_projects: the project services on SQLite files.
//   BM_CreateSampleSchool/size   generating and writing a sample school (0 small, 1 medium, 2 large)
//   BM_CopyScheduledLarge        deep copy of a scheduled large school (one transaction)
//   BM_DeleteScheduledLarge      deleting such a copy (one transaction)
//   BM_FormatChangeScheduledLarge  early self-study 1 -> 2 (or back): every lesson and mark moves
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "services/projects/format_change.h"
#include "services/projects/project_service.h"
#include "services/projects/sample_school.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

// A database file holding the large tight sample school with its timetable saved.
struct ScheduledLarge {
    QTemporaryDir dir;
    store::Database db;
    int kbid = 0;
    int lessons = 0;

    ScheduledLarge() {
        // Open returns an error text, empty on success; on any failed step the constructor returns
        // early and leaves kbid and lessons at 0.
        if (!db.Open(dir.filePath(u"bench.db"_s)).isEmpty()) return;
        QString error;
        // The braced options ask for the large tight sample with sample seed 1 under the name 大;
        // its summary carries both the new project's id and the solved lessons.
        const auto s = projects::CreateSampleSchool(db.Connection(),
                                                    {projects::SampleSize::Large, 1, u"大"_s, true}, &error);
        if (!s) return;
        kbid = s->kbid;
        WorkingSet ws;
        if (!store::LoadWorkingSet(db.Connection(), kbid, ws).isEmpty()) return;
        // The solution names subjects, teachers, venues and classes by their stored keys, so each
        // is turned into the loaded working set's row number before the lesson is appended at its
        // day, period and class row.
        for (const projects::SampleLesson& l : s->solution) {
            LessonEntry e;
            e.subject = ws.SubjectRowOfKey(l.subjectId);
            e.teacher = ws.TeacherRowOfKey(l.teacherId);
            e.venue = ws.VenueRowOfKey(l.venueId);
            e.weekValidity = l.weekValidity;
            e.blockLength = l.blockLength;
            e.blockPos = l.blockPos;
            ws.grid.Append(l.day, l.period, ws.ClassRowOfKey(l.classId), e);
        }
        // Every plan row is marked as fully executed before the save.
        for (PlanRow& row : ws.plan) row.executed = row.planned;
        store::SaveWorkingSet(db.Connection(), ws);
        lessons = int(s->solution.size());
    }
};

void BM_CreateSampleSchool(benchmark::State& state) {
    // Arg(0), Arg(1) and Arg(2) become the small, medium and large sample sizes.
    const auto size = static_cast<projects::SampleSize>(state.range(0));
    for (auto _ : state) {
        // The temporary folder and the opened file are made outside the timing, so every iteration
        // writes its school into a fresh, empty database.
        state.PauseTiming();
        QTemporaryDir dir;
        store::Database db;
        db.Open(dir.filePath(u"bench.db"_s));
        state.ResumeTiming();
        QString error;
        // Sample seed 7, no name given, not tight.
        const auto s = projects::CreateSampleSchool(db.Connection(), {size, 7, {}, false}, &error);
        if (!s) state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_CreateSampleSchool)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CopyScheduledLarge(benchmark::State& state) {
    ScheduledLarge school;
    int n = 0;
    for (auto _ : state) {
        // ++n gives each copy its own name (副本1, 副本2, …).
        const auto copy = projects::CopyProject(school.db.Connection(), school.kbid, u"副本%1"_s.arg(++n),
                                                {.markOpen = false, .progress = {}});
        if (!copy.Ok()) state.SkipWithError(qPrintable(copy.error));
        // Deleting the copy outside the timing keeps one original in the file, so every iteration
        // copies the same amount of data into the same database.
        state.PauseTiming();
        projects::DeleteProject(school.db.Connection(), copy.kbid);
        state.ResumeTiming();
    }
    state.counters["lessons"] = school.lessons;
}
BENCHMARK(BM_CopyScheduledLarge)->Unit(benchmark::kMillisecond);

void BM_DeleteScheduledLarge(benchmark::State& state) {
    ScheduledLarge school;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is made untimed here, so only DeleteProject is measured.
        const auto copy = projects::CopyProject(school.db.Connection(), school.kbid, u"副本%1"_s.arg(++n),
                                                {.markOpen = false, .progress = {}});
        state.ResumeTiming();
        const auto outcome = projects::DeleteProject(school.db.Connection(), copy.kbid);
        if (!outcome.Ok()) state.SkipWithError(qPrintable(outcome.error));
    }
    state.counters["lessons"] = school.lessons;
}
BENCHMARK(BM_DeleteScheduledLarge)->Unit(benchmark::kMillisecond);

void BM_FormatChangeScheduledLarge(benchmark::State& state) {
    ScheduledLarge school;
    ProjectFormat format;  // the sample school's: early 1, morning 4, afternoon 4, evening 2
    for (auto _ : state) {
        // The format flips each iteration, 1 → 2 then 2 → 1, so every call is a real change that
        // moves all lessons and marks.
        format.early = format.early == 1 ? 2 : 1;
        const QString err = projects::ApplyFormatChange(school.db.Connection(), school.kbid, format, {});
        if (!err.isEmpty()) state.SkipWithError(qPrintable(err));
    }
    state.counters["lessons"] = school.lessons;
}
BENCHMARK(BM_FormatChangeScheduledLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The application object exists before any benchmark runs, since the store's Qt SQL
    // connections expect one.
    QCoreApplication app(argc, argv);
    // Initialize takes the benchmark library's own command-line flags, such as the filter, before
    // the runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
