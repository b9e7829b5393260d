// kelvora-cli schedule --improve: on by default, "off" or a budget in seconds; the saved timetable
// keeps every rule either way.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "cli_run.h"
#include "store/test_database.h"

namespace kelvora {
namespace {

using namespace Qt::StringLiterals;
using testing::CliRun;
using testing::RunCli;

// Runs the command-line program against a test database. It makes the small demo project,
// schedules it with each --improve setting, and checks the exit code, whether the before-and-after
// totals line is printed, and that the total after is no larger than the total before. It then
// requires audit to exit with 0 on the saved timetable. A second test checks that budgets which
// are not a usable number of seconds exit with code 2 and a usage message.
const QString kProject = u"示例学校（小）"_s;

// One parameter row: the extra schedule arguments and whether the totals line is expected.
struct ImproveCase {
    const char* name;
    QStringList args;
    bool improves;
};
// Lets gtest print a case by its name in failure output.
void PrintTo(const ImproveCase& c, std::ostream* os) { *os << c.name; }

class CliImprove : public ::testing::TestWithParam<ImproveCase> {};

TEST_P(CliImprove, SavesAnAuditCleanTimetableWithTheTotals) {
    testing::TestDatabase db;
    ASSERT_EQ(db.Error(), QString());
    const QStringList base{u"--db"_s, db.Address()};
    ASSERT_EQ(RunCli(base + QStringList{u"demo"_s, u"--size"_s, u"small"_s, u"--seed"_s, u"1"_s}).exitCode,
              0);
    const CliRun r = RunCli(base + QStringList{u"schedule"_s, u"--project"_s, kProject, u"--seed"_s, u"4"_s} +
                            GetParam().args);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // Captures the totals before and after improvement from the output; the second must not exceed
    // the first.
    static const QRegularExpression totals(u"优化前 (\\d+)，优化后 (\\d+)"_s);
    const QRegularExpressionMatch m = totals.match(r.out);
    EXPECT_EQ(m.hasMatch(), GetParam().improves) << r.out.toStdString();
    if (m.hasMatch()) {
        EXPECT_LE(m.captured(2).toLongLong(), m.captured(1).toLongLong());
    }
    // Exit code 0 from audit with --complete is taken as the saved timetable keeping every rule.
    const CliRun audit = RunCli(
        base + QStringList{u"audit"_s, u"--project"_s, kProject, u"--side-by-side"_s, u"--complete"_s});
    EXPECT_EQ(audit.exitCode, 0) << audit.out.toStdString();
}

// The naming lambda reports each instance under its case's name.
INSTANTIATE_TEST_SUITE_P(All, CliImprove,
                         ::testing::Values(ImproveCase{"default_on", {}, true},
                                           ImproveCase{"off", {u"--improve"_s, u"off"_s}, false},
                                           ImproveCase{"zero_is_off", {u"--improve"_s, u"0"_s}, false},
                                           ImproveCase{"budget", {u"--improve"_s, u"1.5"_s}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliImproveUsage, RefusesABadBudget) {
    testing::TestDatabase db;
    ASSERT_EQ(db.Error(), QString());
    const QStringList base{u"--db"_s, db.Address()};
    ASSERT_EQ(RunCli(base + QStringList{u"demo"_s, u"--size"_s, u"small"_s}).exitCode, 0);
    // A word, a negative number and infinity must each be refused.
    for (const QString& bad : {u"fast"_s, u"-1"_s, u"inf"_s}) {
        const CliRun r =
            RunCli(base + QStringList{u"schedule"_s, u"--project"_s, kProject, u"--improve"_s, bad});
        EXPECT_EQ(r.exitCode, 2) << bad.toStdString();
        EXPECT_TRUE(r.err.contains(u"--improve needs"_s)) << r.err.toStdString();
    }
}

}  // namespace
}  // namespace kelvora
