#pragma once
// The base-data test school with helpers to compare the plan, the totals and the rule rows of the
// WorkingSet with a fresh load of the database.

#include "basedata/base_data_fixture.h"
#include "services/plan/plan_service.h"
#include "services/plan/plan_texts.h"

namespace kelvora::testing {

class PlanFixture : public SchoolFixture {
public:
    // Everything the plan editors touch, written with names: totals, plan rows, rules and lessons.
    static QStringList PlanState(const WorkingSet& w) {
        QStringList out = References(w);
        for (const ClassRow& c : w.classes) out << u"class %1 total %2"_s.arg(QString::fromStdString(c.name)).arg(c.totalLessons);
        for (const TeacherRow& t : w.teachers)
            out << u"teacher %1 total %2"_s.arg(QString::fromStdString(t.name)).arg(t.totalLessons);
        for (const PlanRow& p : w.plan)
            out << u"plan level %1 counts %2 %3 %4 validity %5 executed %6"_s.arg(p.level)
                       .arg(p.planned[0])
                       .arg(p.planned[1])
                       .arg(p.planned[2])
                       .arg(p.weekValidity)
                       .arg(p.executed[1]);
        return out;
    }

protected:
    plan::PlanService Plan() { return plan::PlanService(Db(), ws); }

    void ExpectPlanMatchesDatabase() {
        WorkingSet fresh;
        ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, fresh), QString());
        EXPECT_EQ(PlanState(ws), PlanState(fresh));
        EXPECT_TRUE(ws.grid == fresh.grid);
    }

    // Class and teacher totals by name.
    int ClassTotal(const char* name) { return ws.Class(ws.ClassRowOfName(name)).totalLessons; }
    int TeacherTotal(const char* name) { return ws.Teacher(ws.TeacherRowOfName(name)).totalLessons; }
};

}  // namespace kelvora::testing
