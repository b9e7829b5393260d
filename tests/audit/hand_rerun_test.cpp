// The round a school office works in: run, fix part of the timetable by hand, run again. Every
// sample school (each size, loose and tight) is completed once; then every 4th or 10th single
// lesson of it becomes a hand lesson and the run goes again over every class. The rerun must
// complete the timetable and the audit, reading the rows back from the database after the save,
// must find nothing.
#include <gtest/gtest.h>

#include "audit/timetable_lab.h"
#include "engine/audit/audit.h"
#include "services/projects/sample_school.h"
#include "services/scheduling/audit_gate.h"
#include "services/scheduling/schedule_request.h"
#include "store/audit_source.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

namespace kelvora::testing {
namespace {

struct RerunCase {
    QString size;  // as the command line names it
    bool tight;
    int every;
};
void PrintTo(const RerunCase& c, std::ostream* os) {
    *os << c.size.toStdString() << (c.tight ? " tight" : "") << " every " << c.every;
}

std::vector<RerunCase> Cases() {
    std::vector<RerunCase> out;
    for (const char* name : {"small", "medium", "large"}) {
        const QString size = QString::fromLatin1(name);
        if (!projects::ParseSampleSize(size)) continue;
        for (const bool tight : {false, true})
            for (const int every : {4, 10}) out.push_back({size, tight, every});
    }
    return out;
}

// Every `every`-th single automatic lesson becomes a hand lesson, its plan row's hand count too.
int HandOver(WorkingSet& ws, int every) {
    int n = 0, turned = 0;
    for (const PlacedLesson& x : AutomaticLessons(ws)) {
        if (x.Length() > 1 || ++n % every != 0 || x.planRow == 0) continue;
        KBCell cell = ws.grid.Cell(x.day, x.first, x.klass);
        for (LessonEntry& e : cell)
            if (e == x.lesson) e.manual = 1;
        ws.grid.SetCell(x.day, x.first, x.klass, std::move(cell));
        ++ws.plan[static_cast<std::size_t>(x.planRow - 1)].manual[static_cast<std::size_t>(x.segment)];
        ++turned;
    }
    return turned;
}

class HandRerun : public StoreFixture, public ::testing::WithParamInterface<RerunCase> {};

TEST_P(HandRerun, CompletesTheTimetableAgainAndTheAuditFindsNothing) {
    const RerunCase c = GetParam();
    QString error;
    const auto summary =
        projects::CreateSampleSchool(Db(), {*projects::ParseSampleSize(c.size), 1, {}, c.tight}, &error);
    ASSERT_TRUE(summary.has_value()) << error.toStdString();
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), summary->kbid, ws), QString());
    AutoScheduleOptions options;
    options.classes = *autopk::ClassRows(ws, autopk::ClassNamesByGrade(ws));
    options.seed = 1;
    ASSERT_TRUE(autopk::RunAuditedSchedule(ws, options).success);
    ASSERT_GT(HandOver(ws, c.every), 0);
    for (const std::uint64_t seed : {2u, 3u}) {
        WorkingSet again = ws;
        options.seed = seed;
        options.timeLimitSeconds = 60;  // a guard only
        autopk::GateReport gate;
        const AutoScheduleResult r = autopk::RunAuditedSchedule(again, options, &gate);
        EXPECT_TRUE(r.success) << "seed " << seed << ": " << r.placedTotal << " of "
                               << r.listSizes[0] + r.listSizes[1] + r.listSizes[2];
        EXPECT_TRUE(r.handBreaches.empty()) << r.handBreaches.front();
        EXPECT_TRUE(gate.Clean()) << Describe(gate.breaches);
        ASSERT_TRUE(store::SaveWorkingSet(Db(), again).isEmpty());
        audit::Snapshot saved;
        ASSERT_EQ(store::LoadAuditSnapshot(Db(), summary->kbid, saved), QString());
        saved.settings = options.settings;
        AuditOptions all;
        all.completeness = true;
        const auto findings = Audit(saved, all);
        EXPECT_TRUE(findings.empty()) << "seed " << seed << "\n" << Describe(findings);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleSchools, HandRerun, ::testing::ValuesIn(Cases()));

}  // namespace
}  // namespace kelvora::testing
