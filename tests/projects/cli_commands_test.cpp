// kelvora-cli init / projects / demo, run as a separate process: exit codes and messages.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "cli_run.h"
#include "services/projects/project_service.h"

using kelvora::testing::CliRun;
using kelvora::testing::RunCli;

namespace {

using namespace Qt::StringLiterals;


struct UsageCase {
    const char* name;
    QStringList args;     // after --db PATH
    const char* message;  // part of the error text
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageTest, RefusedWithExitCode2AndAMessage) {
    QTemporaryDir dir;
    const CliRun r = RunCli(QStringList{u"--db"_s, dir.filePath(u"k.db"_s)} + GetParam().args);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    All, CliUsageTest,
    ::testing::Values(
        UsageCase{"unknown_command", {u"frobnicate"_s}, "unknown command"},
        UsageCase{"demo_unknown_option", {u"demo"_s, u"--colour"_s}, "unknown option --colour"},
        UsageCase{"demo_bad_size", {u"demo"_s, u"--size"_s, u"huge"_s}, "small, medium or large"},
        UsageCase{"demo_size_without_value", {u"demo"_s, u"--size"_s}, "missing its value"},
        UsageCase{"demo_bad_seed", {u"demo"_s, u"--seed"_s, u"-3"_s}, "whole number"},
        UsageCase{"projects_extra_argument", {u"projects"_s, u"--all"_s}, "unexpected argument"},
        UsageCase{"init_extra_argument", {u"init"_s, u"now"_s}, "unexpected argument"},
        UsageCase{"copy_without_target", {u"copy"_s, u"--project"_s, u"A"_s}, "--to NEWNAME"},
        UsageCase{"copy_unknown_option",
                  {u"copy"_s, u"--project"_s, u"A"_s, u"--to"_s, u"B"_s, u"-f"_s},
                  "unknown option -f"},
        UsageCase{"delete_without_project", {u"delete"_s}, "--project NAME"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliDatabaseTest, UnreadableDatabaseFileIsAUsageError) {
    QTemporaryDir dir;
    const QString garbage = dir.filePath(u"garbage.db"_s);
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    for (const QString& path : {garbage, dir.path()}) {
        const CliRun r = RunCli({u"--db"_s, path, u"projects"_s});
        EXPECT_EQ(r.exitCode, 2) << path.toStdString();
        EXPECT_TRUE(r.err.contains(u"cannot open database"_s)) << r.err.toStdString();
    }
}

TEST(CliDatabaseTest, InitDemoAndProjectsListTheSampleSchool) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"school.db"_s);
    EXPECT_EQ(RunCli({u"--db"_s, db, u"init"_s}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(db));
    const CliRun demo = RunCli({u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, u"样例"_s});
    EXPECT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    const CliRun again = RunCli({u"--db"_s, db, u"demo"_s, u"--name"_s, u"样例"_s});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(u"样例"_s)) << again.err.toStdString();
    const CliRun list = RunCli({u"--db"_s, db, u"projects"_s});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out.trimmed().split(u'\n').size(), 1) << list.out.toStdString();
    EXPECT_TRUE(list.out.startsWith(u"1\t样例\t早1 上4 下4 晚2 周5"_s)) << list.out.toStdString();
}

TEST(CliDatabaseTest, CopyAndDeleteByName) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"school.db"_s);
    ASSERT_EQ(RunCli({u"--db"_s, db, u"demo"_s, u"--name"_s, u"Source"_s}).exitCode, 0);
    const CliRun copy = RunCli({u"--db"_s, db, u"copy"_s, u"--project"_s, u"source"_s, u"--to"_s, u"备份"_s});
    EXPECT_EQ(copy.exitCode, 0) << copy.err.toStdString();
    const CliRun clash =
        RunCli({u"--db"_s, db, u"copy"_s, u"--project"_s, u"Source"_s, u"--to"_s, u"SOURCE"_s});
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_TRUE(clash.err.contains(u"该课表名称已经存在"_s)) << clash.err.toStdString();
    // The script's copy does not become the project opened at sign-in.
    QStringList lines = RunCli({u"--db"_s, db, u"projects"_s}).out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(u"\t*"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"2\t备份\t"_s)) << lines[1].toStdString();

    EXPECT_EQ(RunCli({u"--db"_s, db, u"delete"_s, u"--project"_s, u"Source"_s}).exitCode, 0);
    const CliRun missing = RunCli({u"--db"_s, db, u"delete"_s, u"--project"_s, u"Source"_s});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(u"no project named Source"_s)) << missing.err.toStdString();
    lines = RunCli({u"--db"_s, db, u"projects"_s}).out.trimmed().split(u'\n');
    EXPECT_EQ(lines, QStringList{u"2\t备份\t早1 上4 下4 晚2 周5\t*"_s});
}

}  // namespace

// Project names that break string-built SQL, LIKE patterns or shell-like parsing go through every
// command that takes one and come back exactly; only A-Z fold.
struct HostileProject {
    const char* name;
    QString text;
};
void PrintTo(const HostileProject& c, std::ostream* os) { *os << c.name; }
class CliHostileNames : public ::testing::TestWithParam<HostileProject> {};

TEST_P(CliHostileNames, AreStoredAndFoundBackExactly) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"k.db"_s);
    const QString name = GetParam().text;
    const QString copy = name + u" 副本'%"_s;
    ASSERT_EQ(RunCli({u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, u"　"_s + name + u" "_s})
                  .exitCode,
              0);
    QString latinUpper = name;
    for (QChar& ch : latinUpper)
        if (ch >= u'a' && ch <= u'z') ch = QChar(ch.unicode() - 'a' + 'A');
    const CliRun copied = RunCli({u"--db"_s, db, u"copy"_s, u"--project"_s, latinUpper, u"--to"_s, copy});
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    EXPECT_EQ(RunCli({u"--db"_s, db, u"copy"_s, u"--project"_s, name, u"--to"_s, latinUpper}).exitCode, 1);
    const CliRun scheduled = RunCli({u"--db"_s, db, u"schedule"_s, u"--project"_s, copy, u"--seed"_s, u"1"_s});
    EXPECT_EQ(scheduled.exitCode, 0) << scheduled.err.toStdString();
    const CliRun listed = RunCli({u"--db"_s, db, u"projects"_s});
    ASSERT_EQ(listed.exitCode, 0);
    QStringList names;
    for (const QString& line : listed.out.split(u'\n', Qt::SkipEmptyParts)) names << line.section(u'\t', 1, 1);
    EXPECT_EQ(names, (QStringList{name, copy}));
    ASSERT_EQ(RunCli({u"--db"_s, db, u"delete"_s, u"--project"_s, name}).exitCode, 0);
    const CliRun left = RunCli({u"--db"_s, db, u"projects"_s});
    EXPECT_EQ(left.out.section(u'\t', 1, 1), copy);
}

// A project name longer than a window title can show is refused by every command that names one.
TEST(CliProjectNames, LongerThanTheLimitAreRefused) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"k.db"_s);
    const QString tooLong = QString(u"长"_s).repeated(kelvora::projects::kProjectNameMaxLength + 1);
    EXPECT_EQ(RunCli({u"--db"_s, db, u"demo"_s, u"--name"_s, tooLong}).exitCode, 2);
    ASSERT_EQ(RunCli({u"--db"_s, db, u"demo"_s, u"--name"_s, u"P"_s}).exitCode, 0);
    const CliRun copied = RunCli({u"--db"_s, db, u"copy"_s, u"--project"_s, u"P"_s, u"--to"_s, tooLong});
    EXPECT_EQ(copied.exitCode, 1);
    EXPECT_TRUE(copied.err.contains(u"太长"_s)) << copied.err.toStdString();
    const CliRun listed = RunCli({u"--db"_s, db, u"projects"_s});
    EXPECT_EQ(listed.out.count(u'\n'), 1) << listed.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    All, CliHostileNames,
    ::testing::Values(HostileProject{"quotes", u"O'Brien \"学校\""_s},
                      HostileProject{"percent_and_underscore", u"100%_课表_"_s},
                      HostileProject{"backslashes_and_sql", u"a\\b'); DROP TABLE KBSet; --"_s},
                      HostileProject{"mixed_scripts_and_case", u"Ｍｉｘ　中文　MiXeD Ünï"_s},
                      // The longest name a copy can add " 副本'%" to.
                      HostileProject{"very_long", QString(u"长课表Long'%\\"_s).repeated(10).left(
                                                      kelvora::projects::kProjectNameMaxLength - 5)}),
    [](const auto& info) { return std::string(info.param.name); });
