// The audit's own reading of a stored project, and kelvora-cli audit on top of it: the two
// producers of the audit's input (the database reader and the flattening of a WorkingSet) give the
// same rows, a fault written into the database is found, and the command's exit code tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "audit/rule_school.h"
#include "audit/timetable_lab.h"
#include "cli_run.h"
#include "services/projects/sample_school.h"
#include "store/audit_source.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

namespace kelvora::testing {
namespace {

using Row = std::tuple<std::string, int, int, std::string, std::string, std::string, int, int, int, int>;

// Lessons by names, so that rows named by keys and rows named by row numbers compare.
std::vector<Row> LessonsByName(const audit::Snapshot& s) {
    auto name = [](const auto& rows, int id) -> std::string {
        for (const auto& r : rows)
            if (r.id == id) return r.name;
        return {};
    };
    std::vector<Row> out;
    for (const audit::Lesson& l : s.lessons)
        out.emplace_back(name(s.classes, l.klass), l.day, l.period, name(s.subjects, l.subject),
                         name(s.teachers, l.teacher), name(s.venues, l.venue), l.week, l.manual,
                         l.blockLength, l.blockPos);
    std::sort(out.begin(), out.end());
    return out;
}

class AuditSourceTest : public StoreFixture {
protected:
    // A small sample school, scheduled with every setting strict and saved.
    int ScheduledSample(std::uint32_t seed, const QString& name) {
        QString error;
        const auto summary =
            projects::CreateSampleSchool(Db(), {projects::SampleSize::Small, seed, name, true}, &error);
        EXPECT_TRUE(summary.has_value()) << error.toStdString();
        if (!summary) return 0;
        EXPECT_EQ(store::LoadWorkingSet(Db(), summary->kbid, ws), QString());
        RunEveryClass(ws, StrictSettings(), seed, 0.5);
        EXPECT_EQ(store::SaveWorkingSet(Db(), ws), QString());
        return summary->kbid;
    }
    CliRun Cli(const QStringList& args) { return RunCli(QStringList{u"--db"_s, DbPath()} + args); }
    WorkingSet ws;
};

TEST_F(AuditSourceTest, TheDatabaseReaderAndTheFlatteningGiveTheSameRows) {
    const int kbid = ScheduledSample(2, u"甲"_s);
    ASSERT_NE(kbid, 0);
    audit::Snapshot stored;
    ASSERT_EQ(store::LoadAuditSnapshot(Db(), kbid, stored), QString());
    const audit::Snapshot flat = audit::FlattenWorkingSet(ws);
    EXPECT_FALSE(stored.lessons.empty());
    EXPECT_EQ(LessonsByName(stored), LessonsByName(flat));
    EXPECT_EQ(stored.plan.size(), flat.plan.size());
    EXPECT_EQ(stored.marks.size(), flat.marks.size());
    EXPECT_EQ(stored.combined.size(), flat.combined.size());
    EXPECT_EQ(stored.venueUses.size(), flat.venueUses.size());
    EXPECT_EQ(stored.layout.Periods(), flat.layout.Periods());
    EXPECT_EQ(stored.layout.days, flat.layout.days);
    const auto findings = Audit(stored);
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST_F(AuditSourceTest, SettingsComeFromTheSettingsTable) {
    const int kbid = ScheduledSample(3, u"乙"_s);
    Run(u"DELETE FROM SYSPKSet WHERE SETNAME = ?"_s, {u"课程进度"_s});
    Run(u"INSERT INTO SYSPKSet (SETNAME, SETVALUE) VALUES (?, 1)"_s, {u"课程进度"_s});
    Run(u"DELETE FROM SYSPKSet WHERE SETNAME = ?"_s, {u"不同学科课"_s});
    audit::Snapshot s;
    ASSERT_EQ(store::LoadAuditSnapshot(Db(), kbid, s), QString());
    EXPECT_EQ(s.settings.subjectProgress, 1);
    EXPECT_EQ(s.settings.teacherCrossSubject, 0);
}

// A teacher's lesson copied into another class at the same time (no combined group), written
// straight into ClassKB.
TEST_F(AuditSourceTest, AFaultInTheStoredRowsIsFoundAndTheCommandFails) {
    const int kbid = ScheduledSample(4, u"丙"_s);
    ASSERT_NE(kbid, 0);
    const CliRun clean = Cli({u"audit"_s, u"--project"_s, u"丙"_s});
    EXPECT_EQ(clean.exitCode, 0) << clean.out.toStdString() << clean.err.toStdString();
    EXPECT_TRUE(clean.out.contains(u"没有违反硬性规则"_s)) << clean.out.toStdString();

    QSqlQuery q(Db());
    ASSERT_TRUE(
        q.exec(u"SELECT ClassID, ZS, JS, SubjectID, TeacherID FROM ClassKB WHERE KBID = %1 AND TeacherID > 0 "
               "AND NOT EXISTS (SELECT 1 FROM HBKE WHERE HBKE.KBID = ClassKB.KBID AND HBKE.TeacherID = "
               "ClassKB.TeacherID) ORDER BY ClassKBID LIMIT 1"_s.arg(kbid)));
    ASSERT_TRUE(q.next());
    const int klass = q.value(0).toInt(), day = q.value(1).toInt(), period = q.value(2).toInt();
    const int subject = q.value(3).toInt(), teacher = q.value(4).toInt();
    const auto other = store::QueryInt(Db(),
                                       u"SELECT ClassID FROM ClassSet WHERE KBID = ? AND ClassID <> ? "
                                       "ORDER BY ClassID"_s,
                                       {kbid, klass});
    ASSERT_TRUE(other.has_value());
    Run(u"DELETE FROM ClassKB WHERE KBID = ? AND ClassID = ? AND ZS = ? AND JS = ?"_s,
        {kbid, *other, day, period});
    Insert(
        u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, "
        u"LTJS, "
        "ZXKS) VALUES (?, 0, ?, ?, ?, ?, ?, 0, 0, 1, 1, 1)"_s,
        {kbid, *other, day, period, subject, teacher});

    audit::Snapshot s;
    ASSERT_EQ(store::LoadAuditSnapshot(Db(), kbid, s), QString());
    const auto findings = Audit(s);
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
        return f.breach == Breach::TeacherDoubleBooked;
    })) << Describe(findings);
    const CliRun broken = Cli({u"audit"_s, u"--project"_s, u"丙"_s});
    EXPECT_EQ(broken.exitCode, 1) << broken.out.toStdString() << broken.err.toStdString();
    EXPECT_TRUE(broken.out.contains(u"教师同时在"_s)) << broken.out.toStdString();
}

// The command line's schedule passes the gate too: partial results kept and saved audit clean;
// when the gate had to take lessons out, the log says which rule broke and the user is told.
TEST_F(AuditSourceTest, ScheduleWithPartialResultsSavesOnlyCleanTimetables) {
    QString error;
    ASSERT_TRUE(projects::CreateSampleSchool(Db(), {projects::SampleSize::Small, 7, u"丁"_s, true}, &error))
        << error.toStdString();
    for (const char* name :
         {"课程分布", "课程进度", "教师周课时", "教师日课时", "跨年级课程", "不同学科课"}) {
        Run(u"DELETE FROM SYSPKSet WHERE SETNAME = ?"_s, {QString::fromUtf8(name)});
        Run(u"INSERT INTO SYSPKSet (SETNAME, SETVALUE) VALUES (?, 1)"_s, {QString::fromUtf8(name)});
    }
    for (int seed = 1; seed <= 3; ++seed) {
        const CliRun run = Cli({u"schedule"_s, u"--project"_s, u"丁"_s, u"--seed"_s, QString::number(seed),
                                u"--time-limit"_s, u"0.3"_s, u"--keep-partial"_s});
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err.toStdString();
        EXPECT_EQ(run.err.contains(u"audit gate: the automatic run broke a rule"_s),
                  run.out.contains(u"未通过规则审核"_s))
            << run.out.toStdString() << run.err.toStdString();
        const CliRun audit = Cli({u"audit"_s, u"--project"_s, u"丁"_s, u"--side-by-side"_s});
        EXPECT_EQ(audit.exitCode, 0) << audit.out.toStdString();
    }
}

}  // namespace
}  // namespace kelvora::testing
