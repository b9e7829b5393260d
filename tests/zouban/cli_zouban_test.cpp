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

class CliZouban : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath(u"school.db"_s);
        project = GetParam() == std::string("3+3") ? u"走班示例学校（3+3）"_s : u"走班示例学校（3+1+2）"_s;
        ASSERT_EQ(Run({u"demo"_s, u"--zouban"_s, QString::fromUtf8(GetParam())}).exitCode, 0);
    }
    kelvora::testing::CliRun Run(QStringList args) {
        args.prepend(db);
        args.prepend(u"--db"_s);
        return RunCli(args);
    }
    QStringList Zouban(const QStringList& more) {
        return QStringList{u"zouban"_s, u"--project"_s, project, u"--grade"_s, u"高二"_s} + more;
    }
    // Every rule a stored forming of 高二 breaks, read from the tables.
    QStringList StoredViolations(int minSize, int maxSize) {
        kelvora::store::Database d;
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
            ++sizes[q.value(0).toInt()];
            ++subjectsTaken[student][subject];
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
        return out;
    }

    QTemporaryDir dir;
    QString db;
    QString project;
};

TEST_P(CliZouban, StatsThenFormStoresClassesThatKeepEveryRule) {
    const auto stats = Run(Zouban({u"stats"_s, u"--xlsx"_s, dir.filePath(u"stats.xlsx"_s)}));
    ASSERT_EQ(stats.exitCode, 0) << stats.err.toStdString();
    EXPECT_TRUE(stats.out.contains(u"600名学生"_s)) << stats.out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(u"stats.xlsx"_s)));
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
    ASSERT_EQ(Run(Zouban({u"form"_s})).exitCode, 0);
    // Classes of at most 30: more classes than 16 rooms hold in three blocks.
    const auto r = Run(Zouban({u"form"_s, u"--max"_s, u"30"_s, u"--blocks"_s, u"3"_s}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(u"无法分班（已证明）"_s)) << r.out.toStdString();
    EXPECT_EQ(StoredViolations(30, 50).join(u'\n').toStdString(), "");
}

TEST_P(CliZouban, StudentsReplacedFromTheirOwnExportAndListed) {
    const QString file = dir.filePath(u"students.csv"_s);
    ASSERT_EQ(Run({u"students"_s, u"--project"_s, project, u"export"_s, file}).exitCode, 0);
    const auto replaced = Run({u"students"_s, u"--project"_s, project, u"import"_s, file, u"--replace"_s});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    EXPECT_TRUE(replaced.out.contains(u"imported 600 students"_s)) << replaced.out.toStdString();
    const auto list = Run({u"students"_s, u"--project"_s, project, u"list"_s, u"--class"_s, u"高二(3)班"_s});
    ASSERT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.contains(u"50 students"_s)) << list.out.toStdString();
    ASSERT_EQ(Run(Zouban({u"form"_s})).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(All, CliZouban, ::testing::Values("3+1+2", "3+3"), [](const auto& info) {
    return std::string(info.param[2] == '1' ? "mode_312" : "mode_33");
});

TEST(CliZoubanUsage, BadArgumentsAndBadRowsGiveTheirExitCodes) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"s.db"_s);
    ASSERT_EQ(RunCli({u"--db"_s, db, u"demo"_s, u"--zouban"_s}).exitCode, 0);
    const QString p = u"走班示例学校（3+1+2）"_s;
    EXPECT_EQ(RunCli({u"--db"_s, db, u"zouban"_s, u"--project"_s, p, u"--grade"_s, u"高二"_s}).exitCode, 2);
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
    EXPECT_TRUE(list.out.contains(u"600 students"_s)) << list.out.toStdString();
}

}  // namespace
