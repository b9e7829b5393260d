// kelvora-cli runs some commands itself and hands the others to kelvora-cli-full: every command
// behaves the same either way, and KELVORA_TIMINGS=1 adds the phase times whichever runs it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "cli_run.h"

using namespace Qt::StringLiterals;
using kelvora::testing::CliRun;
using kelvora::testing::RunCli;

namespace {

class CliStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(u"start.db"_s);
        const CliRun demo =
            RunCli({u"--db"_s, m_db, u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, u"样校"_s});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    }
    void TearDown() override { qunsetenv("KELVORA_TIMINGS"); }

    // The phase times of a run's "timings:" line; empty when there is none.
    static std::map<QString, double> Timings(const CliRun& run) {
        std::map<QString, double> out;
        const QRegularExpressionMatch line =
            QRegularExpression(u"^timings:(.*)$"_s, QRegularExpression::MultilineOption).match(run.err);
        if (!line.hasMatch()) return out;
        for (const QString& pair : line.captured(1).split(u' ', Qt::SkipEmptyParts)) {
            const QStringList kv = pair.split(u'=');
            if (kv.size() == 2) out[kv[0]] = kv[1].toDouble();
        }
        return out;
    }

    QTemporaryDir m_dir;
    QString m_db;
};

struct CommandCase {
    const char* name;
    QStringList args;  // after "--db FILE"; "@dir" stands for the test's temporary folder
    int exitCode;
    const char* stream;  // "out" or "err"
    const char* expected;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CliCommandTest : public CliStartTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CliCommandTest, GivesItsAnswerWhicheverProgramRunsIt) {
    const CommandCase& c = GetParam();
    QStringList args{u"--db"_s, m_db};
    for (QString a : c.args) args << a.replace(u"@dir"_s, m_dir.path());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    const QString& text = QLatin1StringView(c.stream) == "out"_L1 ? run.out : run.err;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected)))
        << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(Timings(run).empty());  // only asked for with KELVORA_TIMINGS
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliCommandTest,
    ::testing::Values(
        // Run by kelvora-cli itself.
        CommandCase{"projectsListed", {u"projects"_s}, 0, "out", "样校"},
        CommandCase{
            "projectsRefusesArguments", {u"projects"_s, u"extra"_s}, 2, "err", "unexpected argument extra"},
        CommandCase{"scheduleNeedsAProject", {u"schedule"_s}, 2, "err", "--project NAME is required"},
        CommandCase{"scheduleOfAMissingProject",
                    {u"schedule"_s, u"--project"_s, u"无"_s},
                    2,
                    "err",
                    "no project named"},
        // Handed to kelvora-cli-full.
        CommandCase{"helpListsEveryCommand", {u"--help"_s}, 0, "out", "export --project NAME"},
        CommandCase{"noCommandShowsTheUsage", {}, 2, "err", "usage: kelvora-cli"},
        CommandCase{"unknownCommand", {u"bogus"_s}, 2, "err", "unknown command: bogus"},
        CommandCase{
            "exportOfAMissingProject",
            {u"export"_s, u"--project"_s, u"无"_s, u"--what"_s, u"class"_s, u"--pdf"_s, u"@dir/x.pdf"_s},
            2,
            "err",
            "no project named"},
        CommandCase{"planExportWritesTheSheet",
                    {u"plan"_s, u"--project"_s, u"样校"_s, u"export"_s, u"@dir/plan.xlsx"_s},
                    0,
                    "out",
                    "exported 60 plan rows"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliStartTest, TimingsListEveryPhaseOfARunDoneInEitherProgram) {
    qputenv("KELVORA_TIMINGS", "1");
    const CliRun schedule =
        RunCli({u"--db"_s, m_db, u"schedule"_s, u"--project"_s, u"样校"_s, u"--seed"_s, u"3"_s});
    ASSERT_EQ(schedule.exitCode, 0) << schedule.err.toStdString();
    const auto phases = Timings(schedule);
    for (const char* p : {"start", "load", "search", "improve", "save", "other"})
        EXPECT_TRUE(phases.count(QString::fromLatin1(p)))
            << p << " missing in " << schedule.err.toStdString();
    EXPECT_GT(phases.at(u"load"_s), 0.0);
    EXPECT_GT(phases.at(u"search"_s), 0.0);
    EXPECT_GT(phases.at(u"save"_s), 0.0);
    EXPECT_GT(phases.at(u"improve"_s), 0.0);  // a complete timetable is improved by default

    // A command run by kelvora-cli-full counts its start from kelvora-cli's own.
    const CliRun help = RunCli(
        {u"--db"_s, m_db, u"plan"_s, u"--project"_s, u"样校"_s, u"export"_s, m_dir.filePath(u"p.xlsx"_s)});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    const auto full = Timings(help);
    ASSERT_TRUE(full.count(u"start"_s)) << help.err.toStdString();
    EXPECT_GT(full.at(u"start"_s), 0.0);

    qputenv("KELVORA_TIMINGS", "0");
    EXPECT_TRUE(Timings(RunCli({u"--db"_s, m_db, u"projects"_s})).empty());
}

}  // namespace
