#include "cli/cli.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <functional>
#include <memory>

#include "store/database.h"
#include "store/sql.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

QString CliContext::TakeOption(const QString& name, const QString& fallback, bool* missingValue) {
    const int i = args.indexOf(name);
    if (i < 0) return fallback;
    if (i + 1 >= args.size()) {
        if (missingValue) *missingValue = true;
        args.removeAt(i);
        return fallback;
    }
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool CliContext::TakeFlag(const QString& name) { return args.removeAll(name) > 0; }

bool TakeProjectArgs(CliContext& ctx, const char* command, QString& project, QString* to) {
    bool missing = false;
    project = ctx.TakeOption(u"--project"_s, {}, &missing);
    if (to) *to = ctx.TakeOption(u"--to"_s, {}, &missing);
    if (missing) {
        ctx.err << command << ": an option is missing its value" << Qt::endl;
        return false;
    }
    if (!ctx.args.isEmpty()) {
        ctx.err << command << ": unknown option " << ctx.args.first() << Qt::endl;
        return false;
    }
    if (project.trimmed().isEmpty() || (to && to->trimmed().isEmpty())) {
        ctx.err << command << ": usage: " << command << " --project NAME" << (to ? " --to NEWNAME" : "")
                << Qt::endl;
        return false;
    }
    return true;
}

namespace {

struct Command {
    const char* name;
    const char* usage;
    std::function<int(CliContext&)> run;
    bool paints = false;  // draws pages: needs fonts, so a (headless) GUI application
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> kCommands = {
        {"init", "init                      create the database file if it is missing", CliInit},
        {"projects", "projects                  list KBID, name and format of every project", CliProjects},
        {"demo",
         "demo --size small|medium|large [--seed N] [--name NAME] [--tight] [--scheduled]\n"
         "                            create a sample school project (--scheduled: with its timetable)",
         CliDemo},
        {"copy", "copy --project NAME --to NEWNAME  copy a project with all its data", CliCopy},
        {"delete", "delete --project NAME     delete a project with all its data", CliDelete},
        {"schedule",
         "schedule --project NAME [--range all|early|main|evening] [--classes NAME,NAME...]\n"
         "         [--seed N] [--time-limit SECONDS] [--keep-partial]\n"
         "                            run the automatic scheduling and save the timetable; lists the\n"
         "                            lessons it could not place and why (--keep-partial: keep and save\n"
         "                            the most complete timetable found when a part cannot be completed)",
         CliSchedule},
        {"audit", "audit --project NAME      list every broken hard rule of the stored timetable (exit 1 if any)",
         CliAudit},
        {"plan", "plan --project NAME import FILE | plan --project NAME export FILE\n"
                 "                            read or write the teaching plan sheet (ten columns)",
         CliPlan},
        {"copy-database",
         "copy-database --to TARGET  copy the whole database (projects, accounts, settings) into an\n"
         "                            empty one, e.g. from the file to a postgresql:// server or back",
         CliCopyDatabase},
        {"export",
         "export --project NAME --what class|teacher|venue|overview|teacher-overview|venue-overview\n"
         "       [--grade NAME] [--name NAME] (--pdf FILE | --xlsx FILE)\n"
         "                            write timetables to a PDF file or an .xlsx workbook",
         CliExport, true},
        {"format",
         "format --project NAME --periods EARLY,MORNING,AFTERNOON,EVENING [--saturday] [--sunday]\n"
         "                            change the day and period format (lessons outside it are dropped)",
         CliFormat},
        {"import",
         "import --project NAME --kind teachers|subjects|venues|grades|classes --file PATH\n"
         "                            import base data from a spreadsheet (.xlsx or .xls)",
         CliImport},
        {"password", "password --account NAME   change a password (old and new one on standard input, a line each)",
         CliPassword},
    };
    return kCommands;
}

void PrintUsage(QTextStream& s) {
    s << "usage: kelvora-cli [--db PATH|postgresql://[USER@]HOST[:PORT]/DBNAME] <command> [options]\n\ncommands:\n";
    for (const Command& c : Commands()) s << "  " << c.usage << '\n';
    s << "\nThe database defaults to $KELVORA_DB or CourseTable.db in the current folder. A server's\n"
         "password comes from PGPASSWORD or ~/.pgpass, never from the command line." << Qt::endl;
}

// The application object: a headless GUI application for the commands that draw pages.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[]) {
    bool paints = false;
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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
    QString dbPath = store::Database::DefaultPath();
    if (const int i = args.indexOf(u"--db"_s); i >= 0) {
        if (i + 1 >= args.size()) {
            err << "--db needs a path" << Qt::endl;
            return kExitUsage;
        }
        dbPath = args.at(i + 1);
        args.remove(i, 2);
    }
    if (args.isEmpty() || args.first() == "--help"_L1 || args.first() == "-h"_L1) {
        PrintUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? kExitUsage : kExitOk;
    }
    const QString name = args.takeFirst();
    for (const Command& c : Commands()) {
        if (name != QLatin1StringView(c.name)) continue;
        store::Database db;
        if (QString e = db.Open(dbPath); !e.isEmpty()) {
            err << "cannot open database " << store::Database::DisplayAddress(dbPath) << ": " << e << Qt::endl;
            return kExitUsage;
        }
        CliContext ctx{db, args, out, err};
        return c.run(ctx);
    }
    err << "unknown command: " << name << Qt::endl;
    PrintUsage(err);
    return kExitUsage;
}

}  // namespace kelvora::cli
