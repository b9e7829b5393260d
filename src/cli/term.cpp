// kelvora-cli term: shows or sets the term of a project (first day of teaching and weeks).
#include "services/term/term.h"
#include "cli/cli.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

void PrintTerm(QTextStream& out, const QString& project, const term::Term& t) {
    out << "term of " << project << ": start " << term::DateText(t.start) << ", " << t.weeks
        << " weeks, last day " << term::DateText(t.LastDay()) << " (week 1 is an odd week, 单周)" << Qt::endl;
}

}  // namespace

int CliTerm(CliContext& ctx) {
    bool missing = false;
    const QString start = ctx.TakeOption(u"--start"_s, {}, &missing);
    const QString weeksText = ctx.TakeOption(u"--weeks"_s, {}, &missing);
    QString name;
    if (missing) {
        ctx.err << "term: an option is missing its value" << Qt::endl;
        return kExitUsage;
    }
    if (!TakeProjectArgs(ctx, "term", name, nullptr)) return kExitUsage;
    if (start.isEmpty() != weeksText.isEmpty()) {
        ctx.err
            << "term: --start and --weeks go together (term --project NAME [--start YYYY-MM-DD --weeks N])"
            << Qt::endl;
        return kExitUsage;
    }
    const QSqlDatabase db = ctx.db.Connection();
    QString readError;
    const auto project = store::FindProjectByName(db, name, &readError);
    if (!readError.isEmpty()) {
        ctx.err << "term: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    if (!project) {
        ctx.err << "term: no project named " << name.trimmed() << Qt::endl;
        return kExitFailed;
    }
    if (start.isEmpty()) {
        QString err;
        const auto t = term::LoadTerm(db, project->kbid, &err);
        if (!err.isEmpty()) {
            ctx.err << "term: " << err << Qt::endl;
            return kExitFailed;
        }
        if (!t) {
            ctx.out << "term of " << project->name << ": not set" << Qt::endl;
            return kExitOk;
        }
        PrintTerm(ctx.out, project->name, *t);
        return kExitOk;
    }
    bool ok = false;
    const int weeks = weeksText.trimmed().toInt(&ok);
    const term::Term t{term::ParseDate(start), ok ? weeks : 0};
    if (QString e = term::SaveTerm(db, project->kbid, t); !e.isEmpty()) {
        ctx.err << "term: " << e << Qt::endl;
        return kExitFailed;
    }
    PrintTerm(ctx.out, project->name, t);
    return kExitOk;
}

}  // namespace kelvora::cli
