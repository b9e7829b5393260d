// What every command shares: its arguments and running it on the opened database. Kept apart from
// the command table (cli.cpp) so that the start-up entry (light.cpp) links without the commands that
// need the GUI and spreadsheet libraries.
#include <QRegularExpression>
#include <QSet>

#include "cli/cli.h"
#include "cli/timings.h"
#include "store/database.h"
#include "store/file_identity.h"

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

bool CliContext::RefusesOutput(const char* command, const QString& path) {
    const QString problem = store::OutputPathProblem(path);
    if (problem.isEmpty()) return false;
    err << command << ": " << problem << Qt::endl;
    return true;
}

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

bool TakeDatabaseOption(QStringList& args, QString& dbPath, QTextStream& err) {
    dbPath = store::Database::DefaultPath();
    const int i = args.indexOf(u"--db"_s);
    if (i < 0) return true;
    if (i + 1 >= args.size()) {
        err << "--db needs a path" << Qt::endl;
        return false;
    }
    dbPath = args.at(i + 1);
    args.remove(i, 2);
    if (args.contains(u"--db"_s)) {
        err << "--db is given twice" << Qt::endl;
        return false;
    }
    return true;
}

int RunOnDatabase(const QString& dbPath, const QStringList& args, QTextStream& out, QTextStream& err,
                  const std::function<int(CliContext&)>& run) {
    // An option given twice is named as such (a command would take the first and call the second
    // an unknown option), except the ones that are lists by repetition.
    static const QRegularExpression optionName(u"^--[a-z][a-z0-9-]*$"_s);
    static const QSet<QString> repeatable{u"--holiday"_s, u"--makeup"_s};
    QSet<QString> seen;
    for (const QString& a : args) {
        if (!optionName.match(a).hasMatch() || repeatable.contains(a)) continue;
        if (seen.contains(a)) {
            err << a << " is given twice" << Qt::endl;
            return kExitUsage;
        }
        seen.insert(a);
    }
    store::Database db;
    if (QString e = db.Open(dbPath); !e.isEmpty()) {
        err << "cannot open database " << store::Database::DisplayAddress(dbPath) << ": " << e << Qt::endl;
        return kExitUsage;
    }
    CliContext ctx{db, args, out, err};
    timings::EndPhase("start");
    const int code = run(ctx);
    timings::Report(err);
    return code;
}

}  // namespace kelvora::cli
