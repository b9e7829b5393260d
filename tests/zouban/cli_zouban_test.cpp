// kelvora-cli demo --zouban, students and zouban, run as a script would; the stored teaching
// classes are read back with plain SQL and judged here, apart from the former.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "cli_run.h"
#include "store/database.h"
#include "store/sql.h"

using namespace Qt::StringLiterals;
using kelvora::testing::RunCli;

namespace {

// Each test gets its own temporary directory and database, filled by the demo command for the mode
// given as the parameter, either "3+1+2" or "3+3".
class CliZouban : public ::testing::TestWithParam<const char*> {
protected:
    // An ASSERT failing in SetUp stops the test before its body, so no test runs against a
    // database the demo did not build.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath(u"school.db"_s);
        // The project name must match the school that demo --zouban creates for the mode; any
        // parameter other than "3+3" selects the 3+1+2 school.
        project = GetParam() == std::string("3+3") ? u"走班示例学校（3+3）"_s : u"走班示例学校（3+1+2）"_s;
        ASSERT_EQ(Run({u"demo"_s, u"--zouban"_s, QString::fromUtf8(GetParam())}).exitCode, 0);
    }
    // Prepending the path and then "--db" puts the option first, so {"demo"} becomes {"--db", db,
    // "demo"} and every call works on this test's own database.
    kelvora::testing::CliRun Run(QStringList args) {
        args.prepend(db);
        args.prepend(u"--db"_s);
        return RunCli(args);
    }
    // Commands for grade 高二 of this test's project, followed by the subcommand and its options.
    QStringList Zouban(const QStringList& more) {
        return QStringList{u"zouban"_s, u"--project"_s, project, u"--grade"_s, u"高二"_s} + more;
    }
    // Every rule a stored forming of 高二 breaks, read from the tables.
    QStringList StoredViolations(int minSize, int maxSize) {
        kelvora::store::Database d;
        // EXPECT rather than ASSERT, since gtest's ASSERT only works in functions returning void;
        // on failure the queries still run and their errors show too.
        EXPECT_EQ(d.Open(db), QString());
        const QSqlDatabase c = d.Connection();
        QStringList out;
        std::map<int, std::set<int>> chosen;  // student -> subjects
        QSqlQuery q(c);
        EXPECT_EQ(kelvora::store::Exec(q, u"SELECT XSID, SubjectID FROM XSXK"_s), QString());
        while (q.next()) chosen[q.value(0).toInt()].insert(q.value(1).toInt());
        std::map<int, std::tuple<int, int, int, int>> classes;  // JXBID -> subject, teacher, room, block
        EXPECT_EQ(kelvora::store::Exec(q, u"SELECT JXBID, SubjectID, TeacherID, CDID, ZBSDID FROM JXBSet"_s),
                  QString());
        // A second insert of the same (teacher, block) or (room, block) pair returns false, so a
        // teacher holding two classes in block 2 gives one line.
        std::set<std::pair<int, int>> teacherBlock, roomBlock;
        while (q.next()) {
            const int teacher = q.value(2).toInt(), room = q.value(3).toInt(), block = q.value(4).toInt();
            classes[q.value(0).toInt()] = {q.value(1).toInt(), teacher, room, block};
            if (!teacherBlock.insert({teacher, block}).second)
                out << u"teacher %1 twice in a block"_s.arg(teacher);
            if (!roomBlock.insert({room, block}).second) out << u"room %1 twice in a block"_s.arg(room);
        }
        std::map<int, int> sizes;
        std::map<int, std::map<int, int>> subjectsTaken;  // student -> subject -> classes
        std::map<int, std::set<int>> blocksOf;
        std::map<int, int> seats;
        EXPECT_EQ(kelvora::store::Exec(q, u"SELECT JXBID, XSID FROM JXBXS"_s), QString());
        while (q.next()) {
            const auto& [subject, teacher, room, block] = classes[q.value(0).toInt()];
            const int student = q.value(1).toInt();
            // Sizes are counted from enrolment rows, so a class with no students never enters the
            // map and is not held to the minimum.
            ++sizes[q.value(0).toInt()];
            ++subjectsTaken[student][subject];
            // A student's blocks must all differ: two classes in one block mean sitting in two
            // places at once.
            if (!blocksOf[student].insert(block).second) out << u"student %1 twice in a block"_s.arg(student);
        }
        for (const auto& [k, n] : sizes)
            if (n < minSize || n > maxSize) out << u"class %1 has %2 students"_s.arg(k).arg(n);
        for (const auto& [student, subjects] : chosen) {
            for (int s : subjects)
                if (subjectsTaken[student][s] != 1)
                    out << u"student %1 not once in subject %2"_s.arg(student).arg(s);
            for (const auto& [s, n] : subjectsTaken[student])
                if (!subjects.count(s)) out << u"student %1 in unchosen subject %2"_s.arg(student).arg(s);
        }
        // Tests compare the joined list with an empty string, so a failure prints every broken
        // rule.
        return out;
    }

    // The directory and the database inside it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    QString db;
    QString project;
};

TEST_P(CliZouban, StatsThenFormStoresClassesThatKeepEveryRule) {
    // The statistics must both report the grade's 600 students and write the workbook file.
    const auto stats = Run(Zouban({u"stats"_s, u"--xlsx"_s, dir.filePath(u"stats.xlsx"_s)}));
    ASSERT_EQ(stats.exitCode, 0) << stats.err.toStdString();
    EXPECT_TRUE(stats.out.contains(u"600名学生"_s)) << stats.out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(u"stats.xlsx"_s)));
    // A fixed seed makes this forming repeatable from run to run.
    const auto form = Run(Zouban({u"form"_s, u"--seed"_s, u"3"_s}));
    ASSERT_EQ(form.exitCode, 0) << form.out.toStdString() << form.err.toStdString();
    EXPECT_TRUE(form.out.contains(u"走班时段3"_s)) << form.out.toStdString();
    EXPECT_EQ(StoredViolations(30, 50).join(u'\n').toStdString(), "");
    // Smaller classes: formed again over the stored ones.
    const auto small = Run(Zouban({u"form"_s, u"--max"_s, u"42"_s}));
    ASSERT_EQ(small.exitCode, 0) << small.out.toStdString() << small.err.toStdString();
    EXPECT_EQ(StoredViolations(30, 42).join(u'\n').toStdString(), "");
}

TEST_P(CliZouban, AnImpossibleRequestNamesItsCauseAndKeepsTheStoredClasses) {
    // A first successful forming gives stored classes that the failing request below must leave
    // untouched.
    ASSERT_EQ(Run(Zouban({u"form"_s})).exitCode, 0);
    // Classes of at most 30: more classes than 16 rooms hold in three blocks.
    const auto r = Run(Zouban({u"form"_s, u"--max"_s, u"30"_s, u"--blocks"_s, u"3"_s}));
    // An impossible forming exits with 1, apart from the 2 given to bad arguments below.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(u"无法分班（已证明）"_s)) << r.out.toStdString();
    // The earlier classes still meet 30 to 50, so the proven failure stored nothing over them.
    EXPECT_EQ(StoredViolations(30, 50).join(u'\n').toStdString(), "");
}

TEST_P(CliZouban, StudentsReplacedFromTheirOwnExportAndListed) {
    const QString file = dir.filePath(u"students.csv"_s);
    // The export written here is read back below as the replacing sheet.
    ASSERT_EQ(Run({u"students"_s, u"--project"_s, project, u"export"_s, file}).exitCode, 0);
    const auto replaced = Run({u"students"_s, u"--project"_s, project, u"import"_s, file, u"--replace"_s});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    // Replacing from the grade's own export must give back all 600 students.
    EXPECT_TRUE(replaced.out.contains(u"imported 600 students"_s)) << replaced.out.toStdString();
    const auto list = Run({u"students"_s, u"--project"_s, project, u"list"_s, u"--class"_s, u"高二(3)班"_s});
    ASSERT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.contains(u"50 students"_s)) << list.out.toStdString();
    // Forming must still succeed on the replaced students.
    ASSERT_EQ(Run(Zouban({u"form"_s})).exitCode, 0);
}

// Test names come from the third character: "3+1+2"[2] is '1', giving mode_312, while "3+3"[2] is
// '3', giving mode_33.
INSTANTIATE_TEST_SUITE_P(All, CliZouban, ::testing::Values("3+1+2", "3+3"), [](const auto& info) {
    return std::string(info.param[2] == '1' ? "mode_312" : "mode_33");
});

TEST(CliZoubanUsage, BadArgumentsAndBadRowsGiveTheirExitCodes) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"s.db"_s);
    ASSERT_EQ(RunCli({u"--db"_s, db, u"demo"_s, u"--zouban"_s}).exitCode, 0);
    const QString p = u"走班示例学校（3+1+2）"_s;
    // No subcommand after the grade is a usage error.
    EXPECT_EQ(RunCli({u"--db"_s, db, u"zouban"_s, u"--project"_s, p, u"--grade"_s, u"高二"_s}).exitCode, 2);
    // A non-numeric block count is refused as bad arguments, before any forming starts.
    EXPECT_EQ(RunCli({u"--db"_s, db, u"zouban"_s, u"--project"_s, p, u"--grade"_s, u"高二"_s, u"form"_s,
                      u"--blocks"_s, u"x"_s})
                  .exitCode,
              2);
    EXPECT_EQ(RunCli({u"--db"_s, db, u"zouban"_s, u"--project"_s, u"无此课表"_s, u"--grade"_s, u"高二"_s,
                      u"stats"_s})
                  .exitCode,
              2);
    EXPECT_EQ(
        RunCli({u"--db"_s, db, u"zouban"_s, u"--project"_s, p, u"--grade"_s, u"高九"_s, u"stats"_s}).exitCode,
        2);
    // remove with nothing to remove is also exit 2.
    EXPECT_EQ(RunCli({u"--db"_s, db, u"students"_s, u"--project"_s, p, u"remove"_s}).exitCode, 2);
    EXPECT_EQ(RunCli({u"--db"_s, db, u"demo"_s, u"--zouban"_s, u"4+4"_s}).exitCode, 2);
    // A sheet with a bad row: named with its line, nothing stored.
    const QString sheet = dir.filePath(u"bad.csv"_s);
    QFile f(sheet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(u"学号,姓名,行政班,选科\nX1,甲,高二(1)班,物化生\nX2,乙,高二(9)班,物化\n"_s.toUtf8());
    f.close();
    const auto bad = RunCli({u"--db"_s, db, u"students"_s, u"--project"_s, p, u"import"_s, sheet});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(u"第3行：3+1+2应选3门选考科目，此行是2门"_s)) << bad.err.toStdString();
    const auto list = RunCli({u"--db"_s, db, u"students"_s, u"--project"_s, p, u"list"_s});
    // The count is still 600 although row X1 was valid, so a sheet with any bad row stores none of
    // its rows.
    EXPECT_TRUE(list.out.contains(u"600 students"_s)) << list.out.toStdString();
}

// An ordinary sample school: the walking settings made on the command line, a sheet imported, the
// grade formed.
TEST(CliZoubanSettings, AnOrdinarySchoolGetsSettingsStudentsAndClasses) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"s.db"_s);
    const QString p = u"学校"_s;
    // A small demo school with no walking settings, so the settings must be made through the
    // command line.
    ASSERT_EQ(RunCli({u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, p}).exitCode, 0);
    const QStringList grade = {u"--db"_s, db, u"zouban"_s, u"--project"_s, p, u"--grade"_s, u"高一"_s};
    // Without settings the grade cannot be formed, and says so.
    const auto unset = RunCli(grade + QStringList{u"form"_s});
    EXPECT_EQ(unset.exitCode, 1);
    EXPECT_TRUE(unset.err.contains(u"还没有走班设置"_s)) << unset.err.toStdString();
    // A teacher name not in the school exits with 1, not the 2 of malformed arguments.
    EXPECT_EQ(RunCli(grade + QStringList{u"settings"_s, u"--teachers"_s, u"物理:无此人"_s}).exitCode, 1);
    kelvora::store::Database d;
    ASSERT_EQ(d.Open(db), QString());
    QStringList teachers, rooms;
    QSqlQuery q(d.Connection());
    ASSERT_EQ(kelvora::store::Exec(q, u"SELECT TeacherXM FROM TeacherSet ORDER BY TeacherID"_s), QString());
    while (q.next()) teachers << q.value(0).toString();
    ASSERT_EQ(kelvora::store::Exec(q, u"SELECT CDMC FROM CDSet ORDER BY CDID"_s), QString());
    while (q.next()) rooms << q.value(0).toString();
    // The teacher and room names read here are what the settings command must accept; the
    // connection is closed before the command line runs again.
    d.Close();
    // Two teachers for each of six subjects need at least 12 names, and at least 4 rooms are
    // listed.
    ASSERT_GE(teachers.size(), 12);
    ASSERT_GE(rooms.size(), 4);
    const QStringList subjects = {u"物理"_s, u"历史"_s, u"化学"_s, u"生物"_s, u"政治"_s, u"地理"_s};
    QStringList groups;
    for (qsizetype i = 0; i < subjects.size(); ++i)
        groups << subjects[i] + u':' + teachers[2 * i] + u',' + teachers[2 * i + 1];
    const auto set = RunCli(grade + QStringList{u"settings"_s, u"--mode"_s, u"3+1+2"_s, u"--min"_s, u"5"_s,
                                                u"--max"_s, u"30"_s, u"--subjects"_s, subjects.join(u','),
                                                u"--teachers"_s, groups.join(u';'), u"--limit"_s, u"15"_s,
                                                u"--rooms"_s, rooms.join(u','), u"--seats"_s, u"40"_s});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // The output echoes the bounds just set: min 5 and max 30 appear as 每班5至30人.
    EXPECT_TRUE(set.out.contains(u"每班5至30人"_s)) << set.out.toStdString();
    const QString sheet = dir.filePath(u"g1.csv"_s);
    QFile f(sheet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QStringList combos = {u"物化生"_s, u"物化地"_s, u"物生地"_s, u"史政地"_s, u"史生地"_s, u"物政地"_s};
    QString text = u"学号,姓名,性别,行政班,选科\n"_s;
    // Since 7 ≡ 1 mod 6, (i*7)%6 equals i%6, so each of the six combinations gets 15 of the 90
    // students; i%4+1 spreads them over classes 1 to 4, and sex alternates with i's parity.
    for (int i = 0; i < 90; ++i)
        text += u"G%1,学生%1,%2,高一(%3)班,%4\n"_s.arg(i)
                    .arg(i % 2 ? u"男"_s : u"女"_s)
                    .arg(i % 4 + 1)
                    .arg(combos[(i * 7) % 6]);
    f.write(text.toUtf8());
    f.close();
    const auto imported = RunCli({u"--db"_s, db, u"students"_s, u"--project"_s, p, u"import"_s, sheet});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    const auto formed = RunCli(grade + QStringList{u"form"_s});
    ASSERT_EQ(formed.exitCode, 0) << formed.out.toStdString() << formed.err.toStdString();
    // All 90 imported students must be formed, and the statistics then report each of them placed.
    EXPECT_TRUE(formed.out.contains(u"for 90 students"_s)) << formed.out.toStdString();
    EXPECT_TRUE(RunCli(grade + QStringList{u"stats"_s}).out.contains(u"每名学生都已分入"_s));
    // A student added after forming has no class yet: the statistics say so.
    const QString late = dir.filePath(u"late.csv"_s);
    QFile g(late);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(u"学号,姓名,行政班,选科\nL1,迟到,高一(2)班,物化生\n"_s.toUtf8());
    g.close();
    // The late student is imported after forming, so no stored class holds them yet.
    ASSERT_EQ(RunCli({u"--db"_s, db, u"students"_s, u"--project"_s, p, u"import"_s, late}).exitCode, 0);
    const auto stats = RunCli(grade + QStringList{u"stats"_s});
    // The statistics must count exactly that one student as not yet placed.
    EXPECT_TRUE(stats.out.contains(u"有1名学生尚未分入"_s)) << stats.out.toStdString();
}

}  // namespace
