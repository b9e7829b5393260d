// kelvora-cli absence / cover / week, run as a script would run them on a generated school.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "cli_run.h"
#include "store/database.h"
#include "store/sql.h"

using namespace Qt::StringLiterals;
using kelvora::testing::RunCli;

namespace {

// Drives the command-line tool end to end against a throwaway database. Each test's fixture
// generates a small scheduled demo school and gives it a twenty-week term, then queries the store
// for the teacher with the most lessons on Monday of an even week. The first test uses that
// teacher to add an absence, list cover lessons with substitutes, trim them with --limit,
// auto-apply them, read the teacher's week grid and remove the absence again. The second test
// checks exit codes and messages for bad input, and the third checks a project without a term.
// Every call goes through Run, which points the tool at the fixture's database file.
const QString kProject = u"示例学校（小）"_s;
const QString kMonday = u"2025-09-08"_s;  // week 2 (even) of a term from Monday 2025-09-01

class CliAbsence : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath(u"school.db"_s);
        // The demo school must exist before the term command below, because that command names its
        // project.
        ASSERT_EQ(Run({u"demo"_s, u"--size"_s, u"small"_s, u"--scheduled"_s}).exitCode, 0);
        ASSERT_EQ(
            Run({u"term"_s, u"--project"_s, kProject, u"--start"_s, u"2025-09-01"_s, u"--weeks"_s, u"20"_s})
                .exitCode,
            0);
        // The teacher with the most lessons on Monday in an even week, and that number of lessons
        // (a combined lesson counts once).
        kelvora::store::Database d;
        // Going by this assertion, Open returns an empty string on success, so a failure prints
        // its message.
        ASSERT_EQ(d.Open(db), QString());
        QSqlQuery q(d.Connection());
        // Counting distinct JS * 1000 + SubjectID makes lessons that share both values count once;
        // for example, JS 3 with subject 12 gives 3012 however many rows carry it. Ties on the
        // count are broken by name, so the chosen teacher is the same on every run.
        ASSERT_EQ(
            kelvora::store::Exec(
                q,
                u"SELECT t.TeacherXM, COUNT(DISTINCT k.JS * 1000 + k.SubjectID) AS n FROM ClassKB k JOIN "
                u"TeacherSet t ON t.TeacherID = k.TeacherID WHERE k.ZS = 2 AND k.YXSD IN (0, 2) "
                u"GROUP BY t.TeacherXM ORDER BY n DESC, t.TeacherXM"_s),
            QString());
        // Only the first row is read: the highest count, or the alphabetically first name on a
        // tie.
        ASSERT_TRUE(q.next());
        teacher = q.value(0).toString();
        mondayLessons = q.value(1).toInt();
        ASSERT_GT(mondayLessons, 0);
    }
    // Taking args by value lets it be changed here; the result is --db, the fixture's file, then
    // the caller's arguments.
    kelvora::testing::CliRun Run(QStringList args) {
        args.prepend(db);
        args.prepend(u"--db"_s);
        return RunCli(args);
    }
    // Empty pieces are dropped, so a trailing newline adds no row and empty output gives zero
    // lines.
    QStringList Lines(const QString& text) { return text.split(u'\n', Qt::SkipEmptyParts); }

    // The directory and its contents are removed when the fixture is destroyed, so each test
    // starts from a fresh database.
    QTemporaryDir dir;
    QString db;
    QString teacher;
    // Expected number of cover lines for kMonday; after SetUp it is always above zero.
    int mondayLessons = 0;
};

TEST_F(CliAbsence, CoverListsEveryLessonWithItsSubstitutesAndAutoApplies) {
    const auto added = Run({u"absence"_s, u"add"_s, u"--project"_s, kProject, u"--teacher"_s, teacher,
                            u"--from"_s, kMonday, u"--to"_s, u"2025-09-09"_s, u"--reason"_s, u"培训"_s});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // No --periods was given, so the tool reports the absence as whole-day. It gets id 1 because
    // the database is new.
    EXPECT_TRUE(added.out.contains(u"absence added: #1 "_s + teacher +
                                   u" 2025-09-08 至 2025-09-09 全天 事由：培训"_s))
        << added.out.toStdString();

    const auto cover = Run({u"cover"_s, u"--project"_s, kProject, u"--date"_s, kMonday});
    ASSERT_EQ(cover.exitCode, 0) << cover.err.toStdString();
    // Captures the period, two fields without spaces, and the substitute list after the arrow.
    static const QRegularExpression kLine(u"^2025-09-08 (\\d+) (\\S+) (\\S+) -> (.+)$"_s);
    const QStringList lines = Lines(cover.out);
    // There is one line per lesson the teacher misses, so the count matches the query in SetUp.
    EXPECT_EQ(lines.size(), mondayLessons) << cover.out.toStdString();
    int previous = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = kLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        // Periods may repeat but never go down, so the output is in period order.
        EXPECT_GE(m.captured(1).toInt(), previous);
        previous = m.captured(1).toInt();
        const QString names = m.captured(4);
        // The absent teacher must never be offered as their own substitute. When nobody fits, the
        // list is exactly (none) and is never mixed with names.
        EXPECT_FALSE(names.split(u", "_s).contains(teacher)) << line.toStdString();
        if (names != u"(none)"_s) {
            EXPECT_FALSE(names.contains(u"(none)"_s));
        }
    }

    // --limit keeps the best few.
    const auto limited =
        Run({u"cover"_s, u"--project"_s, kProject, u"--date"_s, kMonday, u"--limit"_s, u"2"_s});
    const QStringList shortLines = Lines(limited.out);
    // --limit trims the substitutes on each line, not the number of lines.
    ASSERT_EQ(shortLines.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // For a list of three names, mid(0, 2) keeps the first two, so the limited line must equal
        // the head of the full list. A single name or (none) stays as it is.
        const QStringList best = kLine.match(lines[i]).captured(4).split(u", "_s).mid(0, 2);
        EXPECT_EQ(kLine.match(shortLines[i]).captured(4), best.join(u", "_s)) << shortLines[i].toStdString();
    }

    const auto applied =
        Run({u"cover"_s, u"--project"_s, kProject, u"--date"_s, kMonday, u"--apply"_s, u"auto"_s});
    EXPECT_TRUE(applied.out.contains(u"of %1 lessons"_s.arg(mondayLessons))) << applied.out.toStdString();
    static const QRegularExpression kApplied(u"applied (\\d+) of"_s);
    const int done = kApplied.match(applied.out).captured(1).toInt();
    // Exit 0 only when every lesson got a substitute. For example, 4 applied of 5 lessons must
    // exit 1.
    EXPECT_EQ(applied.exitCode, done == mondayLessons ? 0 : 1);
    // What was applied is no longer to cover.
    const auto after = Run({u"cover"_s, u"--project"_s, kProject, u"--date"_s, kMonday});
    // Applied lessons drop out of the list, so 5 lessons with 4 applied leave one line.
    EXPECT_EQ(Lines(after.out).size(), mondayLessons - done) << after.out.toStdString();

    const auto week =
        Run({u"week"_s, u"--project"_s, kProject, u"--date"_s, u"2025-09-10"_s, u"--teacher"_s, teacher});
    ASSERT_EQ(week.exitCode, 0) << week.err.toStdString();
    const QStringList rows = Lines(week.out);
    // The date is a Wednesday, yet the header spans the Monday-to-Sunday week that contains it.
    EXPECT_EQ(rows.value(0), teacher + u" 第2周（双周）2025-09-08 至 2025-09-14"_s);
    EXPECT_TRUE(rows.value(1).startsWith(u"节次 | 周一 09-08 | 周二 09-09"_s)) << rows.value(1).toStdString();
    EXPECT_TRUE(rows.value(2).startsWith(u"第1节 | "_s));
    if (done > 0) {
        // Marks are expected only if something was applied; with nothing applied, the grid may
        // have none.
        EXPECT_TRUE(week.out.contains(u"[代 "_s) || week.out.contains(u"[调"_s)) << week.out.toStdString();
    }

    const auto list = Run({u"absence"_s, u"list"_s, u"--project"_s, kProject});
    // Only the single absence added at the start exists.
    EXPECT_EQ(Lines(list.out).size(), 1);
    const auto removed = Run({u"absence"_s, u"remove"_s, u"--project"_s, kProject, u"--id"_s, u"1"_s});
    EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    // With the absence its changes went: the teacher's week has no marks any more.
    const auto plain =
        Run({u"week"_s, u"--project"_s, kProject, u"--date"_s, kMonday, u"--teacher"_s, teacher});
    EXPECT_FALSE(plain.out.contains(u"["_s)) << plain.out.toStdString();
}

TEST_F(CliAbsence, BadInputGivesItsReasonAndStoresNothing) {
    // This stored absence for periods 1-2 gives the overlapping case below something to clash
    // with. The final list then proves that no failing case stored anything.
    ASSERT_EQ(Run({u"absence"_s, u"add"_s, u"--project"_s, kProject, u"--teacher"_s, teacher, u"--from"_s,
                   kMonday, u"--periods"_s, u"1-2"_s})
                  .exitCode,
              0);
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        QString words;
    } cases[] = {
        {"unknownTeacher",
         {u"absence"_s, u"add"_s, u"--project"_s, kProject, u"--teacher"_s, u"无此人"_s, u"--from"_s,
          kMonday},
         1,
         u"没有名为“无此人”的教师"_s},
        {"beforeTheTerm",
         {u"absence"_s, u"add"_s, u"--project"_s, kProject, u"--teacher"_s, teacher, u"--from"_s,
          u"2025-08-29"_s},
         1,
         u"不在本学期内"_s},
        {"afterTheTerm",
         {u"absence"_s, u"add"_s, u"--project"_s, kProject, u"--teacher"_s, teacher, u"--from"_s,
          u"2026-03-02"_s},
         1,
         u"不在本学期内"_s},
        {"overlapping",
         {u"absence"_s, u"add"_s, u"--project"_s, kProject, u"--teacher"_s, teacher, u"--from"_s, kMonday,
          u"--periods"_s, u"2,3"_s},
         1,
         u"时间重叠"_s},
        {"badPeriods",
         {u"absence"_s, u"add"_s, u"--project"_s, kProject, u"--teacher"_s, teacher, u"--from"_s,
          u"2025-09-09"_s, u"--periods"_s, u"99"_s},
         1,
         u"节次 99 不存在"_s},
        {"badDate",
         {u"absence"_s, u"add"_s, u"--project"_s, kProject, u"--teacher"_s, teacher, u"--from"_s,
          u"2025-02-30"_s},
         1,
         u"不是有效的日期"_s},
        {"unknownProject",
         {u"cover"_s, u"--project"_s, u"无此课表"_s, u"--date"_s, kMonday},
         1,
         u"no project named"_s},
        {"coverOutsideTheTerm",
         {u"cover"_s, u"--project"_s, kProject, u"--date"_s, u"2024-09-09"_s},
         1,
         u"不在本学期内"_s},
        {"coverBadLimit",
         {u"cover"_s, u"--project"_s, kProject, u"--date"_s, kMonday, u"--limit"_s, u"-1"_s},
         2,
         u"usage"_s},
        {"coverBadApply",
         {u"cover"_s, u"--project"_s, kProject, u"--date"_s, kMonday, u"--apply"_s, u"all"_s},
         2,
         u"usage"_s},
        {"weekClassAndTeacher",
         {u"week"_s, u"--project"_s, kProject, u"--date"_s, kMonday, u"--class"_s, u"x"_s, u"--teacher"_s,
          teacher},
         2,
         u"usage"_s},
        {"weekUnknownClass",
         {u"week"_s, u"--project"_s, kProject, u"--date"_s, kMonday, u"--class"_s, u"无此班"_s},
         1,
         u"没有名为“无此班”的班级"_s},
        {"removeUnknown",
         {u"absence"_s, u"remove"_s, u"--project"_s, kProject, u"--id"_s, u"99"_s},
         1,
         u"不存在"_s},
        {"unknownAction", {u"absence"_s, u"drop"_s, u"--project"_s, kProject}, 2, u"usage"_s},
    };
    // All cases run in order against the same database. Exit 1 means rejected input and exit 2 a
    // usage error, and stderr must contain the given words.
    for (const auto& c : cases) {
        const auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.words)) << c.name << ": " << r.err.toStdString();
    }
    const auto list = Run({u"absence"_s, u"list"_s, u"--project"_s, kProject});
    // The 1-2 range given at the start is listed back as periods 1,2.
    EXPECT_EQ(Lines(list.out), QStringList{u"#1 "_s + teacher + u" 2025-09-08 第 1,2 节"_s});
}

TEST_F(CliAbsence, AProjectWithoutATermIsToldSo) {
    // A second demo project with a different name goes into the same database, and no term is set
    // for it.
    ASSERT_EQ(Run({u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, u"无学期"_s}).exitCode, 0);
    const auto r = Run({u"cover"_s, u"--project"_s, u"无学期"_s, u"--date"_s, kMonday});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"还没有设置学期"_s)) << r.err.toStdString();
}

}  // namespace
