// kelvora-cli export --ics / --html: calendar files and the web page set of a project.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "cli/cli.h"
#include "services/calendar/calendar_export.h"
#include "services/term/term.h"
#include "services/views/display_options.h"
#include "services/web/web_site.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

// Handles the export command when --ics or --html is given: a folder of web pages, or calendar
// files for classes, teachers and venues. CliExportWeb checks the options in order and loads the
// working set. For --html it writes the site using the stored display options. For --ics it loads
// the project's term, picks calendars with SelectCalendars, and writes either one file or a
// folder. Usage prints an optional problem and the usage text, and returns the usage exit code.
constexpr char kUsage[] =
    "usage: export --project NAME --ics FILE|DIR [--what class|teacher|venue [--name NAME]]\n"
    "       export --project NAME --html DIR";

int Usage(CliContext& ctx, const QString& problem = {}) {
    if (!problem.isEmpty()) ctx.err << "export: " << problem << Qt::endl;
    ctx.err << kUsage << Qt::endl;
    return kExitUsage;
}

// The calendars a request names: one class, teacher or venue, every one of a kind, or all.
std::optional<std::vector<std::pair<calendar::Owner, int>>> SelectCalendars(CliContext& ctx,
                                                                            const WorkingSet& ws,
                                                                            const QString& what,
                                                                            const QString& name) {
    using calendar::Owner;
    // Every calendar is listed first; without --what all of them are returned, otherwise the list
    // is narrowed below.
    std::vector<std::pair<Owner, int>> all = calendar::AllCalendars(ws);
    if (what.isEmpty()) return all;
    Owner owner;
    // row stays 0 without --name, and 0 is also the lookups' not-found result; the check further
    // down tells the two cases apart.
    int row = 0;
    const std::string n = name.trimmed().toStdString();
    if (what == "class"_L1) {
        owner = Owner::Class;
        row = name.isEmpty() ? 0 : ws.ClassRowOfName(n);
    } else if (what == "teacher"_L1) {
        owner = Owner::Teacher;
        row = name.isEmpty() ? 0 : ws.TeacherRowOfName(n);
    } else if (what == "venue"_L1) {
        owner = Owner::Venue;
        row = name.isEmpty() ? 0 : ws.VenueRowOfName(n);
    } else {
        ctx.err << "export: --what with --ics must be class, teacher or venue" << Qt::endl;
        return std::nullopt;
    }
    if (!name.isEmpty()) {
        if (row == 0) {
            ctx.err << "export: no " << what << " named " << name.trimmed() << Qt::endl;
            return std::nullopt;
        }
        return std::vector<std::pair<Owner, int>>{{owner, row}};
    }
    // Without --name, only the calendars of the asked kind stay, in AllCalendars' order.
    std::erase_if(all, [owner](const auto& c) { return c.first != owner; });
    return all;
}

}  // namespace

int CliExportWeb(CliContext& ctx) {
    bool missing = false;
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing);
    const QString ics = ctx.TakeOption(u"--ics"_s, {}, &missing);
    const QString html = ctx.TakeOption(u"--html"_s, {}, &missing);
    const QString what = ctx.TakeOption(u"--what"_s, {}, &missing);
    const QString name = ctx.TakeOption(u"--name"_s, {}, &missing);
    if (missing) return Usage(ctx, u"an option is missing its value"_s);
    if (!ctx.args.isEmpty()) return Usage(ctx, u"unknown option "_s + ctx.args.first());
    if (project.trimmed().isEmpty()) return Usage(ctx);
    // Both or neither of --ics and --html are refused, because the two comparisons are then equal.
    if (ics.isEmpty() == html.isEmpty()) return Usage(ctx, u"give one of --ics and --html"_s);
    if (!html.isEmpty() && (!what.isEmpty() || !name.isEmpty()))
        return Usage(ctx, u"--html writes every timetable; --what and --name do not apply"_s);
    // --what alone is allowed and selects every calendar of that kind; --name alone is not.
    if (!name.isEmpty() && what.isEmpty()) return Usage(ctx, u"--name needs --what"_s);
    // Several calendars go into a folder: a path named like a file is a mistake, not a folder.
    if (!ics.isEmpty() && name.isEmpty() && ics.endsWith(u".ics"_s, Qt::CaseInsensitive))
        return Usage(ctx, u"--ics FILE.ics writes one calendar: give --what and --name, or a folder"_s);

    // The path given is checked here. A single calendar written into a folder is checked again
    // once its file name is known.
    if (ctx.RefusesOutput("export", ics.isEmpty() ? html : ics)) return kExitUsage;

    QElapsedTimer timer;
    timer.start();
    const QSqlDatabase db = ctx.db.Connection();
    const auto info = store::FindProjectByName(db, project);
    if (!info) {
        ctx.err << "export: no project named " << project.trimmed() << Qt::endl;
        return kExitUsage;
    }
    WorkingSet ws;
    if (QString e = store::LoadWorkingSet(db, info->kbid, ws); !e.isEmpty()) {
        ctx.err << "export: cannot load the project: " << e << Qt::endl;
        return kExitUsage;
    }
    const qint64 loadMs = timer.elapsed();

    if (!html.isEmpty()) {
        app::DisplayOptions display;
        // Cell text comes from the stored display options; this command has no option for it.
        app::ReadDisplayOptions(db, display);
        web::SiteOptions options;
        options.cells = workspace::CellOptionsOf(display);
        options.date = QDate::currentDate();
        const web::SiteOutcome out = web::ExportWebSite(html, ws, options);
        if (!out.error.isEmpty()) {
            ctx.err << "export: " << out.error << Qt::endl;
            return kExitFailed;
        }
        // The folder is reported as an absolute path, and old pages the site export removed are
        // counted.
        ctx.out << out.pages << " pages written to " << QDir(html).absolutePath();
        if (!out.removed.isEmpty()) ctx.out << ", " << out.removed.size() << " old pages removed";
        ctx.out << ", load " << loadMs << " ms, write " << (timer.elapsed() - loadMs) << " ms" << Qt::endl;
        return kExitOk;
    }

    QString termError;
    // The term is loaded only after the --html branch, since only calendars need it. A missing
    // term without error text prints the standard no-term message and fails.
    const auto t = term::LoadTerm(db, info->kbid, &termError);
    if (!t) {
        ctx.out << (termError.isEmpty() ? term::NoTermMessage() : termError) << Qt::endl;
        return kExitFailed;
    }
    // An unknown --what is detected only here, after the project and the term have been loaded.
    const auto calendars = SelectCalendars(ctx, ws, what, name);
    if (!calendars) return kExitUsage;
    if (calendars->empty()) {
        ctx.out << u"没有可导出的课表。"_s << Qt::endl;
        return kExitFailed;
    }
    // One UTC stamp is shared by every calendar written in this run.
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    calendar::ExportOutcome out;
    QString target = ics;
    // With --name, an existing folder receives the file under CalendarFileName's name; any other
    // path is used as the file itself.
    if (!name.isEmpty()) {
        // One calendar: a file; into an existing folder under its own name.
        if (QFileInfo(ics).isDir())
            target = QDir(ics).filePath(
                calendar::CalendarFileName(ws, calendars->front().first, calendars->front().second));
        if (ctx.RefusesOutput("export", target)) return kExitUsage;
        out = calendar::ExportCalendarFile(target, ws, *t, calendars->front().first,
                                           calendars->front().second, stamp);
    } else {
        // Several calendars always go to the folder, and the target becomes its absolute path for
        // the report.
        out = calendar::ExportCalendarFolder(ics, ws, *t, *calendars, stamp);
        target = QDir(ics).absolutePath();
    }
    if (!out.error.isEmpty()) {
        ctx.err << "export: " << out.error << Qt::endl;
        return kExitFailed;
    }
    ctx.out << out.written.size() << " calendars written to " << target;
    if (!out.removed.isEmpty()) ctx.out << ", " << out.removed.size() << " old files removed";
    ctx.out << ", load " << loadMs << " ms, write " << (timer.elapsed() - loadMs) << " ms" << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
