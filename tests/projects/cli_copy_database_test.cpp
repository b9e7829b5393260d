// kelvora-cli copy-database, run as a separate process: a school moves between an SQLite file and
// a server database (in the server run) with every row unchanged; a target holding data is refused.
#include <gtest/gtest.h>

#include <QProcess>

#include "store/database.h"
#include "store/test_database.h"
#include "cli_run.h"

namespace kelvora::testing {
namespace {


QStringList Dump(const TestDatabase& t) {
    store::Database db;
    EXPECT_EQ(db.Open(t.Address()), QString());
    return DumpAllRows(db.Connection());
}

// File -> database of this run (the server in the server run) -> another file.
TEST(CliCopyDatabase, ScheduledSchoolMakesTheRoundTripWithIdenticalRows) {
    TestDatabase source(u"school.db"_s, TestDatabase::Kind::File), middle(u"middle.db"_s),
        back(u"back.db"_s, TestDatabase::Kind::File);
    ASSERT_EQ(middle.Error(), QString());
    const CliRun demo = RunCli({u"--db"_s, source.Address(), u"demo"_s, u"--size"_s, u"medium"_s, u"--scheduled"_s});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    ASSERT_EQ(RunCli({u"--db"_s, source.Address(), u"demo"_s, u"--size"_s, u"small"_s}).exitCode, 0);

    const CliRun there = RunCli({u"--db"_s, source.Address(), u"copy-database"_s, u"--to"_s, middle.Address()});
    ASSERT_EQ(there.exitCode, 0) << there.err.toStdString();
    EXPECT_TRUE(there.out.contains(u"ClassKB\t"_s)) << there.out.toStdString();
    const CliRun home = RunCli({u"--db"_s, middle.Address(), u"copy-database"_s, u"--to"_s, back.Address()});
    ASSERT_EQ(home.exitCode, 0) << home.err.toStdString();

    const QStringList original = Dump(source);
    EXPECT_GT(original.size(), 2000);  // every table has rows, ClassKB most
    EXPECT_EQ(Dump(middle), original);
    EXPECT_EQ(Dump(back), original);
    // The copy works like the original: a schedule run on it succeeds.
    const CliRun schedule =
        RunCli({u"--db"_s, middle.Address(), u"schedule"_s, u"--project"_s, u"示例学校（小）"_s, u"--seed"_s, u"1"_s});
    EXPECT_EQ(schedule.exitCode, 0) << schedule.out.toStdString() << schedule.err.toStdString();
}

TEST(CliCopyDatabase, ATargetHoldingDataIsRefusedAndUnchanged) {
    TestDatabase source(u"school.db"_s, TestDatabase::Kind::File), target(u"target.db"_s);
    ASSERT_EQ(target.Error(), QString());
    ASSERT_EQ(RunCli({u"--db"_s, source.Address(), u"demo"_s, u"--size"_s, u"small"_s}).exitCode, 0);
    ASSERT_EQ(RunCli({u"--db"_s, target.Address(), u"demo"_s, u"--size"_s, u"small"_s, u"--seed"_s, u"2"_s}).exitCode,
              0);
    const QStringList before = Dump(target);
    const CliRun r = RunCli({u"--db"_s, source.Address(), u"copy-database"_s, u"--to"_s, target.Address()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"目标数据库不是空的"_s)) << r.err.toStdString();
    EXPECT_EQ(Dump(target), before);
}

struct UsageCase {
    const char* name;
    QStringList args;  // after copy-database; "SELF" stands for the source's own address
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliCopyDatabaseUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliCopyDatabaseUsage, RefusedWithExitCode2) {
    TestDatabase source;
    ASSERT_EQ(source.Error(), QString());
    QStringList args = GetParam().args;
    args.replaceInStrings(u"SELF"_s, source.Address());
    const CliRun r = RunCli(QStringList{u"--db"_s, source.Address(), u"copy-database"_s} + args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(u"secret"_s));
}

INSTANTIATE_TEST_SUITE_P(
    All, CliCopyDatabaseUsage,
    ::testing::Values(UsageCase{"no_target", {}, "--to TARGET is required"},
                      UsageCase{"target_without_value", {u"--to"_s}, "--to TARGET is required"},
                      UsageCase{"target_is_the_source", {u"--to"_s, u"SELF"_s}, "the target is the source"},
                      UsageCase{"password_in_the_address",
                                {u"--to"_s, u"postgresql://u:secret@127.0.0.1:1/x"_s},
                                "postgresql://u@127.0.0.1:1/x"},
                      UsageCase{"stray_argument", {u"--to"_s, u"x.db"_s, u"extra"_s}, "unexpected argument extra"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::testing
