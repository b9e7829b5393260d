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
    "              [--grade NAME] [--name NAME] (--pdf FILE | --xlsx FILE)";

// The timetables of a request: one named thing, a grade's selection (as the print dialog makes
// it), or every class, teacher or venue. Writes the refusal into `message`.
std::optional<std::vector<print::PrintPage>> Select(CliContext& ctx, const WorkingSet& ws, const QString& what,
                                                    const QString& grade, const QString& name, QString& message) {
    const std::string n = name.trimmed().toStdString();
    auto byName = [&](ViewKind kind, int row, const char* thing) -> std::optional<std::vector<print::PrintPage>> {
        if (row == 0) {
            ctx.err << "export: no " << thing << " named " << name.trimmed() << Qt::endl;
            return std::nullopt;
        }
        return std::vector<print::PrintPage>{{kind, row}};
    };
    print::PrintRequest request;
    request.gradeName = grade;
    if (what == "class"_L1) {
        if (!name.isEmpty()) return byName(ViewKind::ClassWeek, ws.ClassRowOfName(n), "class");
        request.option = print::PrintOption::Classes;
        if (grade.isEmpty()) {
            std::vector<print::PrintPage> pages;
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
            if (pages.empty()) message = u"场地数据表为空，不能打印课表！"_s;
            return pages;
        }
    } else if (what == "overview"_L1) {
        request.option = grade.isEmpty() ? print::PrintOption::Current : print::PrintOption::Overview;
        request.currentKind = ViewKind::ClassOverview;
    } else if (what == "teacher-overview"_L1 || what == "venue-overview"_L1) {
        request.currentKind = what == "teacher-overview"_L1 ? ViewKind::TeacherOverview : ViewKind::VenueOverview;
    } else {
        ctx.err << "export: --what must be class, teacher, venue, overview, teacher-overview or venue-overview"
                << Qt::endl;
        return std::nullopt;
    }
    const print::PrintPlan plan = print::PlanPrintJob(ws, request);
    message = plan.message;
    return plan.pages;
}

}  // namespace

int CliExport(CliContext& ctx) {
    // Calendar files and web pages have their own options (export_web.cpp).
    if (ctx.args.contains(u"--ics"_s) || ctx.args.contains(u"--html"_s)) return CliExportWeb(ctx);
    bool missing = false;
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing);
    const QString what = ctx.TakeOption(u"--what"_s, {}, &missing);
    const QString grade = ctx.TakeOption(u"--grade"_s, {}, &missing);
    const QString name = ctx.TakeOption(u"--name"_s, {}, &missing);
    const QString pdf = ctx.TakeOption(u"--pdf"_s, {}, &missing);
    const QString xlsx = ctx.TakeOption(u"--xlsx"_s, {}, &missing);
    if (missing || !ctx.args.isEmpty() || project.trimmed().isEmpty() || what.isEmpty() ||
        pdf.isEmpty() == xlsx.isEmpty() || (!grade.isEmpty() && !name.isEmpty())) {
        if (!ctx.args.isEmpty()) ctx.err << "export: unknown option " << ctx.args.first() << Qt::endl;
        ctx.err << kUsage << Qt::endl;
        return kExitUsage;
    }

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
    if (QString e = print::CheckPrintable(ws, pdf.isEmpty() ? u"导出"_s : u"打印"_s); !e.isEmpty()) {
        ctx.out << e << Qt::endl;
        return kExitFailed;
    }
    QString message;
    const auto pages = Select(ctx, ws, what, grade, name, message);
    if (!pages) return kExitUsage;
    if (!message.isEmpty() || pages->empty()) {
        ctx.out << (message.isEmpty() ? u"没有可输出的课表。"_s : message) << Qt::endl;
        return kExitFailed;
    }
    const qint64 loadMs = timer.elapsed();

    app::DisplayOptions display;
    app::ReadDisplayOptions(db, display);
    print::PageOptions options;
    options.cells = workspace::CellOptionsOf(display);
    options.date = QLocale(QLocale::Chinese, QLocale::China).toString(QDate::currentDate(), QLocale::ShortFormat);

    QString error;
    QString target;
    if (!pdf.isEmpty()) {
        print::PrintSettings settings;
        if (QString e = print::ReadPrintSettings(db, settings); !e.isEmpty()) {
            ctx.err << "export: cannot read the print settings: " << e << Qt::endl;
            return kExitUsage;
        }
        target = pdf;
        error = print::WritePdf(pdf, ws, *pages, settings, options);
    } else {
        target = basedata::ExportPath(xlsx);
        error = print::ExportWorkbook(target, ws, *pages, options);
    }
    if (!error.isEmpty()) {
        ctx.err << "export: " << error << Qt::endl;
        return kExitFailed;
    }
    ctx.out << pages->size() << " timetables written to " << target << ", load " << loadMs << " ms, write "
            << (timer.elapsed() - loadMs) << " ms" << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
