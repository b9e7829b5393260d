#pragma once
// kelvora-cli: headless commands over a database file or a server database.
//
//   kelvora-cli [--db PATH|postgresql://...] <command> [options]
//
// Each command is a function in a file of its own, taking the open database and its own
// arguments; commands register in the table of cli.cpp. Exit codes: 0 success, 1 the work failed or stopped, 2 usage or
// database error.

#include <QStringList>
#include <QTextStream>

namespace kelvora::store {
class Database;
}

namespace kelvora::cli {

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

// Reads --project NAME and, when `to` is given, --to NEWNAME; refuses anything else (the message
// goes to ctx.err, prefixed with `command`).
bool TakeProjectArgs(CliContext& ctx, const char* command, QString& project, QString* to);

int RunCli(int argc, char* argv[]);

// Commands, one file each (init.cpp, projects.cpp, ...).
int CliInit(CliContext& ctx);
int CliProjects(CliContext& ctx);
int CliDemo(CliContext& ctx);
int CliCopy(CliContext& ctx);
int CliDelete(CliContext& ctx);
int CliSchedule(CliContext& ctx);
int CliAudit(CliContext& ctx);
int CliPlan(CliContext& ctx);
int CliCopyDatabase(CliContext& ctx);
int CliExport(CliContext& ctx);
int CliFormat(CliContext& ctx);
int CliImport(CliContext& ctx);
int CliPassword(CliContext& ctx);

}  // namespace kelvora::cli
