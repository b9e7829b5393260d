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
#include <functional>
#include <optional>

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
    // True (with the message on err, prefixed with `command`) when writing to `path` could touch
    // the open database; the command then ends with kExitUsage.
    bool RefusesOutput(const char* command, const QString& path);
};

// Reads --project NAME and, when `to` is given, --to NEWNAME; refuses anything else (the message
// goes to ctx.err, prefixed with `command`).
bool TakeProjectArgs(CliContext& ctx, const char* command, QString& project, QString* to);

// Takes "--db PATH" out of `args` into `dbPath` (default: Database::DefaultPath()); false, with the
// message written to `err`, when PATH is missing.
bool TakeDatabaseOption(QStringList& args, QString& dbPath, QTextStream& err);
// Opens the database and runs `run` with the command's own arguments `args`; the exit code.
int RunOnDatabase(const QString& dbPath, const QStringList& args, QTextStream& out, QTextStream& err,
                  const std::function<int(CliContext&)>& run);

// Every command; needs the GUI and spreadsheet libraries.
int RunCli(int argc, char* argv[]);
// The commands that need only Qt Core and SQL (light.cpp), and the usage text, run without loading
// the libraries the others need: std::nullopt when argv names another command, for RunCli.
std::optional<int> RunLightCli(int argc, char* argv[]);
// The usage text: the options and every command with its own options (usage.cpp).
void PrintUsage(QTextStream& s);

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
int CliWhere(CliContext& ctx);
int CliQuality(CliContext& ctx);
int CliTerm(CliContext& ctx);
// export --ics / --html (export_web.cpp), reached through CliExport.
int CliExportWeb(CliContext& ctx);
int CliPassword(CliContext& ctx);
// Day-to-day changes (absence.cpp, cover.cpp, week.cpp).
int CliAbsence(CliContext& ctx);
int CliCover(CliContext& ctx);
int CliWeek(CliContext& ctx);
// Elective teaching classes (students.cpp, zouban.cpp).
int CliStudents(CliContext& ctx);
int CliZouban(CliContext& ctx);

}  // namespace kelvora::cli
