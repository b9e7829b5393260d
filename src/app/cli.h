#pragma once
// kelvora-cli: headless commands over a database file.
//
//   kelvora-cli [--db PATH] <command> [options]
//
// Each command is a function taking the open database and its own arguments; commands register
// in the table of cli.cpp. Exit codes: 0 success, 1 the work failed or stopped, 2 usage or
// database error.

#include <QStringList>
#include <QTextStream>

namespace kelvora::store {
class Database;
}

namespace kelvora::app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CliContext {
    store::Database& db;
    QStringList args;  // the command's own arguments
    QTextStream& out;
    QTextStream& err;

    // Takes "--name VALUE" out of args; returns the value or `fallback`. Sets `missingValue` when
    // the option is present without a value.
    QString TakeOption(const QString& name, const QString& fallback = {}, bool* missingValue = nullptr);
    bool TakeFlag(const QString& name);
};

int RunCli(int argc, char* argv[]);

// Commands (each in its own file).
int CliInit(CliContext& ctx);
int CliProjects(CliContext& ctx);
int CliDemo(CliContext& ctx);    // src/projects/cli_demo.cpp
int CliCopy(CliContext& ctx);    // src/projects/cli_projects.cpp
int CliDelete(CliContext& ctx);  // src/projects/cli_projects.cpp
int CliSchedule(CliContext& ctx);  // src/workspace/autopk/cli_schedule.cpp

}  // namespace kelvora::app
