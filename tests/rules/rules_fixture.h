#pragma once
// A small school in a temporary database, loaded into a WorkingSet, for the rule tests.
//
// Monday to Friday (no Saturday), 1 early, 4 morning, 3 afternoon and 1 evening period. Two grades:
// 高一 with classes (1) to (3), 高二 with class (1). Subjects 语文, 数学, 英语, 体育; the plan gives
// 高一 语文, 数学 and 体育 and 高二 英语 only, so the subject lists of the rule dialogs differ by
// grade. 体育 is taught by 赵丽 in 高一(1) and (3) and by 陈刚 in 高一(2).

#include <QStringList>

#include "engine/model/working_set.h"
#include "services/rules/restriction_service.h"
#include "services/rules/rule_service.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kelvora::testing {

class RulesFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        kbid = AddProject(u"规则测试"_s, 1, 4, 3, 1);
        grade << AddGrade(kbid, u"高一"_s) << AddGrade(kbid, u"高二"_s);
        klass << AddClass(kbid, u"高一(1)"_s, grade[0]) << AddClass(kbid, u"高一(2)"_s, grade[0])
              << AddClass(kbid, u"高一(3)"_s, grade[0]) << AddClass(kbid, u"高二(1)"_s, grade[1]);
        for (const QString& t : {u"王芳"_s, u"李明"_s, u"张伟"_s, u"赵丽"_s, u"陈刚"_s}) teacher << AddTeacher(kbid, t);
        subject << AddSubject(kbid, u"语文"_s) << AddSubject(kbid, u"数学"_s) << AddSubject(kbid, u"英语"_s)
                << AddSubject(kbid, u"体育"_s);
        venue << AddVenue(kbid, u"实验室"_s, 1) << AddVenue(kbid, u"运动场"_s, 2);
        for (int c = 0; c < 3; ++c) {
            AddPlan(kbid, grade[0], klass[c], subject[0], teacher[0], 4);
            AddPlan(kbid, grade[0], klass[c], subject[1], teacher[1], 4);
            AddPlan(kbid, grade[0], klass[c], subject[3], c == 1 ? teacher[4] : teacher[3], 2);
        }
        AddPlan(kbid, grade[1], klass[3], subject[2], teacher[2], 4);
        Reload();
    }

    void Reload() { ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, ws), QString()); }
    rules::RestrictionService Restrictions() { return rules::RestrictionService(Db(), ws); }
    rules::RuleService Rules() { return rules::RuleService(Db(), ws); }

    // Every rule of a WorkingSet written out with names: matrices, exclusions, LTKE, CDKE, HBKE.
    static QStringList RulesOf(const WorkingSet& w) {
        auto name = [](const auto& rows, int r) {
            return r < 1 || r > static_cast<int>(rows.size()) ? u"-"_s
                                                               : QString::fromStdString(rows[static_cast<size_t>(r - 1)].name);
        };
        QStringList out;
        auto matrices = [&](const auto& rows, const QString& kind) {
            for (const auto& r : rows) {
                if (!r.restriction) continue;
                QString marks;
                for (int d = 2; d <= w.format.LastDay(); ++d)
                    for (int p = 1; p <= w.format.PeriodCount(); ++p)
                        if (r.restriction->At(d, p) != kNoMark)
                            marks += u" %1/%2=%3"_s.arg(d).arg(p).arg(r.restriction->At(d, p));
                out << u"%1 %2 %3x%4:%5"_s.arg(kind, QString::fromStdString(r.name))
                           .arg(r.restriction->Days())
                           .arg(r.restriction->Periods())
                           .arg(marks);
            }
        };
        matrices(w.teachers, u"teacher"_s);
        matrices(w.subjects, u"subject"_s);
        matrices(w.classes, u"class"_s);
        matrices(w.venues, u"venue"_s);
        for (const ExclusionRow& x : w.exclusions)
            out << u"exclusion %1 %2"_s.arg(name(w.teachers, x.teacher), name(w.teachers, x.excludedTeacher));
        for (const ConsecutiveRule& r : w.consecutive)
            out << u"consecutive %1 %2 %3x%4 %5"_s.arg(name(w.classes, r.klass), name(w.subjects, r.subject))
                       .arg(r.length)
                       .arg(r.count)
                       .arg(QString::fromStdString(r.where));
        for (const VenueRule& r : w.venueRules)
            out << u"venue rule %1 %2 %3 %4"_s.arg(name(w.classes, r.klass), name(w.subjects, r.subject),
                                                   name(w.venues, r.venue))
                       .arg(r.use);
        for (const CombinedRow& r : w.combined)
            out << u"combined %1 %2 %3 %4"_s.arg(QString::fromStdString(r.group), name(w.classes, r.klass),
                                                 name(w.subjects, r.subject), name(w.teachers, r.teacher));
        return out;
    }

    // The WorkingSet's rules agree with what a fresh load of the database gives.
    void ExpectMatchesDatabase() {
        WorkingSet fresh;
        ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, fresh), QString());
        EXPECT_EQ(RulesOf(ws), RulesOf(fresh));
    }

    // Makes every INSERT into `table` fail once a row with `field` = `value` comes (a database
    // refusing in the middle of a change).
    void FailInsertsInto(const QString& table, const QString& field, int value) {
        FailWhen(u"BEFORE INSERT"_s, table, u"NEW.%1 = %2"_s.arg(field).arg(value), u"refused"_s);
    }

    int kbid = 0;
    QList<int> grade, klass, teacher, subject, venue;
    WorkingSet ws;
};

}  // namespace kelvora::testing
