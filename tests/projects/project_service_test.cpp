// Project create / rename / copy / delete over a temporary database.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "services/projects/project_service.h"
#include "services/projects/sample_school.h"
#include "store/projects_table.h"
#include "store/schema.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

namespace kelvora::testing {
namespace {

using namespace projects;

// Every row of every table, keys included, for "nothing changed" checks.
QStringList DumpDatabase(const QSqlDatabase& db) {
    // Each row becomes one string: the table name followed by every column value, joined by `|`.
    // Tables follow `TableNames()`, and rows are sorted by their first column. Two dumps are
    // therefore equal only if every row and every key is unchanged.
    QStringList out;
    for (const QString& table : store::TableNames()) {
        QSqlQuery q(db);
        // `EXPECT_EQ` records a failed select but does not stop the dump.
        EXPECT_EQ(store::Exec(q, u"SELECT * FROM "_s + table + u" ORDER BY 1"_s), QString());
        while (q.next()) {
            QStringList row{table};
            for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
            out << row.join(u'|');
        }
    }
    return out;
}

class ProjectServiceTest : public StoreFixture {
protected:
    // The open project as the session sees it (on a server it is recorded per account, not in KBSet).
    int OpenFlagRows() {
        int n = 0;
        for (const store::ProjectInfo& p : store::ListProjects(Db())) n += p.openFlag;
        return n;
    }
    // Returns the first project with the open flag, or -1 when none has it.
    int OpenProject() {
        for (const store::ProjectInfo& p : store::ListProjects(Db()))
            if (p.openFlag) return p.kbid;
        return -1;
    }
};

// ---- Names -------------------------------------------------------------------------------------

enum class NameOp { New, Rename, SaveAs };
struct NameCase {
    const char* name;
    NameOp op;
    const char16_t* input;
    // A null `message` marks a case that must be accepted. Otherwise the operation must return
    // exactly this text.
    const char16_t* message;  // nullptr: accepted
};
// Prints only the case name, so gtest output shows the name instead of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ProjectNameTest : public ProjectServiceTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProjectNameTest, RefusesClashesIgnoringLetterCaseAndChangesNothing) {
    const int alpha = AddProject(u"Alpha 课表"_s, 1, 4, 4, 2, 0, 0, 1);
    AddProject(u"Beta"_s);
    // The snapshot is taken before the operation, so that a refusal can be shown to have written
    // nothing at all.
    const QStringList before = DumpDatabase(Db());
    const QString input = QString::fromUtf16(GetParam().input);
    QString message;
    switch (GetParam().op) {
        case NameOp::New:
            message = CreateProject(Db(), input).error;
            break;
        case NameOp::Rename:
            message = RenameProject(Db(), alpha, input);
            break;
        case NameOp::SaveAs:
            message = CopyProject(Db(), alpha, input).error;
            break;
    }
    // An accepted name must be findable in trimmed form, and exactly one project must be left
    // open.
    if (!GetParam().message) {
        EXPECT_EQ(message, QString());
        EXPECT_TRUE(store::FindProjectByName(Db(), input.trimmed()).has_value());
        EXPECT_EQ(OpenFlagRows(), 1);
        return;
    }
    EXPECT_EQ(message, QString::fromUtf16(GetParam().message));
    EXPECT_EQ(DumpDatabase(Db()), before);
}

INSTANTIATE_TEST_SUITE_P(
    All, ProjectNameTest,
    ::testing::Values(NameCase{"new_other_case", NameOp::New, u"ALPHA 课表", kNameExistsMessage},
                      NameCase{"new_blank", NameOp::New, u"   ", kNameEmptyMessage},
                      NameCase{"new_trimmed_fresh", NameOp::New, u"  Gamma ", nullptr},
                      NameCase{"rename_own_name_other_case", NameOp::Rename, u"alpha 课表", nullptr},
                      NameCase{"rename_to_other_project", NameOp::Rename, u" BETA ", kNameExistsMessage},
                      NameCase{"rename_blank", NameOp::Rename, u"", kNameEmptyMessage},
                      NameCase{"saveas_same_name", NameOp::SaveAs, u" Alpha 课表 ", kSaveAsSameMessage},
                      NameCase{"saveas_own_name_other_case", NameOp::SaveAs, u"ALPHA 课表",
                               kNameExistsMessage},
                      NameCase{"saveas_other_project", NameOp::SaveAs, u"beta", kNameExistsMessage},
                      NameCase{"saveas_blank", NameOp::SaveAs, u" ", kSaveAsEmptyMessage},
                      NameCase{"saveas_fresh", NameOp::SaveAs, u"Delta", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A name check whose read fails refuses: taking the failure for "no clash" could store a duplicate.
TEST_F(ProjectServiceTest, NameChecksRefuseWhenTheProjectsCannotBeRead) {
    // Renaming the `KBMC` column makes every read of project names fail. All three checks must
    // then refuse with the "cannot check" message, never report the name as free.
    const int alpha = AddProject(u"Alpha"_s);
    Run(u"ALTER TABLE KBSet RENAME COLUMN KBMC TO Unreadable"_s);
    for (const QString& message : {CheckNewName(Db(), u"Gamma"_s), CheckRename(Db(), alpha, u"Gamma"_s),
                                   CheckSaveAsName(Db(), u"Alpha"_s, u"Gamma"_s)})
        EXPECT_TRUE(message.startsWith(u"无法检查课表名称是否重复"_s)) << message.toStdString();
}

TEST(ProjectNameGeneration, JoinsYearsAndTerm) {
    EXPECT_EQ(GeneratedProjectName(2024, 2025, u"第一学期"_s), u"2024-2025学年度第一学期课程表"_s);
    // The term is trimmed before it is joined: " 暑期 " gives "...学年度暑期课程表".
    EXPECT_EQ(GeneratedProjectName(2030, 2031, u" 暑期 "_s), u"2030-2031学年度暑期课程表"_s);
}

TEST_F(ProjectServiceTest, NewProjectHasTheDefaultFormatAndIsTheOnlyOpenOne) {
    // An older project with a non-default format exists first. The new project must still get the
    // default format, and it must become the only open project.
    AddProject(u"old"_s, 2, 5, 3, 0, 1, 1, 1);
    const ProjectOutcome created = CreateProject(Db(), u" 新课表 "_s);
    ASSERT_TRUE(created.Ok()) << created.error.toStdString();
    const auto p = store::FindProject(Db(), created.kbid);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, u"新课表"_s);
    const ProjectFormat f = p->format;
    EXPECT_EQ(std::tuple(f.early, f.morning, f.afternoon, f.evening, f.saturday, f.sunday, f.colW, f.rowH),
              std::tuple(1, 4, 4, 2, false, false, 66, 30));
    EXPECT_EQ(OpenFlagRows(), 1);
    EXPECT_EQ(OpenProject(), created.kbid);
    // A new project stores no period times.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM SJSet WHERE KBID = ?"_s, {created.kbid}), 0);
}

// ---- Copy --------------------------------------------------------------------------------------

class ProjectCopyTest : public ProjectServiceTest {
protected:
    // A sample school behind an unrelated project (so that keys differ between the two), with
    // its hidden timetable stored as lessons, some of them by hand, and one dangling reference.
    void SetUp() override {
        // The unrelated project and its 7 teachers and one subject take keys first, so the
        // source's keys differ from their row numbers. A copy that reused the source's keys would
        // fail the reference checks below.
        ProjectServiceTest::SetUp();
        const int other = AddProject(u"其他课表"_s);
        for (int i = 0; i < 7; ++i) AddTeacher(other, u"T%1"_s.arg(i));
        AddSubject(other, u"S"_s);
        QString error;
        const auto s = CreateSampleSchool(Db(), {SampleSize::Small, 4, u"源课表"_s, false}, &error);
        ASSERT_TRUE(s) << error.toStdString();
        m_source = s->kbid;
        // One transaction makes the many small inserts a single commit.
        store::Transaction tx(Db());  // many small writes: one commit
        int n = 0;
        for (const SampleLesson& l : s->solution) {
            // Every fifth lesson (n = 5, 10, 15, ...) is stored as placed by hand.
            const int manual = (++n % 5 == 0) ? 1 : 0;
            // The class's grade is taken from `ClassSet` by `INSERT ... SELECT`, so each lesson
            // row gets the grade its class belongs to.
            Run(u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, "
                u"ManualKE, "
                "LTJS, ZXKS) SELECT ?, GradeID, ClassID, ?, ?, ?, ?, ?, ?, ?, ?, ? FROM ClassSet WHERE ClassID = ?"_s,
                {m_source, l.day, l.period, l.subjectId, l.teacherId, l.venueId, l.weekValidity, manual,
                 l.blockLength, l.blockPos, l.classId});
        }
        // Plan counters as a save writes them: executed and manual counts of the stored lessons.
        for (const char* seg : {"ZZX", "SXW", "WZX"}) {
            // The periods are split into three ranges: period 1, periods 2 to 9, and periods 10
            // and up. The segment name builds both column names. For example, "SXW" gives
            // `SXWZXJS` for all lessons in periods 2 to 9 and `MSXWZXJS` for the manual ones among
            // them.
            const QString range = QLatin1StringView(seg) == "ZZX"_L1   ? u"JS <= 1"_s
                                  : QLatin1StringView(seg) == "SXW"_L1 ? u"JS BETWEEN 2 AND 9"_s
                                                                       : u"JS >= 10"_s;
            const QString lessons =
                u"FROM ClassKB k WHERE k.KBID = ClassPlan.KBID AND k.ClassID = ClassPlan.ClassID AND "
                "k.SubjectID = ClassPlan.SubjectID AND k.TeacherID = ClassPlan.TeacherID AND k."_s +
                range;
            Run(u"UPDATE ClassPlan SET %1ZXJS = (SELECT COUNT(*) %2), M%1ZXJS = (SELECT COUNT(*) %2 AND "
                "k.ManualKE = 1) WHERE KBID = ?"_s.arg(QLatin1StringView(seg), lessons),
                {m_source});
        }
        // The newest plan row gets a synchronised subject key that names no row in `SubjectSet`.
        Run(u"UPDATE ClassPlan SET TBSubjectID = 987654 WHERE ClassPlanID = (SELECT MAX(ClassPlanID) FROM "
            "ClassPlan WHERE KBID = ?)"_s,
            {m_source});
        ASSERT_EQ(tx.Commit(), QString());
        // The setup must contain lessons without a venue (`CDID` 0), lessons with one, and some
        // manual lessons in periods 2 to 9, so that the copy test covers each case.
        ASSERT_GT(Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ? AND CDID = 0"_s, {m_source}), 0);
        ASSERT_GT(Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ? AND CDID <> 0"_s, {m_source}), 0);
        ASSERT_GT(Count(u"SELECT SUM(MSXWZXJS) FROM ClassPlan WHERE KBID = ?"_s, {m_source}), 0);
    }
    int m_source = 0;
};

// The two WorkingSets must be the same apart from the project's own key and name and the keys of
// its rows: equal row numbers make every reference equal.
void ExpectSameProject(const WorkingSet& a, const WorkingSet& b) {
    // Rows are compared by position, not by key. Because the copy keeps row order, equal positions
    // mean every row reference inside the working set points to the same thing.
    EXPECT_EQ(a.periodTimes, b.periodTimes);
    ASSERT_EQ(a.teachers.size(), b.teachers.size());
    for (size_t i = 0; i < a.teachers.size(); ++i) {
        EXPECT_EQ(a.teachers[i].name, b.teachers[i].name);
        EXPECT_EQ(a.teachers[i].totalLessons, b.teachers[i].totalLessons);
        EXPECT_EQ(a.teachers[i].restriction, b.teachers[i].restriction) << a.teachers[i].name;
    }
    ASSERT_EQ(a.subjects.size(), b.subjects.size());
    for (size_t i = 0; i < a.subjects.size(); ++i) {
        EXPECT_EQ(a.subjects[i].name, b.subjects[i].name);
        EXPECT_EQ(a.subjects[i].restriction, b.subjects[i].restriction);
    }
    ASSERT_EQ(a.venues.size(), b.venues.size());
    for (size_t i = 0; i < a.venues.size(); ++i) EXPECT_EQ(a.venues[i].restriction, b.venues[i].restriction);
    ASSERT_EQ(a.classes.size(), b.classes.size());
    for (size_t i = 0; i < a.classes.size(); ++i) {
        EXPECT_EQ(a.classes[i].name, b.classes[i].name);
        EXPECT_EQ(a.classes[i].grade, b.classes[i].grade);
        EXPECT_EQ(a.classes[i].restriction, b.classes[i].restriction);
    }
    ASSERT_EQ(a.plan.size(), b.plan.size());
    for (size_t i = 0; i < a.plan.size(); ++i) {
        const PlanRow& x = a.plan[i];
        const PlanRow& y = b.plan[i];
        EXPECT_EQ(std::tuple(x.grade, x.klass, x.subject, x.teacher, x.level, x.weekValidity, x.syncSubject),
                  std::tuple(y.grade, y.klass, y.subject, y.teacher, y.level, y.weekValidity, y.syncSubject));
        EXPECT_EQ(x.planned, y.planned);
        EXPECT_EQ(x.executed, y.executed) << "plan row " << i + 1;
        EXPECT_EQ(x.manual, y.manual) << "plan row " << i + 1;
    }
    ASSERT_EQ(a.exclusions.size(), b.exclusions.size());
    for (size_t i = 0; i < a.exclusions.size(); ++i)
        EXPECT_EQ(std::pair(a.exclusions[i].teacher, a.exclusions[i].excludedTeacher),
                  std::pair(b.exclusions[i].teacher, b.exclusions[i].excludedTeacher));
    ASSERT_EQ(a.consecutive.size(), b.consecutive.size());
    for (size_t i = 0; i < a.consecutive.size(); ++i)
        EXPECT_EQ(std::tuple(a.consecutive[i].klass, a.consecutive[i].subject, a.consecutive[i].where),
                  std::tuple(b.consecutive[i].klass, b.consecutive[i].subject, b.consecutive[i].where));
    ASSERT_EQ(a.venueRules.size(), b.venueRules.size());
    for (size_t i = 0; i < a.venueRules.size(); ++i)
        EXPECT_EQ(std::tuple(a.venueRules[i].klass, a.venueRules[i].subject, a.venueRules[i].venue,
                             a.venueRules[i].use),
                  std::tuple(b.venueRules[i].klass, b.venueRules[i].subject, b.venueRules[i].venue,
                             b.venueRules[i].use));
    ASSERT_EQ(a.combined.size(), b.combined.size());
    for (size_t i = 0; i < a.combined.size(); ++i)
        EXPECT_EQ(std::tuple(a.combined[i].group, a.combined[i].klass, a.combined[i].subject,
                             a.combined[i].teacher),
                  std::tuple(b.combined[i].group, b.combined[i].klass, b.combined[i].subject,
                             b.combined[i].teacher));
    // The grid compares as a whole: every cell of every day, period and class.
    EXPECT_TRUE(a.grid == b.grid);
}

TEST_F(ProjectCopyTest, CopyHasTheSameRowsWithItsOwnKeys) {
    std::vector<std::pair<int, int>> progress;
    CopyOptions options;
    // Records each (done, total) report, so the test can check that the last report reaches the
    // total.
    options.progress = [&](int done, int total) { progress.emplace_back(done, total); };
    const ProjectOutcome copy = CopyProject(Db(), m_source, u"副本"_s, options);
    ASSERT_TRUE(copy.Ok()) << copy.error.toStdString();

    WorkingSet source, copied;
    ASSERT_EQ(store::LoadWorkingSet(Db(), m_source, source), QString());
    ASSERT_EQ(store::LoadWorkingSet(Db(), copy.kbid, copied), QString());
    EXPECT_FALSE(source.grid.IsNull());
    ExpectSameProject(source, copied);

    // Every reference of the copy names a row of the copy (or nothing).
    struct RefCheck {
        // A reference from `table.field` must name a row of `target` whose `key` matches, within
        // the same project.
        const char* table;
        const char* field;
        const char* target;
        const char* key;
    };
    for (const RefCheck& r :
         {RefCheck{"ClassSet", "GradeID", "GradeSet", "GradeID"},
          RefCheck{"ClassPlan", "ClassID", "ClassSet", "ClassID"},
          RefCheck{"ClassPlan", "TeacherID", "TeacherSet", "TeacherID"},
          RefCheck{"ClassPlan", "TBSubjectID", "SubjectSet", "SubjectID"},
          RefCheck{"TeacherHC", "HCTeacherID", "TeacherSet", "TeacherID"},
          RefCheck{"CDKE", "CDID", "CDSet", "CDID"}, RefCheck{"HBKE", "TeacherID", "TeacherSet", "TeacherID"},
          RefCheck{"ClassKB", "CDID", "CDSet", "CDID"},
          RefCheck{"ClassKB", "SubjectID", "SubjectSet", "SubjectID"}}) {
        // Counts the copy's rows whose non-zero reference finds no matching row in the copy. A
        // value of 0 in the field means "none" and is not checked.
        const QString sql =
            u"SELECT COUNT(*) FROM %1 r WHERE r.KBID = ? AND r.%2 <> 0 AND NOT EXISTS (SELECT 1 "
            "FROM %3 t WHERE t.KBID = r.KBID AND t.%4 = r.%2)"_s.arg(
                QLatin1StringView(r.table), QLatin1StringView(r.field), QLatin1StringView(r.target),
                QLatin1StringView(r.key));
        EXPECT_EQ(Count(sql, {copy.kbid}), 0) << r.table << '.' << r.field;
    }
    // Lessons without venue keep CDID 0; the dangling synchronised subject becomes 0.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ? AND CDID = 0"_s, {copy.kbid}),
              Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ? AND CDID = 0"_s, {m_source}));
    // The query lists the copy's plan rows newest first, and the check expects the first value it
    // returns, the newest row's synchronised subject, to be 0.
    EXPECT_EQ(
        Count(u"SELECT TBSubjectID FROM ClassPlan WHERE KBID = ? ORDER BY ClassPlanID DESC"_s, {copy.kbid}),
        0);
    // The copy is the only open project; the progress bar ran to its maximum.
    EXPECT_EQ(OpenFlagRows(), 1);
    EXPECT_EQ(OpenProject(), copy.kbid);
    ASSERT_FALSE(progress.empty());
    // The last report must have done equal to total, and that total must equal `CopySteps` for the
    // source.
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(progress.back().second, CopySteps(Db(), m_source));
}

TEST_F(ProjectCopyTest, CopyWithoutOpeningKeepsTheOpenProject) {
    const int open = OpenProject();
    // With `markOpen` false, the open flag stays on the project that had it before the copy.
    const ProjectOutcome copy = CopyProject(Db(), m_source, u"备份"_s, {.markOpen = false, .progress = {}});
    ASSERT_TRUE(copy.Ok()) << copy.error.toStdString();
    EXPECT_EQ(OpenFlagRows(), 1);
    EXPECT_EQ(OpenProject(), open);
}

class ProjectCopyFailureTest : public ProjectCopyTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ProjectCopyFailureTest, FailureHalfWayLeavesNothingBehind) {
    // The failure strikes the first row the copy writes into the table.
    const QString table = QString::fromStdString(GetParam());
    // The copy's new project gets a key above the source's, so only rows written for the copy set
    // off the failure.
    FailWhen(u"BEFORE INSERT"_s, table, u"NEW.KBID > %1"_s.arg(m_source));
    const QStringList before = DumpDatabase(Db());
    // The last key handed out for `KBSet` is noted, so the test can check that a failed copy does
    // not use up a project key.
    const auto sequence = LastKeyHandedOut(u"KBSet"_s);
    const ProjectOutcome copy = CopyProject(Db(), m_source, u"副本"_s);
    EXPECT_FALSE(copy.Ok());
    EXPECT_TRUE(copy.error.contains(u"injected failure"_s)) << copy.error.toStdString();
    // The error must pass through the injected failure's text, and the database must match the
    // snapshot row for row.
    EXPECT_EQ(DumpDatabase(Db()), before);
    EXPECT_EQ(LastKeyHandedOut(u"KBSet"_s), sequence);
}

INSTANTIATE_TEST_SUITE_P(All, ProjectCopyFailureTest,
                         ::testing::Values(std::string("TeacherSet"), std::string("ClassPlan"), std::string("KBSX"),
                                           std::string("ClassKB")),
                         [](const auto& info) { return std::string("fails_in_") + info.param; });

// ---- Delete ------------------------------------------------------------------------------------

struct DeleteCase {
    const char* name;
    // The indexes are 1-based into `kbids`, where index 0 holds key 0. An `expected` of 0
    // therefore compares against key 0, meaning no project is left.
    int projects;  // projects 1..n
    int deleted;   // index of the deleted one
    int open;      // index of the open one
    int expected;  // index of the project to open next, 0: none left
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class ProjectDeleteTest : public ProjectServiceTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ProjectDeleteTest, RemovesEveryRowAndNamesTheNextProject) {
    std::vector<int> kbids{0};
    QString error;
    for (int i = 1; i <= GetParam().projects; ++i) {
        const auto s =
            CreateSampleSchool(Db(), {SampleSize::Small, std::uint32_t(i), u"P%1"_s.arg(i), false}, &error);
        ASSERT_TRUE(s) << error.toStdString();
        kbids.push_back(s->kbid);
        // One extra lesson row per project makes sure `ClassKB` has rows for the delete to remove.
        Run(u"INSERT INTO ClassKB (KBID, ClassID, ZS, JS, SubjectID) VALUES (?, 1, 2, 2, 1)"_s, {s->kbid});
    }
    ASSERT_EQ(store::MarkProjectOpen(Db(), kbids[size_t(GetParam().open)]), QString());
    const int victim = kbids[size_t(GetParam().deleted)];
    const ProjectOutcome outcome = DeleteProject(Db(), victim);
    ASSERT_TRUE(outcome.Ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.kbid, kbids[size_t(GetParam().expected)]);
    // No table that holds per-project rows may keep any row of the deleted project.
    for (const QString& table : store::ProjectTables())
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM %1 WHERE KBID = ?"_s.arg(table), {victim}), 0)
            << table.toStdString();
    EXPECT_FALSE(store::FindProject(Db(), victim));
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBSet"_s), GetParam().projects - 1);
    // The others keep their rows; exactly one open project while any is left.
    EXPECT_EQ(OpenFlagRows(), GetParam().projects > 1 ? 1 : 0);
    // If the open project was deleted, the project named in the outcome becomes the open one.
    // Otherwise the open project stays. In "not_the_open_one", project 1 is deleted: the outcome
    // names 2, but 3 stays open.
    const int expectedOpen =
        GetParam().open == GetParam().deleted ? outcome.kbid : kbids[size_t(GetParam().open)];
    if (expectedOpen != 0) {
        EXPECT_EQ(OpenProject(), expectedOpen);
    }
}

INSTANTIATE_TEST_SUITE_P(All, ProjectDeleteTest,
                         ::testing::Values(DeleteCase{"only_project", 1, 1, 1, 0},
                                           DeleteCase{"last_opens_the_one_before", 3, 3, 3, 2},
                                           DeleteCase{"middle_opens_the_next", 3, 2, 2, 3},
                                           DeleteCase{"first_opens_the_next", 3, 1, 1, 2},
                                           DeleteCase{"not_the_open_one", 3, 1, 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectServiceTest, DeleteFailureHalfWayLeavesEverything) {
    QString error;
    const auto s = CreateSampleSchool(Db(), {SampleSize::Small, 1, u"P"_s, false}, &error);
    ASSERT_TRUE(s) << error.toStdString();
    Run(u"INSERT INTO ClassKB (KBID, ClassID, ZS, JS, SubjectID) VALUES (?, 1, 2, 2, 1)"_s, {s->kbid});
    // The failure strikes the first lesson row the delete removes. Everything the delete did
    // before that point must be undone too.
    FailWhen(u"BEFORE DELETE"_s, u"ClassKB"_s);
    const QStringList before = DumpDatabase(Db());
    const ProjectOutcome outcome = DeleteProject(Db(), s->kbid);
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(DumpDatabase(Db()), before);
}

}  // namespace
}  // namespace kelvora::testing
