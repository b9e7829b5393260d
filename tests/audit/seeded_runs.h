#pragma once
// Seeded automatic runs with every setting strict and partial results kept, each checked by the
// gate and the audit: rule schools 25 seeds per block, and small sample schools.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <iostream>
#include <vector>

#include "audit/rule_school.h"
#include "audit/timetable_lab.h"
#include "services/projects/sample_school.h"
#include "store/working_set_store.h"

namespace kelvora::testing {

inline AuditOptions RunRules() {
    AuditOptions o;
    o.sideBySide = true;
    return o;
}

// 25 seeds of rule schools per block; every result, as the gate leaves it, must have needed no
// mending and must audit clean.
inline void RunBlock(int block, bool repair) {
    int complete = 0, partial = 0;
    std::vector<std::uint32_t> broken;
    for (int i = 0; i < 25; ++i) {
        const auto seed = static_cast<std::uint32_t>(block * 25 + i + 1);
        WorkingSet ws = RuleSchool(seed);
        const LabRun run = RunEveryClass(ws, StrictSettings(), seed, 0.3, repair);
        if (!run.breaches.empty()) {
            broken.push_back(seed);
            ADD_FAILURE() << "seed " << seed << (repair ? " (with the repair phase)" : "")
                          << ": the run broke a rule\n"
                          << Describe(run.breaches) << DumpSchool(ws);
        }
        // What the gate left must be clean, whatever the run did.
        const auto findings = AuditTimetable(ws, StrictSettings(), RunRules());
        EXPECT_TRUE(findings.empty()) << "seed " << seed << "\n" << Describe(findings) << DumpSchool(ws);
        (run.result.success ? complete : partial)++;
    }
    std::cout << "complete " << complete << ", partial " << partial << ", broken " << broken.size()
              << std::endl;
}

// 25 seeds of the small sample school (tight or not) created in `db`.
inline void RunSamples(const QSqlDatabase& db, bool tight, bool repair) {
    using namespace Qt::StringLiterals;
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        QString error;
        const auto summary = projects::CreateSampleSchool(
            db, {projects::SampleSize::Small, seed, u"样本%1"_s.arg(seed), tight}, &error);
        ASSERT_TRUE(summary.has_value()) << error.toStdString();
        WorkingSet ws;
        ASSERT_EQ(store::LoadWorkingSet(db, summary->kbid, ws), QString());
        const LabRun run = RunEveryClass(ws, StrictSettings(), seed, 0.3, repair);
        ASSERT_TRUE(run.breaches.empty()) << "seed " << seed << "\n" << Describe(run.breaches);
        const auto findings = AuditTimetable(ws, StrictSettings(), RunRules());
        ASSERT_TRUE(findings.empty()) << "seed " << seed << "\n" << Describe(findings);
    }
}

}  // namespace kelvora::testing
