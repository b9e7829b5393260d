// kelvora-cli term: shows or sets the term of a project (first day of teaching and weeks).
#include "services/term/term.h"
#include "cli/cli.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

// Prints a header with start, week count and last day, then each line of DescribeTermDays indented
// by two spaces.
void PrintTerm(QTextStream& out, const QString& project, const term::Term& t) {
    out << "term of " << project << ": start " << term::DateText(t.start) << ", " << t.weeks
        << " weeks, last day " << term::DateText(t.LastDay()) << " (week 1 is an odd week, 单周)" << Qt::endl;
    for (const QString& line : term::DescribeTermDays(t.days)) out << "  " << line << Qt::endl;
}

}  // namespace

// With --start and --weeks the term is saved; with only day options the days of the stored term
// are replaced; with neither the stored term is shown.
int CliTerm(CliContext& ctx) {
    bool missing = false;
    const QString start = ctx.TakeOption(u"--start"_s, {}, &missing);
    const QString weeksText = ctx.TakeOption(u"--weeks"_s, {}, &missing);
    // Holidays and make-up days, each option repeatable; given at all, they replace the stored ones.
    QStringList holidays, makeups;
    // --no-holidays alone still sets setDays with days left empty, so the stored holidays and
    // make-up days are replaced by none.
    const bool clearDays = ctx.TakeFlag(u"--no-holidays"_s);
    // Each loop ends at the first call that yields an empty value; a repeated option adds one
    // entry per occurrence.
    for (QString v; !(v = ctx.TakeOption(u"--holiday"_s, {}, &missing)).isEmpty();) holidays << v;
    for (QString v; !(v = ctx.TakeOption(u"--makeup"_s, {}, &missing)).isEmpty();) makeups << v;
    const bool setDays = clearDays || !holidays.isEmpty() || !makeups.isEmpty();
    QString name;
    if (missing) {
        ctx.err << "term: an option is missing its value" << Qt::endl;
        return kExitUsage;
    }
    if (!TakeProjectArgs(ctx, "term", name, nullptr)) return kExitUsage;
    // Giving only one of --start and --weeks is a usage error.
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
    // Every holiday and make-up text is parsed before anything is written, so one bad value ends
    // the call with the usage code and nothing is stored.
    term::TermDays days;
    for (const QString& h : holidays)
        if (QString e = term::AddHolidays(days, h); !e.isEmpty()) {
            ctx.err << "term: " << e << Qt::endl;
            return kExitUsage;
        }
    for (const QString& m : makeups)
        if (QString e = term::AddMakeupDay(days, m); !e.isEmpty()) {
            ctx.err << "term: " << e << Qt::endl;
            return kExitUsage;
        }
    // Changing only the days needs a term already stored; when none is found the message is the
    // read error, or NoTermMessage() when the read reported none.
    if (start.isEmpty() && setDays) {
        QString err;
        auto t = term::LoadTerm(db, project->kbid, &err);
        if (!t) {
            ctx.err << "term: " << (err.isEmpty() ? term::NoTermMessage() : err) << Qt::endl;
            return kExitFailed;
        }
        if (QString e = term::SaveTermDays(db, project->kbid, days); !e.isEmpty()) {
            ctx.err << "term: " << e << Qt::endl;
            return kExitFailed;
        }
        // The printed term is the loaded one with the days just saved, so the output matches what
        // was written.
        t->days = days;
        PrintTerm(ctx.out, project->name, *t);
        return kExitOk;
    }
    // In show mode a read error is a failure, while a project with no term and no error prints
    // "not set" and exits with success.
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
    // Weeks text that is not a whole number becomes 0, and the term goes to SaveTerm as it stands;
    // any error text SaveTerm returns is printed and the call fails.
    term::Term t{term::ParseDate(start), ok ? weeks : 0};
    if (QString e = term::SaveTerm(db, project->kbid, t); !e.isEmpty()) {
        ctx.err << "term: " << e << Qt::endl;
        return kExitFailed;
    }
    // Without day options the days stored before are left as they are.
    if (setDays) {
        if (QString e = term::SaveTermDays(db, project->kbid, days); !e.isEmpty()) {
            ctx.err << "term: " << e << Qt::endl;
            return kExitFailed;
        }
    }
    // The term is read back so that the printed days are those stored, kept ones included; if the
    // read gives no term, t is printed with empty days.
    if (const auto stored = term::LoadTerm(db, project->kbid)) t.days = stored->days;
    PrintTerm(ctx.out, project->name, t);
    return kExitOk;
}

}  // namespace kelvora::cli
