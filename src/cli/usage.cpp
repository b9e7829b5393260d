/*
 * Prints the command-line help: a header naming the global --db option, then each entry of kUsages
 * indented by two spaces, then a footer on where the database and a server password come from. The
 * entries are literals whose continuation lines already carry their own leading spaces, so the
 * printer adds only the two-space prefix to the start of each entry. Nothing here parses arguments
 * or touches the database. PrintUsage only writes to the stream it is given and flushes it at the
 * end.
 */
#include <QTextStream>

#include "cli/cli.h"

namespace kelvora::cli {

namespace {

// One entry per command, in the order of the usage text. Kept apart from the commands themselves so
// that the quick executable can print it without linking the commands that draw pages.
constexpr const char* kUsages[] = {
    "init                      create the database file if it is missing",
    "projects                  list KBID, name and format of every project",
    "demo --size small|medium|large [--seed N] [--name NAME] [--tight] [--scheduled]\n"
    "                            create a sample school project (--scheduled: with its timetable)\n"
    "demo --zouban [3+3] [--name NAME] [--seed N]\n"
    "                            a sample 高二 of 12 行政班 and 600 students with 3+1+2 (or 3+3)\n"
    "                            choices and walking settings, ready for zouban form",
    "copy --project NAME --to NEWNAME  copy a project with all its data",
    "delete --project NAME     delete a project with all its data",
    "schedule --project NAME [--range all|early|main|evening] [--classes NAME,NAME...]\n"
    "         [--seed N] [--time-limit SECONDS] [--keep-partial] [--improve off|SECONDS]\n"
    "                            run the automatic scheduling and save the timetable; lists the\n"
    "                            lessons it could not place and why (--keep-partial: keep and save\n"
    "                            the most complete timetable found when a part cannot be completed;\n"
    "                            --improve: seconds to improve a complete timetable, default 2, or off)",
    "audit --project NAME [--complete] [--side-by-side]\n"
    "                            list every broken hard rule of the stored timetable (exit 1 if any);\n"
    "                            --complete: also every planned lesson not placed; --side-by-side: also\n"
    "                            automatic lessons next to a lesson of the same subject and teacher",
    "plan --project NAME import FILE | plan --project NAME export FILE\n"
    "                            read or write the teaching plan sheet (ten columns)",
    "copy-database --to TARGET  copy the whole database (projects, accounts, settings) into an\n"
    "                            empty one, e.g. from the file to a postgresql:// server or back",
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
    "format --project NAME --periods EARLY,MORNING,AFTERNOON,EVENING [--saturday] [--sunday]\n"
    "                            change the day and period format (lessons outside it are dropped)",
    "import --project NAME --kind teachers|subjects|venues|grades|classes --file PATH\n"
    "                            import base data from a spreadsheet (.xlsx or .xls)",
    "where --project NAME --class NAME --subject NAME [--teacher NAME] [--length N]\n"
    "                            where the class's next lesson of the subject may go, day by day",
    "quality --project NAME [--main-subjects NAME,NAME...] [--xlsx FILE]\n"
    "                            soft measures of the stored timetable (teacher idle periods, lessons\n"
    "                            piled on a day, main subjects in the afternoon, ...) and their\n"
    "                            weighted total; --xlsx also writes the report to a workbook",
    "term --project NAME [--start YYYY-MM-DD --weeks N] [--holiday FROM[..TO]]... [--makeup DATE=WEEKDAY]...\n"
    "     [--no-holidays]       show or set the term: first day of teaching, number of weeks,\n"
    "                            holidays and make-up days (a date taught as weekday 1-7)",
    "absence add --project NAME --teacher NAME --from DATE [--to DATE] [--periods LIST] [--reason TEXT]\n"
    "absence list --project NAME [--teacher NAME] | absence remove --project NAME --id N\n"
    "                            record, list or remove a teacher's absence (whole days or periods)",
    "cover --project NAME --date DATE [--apply auto] [--limit N]\n"
    "                            the lessons absent teachers leave on the date and who may take them,\n"
    "                            best first (the first N); --apply auto stores the first proposal of each",
    "week --project NAME --date DATE --class NAME|--teacher NAME\n"
    "                            the week's timetable with the dated changes (代/调/停/自习) marked",
    "password --account NAME   change a password (old and new one on standard input, a line each)",
    "students --project NAME import FILE [--replace] | export FILE | list [--class NAME]\n"
    "                            the student sheet of elective classes (学号, 姓名, 性别, 行政班, 选科;\n"
    "                            .xlsx, .xls or .csv); --replace: replace the students of the sheet's grades",
    "zouban --project NAME --grade NAME stats [--xlsx FILE]\n"
    "                            组合统计: students per combination, 行政班 and subject; least classes\n"
    "zouban --project NAME --grade NAME settings [--mode 3+1+2|3+3] [--min N] [--max N] [--blocks N]\n"
    "       [--subjects 物理,历史,化学:4,技术学考:2 [--hours N]] [--teachers 物理:张三,李四;化学:王五\n"
    "       [--limit N]] [--rooms NAME,NAME... [--seats N]]\n"
    "                            show or change the grade's walking settings\n"
    "zouban --project NAME --grade NAME form [--blocks N] [--min N] [--max N] [--seed N]\n"
    "                            分班: form and store the grade's teaching classes in blocks, or say why not\n"
    "zouban --project NAME --grade NAME move --student 学号 --to CLASS\n"
    "                            move a student into another teaching class of the same subject and block",
};

}  // namespace

// Needs no database or command context, so it can run before anything else is set up; output order
// is always header, entries in kUsages order, then footer.
void PrintUsage(QTextStream& s) {
    s << "usage: kelvora-cli [--db PATH|postgresql://[USER@]HOST[:PORT]/DBNAME] <command> "
         "[options]\n\ncommands:\n";
    // Only the first line of each entry gets the two-space prefix. For example, "delete --project
    // NAME" is 21 characters plus 5 spaces, so its description starts at column 26 of the literal,
    // or 28 once printed. Continuation lines start with their own spaces to land in that same
    // column. A new entry must follow this layout, and adding one here changes only the help text,
    // not which commands exist.
    for (const char* usage : kUsages) s << "  " << usage << '\n';
    // Qt::endl ends the text and flushes the stream, so all of it is out even if the program exits
    // right after. The fallback to $KELVORA_DB and then CourseTable.db, and the rule that a server
    // password never comes from the command line, are only described here.
    s << "\nThe database defaults to $KELVORA_DB or CourseTable.db in the current folder. A server's\n"
         "password comes from PGPASSWORD or ~/.pgpass, never from the command line."
      << Qt::endl;
}

}  // namespace kelvora::cli
