// kelvora-cli plan: the teaching plan's spreadsheet exchange without a window.
//
//   plan --project NAME import FILE [--take-out-hand-lessons]
//                                     rows as the plan dialog's import reads them; every rejected
//                                     row is printed with its row number (exit 1 when any was).
//                                     Placed lessons of updated rows follow them where legal (hand-
//                                     placed ones too, unless the flag says to take them out) and
//                                     the timetable is saved.
//   plan --project NAME export FILE   the plan dialog's export (.xlsx)
#include <QElapsedTimer>
#include <QFileInfo>

#include "cli/cli.h"
#include "services/plan/plan_service.h"
#include "services/plan/plan_texts.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

int CliPlan(CliContext& ctx) {
    QString project;
    bool missing = false;
    project = ctx.TakeOption(u"--project"_s, {}, &missing);
    const bool takeOutHand = ctx.TakeFlag(u"--take-out-hand-lessons"_s);
    const auto usage = [&ctx] {
        ctx.err << "plan: usage: plan --project NAME import FILE [--take-out-hand-lessons] | "
                   "plan --project NAME export FILE"
                << Qt::endl;
        return kExitUsage;
    };
    if (missing || project.trimmed().isEmpty() || ctx.args.size() != 2) return usage();
    const QString action = ctx.args[0];
    const QString file = ctx.args[1];
    if (action != "import"_L1 && action != "export"_L1) return usage();
    if (action == "export"_L1 && ctx.RefusesOutput("plan", basedata::ExportPath(file))) return kExitUsage;

    const QSqlDatabase db = ctx.db.Connection();
    const auto info = store::FindProjectByName(db, project);
    if (!info) {
        ctx.err << "plan: no project named " << project.trimmed() << Qt::endl;
        return kExitUsage;
    }
    WorkingSet ws;
    if (QString e = store::LoadWorkingSet(db, info->kbid, ws); !e.isEmpty()) {
        ctx.err << "plan: cannot load the project: " << e << Qt::endl;
        return kExitUsage;
    }
    plan::PlanService service(db, ws);
    QElapsedTimer timer;
    timer.start();

    if (action == "export"_L1) {
        const QString path = basedata::ExportPath(file);
        if (QString e = service.Export(path); !e.isEmpty()) {
            ctx.err << "plan: " << e << Qt::endl;
            return kExitFailed;
        }
        ctx.out << "exported " << service.ExportRowCount() << " plan rows to " << path << " in "
                << timer.elapsed() << " ms" << Qt::endl;
        return kExitOk;
    }

    basedata::SpreadsheetReader sheet;
    if (QString e = sheet.Open(file); !e.isEmpty()) {
        ctx.err << "plan: " << QFileInfo(file).fileName() << ": " << e << Qt::endl;
        return kExitFailed;
    }
    if (sheet.DataRowCount() == 0) {
        ctx.err << "plan: " << plan::kNoPlanRecords << Qt::endl;
        return kExitFailed;
    }
    const plan::PlanImportSummary summary = service.ImportSheet(
        sheet,
        [&](int row, const plan::PlanImportRow& r) {
            if (r.status == plan::PlanImportRow::Status::Rejected)
                ctx.err << "row " << row << ": " << r.message << Qt::endl;
            else if (r.status == plan::PlanImportRow::Status::Failed)
                ctx.err << "row " << row << ": database write failed: " << r.message << Qt::endl;
        },
        takeOutHand ? HandLessons::TakeOut : HandLessons::KeepWhereLegal);
    if (summary.lessonsKept + summary.lessonsTakenOut > 0) {
        // The updated rows' saved lessons were dropped with each row; the ones that followed are
        // in the loaded timetable, which is saved whole.
        if (QString e = store::SaveWorkingSet(db, ws); !e.isEmpty()) {
            ctx.err << "plan: saving the timetable failed: " << e << Qt::endl;
            return kExitFailed;
        }
        ctx.out << "placed lessons of updated rows: " << summary.lessonsKept << " kept, " << summary.lessonsTakenOut
                << " taken out" << Qt::endl;
    }
    ctx.out << "imported " << summary.dataRows << " rows in " << timer.elapsed() << " ms: " << summary.inserted
            << " added, " << summary.updated << " updated, " << summary.rejected + summary.failed << " rejected"
            << Qt::endl;
    return summary.rejected + summary.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace kelvora::cli
