/*
 * Builds a small school with four rows of each kind in the test database, loads it into the
 * fixture's WorkingSet, and gives base-data tests ways to compare that in-memory set with a fresh
 * load. SetUp writes every row and reference through the store helpers and raw SQL, then Reload
 * fills ws. Service wraps the database and ws, so a test that writes SQL itself must Reload before
 * building a service that should see it. References and BaseRows turn a WorkingSet into strings of
 * names and row numbers, so sets compare with plain list equality, and ExpectMatchesDatabase does
 * that against a freshly loaded copy.
 */
#pragma once
// A small school in a temporary database, loaded into a WorkingSet, for the base-data tests.
//
// Four rows of every kind. Row 2 of every kind is used by nothing; rows 3 and 4 are referred to by
// the plan, the exclusions, the consecutive, venue and combined-class rules, restrictions and
// placed lessons, so deleting row 2 must renumber all of those references.

#include <QStringList>

#include "services/basedata/base_data_service.h"
#include "engine/model/working_set.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

// Readable gtest output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kelvora::testing {

class SchoolFixture : public StoreFixture {
protected:
    // Keys are appended in insertion order, so grade[i], klass[i] and the other lists hold the key
    // of row i+1 of that kind. Names are distinct within each kind, which the duplicate-name tests
    // rely on.
    void SetUp() override {
        StoreFixture::SetUp();
        kbid = AddProject(u"测试课表"_s);
        for (const QString& g : {u"高一"_s, u"高二"_s, u"高三"_s, u"初一"_s}) grade << AddGrade(kbid, g);
        klass << AddClass(kbid, u"高一(1)"_s, grade[0]) << AddClass(kbid, u"高一(2)"_s, grade[0])
              << AddClass(kbid, u"高三(1)"_s, grade[2]) << AddClass(kbid, u"初一(1)"_s, grade[3]);
        for (const QString& t : {u"张三"_s, u"李四"_s, u"王五"_s, u"Zhao Liu"_s})
            teacher << AddTeacher(kbid, t);
        subject << AddSubject(kbid, u"语文"_s, 1) << AddSubject(kbid, u"数学"_s, 2)
                << AddSubject(kbid, u"英语"_s, 3) << AddSubject(kbid, u"物理"_s, 2);
        venue << AddVenue(kbid, u"实验室"_s, 2) << AddVenue(kbid, u"微机室"_s, 1)
              << AddVenue(kbid, u"运动场"_s, 4) << AddVenue(kbid, u"音乐室"_s, 1);

        // The plan row names the third grade, class, subject and teacher. Its synchronised subject
        // is then set to the fourth subject, so one plan row references two subject rows at once.
        const int plan = AddPlan(kbid, grade[2], klass[2], subject[2], teacher[2], 4);
        Run(u"UPDATE ClassPlan SET TBSubjectID = ? WHERE ClassPlanID = ?"_s, {subject[3], plan});
        AddPlan(kbid, grade[3], klass[3], subject[3], teacher[3], 3);
        // Exclusion pair: the third teacher excludes the fourth.
        Insert(u"INSERT INTO TeacherHC (KBID, TeacherID, HCTeacherID) VALUES (?, ?, ?)"_s,
               {kbid, teacher[2], teacher[3]});
        Insert(
            u"INSERT INTO LTKE (KBID, ClassID, SubjectID, LTJS, LTCS, APSD) VALUES (?, ?, ?, 2, 1, '上午')"_s,
            {kbid, klass[2], subject[2]});
        Insert(u"INSERT INTO CDKE (KBID, ClassID, SubjectID, CDID, SYCDFS) VALUES (?, ?, ?, ?, 0)"_s,
               {kbid, klass[3], subject[3], venue[2]});
        // Two rows under one group name, one for the third and one for the fourth class, subject
        // and teacher.
        Insert(
            u"INSERT INTO HBKE (KBID, GroupMC, ClassID, SubjectID, TeacherID) VALUES (?, '合班一', ?, ?, ?)"_s,
            {kbid, klass[2], subject[2], teacher[2]});
        Insert(
            u"INSERT INTO HBKE (KBID, GroupMC, ClassID, SubjectID, TeacherID) VALUES (?, '合班一', ?, ?, ?)"_s,
            {kbid, klass[3], subject[3], teacher[3]});
        // Placed lessons in the third and fourth classes' slices, each naming a venue. Deleting a
        // row must therefore also renumber grid entries.
        AddLesson(kbid, grade[2], klass[2], 2, 2, subject[2], teacher[2], 0, 0, venue[2]);
        AddLesson(kbid, grade[3], klass[3], 3, 5, subject[3], teacher[3], 0, 1, venue[3]);
        // Each restriction names row 4 of its kind, so References lists one restricted row for
        // each of the four restricted kinds.
        AddRestriction(kbid, u"教师受限"_s, teacher[3], 2, 1, 0);
        AddRestriction(kbid, u"班级受限"_s, klass[3], 4, 3, 1);
        AddRestriction(kbid, u"课程受限"_s, subject[3], 5, 4, 0);
        AddRestriction(kbid, u"场地受限"_s, venue[3], 6, 5, 1);
        // Everything above went straight to the database, so ws only holds it from here on.
        Reload();
    }

    // An empty message means the load succeeded; any text is the store's error.
    void Reload() { ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, ws), QString()); }
    // The service works on the fixture's ws. Its changes show up in ws and in References(ws),
    // which the tests read directly.
    basedata::BaseDataService Service() { return basedata::BaseDataService(Db(), ws); }

    // Every reference of the WorkingSet written with the names it refers to, in table order.
    static QStringList References(const WorkingSet& w) {
        // Maps a 1-based row number to that row's name; 0 means no reference and prints as a dash.
        // Because references are written by name, the list stays identical after row 2 is deleted
        // only if every key was renumbered to the same target.
        auto name = [](const auto& rows, int r) {
            return r == 0 ? u"-"_s : QString::fromStdString(rows[static_cast<size_t>(r - 1)].name);
        };
        QStringList out;
        for (const ClassRow& c : w.classes)
            out << u"class %1 in %2"_s.arg(QString::fromStdString(c.name), name(w.grades, c.grade));
        for (const PlanRow& p : w.plan)
            out << u"plan %1 %2 %3 %4 sync %5 counts %6"_s
                       .arg(name(w.grades, p.grade), name(w.classes, p.klass), name(w.subjects, p.subject),
                            name(w.teachers, p.teacher), name(w.subjects, p.syncSubject))
                       .arg(p.planned[1]);
        for (const ExclusionRow& x : w.exclusions)
            out << u"exclusion %1 %2"_s.arg(name(w.teachers, x.teacher), name(w.teachers, x.excludedTeacher));
        for (const ConsecutiveRule& r : w.consecutive)
            out << u"consecutive %1 %2"_s.arg(name(w.classes, r.klass), name(w.subjects, r.subject));
        for (const VenueRule& r : w.venueRules)
            out << u"venue rule %1 %2 %3"_s.arg(name(w.classes, r.klass), name(w.subjects, r.subject),
                                                name(w.venues, r.venue));
        for (const CombinedRow& r : w.combined)
            out << u"combined %1 %2 %3 %4"_s.arg(QString::fromStdString(r.group), name(w.classes, r.klass),
                                                 name(w.subjects, r.subject), name(w.teachers, r.teacher));
        const KBGrid& g = w.grid;
        // Days run from 2 to Days()+1, the day numbering the grid uses throughout these tests.
        // Cells are walked class by class, then by day, then by period, so the order is the same
        // for equal grids.
        for (int c = 1; c <= g.Classes(); ++c)
            for (int d = 2; d <= g.Days() + 1; ++d)
                for (int p = 1; p <= g.Periods(); ++p)
                    for (const LessonEntry& e : g.Cell(d, p, c))
                        out << u"lesson %1 day %2 period %3: %4 %5 %6 manual %7"_s.arg(name(w.classes, c))
                                   .arg(d)
                                   .arg(p)
                                   .arg(name(w.subjects, e.subject), name(w.teachers, e.teacher),
                                        name(w.venues, e.venue))
                                   .arg(e.manual);
        // Lists only rows whose restriction is set; the fixture sets it on row 4 of teachers,
        // subjects, venues and classes.
        auto restricted = [&](const auto& rows, const QString& kind) {
            for (const auto& r : rows)
                if (r.restriction) out << u"restricted %1 %2"_s.arg(kind, QString::fromStdString(r.name));
        };
        restricted(w.teachers, u"teacher"_s);
        restricted(w.subjects, u"subject"_s);
        restricted(w.venues, u"venue"_s);
        restricted(w.classes, u"class"_s);
        return out;
    }

    // Every row of every kind as the lists show it, with its row number.
    static QStringList BaseRows(basedata::BaseDataService& s) {
        QStringList out;
        // Each line carries the kind's numeric value, the 1-based row and the cells joined with
        // '|'. Any change in a value, in the order or in the count shows up as a differing list.
        for (basedata::BaseKind kind : basedata::kAllKinds)
            for (int r = 1; r <= s.Count(kind); ++r)
                out << u"%1 %2: %3"_s.arg(static_cast<int>(kind)).arg(r).arg(s.Values(kind, r).join(u'|'));
        return out;
    }

    // The WorkingSet agrees with what a fresh load of the database gives.
    void ExpectMatchesDatabase() {
        // Loaded from the database after the service wrote to it. Comparing it with ws checks that
        // memory and database were kept in step.
        WorkingSet fresh;
        ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, fresh), QString());
        basedata::BaseDataService mine(Db(), ws), loaded(Db(), fresh);
        EXPECT_EQ(BaseRows(mine), BaseRows(loaded));
        EXPECT_EQ(References(ws), References(fresh));
        // The grid is compared whole, since References lists only filled cells and would miss
        // differences in the grid's shape.
        EXPECT_TRUE(ws.grid == fresh.grid);
    }

    // Key of the fixture's project; every key list below holds rows of this project.
    int kbid = 0;
    // Database keys in row order: index 0 is row 1.
    QList<int> grade, klass, teacher, subject, venue;
    WorkingSet ws;
};

}  // namespace kelvora::testing
