// kelvora-cli schedule end to end: a sample school is created, scheduled and saved by the program,
// then the saved ClassKB rows are loaded back and checked against the plan and the rules.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "autopk/school_fixture.h"
#include "engine/audit/audit.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/sql.h"
#include "store/test_database.h"
#include "store/working_set_store.h"
#include "cli_run.h"

using kelvora::testing::CliRun;
using kelvora::testing::RunCli;

namespace kelvora {
namespace {

using namespace Qt::StringLiterals;


const QString kProject = u"示例学校（小）"_s;

class CliSchedule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_db.Error(), QString());
        const CliRun demo = Run({u"demo"_s, u"--size"_s, u"small"_s, u"--seed"_s, u"1"_s});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    }
    CliRun Run(const QStringList& args) { return RunCli(QStringList{u"--db"_s, DbPath()} + args); }
    QString DbPath() const { return m_db.Address(); }

    // The project as the next start of the program would load it.
    WorkingSet Load() {
        store::Database db;
        EXPECT_EQ(db.Open(DbPath()), QString());
        const auto info = store::FindProjectByName(db.Connection(), kProject);
        EXPECT_TRUE(info.has_value());
        WorkingSet ws;
        EXPECT_EQ(store::LoadWorkingSet(db.Connection(), info ? info->kbid : 0, ws), QString());
        return ws;
    }
    // Every saved lesson, in a fixed order.
    QStringList SavedRows() {
        store::Database db;
        EXPECT_EQ(db.Open(DbPath()), QString());
        QSqlQuery q(db.Connection());
        EXPECT_TRUE(q.exec(
            u"SELECT ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS FROM ClassKB "
            "ORDER BY ClassID, ZS, JS, SubjectID, TeacherID"_s));
        QStringList rows;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < 10; ++i) fields << q.value(i).toString();
            rows << fields.join(u',');
        }
        return rows;
    }

    testing::TestDatabase m_db;
};

// Another instance saves the project's timetable while the run is on: the run refuses to save
// over it (exit 1) and the other instance's lessons stay. The other save is a trigger on the
// load's "mark the project open", so it lands between the load and the save every time.
TEST_F(CliSchedule, ATimetableSavedElsewhereDuringTheRunIsNotOverwritten) {
    if (store::ServerAddress::IsServerAddress(DbPath()))
        GTEST_SKIP() << "the other instance is played by a SQLite trigger";
    {
        store::Database db;
        ASSERT_EQ(db.Open(DbPath()), QString());
        ASSERT_EQ(store::Exec(db.Connection(), u"UPDATE KBSet SET OpenFlag = 0"_s), QString());
        ASSERT_EQ(store::Exec(db.Connection(),
                              u"CREATE TRIGGER other_instance AFTER UPDATE OF OpenFlag ON KBSet WHEN NEW.OpenFlag = 1 "
                              "BEGIN INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, "
                              "YXSD, ManualKE, LTJS, ZXKS) SELECT NEW.KBID, GradeID, ClassID, 2, 1, 0, 0, 0, 0, 1, 1, 1 "
                              "FROM ClassSet WHERE KBID = NEW.KBID LIMIT 1; END"_s),
                  QString());
    }
    const QStringList before = SavedRows();
    const CliRun r = Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"1"_s});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"another program or user"_s)) << r.err.toStdString();
    const QStringList after = SavedRows();
    EXPECT_EQ(after.size(), before.size() + 1);  // only the other instance's lesson
}

TEST_F(CliSchedule, SmallSchoolIsScheduledCompletelyAndSavedSoundly) {
    const CliRun r = Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"1"_s});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"恭喜您，自动排课成功！"_s)) << r.out.toStdString();

    const WorkingSet ws = Load();
    ASSERT_FALSE(ws.plan.empty());
    const auto findings = AuditTimetable(ws);  // class sharing, double booking, "×", blocks, venues, counts
    EXPECT_TRUE(findings.empty()) << testing::Describe(findings);
    int planned = 0;
    for (const PlanRow& row : ws.plan)
        for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
            const auto s = static_cast<std::size_t>(seg);
            planned += row.planned[s];
            EXPECT_EQ(row.executed[s], row.planned[s]);
            EXPECT_EQ(row.manual[s], 0);
            EXPECT_EQ(testing::CountLessons(ws, row.klass, row.subject, row.teacher, seg), row.planned[s])
                << ws.Class(row.klass).name << " " << ws.Subject(row.subject).name << " segment " << seg;
        }
    EXPECT_EQ(SavedRows().size(), planned);
}

TEST_F(CliSchedule, EqualSeedsSaveEqualTimetables) {
    ASSERT_EQ(Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"5"_s}).exitCode, 0);
    const QStringList first = SavedRows();
    ASSERT_EQ(Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"5"_s}).exitCode, 0);
    EXPECT_EQ(SavedRows(), first);
}

TEST_F(CliSchedule, ChosenClassesAndRangeOnly) {
    const WorkingSet before = Load();
    ASSERT_GE(before.classes.size(), 2u);
    const QString first = QString::fromStdString(before.Class(1).name);
    const CliRun r = Run({u"schedule"_s, u"--project"_s, kProject, u"--classes"_s, first, u"--range"_s,
                          u"main"_s, u"--seed"_s, u"2"_s});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const WorkingSet ws = Load();
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                const bool scheduled = c == 1 && ws.format.SegmentOf(p) == kSegMain;
                if (!scheduled) {
                    EXPECT_TRUE(ws.grid.IsEmpty(d, p, c)) << c << " " << d << " " << p;
                }
            }
    EXPECT_TRUE(AuditTimetable(ws).empty()) << testing::Describe(AuditTimetable(ws));
    for (const PlanRow& row : ws.plan)
        if (row.klass == 1) {
            EXPECT_EQ(testing::CountLessons(ws, 1, row.subject, row.teacher, kSegMain),
                      row.planned[kSegMain]);
        }
}

// Runs one statement on the test database (used to make a school impossible or a timetable wrong).
void Exec(const QString& dbPath, const QString& sql) {
    store::Database db;
    ASSERT_EQ(db.Open(dbPath), QString());
    QSqlQuery q(db.Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// The first plan row asks for 40 more main lessons than its class can hold.
TEST_F(CliSchedule, KeepPartialSavesThePlacedLessonsWithAgreeingCountersAndListsTheRest) {
    Exec(DbPath(), u"UPDATE ClassPlan SET SXWKS = SXWKS + 40 WHERE ClassPlanID = (SELECT MIN(ClassPlanID) FROM ClassPlan)"_s);
    const CliRun plain = Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"1"_s});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(plain.out.contains(u"[无法排下]"_s)) << plain.out.toStdString();
    EXPECT_TRUE(plain.out.contains(u"未排的课程及原因"_s)) << plain.out.toStdString();
    {
        const WorkingSet ws = Load();
        for (const PlanRow& row : ws.plan) EXPECT_EQ(row.executed[kSegMain], 0);  // nothing of the segment kept
        EXPECT_TRUE(AuditTimetable(ws).empty()) << testing::Describe(AuditTimetable(ws));
    }

    const CliRun r = Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"1"_s, u"--keep-partial"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(u"已保留排出的课程"_s)) << r.out.toStdString();
    const WorkingSet ws = Load();
    EXPECT_TRUE(AuditTimetable(ws).empty()) << testing::Describe(AuditTimetable(ws));  // counters agree
    int executed = 0, mainPlaced = 0;
    for (const PlanRow& row : ws.plan)
        for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
            executed += row.executed[static_cast<std::size_t>(seg)];
            if (seg == kSegMain) mainPlaced += row.executed[kSegMain];
        }
    EXPECT_GT(mainPlaced, 0);
    EXPECT_EQ(SavedRows().size(), executed);
    EXPECT_EQ(Run({u"audit"_s, u"--project"_s, kProject}).exitCode, 0);
}

TEST_F(CliSchedule, AuditListsBrokenRulesInWordsAndExitsOne) {
    ASSERT_EQ(Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"1"_s}).exitCode, 0);
    const CliRun clean = Run({u"audit"_s, u"--project"_s, kProject});
    EXPECT_EQ(clean.exitCode, 0) << clean.out.toStdString();
    EXPECT_TRUE(clean.out.contains(u"没有违反硬性规则"_s)) << clean.out.toStdString();
    // A lesson entered twice into its cell, as a careless import could do.
    Exec(DbPath(),
         u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS) "
         "SELECT KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS FROM ClassKB "
         "WHERE ClassKBID = (SELECT MIN(ClassKBID) FROM ClassKB)"_s);
    const CliRun broken = Run({u"audit"_s, u"--project"_s, kProject});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.out.contains(u"同一班级同时有两节不能共用的课"_s)) << broken.out.toStdString();
    EXPECT_TRUE(broken.out.contains(u"已排节数与课表不符"_s)) << broken.out.toStdString();
    EXPECT_EQ(Run({u"audit"_s, u"--project"_s, u"无此课表"_s}).exitCode, 2);
}

// Two hand lessons of one teacher at one time in two classes, made in the workspace and saved: the
// next run lists the clash first, places the rest around it, never says the plain success message
// and exits 1.
TEST_F(CliSchedule, HandMadeClashIsListedFirstAndTheRunExitsOne) {
    ASSERT_EQ(Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"1"_s}).exitCode, 0);
    WorkingSet ws = Load();
    // A single automatic main-segment lesson of a teacher, and one of his lessons in another class
    // at another time whose cell at the first time is empty once the run's lessons are cleared.
    struct Found {
        int klass, day, period;
        LessonEntry e;
    };
    std::vector<Found> singles;
    for (int c = 1; c <= ws.grid.Classes(); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                if (ws.format.SegmentOf(p) == kSegMain && ws.grid.Cell(d, p, c).size() == 1 &&
                    ws.grid.Cell(d, p, c).front().blockLength == 1 &&
                    ws.grid.Cell(d, p, c).front().teacher != 0)
                    singles.push_back({c, d, p, ws.grid.Cell(d, p, c).front()});
    std::optional<std::pair<Found, Found>> pair;
    for (const Found& a : singles)
        for (const Found& b : singles)
            if (!pair && a.klass != b.klass && a.e.teacher == b.e.teacher &&
                (a.day != b.day || a.period != b.period))
                pair = std::pair{a, b};
    ASSERT_TRUE(pair.has_value());
    const auto [a, b] = *pair;
    // Both by hand; the second moved to the first one's time.
    for (const Found& x : {a, b}) {
        LessonEntry hand = x.e;
        hand.manual = 1;
        ws.grid.SetCell(x.day, x.period, x.klass, {});
        KBCell there = ws.grid.Cell(a.day, a.period, x.klass);
        there.push_back(hand);
        ws.grid.SetCell(a.day, a.period, x.klass, std::move(there));
        ++ws.plan[static_cast<std::size_t>(PlanRowOfLesson(ws, x.klass, hand) - 1)].manual[kSegMain];
    }
    {
        store::Database db;
        ASSERT_EQ(db.Open(DbPath()), QString());
        ASSERT_EQ(store::SaveWorkingSet(db.Connection(), ws), QString());
    }
    const CliRun r = Run({u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"2"_s});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(u"恭喜您，自动排课成功！"_s)) << r.out.toStdString();
    const QStringList lines = r.out.split(u'\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().startsWith(u"[手动排课冲突]"_s)) << r.out.toStdString();
    EXPECT_TRUE(lines.front().contains(u"教师同时在"_s)) << r.out.toStdString();
    // Everything else is placed and the only breach left is the hand-made one.
    const WorkingSet after = Load();
    const auto findings = AuditTimetable(after);
    ASSERT_EQ(findings.size(), 1u) << testing::Describe(findings);
    EXPECT_TRUE(findings.front().byHand);
}

struct UsageCase {
    const char* name;
    QStringList args;
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliScheduleUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliScheduleUsage, RefusedWithExitCode2) {
    testing::TestDatabase db;
    ASSERT_EQ(db.Error(), QString());
    ASSERT_EQ(RunCli({u"--db"_s, db.Address(), u"demo"_s, u"--size"_s, u"small"_s}).exitCode, 0);
    const CliRun r = RunCli(QStringList{u"--db"_s, db.Address(), u"schedule"_s} + GetParam().args);
    EXPECT_EQ(r.exitCode, 2) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    All, CliScheduleUsage,
    ::testing::Values(
        UsageCase{"no_project", {}, "--project NAME is required"},
        UsageCase{"unknown_project", {u"--project"_s, u"无此课表"_s}, "no project named"},
        UsageCase{"bad_range", {u"--project"_s, kProject, u"--range"_s, u"noon"_s}, "--range must be"},
        UsageCase{"unknown_class", {u"--project"_s, kProject, u"--classes"_s, u"九九班"_s}, "no class named"},
        UsageCase{"bad_seed", {u"--project"_s, kProject, u"--seed"_s, u"abc"_s}, "--seed needs"},
        UsageCase{"bad_time_limit", {u"--project"_s, kProject, u"--time-limit"_s, u"-1"_s}, "--time-limit"},
        UsageCase{"unknown_option", {u"--project"_s, kProject, u"--fast"_s}, "unknown option --fast"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora
