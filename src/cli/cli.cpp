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
        {"audit", "audit --project NAME [--complete] [--side-by-side]\n"
                  "                            list every broken hard rule of the stored timetable (exit 1 if any);\n"
                  "                            --complete: also every planned lesson not placed; --side-by-side: also\n"
                  "                            automatic lessons next to a lesson of the same subject and teacher",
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
         "       [--grade NAME] [--name NAME] (--pdf FILE | --xlsx FILE | --per-file DIR)\n"
         "       [--paper NAME] [--landscape|--portrait] [--fit none|width|page] [--per-sheet 1|2|4]\n"
         "       [--fill] [--show class,subject,teacher,venue]\n"
         "                            write timetables to a PDF file, one PDF per timetable into a\n"
         "                            folder, or an .xlsx workbook; without --name or --grade all\n"
         "export --project NAME --ics FILE|DIR [--what class|teacher|venue [--name NAME]]\n"
         "                            calendar files (.ics): one timetable into FILE, or each into DIR\n"
         "export --project NAME --html DIR\n"
         "                            a web page set of every timetable (index.html) in DIR",
         CliExport, true},
        {"format",
         "format --project NAME --periods EARLY,MORNING,AFTERNOON,EVENING [--saturday] [--sunday]\n"
         "                            change the day and period format (lessons outside it are dropped)",
         CliFormat},
        {"import",
         "import --project NAME --kind teachers|subjects|venues|grades|classes --file PATH\n"
         "                            import base data from a spreadsheet (.xlsx or .xls)",
         CliImport},
        {"where", "where --project NAME --class NAME --subject NAME [--teacher NAME] [--length N]\n"
                  "                            where the class's next lesson of the subject may go, day by day", CliWhere},
        {"quality",
         "quality --project NAME [--main-subjects NAME,NAME...] [--xlsx FILE]\n"
         "                            soft measures of the stored timetable (teacher idle periods, lessons\n"
         "                            piled on a day, main subjects in the afternoon, ...) and their\n"
         "                            weighted total; --xlsx also writes the report to a workbook",
         CliQuality},
        {"term",
         "term --project NAME [--start YYYY-MM-DD --weeks N]\n"
         "                            show or set the term: first day of teaching and number of weeks",
         CliTerm},
        {"absence",
         "absence add --project NAME --teacher NAME --from DATE [--to DATE] [--periods LIST] [--reason TEXT]\n"
         "absence list --project NAME [--teacher NAME] | absence remove --project NAME --id N\n"
         "                            record, list or remove a teacher's absence (whole days or periods)",
         CliAbsence},
        {"cover",
         "cover --project NAME --date DATE [--apply auto] [--limit N]\n"
         "                            the lessons absent teachers leave on the date and who may take them,\n"
         "                            best first (the first N); --apply auto stores the first proposal of each",
         CliCover},
        {"week", "week --project NAME --date DATE --class NAME|--teacher NAME\n"
                 "                            the week's timetable with the dated changes (代/调/停/自习) marked",
         CliWeek},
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
    QString dbPath;
    if (!TakeDatabaseOption(args, dbPath, err)) return kExitUsage;
    if (args.isEmpty() || args.first() == "--help"_L1 || args.first() == "-h"_L1) {
        PrintUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? kExitUsage : kExitOk;
    }
    const QString name = args.takeFirst();
    for (const Command& c : Commands()) {
        if (name != QLatin1StringView(c.name)) continue;
        return RunOnDatabase(dbPath, args, out, err, c.run);
    }
    err << "unknown command: " << name << Qt::endl;
    PrintUsage(err);
    return kExitUsage;
}

}  // namespace kelvora::cli
