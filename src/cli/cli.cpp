/*
 * Dispatches kelvora-cli. It picks the application object from the command name, takes out --db,
 * and prints the usage when there are no arguments or only --help. Otherwise it runs the command
 * with that name from a fixed table on the opened database. The table is searched twice: first in
 * MakeApplication, before the application object exists, and then in RunCli for the dispatch.
 */
#include "cli/cli.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <functional>
#include <memory>

#include "services/platform/runtime_folder.h"
#include "store/database.h"
#include "store/sql.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

struct Command {
    const char* name;
    std::function<int(CliContext&)> run;
    bool paints = false;  // draws pages: needs fonts, so a (headless) GUI application
};

// A function-local static, built on first use and shared by MakeApplication and RunCli; every name
// is distinct.
const std::vector<Command>& Commands() {
    static const std::vector<Command> kCommands = {
        {"init", CliInit},
        {"projects", CliProjects},
        {"demo", CliDemo},
        {"copy", CliCopy},
        {"delete", CliDelete},
        {"schedule", CliSchedule},
        {"audit", CliAudit},
        {"plan", CliPlan},
        {"copy-database", CliCopyDatabase},
        {"export", CliExport, true},
        {"format", CliFormat},
        {"import", CliImport},
        {"where", CliWhere},
        {"quality", CliQuality},
        {"term", CliTerm},
        {"absence", CliAbsence},
        {"cover", CliCover},
        {"week", CliWeek},
        {"password", CliPassword},
        {"students", CliStudents},
        {"zouban", CliZouban},
    };
    return kCommands;
}

// The application object: a headless GUI application for the commands that draw pages.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[]) {
    bool paints = false;
    // Looks only at the first argument after any --db and its value. For "--db x.db export ..." it
    // skips two entries and finds export, which paints. The break ends the scan after that one
    // word.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--db") {
            ++i;
            continue;
        }
        for (const Command& c : Commands())
            if (a == c.name) paints = c.paints;
        break;
    }
    if (!paints) return std::make_unique<QCoreApplication>(argc, argv);
    // The offscreen platform lets the GUI application start without a display; a value the user
    // has already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::EnsureRuntimeFolder();
    // Chinese glyph shapes from fonts that cover several CJK languages.
    if (!qEnvironmentVariableIsSet("FC_LANG")) qputenv("FC_LANG", "zh-cn");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int RunCli(int argc, char* argv[]) {
    const std::unique_ptr<QCoreApplication> appObject = MakeApplication(argc, argv);
    QCoreApplication& app = *appObject;
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    QString dbPath;
    if (!TakeDatabaseOption(args, dbPath, err)) return kExitUsage;
    if (args.isEmpty() || args.first() == "--help"_L1 || args.first() == "-h"_L1) {
        // No arguments is a usage error, shown on stderr with exit 2; --help or -h goes to stdout
        // with exit 0.
        PrintUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? kExitUsage : kExitOk;
    }
    const QString name = args.takeFirst();
    for (const Command& c : Commands()) {
        if (name != QLatin1StringView(c.name)) continue;
        // RunOnDatabase opens the database and hands the remaining arguments to the command.
        return RunOnDatabase(dbPath, args, out, err, c.run);
    }
    err << "unknown command: " << name << Qt::endl;
    PrintUsage(err);
    return kExitUsage;
}

}  // namespace kelvora::cli
