// bench_export: the calendar and web page exports of the scheduled large sample school, written
// into a temporary folder as the menu commands and `kelvora-cli export --ics/--html` do (the
// project is loaded once; loading is measured by bench_store). Target: each under one second.
// Wall time: writing files is mostly waiting for the disk. Refreshing a folder replaces files,
// and freeing the old ones is slow on a file system mounted with online discard.
//
//   bench_export [--benchmark_* options]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "services/calendar/calendar_export.h"
#include "services/projects/sample_school.h"
#include "services/term/term.h"
#include "services/web/web_site.h"
#include "store/database.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

struct School {
    QTemporaryDir dir;
    store::Database db;
    WorkingSet ws;
    term::Term term{QDate(2025, 9, 1), 20};
};

School& LargeSchool() {
    static std::unique_ptr<School> school = [] {
        auto s = std::make_unique<School>();
        QString error;
        if (QString e = s->db.Open(s->dir.filePath(u"bench.db"_s)); !e.isEmpty()) qFatal("%s", qPrintable(e));
        projects::SampleOptions options{projects::SampleSize::Large, 1, u"基准学校"_s, false};
        options.scheduled = true;
        const auto summary = projects::CreateSampleSchool(s->db.Connection(), options, &error);
        if (!summary) qFatal("%s", qPrintable(error));
        if (QString e = store::LoadWorkingSet(s->db.Connection(), summary->kbid, s->ws); !e.isEmpty())
            qFatal("%s", qPrintable(e));
        return s;
    }();
    return *school;
}

// state.range(0): 0 = into a new folder each time, 1 = refreshing the folder of the last export
// (every calendar changes: its DTSTAMP is the time of the export).
void BM_EveryTeacherCalendar(benchmark::State& state) {
    School& s = LargeSchool();
    std::vector<std::pair<calendar::Owner, int>> teachers;
    for (int t = 1; t <= int(s.ws.teachers.size()); ++t) teachers.emplace_back(calendar::Owner::Teacher, t);
    QTemporaryDir out;
    int round = 0;
    for (auto _ : state) {
        const QString dir = state.range(0) == 0 ? out.filePath(QString::number(++round)) : out.path();
        const QDateTime stamp = QDateTime::currentDateTimeUtc();
        const calendar::ExportOutcome o = calendar::ExportCalendarFolder(dir, s.ws, s.term, teachers, stamp);
        if (!o.error.isEmpty()) state.SkipWithError(qPrintable(o.error));
        benchmark::DoNotOptimize(o.written.size());
    }
    state.counters["calendars"] = double(teachers.size());
}
BENCHMARK(BM_EveryTeacherCalendar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// state.range(0): 0 = into a new folder each time, 1 = refreshing after a change of every page
// (another display option), 2 = refreshing with nothing changed.
void BM_WholeWebSite(benchmark::State& state) {
    School& s = LargeSchool();
    QTemporaryDir out;
    web::SiteOptions options;
    options.date = QDate::currentDate();
    int pages = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const QString dir = state.range(0) == 0 ? out.filePath(QString::number(round)) : out.path();
        // Every name shown makes the longest cell texts.
        const bool all = state.range(0) != 1 || round % 2 == 0;
        options.cells = {all, true, all, all};
        const web::SiteOutcome o = web::ExportWebSite(dir, s.ws, options);
        if (!o.error.isEmpty()) state.SkipWithError(qPrintable(o.error));
        pages = o.pages;
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_WholeWebSite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    LargeSchool();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
