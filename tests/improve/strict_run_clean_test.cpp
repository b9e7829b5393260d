// The first complete timetable the improvement starts from: with every setting strict, the run's
// own result (before any gate) breaks no rule on the quality schools, with and without hand
// lessons and with teachers of one or several parallel classes.

#include <gtest/gtest.h>

#include "engine/audit/audit.h"
#include "improve/improve_school.h"

namespace kelvora {
namespace {

using testing::PlantedOptions;

TEST(StrictRun, OwnResultIsAuditClean) {
    AuditOptions audit;
    audit.sideBySide = true;
    const ScheduleSettings settings = testing::StrictSettings();
    int complete = 0;
    for (const int classesPerTeacher : {0, 1})
        for (const int hand : {0, 2})
            for (std::uint32_t seed = 1; seed <= 20; ++seed) {
                PlantedOptions o;
                o.seed = seed;
                o.classes = 8;
                o.handLessons = hand;
                if (classesPerTeacher != 0) o.classesPerTeacher = classesPerTeacher;
                WorkingSet ws;
                if (!testing::QualitySchool(o, ws)) continue;
                complete += testing::Schedule(ws, settings, seed).success ? 1 : 0;
                const auto findings = AuditTimetable(ws, settings, audit);
                EXPECT_TRUE(findings.empty()) << "seed " << seed << " hand " << hand << " classes/teacher "
                                              << classesPerTeacher << "\n"
                                              << testing::Describe(findings);
            }
    EXPECT_GT(complete, 40);  // most of these schools can be completed under the strict settings
}

}  // namespace
}  // namespace kelvora
