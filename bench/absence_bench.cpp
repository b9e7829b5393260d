// bench_absence: the proposals for one absent teacher's whole week on the large sample school
// (60 classes) with its timetable.
//   BM_ProposalsTeacherWeek       a service made afresh (term, absences and changes read, the week
//                                 built) and the proposals of every lesson of the busiest teacher
//   BM_ProposalsTeacherWeekWarm   the proposals again on a service that has built the week
//   BM_ProposalsWithSwaps         the next busiest teacher away Monday to Wednesday: his lessons'
//                                 swaps with Thursday and Friday lessons, each through the swap checks
//   BM_DatedWorkingSet            the week as a WorkingSet for the audit
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>

#include "services/absence/absence_service.h"
#include "services/projects/sample_school.h"
#include "services/term/term.h"
#include "store/database.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

const QDate kMonday(2025, 9, 8);

struct LargeWithAbsence {
    QTemporaryDir dir;
    store::Database db;
    WorkingSet ws;
    int teacher = 0;
    int partTeacher = 0;  // away Monday to Wednesday
    bool ok = false;

    LargeWithAbsence() {
        if (!db.Open(dir.filePath(u"bench.db"_s)).isEmpty()) return;
        projects::SampleOptions options{projects::SampleSize::Large, 1, u"大"_s, false};
        options.scheduled = true;
        const auto s = projects::CreateSampleSchool(db.Connection(), options);
        if (!s || !term::SaveTerm(db.Connection(), s->kbid, {QDate(2025, 9, 1), 20}).isEmpty()) return;
        if (!store::LoadWorkingSet(db.Connection(), s->kbid, ws).isEmpty()) return;
        // The teacher with the most lessons in the week.
        std::vector<int> lessons(ws.teachers.size() + 1, 0);
        for (int c = 1; c <= ws.grid.Classes(); ++c)
            for (int d = 2; d <= ws.grid.Days() + 1; ++d)
                for (int p = 1; p <= ws.grid.Periods(); ++p)
                    for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                        if (e.teacher > 0) ++lessons[std::size_t(e.teacher)];
        teacher = int(std::max_element(lessons.begin(), lessons.end()) - lessons.begin());
        lessons[std::size_t(teacher)] = 0;
        partTeacher = int(std::max_element(lessons.begin(), lessons.end()) - lessons.begin());
        absence::AbsenceService service(db.Connection(), ws);
        ok = service.AddAbsence({0, teacher, kMonday, kMonday.addDays(6), {}, u"培训"_s}).Ok() &&
             service.AddAbsence({0, partTeacher, kMonday, kMonday.addDays(2), {}, u"病假"_s}).Ok();
    }
};

LargeWithAbsence& School() {
    static LargeWithAbsence school;
    return school;
}

void BM_ProposalsTeacherWeek(benchmark::State& state) {
    LargeWithAbsence& s = School();
    if (!s.ok) {
        state.SkipWithError("no sample school");
        return;
    }
    std::size_t lessons = 0, substitutes = 0, swaps = 0;
    for (auto _ : state) {
        absence::AbsenceService service(s.db.Connection(), s.ws);
        const auto proposals = service.Proposals(kMonday, kMonday.addDays(6), s.teacher);
        lessons = proposals.size();
        substitutes = swaps = 0;
        for (const auto& p : proposals) {
            substitutes += p.substitutes.size();
            swaps += p.swaps.size();
        }
    }
    state.counters["lessons"] = double(lessons);
    state.counters["substitutes"] = double(substitutes);
    state.counters["swaps"] = double(swaps);
}
BENCHMARK(BM_ProposalsTeacherWeek)->Unit(benchmark::kMillisecond);

void BM_ProposalsTeacherWeekWarm(benchmark::State& state) {
    LargeWithAbsence& s = School();
    if (!s.ok) {
        state.SkipWithError("no sample school");
        return;
    }
    absence::AbsenceService service(s.db.Connection(), s.ws);
    for (auto _ : state) benchmark::DoNotOptimize(service.Proposals(kMonday, kMonday.addDays(6), s.teacher));
}
BENCHMARK(BM_ProposalsTeacherWeekWarm)->Unit(benchmark::kMillisecond);

void BM_ProposalsWithSwaps(benchmark::State& state) {
    LargeWithAbsence& s = School();
    if (!s.ok) {
        state.SkipWithError("no sample school");
        return;
    }
    std::size_t lessons = 0, swaps = 0;
    for (auto _ : state) {
        absence::AbsenceService service(s.db.Connection(), s.ws);
        const auto proposals = service.Proposals(kMonday, kMonday.addDays(6), s.partTeacher);
        lessons = proposals.size();
        swaps = 0;
        for (const auto& p : proposals) swaps += p.swaps.size();
    }
    state.counters["lessons"] = double(lessons);
    state.counters["swaps"] = double(swaps);
}
BENCHMARK(BM_ProposalsWithSwaps)->Unit(benchmark::kMillisecond);

void BM_DatedWorkingSet(benchmark::State& state) {
    LargeWithAbsence& s = School();
    if (!s.ok) {
        state.SkipWithError("no sample school");
        return;
    }
    absence::AbsenceService service(s.db.Connection(), s.ws);
    for (auto _ : state) benchmark::DoNotOptimize(service.DatedWorkingSet(kMonday));
}
BENCHMARK(BM_DatedWorkingSet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
