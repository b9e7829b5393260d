// The quick start of kelvora-cli: commands that need Qt Core and SQL only run from the executable,
// which links nothing else; loading the GUI, font, image and spreadsheet libraries took most of a
// short command's time. Every other command is in the executable kelvora-cli-full, which main.cpp
// becomes on demand. A command listed here must not use those libraries (the build links the
// executable with --as-needed; `ldd kelvora-cli` shows what it loads).
#include <QCoreApplication>
#include <cstring>

#include "cli/cli.h"
#include "cli/process_memory.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

struct LightCommand {
    const char* name;
    int (*run)(CliContext&);
    // Heap made ready before the work (see PrepareHeap): a scheduling run of a large school
    // touches about half of this, the rest lets its tables lie in whole 2 MB pages; a short command
    // would only pay for it.
    std::size_t heap = 0;
};

constexpr std::size_t kWholeTimetableHeap = 8 << 20;

constexpr LightCommand kLightCommands[] = {
    {"init", CliInit},
    {"projects", CliProjects},
    {"schedule", CliSchedule, kWholeTimetableHeap},
    {"audit", CliAudit, kWholeTimetableHeap},
    {"copy", CliCopy},
    {"delete", CliDelete},
    {"format", CliFormat},
    {"demo", CliDemo},
    {"copy-database", CliCopyDatabase},
};

}  // namespace

std::optional<int> RunLightCli(int argc, char* argv[]) {
    // The command is the first argument that is not "--db PATH", as RunCli reads it.
    const LightCommand* command = nullptr;
    bool usage = true;  // no command at all, or --help: the usage text
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0) {
            ++i;
            continue;
        }
        for (const LightCommand& c : kLightCommands)
            if (std::strcmp(argv[i], c.name) == 0) command = &c;
        usage = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        break;
    }
    if (!usage && !command) return std::nullopt;
    if (command && command->heap) PrepareHeap(command->heap);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    QString dbPath;
    if (!TakeDatabaseOption(args, dbPath, err)) return kExitUsage;
    if (usage) {
        // Without a command the text goes to stderr, and the exit code says so.
        PrintUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? kExitUsage : kExitOk;
    }
    args.removeFirst();  // the command's name
    return RunOnDatabase(dbPath, args, out, err, command->run);
}

}  // namespace kelvora::cli
