// The call the window and kelvora-cli share: improvement only after a complete part of the day,
// only when asked, judged by the report.

#include <gtest/gtest.h>

#include "engine/audit/audit.h"
#include "improve/improve_school.h"
#include "services/scheduling/audit_gate.h"
#include "services/scheduling/improve_run.h"

namespace kelvora {
namespace {

using testing::PlantedOptions;

struct ScheduledRun {
    WorkingSet ws;
    AutoScheduleOptions options;
    AutoScheduleResult result;
};

ScheduledRun ScheduledSchool(std::uint32_t seed, const ScheduleSettings& settings = {}) {
    ScheduledRun r;
    PlantedOptions o;
    o.seed = seed;
    o.classes = 8;
    o.handLessons = 1;
    // Parallel classes under strict progress often make a planted school impossible.
    if (settings.subjectProgress == 1) o.classesPerTeacher = 1;
    EXPECT_TRUE(testing::QualitySchool(o, r.ws));
    r.options.classes = testing::AllClasses(r.ws);
    r.options.settings = settings;
    r.options.seed = seed;
    r.result = autopk::RunAuditedSchedule(r.ws, r.options);
    EXPECT_TRUE(r.result.success);
    return r;
}

TEST(ImproveAfterRun, ImprovesACompleteRunAndReportsBothTotals) {
    for (const ScheduleSettings& settings : {ScheduleSettings{}, testing::StrictSettings()}) {
        ScheduledRun r = ScheduledSchool(3, settings);
        const std::int64_t first = MeasureQuality(r.ws, settings).weightedTotal;
        autopk::ImproveRequest request;
        request.seconds = 30;  // ends at a local optimum long before
        const autopk::ImproveOutcome out = autopk::ImproveAfterRun(r.ws, r.options, r.result, request);
        ASSERT_TRUE(out.ran);
        EXPECT_EQ(out.before.weightedTotal, first);
        EXPECT_EQ(out.after.weightedTotal, MeasureQuality(r.ws, settings).weightedTotal);
        EXPECT_LT(out.after.weightedTotal, out.before.weightedTotal);
        EXPECT_FALSE(out.reverted);
        AuditOptions a;
        a.sideBySide = true;
        EXPECT_TRUE(AuditTimetable(r.ws, settings, a).empty());
        const QString summary = autopk::ImproveSummaryText(out);
        EXPECT_TRUE(summary.contains(QString::number(out.before.weightedTotal)) &&
                    summary.contains(QString::number(out.after.weightedTotal)))
            << summary.toStdString();
    }
}

// Off, or after a run that did not complete anything or was stopped: the timetable stays as the
// run left it.
TEST(ImproveAfterRun, LeavesTheTimetableWhenNotDue) {
    struct Case {
        const char* name;
        bool enabled;
        double seconds;
        AutoStop stop;
        SegmentOutcome main;
    };
    const Case cases[] = {
        {"off", false, 2, AutoStop::None, SegmentOutcome::Placed},
        {"no_budget", true, 0, AutoStop::None, SegmentOutcome::Placed},
        {"run_cancelled", true, 2, AutoStop::Cancelled, SegmentOutcome::Placed},
        {"run_out_of_time", true, 2, AutoStop::TimeLimit, SegmentOutcome::Stopped},
        {"main_incomplete", true, 2, AutoStop::None, SegmentOutcome::Partial},
    };
    for (const Case& c : cases) {
        ScheduledRun r = ScheduledSchool(5);
        r.result.stop = c.stop;
        r.result.segments[kSegMain] = c.main;
        const KBGrid before = r.ws.grid;
        autopk::ImproveRequest request;
        request.enabled = c.enabled;
        request.seconds = c.seconds;
        const autopk::ImproveOutcome out = autopk::ImproveAfterRun(r.ws, r.options, r.result, request);
        EXPECT_FALSE(out.ran) << c.name;
        EXPECT_TRUE(r.ws.grid == before) << c.name;
    }
}

}  // namespace
}  // namespace kelvora
