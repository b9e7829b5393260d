// kelvora-cli quality: how the stored timetable of a project fares on the soft measures.
#include "engine/analysis/quality.h"
#include "cli/cli.h"
#include "services/quality/quality_summary.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/settings.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

// Both options are taken out of ctx.args before TakeProjectArgs reads what is left, so neither
// option or its value is read as a project argument.
int CliQuality(CliContext& ctx) {
    bool missing = false;
    const QString xlsx = ctx.TakeOption(u"--xlsx"_s, {}, &missing);
    bool missingMain = false;
    const QString mainSubjects = ctx.TakeOption(u"--main-subjects"_s, {}, &missingMain);
    // One message covers both options; when both lack a value, only --xlsx is named.
    if (missing || missingMain) {
        ctx.err << "quality: " << (missing ? "--xlsx" : "--main-subjects") << " needs a value" << Qt::endl;
        return kExitUsage;
    }
    QString project;
    if (!TakeProjectArgs(ctx, "quality", project, nullptr)) return kExitUsage;
    // The output path is checked before anything is loaded, using the same ExportPath(xlsx) that
    // is written at the end.
    if (!xlsx.isEmpty() && ctx.RefusesOutput("quality", basedata::ExportPath(xlsx))) return kExitUsage;
    const QSqlDatabase db = ctx.db.Connection();
    const auto info = store::FindProjectByName(db, project);
    if (!info) {
        ctx.err << "quality: no project named " << project.trimmed() << Qt::endl;
        return kExitUsage;
    }
    WorkingSet ws;
    if (QString e = store::LoadWorkingSet(db, info->kbid, ws); !e.isEmpty()) {
        ctx.err << "quality: cannot load the project: " << e << Qt::endl;
        return kExitUsage;
    }
    ScheduleSettings settings;
    store::ReadScheduleSettings(db, settings);
    QualityOptions options;
    QStringList unknown;
    // Any name in --main-subjects that matches no subject is gathered in unknown and makes the
    // whole call a usage error before anything is measured.
    options.mainSubjects = quality::SubjectRowsOfNames(ws, mainSubjects, unknown);
    if (!unknown.isEmpty()) {
        ctx.err << u"quality: 没有这些课程：%1"_s.arg(unknown.join(u"、"_s)) << Qt::endl;
        return kExitUsage;
    }

    // The summary is printed and flushed before the workbook is written, so it reaches the output
    // even when the export then fails.
    const QualityReport report = MeasureQuality(ws, settings, options);
    const quality::QualitySummary summary = quality::Summarise(ws, report);
    for (const QString& line : quality::SummaryLines(summary)) ctx.out << line << '\n';
    ctx.out.flush();
    if (!xlsx.isEmpty()) {
        const QString path = basedata::ExportPath(xlsx);
        if (QString e = quality::ExportQualityWorkbook(path, ws, report, summary); !e.isEmpty()) {
            ctx.err << "quality: " << e << Qt::endl;
            return kExitFailed;
        }
        ctx.out << u"已导出到 %1"_s.arg(path) << Qt::endl;
    }
    return kExitOk;
}

}  // namespace kelvora::cli
