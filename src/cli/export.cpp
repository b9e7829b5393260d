// kelvora-cli export: timetables of a project to a PDF file or an .xlsx workbook, with the same
// pages and sheets as the print preview and the export dialog.
#include <QDate>
#include <QElapsedTimer>
#include <QLocale>

#include "cli/cli.h"
#include "services/print/page_painter.h"
#include "services/print/print_job.h"
#include "services/print/print_settings.h"
#include "services/print/timetable_workbook.h"
#include "services/spreadsheet/spreadsheet.h"
#include "services/views/display_options.h"
#include "services/views/name_order.h"
#include "services/views/view_layout.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;
using workspace::ViewKind;

namespace {

constexpr char kUsage[] =
    "usage: export --project NAME --what class|teacher|venue|overview|teacher-overview|venue-overview\n"
    "              [--grade NAME] [--name NAME] (--pdf FILE | --xlsx FILE | --per-file DIR)\n"
    "              [--paper NAME] [--landscape | --portrait] [--fit none|width|page] [--per-sheet 1|2|4]\n"
    "              [--fill] [--show class,subject,teacher,venue]";

// The timetables of a request: one named thing, a grade's selection (as the print dialog makes
// it), or every class, teacher or venue. Writes the refusal into `message`.
std::optional<std::vector<print::PrintPage>> Select(CliContext& ctx, const WorkingSet& ws, const QString& what,
                                                    const QString& grade, const QString& name, QString& message) {
    // The name is trimmed once here and used by every lookup below.
    const std::string n = name.trimmed().toStdString();
    // Row 0 is the lookups' not-found result: the error goes to stderr, and nullopt makes
    // CliExport exit with the usage code rather than the failure code.
    auto byName = [&](ViewKind kind, int row, const char* thing) -> std::optional<std::vector<print::PrintPage>> {
        if (row == 0) {
            ctx.err << "export: no " << thing << " named " << name.trimmed() << Qt::endl;
            return std::nullopt;
        }
        return std::vector<print::PrintPage>{{kind, row}};
    };
    // Only a --grade with class, teacher or venue, and every overview kind, reach PlanPrintJob
    // with this request; a --name, or a kind without --grade, returns before it.
    print::PrintRequest request;
    request.gradeName = grade;
    if (what == "class"_L1) {
        if (!name.isEmpty()) return byName(ViewKind::ClassWeek, ws.ClassRowOfName(n), "class");
        request.option = print::PrintOption::Classes;
        if (grade.isEmpty()) {
            std::vector<print::PrintPage> pages;
            // Without --grade every class is listed, in grade order, without consulting
            // PlanPrintJob.
            for (int c : workspace::ClassesInGradeOrder(ws)) pages.push_back({ViewKind::ClassWeek, c});
            return pages;
        }
    } else if (what == "teacher"_L1) {
        if (!name.isEmpty()) return byName(ViewKind::TeacherWeek, ws.TeacherRowOfName(n), "teacher");
        request.option = print::PrintOption::Teachers;
        if (grade.isEmpty()) {
            std::vector<print::PrintPage> pages;
            for (int t : app::TeacherRowsByName(ws)) pages.push_back({ViewKind::TeacherWeek, t});
            return pages;
        }
    } else if (what == "venue"_L1) {
        if (!name.isEmpty()) return byName(ViewKind::VenueWeek, ws.VenueRowOfName(n), "venue");
        request.option = print::PrintOption::Venues;
        if (grade.isEmpty()) {
            std::vector<print::PrintPage> pages;
            for (int v : workspace::VenuesInOrder(ws)) pages.push_back({ViewKind::VenueWeek, v});
            // An empty venue table sets the message while still returning a vector; CliExport
            // prints any non-empty message and fails, so nothing is written.
            if (pages.empty()) message = u"场地数据表为空，不能打印课表！"_s;
            return pages;
        }
    } else if (what == "overview"_L1) {
        // Without --grade the request asks for the current view, set to the class overview; with
        // --grade it asks for the Overview option under that grade name.
        request.option = grade.isEmpty() ? print::PrintOption::Current : print::PrintOption::Overview;
        request.currentKind = ViewKind::ClassOverview;
    } else if (what == "teacher-overview"_L1 || what == "venue-overview"_L1) {
        // The teacher and venue overviews set only the view kind; request.option keeps its
        // default, and any --grade is still passed in gradeName.
        request.currentKind = what == "teacher-overview"_L1 ? ViewKind::TeacherOverview : ViewKind::VenueOverview;
    } else {
        ctx.err << "export: --what must be class, teacher, venue, overview, teacher-overview or venue-overview"
                << Qt::endl;
        return std::nullopt;
    }
    // plan.message is handed back even when pages exist, and CliExport treats any non-empty
    // message as a refusal.
    const print::PrintPlan plan = print::PlanPrintJob(ws, request);
    message = plan.message;
    return plan.pages;
}

// "--show class,teacher": the names the cells show; nullopt (and a message) for an unknown name.
std::optional<workspace::CellTextOptions> ParseShow(CliContext& ctx, const QString& text) {
    // subjectName starts false so that the check after the loop can tell whether any other name
    // was asked for.
    workspace::CellTextOptions o;
    o.subjectName = false;
    // SkipEmptyParts drops empty pieces: "class,,venue" is two names and "," is none, which leaves
    // the subject on. Spaces around a piece are trimmed, but the match is case-sensitive.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p == "class"_L1)
            o.className = true;
        else if (p == "subject"_L1)
            o.subjectName = true;
        else if (p == "teacher"_L1)
            o.teacherName = true;
        else if (p == "venue"_L1)
            o.venueName = true;
        else {
            // nullopt makes CliExport return the usage code before anything is written.
            ctx.err << "export: --show takes class, subject, teacher and venue, not " << p << Qt::endl;
            return std::nullopt;
        }
    }
    // The subject is what a lesson is; it shows unless only other names were asked for explicitly.
    if (!o.className && !o.teacherName && !o.venueName) o.subjectName = true;
    return o;
}

// The page options given on the command line over the stored print settings. Returns false
// (with a message) for a value that is not understood.
bool TakePageOptions(CliContext& ctx, print::PrintSettings& s, const QString& paper, bool landscape,
                     bool portrait, const QString& fit, const QString& perSheet, bool fill) {
    if (!paper.isEmpty()) {
        // An exact name ("A4" is not "A4Small"); the custom size needs the dialog's two fields.
        QString name;
        // The comparison ignores case, and when several names match, the last one wins. name stays
        // empty when nothing matches.
        for (const QString& n : print::PaperNames())
            if (n.compare(paper.trimmed(), Qt::CaseInsensitive) == 0) name = n;
        if (name.isEmpty() || name == QString::fromUtf16(print::kCustomPaper)) {
            ctx.err << "export: unknown paper " << paper << " (A3, A4, A5, B4, B5, Letter, ...)" << Qt::endl;
            return false;
        }
        // Paper, orientation and size are set on both the timetable and the overview settings, so
        // one option changes both.
        s.paperName = s.overviewPaperName = name;
    }
    if (landscape || portrait) {
        s.orientation = s.overviewOrientation =
            QString::fromUtf16(landscape ? print::kLandscape : print::kPortrait);
    }
    // Whenever paper or orientation is given, width and height are recomputed from the paper name
    // and the resulting orientation. For example, --landscape alone keeps the stored paper and
    // turns its size. The stored width and height are passed in as well.
    if (!paper.isEmpty() || landscape || portrait) {
        const QSizeF cm = print::PaperSizeCm(s.paperName, s.Landscape(), {s.paperWidth, s.paperHeight});
        s.paperWidth = s.overviewPaperWidth = cm.width();
        s.paperHeight = s.overviewPaperHeight = cm.height();
        if (!landscape && !portrait)
            s.overviewOrientation.clear();  // a paper alone: overviews turn as they fit
    }
    if (!fit.isEmpty()) {
        print::OverviewFit f;
        if (fit == "none"_L1)
            f = print::OverviewFit::None;
        else if (fit == "width"_L1)
            f = print::OverviewFit::Width;
        else if (fit == "page"_L1)
            f = print::OverviewFit::Page;
        else {
            ctx.err << "export: --fit takes none, width or page" << Qt::endl;
            return false;
        }
        // One --fit value applies to the class, teacher and venue overviews alike.
        s.classFit = s.teacherFit = s.venueFit = f;
    }
    if (!perSheet.isEmpty()) {
        // The value is compared as text, so " 2" or "02" is refused even though toInt would read
        // 2.
        if (perSheet != "1"_L1 && perSheet != "2"_L1 && perSheet != "4"_L1) {
            ctx.err << "export: --per-sheet takes 1, 2 or 4" << Qt::endl;
            return false;
        }
        s.gridsPerSheet = perSheet.toInt();
    }
    // --fill can only turn fillPage on; without it the stored value stays.
    if (fill) s.fillPage = true;
    return true;
}

}  // namespace

// Returns kExitUsage for bad options or an unreadable project or settings, kExitFailed for a
// refusal, a write error or an incomplete PDF, and kExitOk otherwise.
int CliExport(CliContext& ctx) {
    // Calendar files and web pages have their own options (export_web.cpp).
    if (ctx.args.contains(u"--ics"_s) || ctx.args.contains(u"--html"_s)) return CliExportWeb(ctx);
    bool missing = false;
    // Each option is removed from ctx.args as it is taken, so whatever is left afterwards is an
    // unknown option. missing is set when an option lacks its value.
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing);
    const QString what = ctx.TakeOption(u"--what"_s, {}, &missing);
    const QString grade = ctx.TakeOption(u"--grade"_s, {}, &missing);
    const QString name = ctx.TakeOption(u"--name"_s, {}, &missing);
    const QString pdf = ctx.TakeOption(u"--pdf"_s, {}, &missing);
    const QString xlsx = ctx.TakeOption(u"--xlsx"_s, {}, &missing);
    const QString perFile = ctx.TakeOption(u"--per-file"_s, {}, &missing);
    const QString paper = ctx.TakeOption(u"--paper"_s, {}, &missing);
    const QString fit = ctx.TakeOption(u"--fit"_s, {}, &missing);
    const QString perSheet = ctx.TakeOption(u"--per-sheet"_s, {}, &missing);
    const QString show = ctx.TakeOption(u"--show"_s, {}, &missing);
    const bool landscape = ctx.TakeFlag(u"--landscape"_s);
    const bool portrait = ctx.TakeFlag(u"--portrait"_s);
    const bool fill = ctx.TakeFlag(u"--fill"_s);
    // Exactly one target must be given: --pdf with --xlsx counts 2, and no target counts 0, and
    // either prints the usage.
    const int targets = int(!pdf.isEmpty()) + int(!xlsx.isEmpty()) + int(!perFile.isEmpty());
    // --grade with --name and --landscape with --portrait are refused here too, before the
    // database is opened.
    if (missing || !ctx.args.isEmpty() || project.trimmed().isEmpty() || what.isEmpty() || targets != 1 ||
        (!grade.isEmpty() && !name.isEmpty()) || (landscape && portrait)) {
        if (!ctx.args.isEmpty()) ctx.err << "export: unknown option " << ctx.args.first() << Qt::endl;
        ctx.err << kUsage << Qt::endl;
        return kExitUsage;
    }

    // The workbook is checked at the path ExportPath makes of --xlsx, the same path it is later
    // written to; an empty --xlsx stays empty and is skipped.
    for (const QString& out : {pdf, perFile, xlsx.isEmpty() ? xlsx : basedata::ExportPath(xlsx)})
        if (!out.isEmpty() && ctx.RefusesOutput("export", out)) return kExitUsage;

    // The timer covers loading and selection; loadMs splits that from the writing time in the
    // summary line.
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
    // The refusal goes to stdout with the failure code. The text passed in is one word for --pdf
    // and another for --per-file and --xlsx.
    if (QString e = print::CheckPrintable(ws, pdf.isEmpty() ? u"导出"_s : u"打印"_s); !e.isEmpty()) {
        ctx.out << e << Qt::endl;
        return kExitFailed;
    }
    QString message;
    const auto pages = Select(ctx, ws, what, grade, name, message);
    // nullopt means Select already printed a usage error; a message or an empty selection is a
    // failed export instead.
    if (!pages) return kExitUsage;
    if (!message.isEmpty() || pages->empty()) {
        ctx.out << (message.isEmpty() ? u"没有可输出的课表。"_s : message) << Qt::endl;
        return kExitFailed;
    }
    const qint64 loadMs = timer.elapsed();

    // The printout's own choice of names: --show, else what each kind's reader needs.
    print::PageOptions options;
    // Without --show, cellsByKind lets each kind of timetable choose its own names.
    options.cellsByKind = show.isEmpty();
    if (!show.isEmpty()) {
        const auto cells = ParseShow(ctx, show);
        if (!cells) return kExitUsage;
        options.cells = *cells;
    }
    // The printed date is today's date in the China Chinese locale's short format.
    options.date = QLocale(QLocale::Chinese, QLocale::China).toString(QDate::currentDate(), QLocale::ShortFormat);

    print::PrintSettings settings;
    // The stored settings are read before the options are applied, so the command line overrides
    // only what it names.
    if (QString e = print::ReadPrintSettings(db, settings); !e.isEmpty()) {
        ctx.err << "export: cannot read the print settings: " << e << Qt::endl;
        return kExitUsage;
    }
    if (!TakePageOptions(ctx, settings, paper, landscape, portrait, fit, perSheet, fill)) return kExitUsage;

    QString error;
    QString target;
    print::PaintReport report;
    if (!pdf.isEmpty()) {
        target = pdf;
        error = print::WritePdf(pdf, ws, *pages, settings, options, {}, &report);
    } else if (!perFile.isEmpty()) {
        target = perFile;
        error = print::WritePdfPerFile(perFile, ws, *pages, settings, options, {}, nullptr, &report);
    } else {
        // The workbook path from ExportPath is also the target reported. This writer gets the
        // settings by pointer and fills no report.
        target = basedata::ExportPath(xlsx);
        error = print::ExportWorkbook(target, ws, *pages, options, {}, &settings);
    }
    if (!error.isEmpty()) {
        ctx.err << "export: " << error << Qt::endl;
        return kExitFailed;
    }
    ctx.out << pages->size() << " timetables written to " << target << ", load " << loadMs << " ms, write "
            << (timer.elapsed() - loadMs) << " ms" << Qt::endl;
    // What the painter could and could not print; a printout with text that shows nowhere fails.
    if (xlsx.isEmpty())
        for (const QString& line : print::DescribeReport(report)) ctx.out << line << Qt::endl;
    // Only PDF output can fail on an incomplete report; a written workbook always exits OK.
    return xlsx.isEmpty() && !report.Complete() ? kExitFailed : kExitOk;
}

}  // namespace kelvora::cli
