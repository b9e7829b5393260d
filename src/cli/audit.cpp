// kelvora-cli audit: every hard rule the stored timetable of a project breaks, in words.
#include "cli/cli.h"
#include "engine/audit.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

int CliAudit(CliContext& ctx) {
    QString project;
    if (!TakeProjectArgs(ctx, "audit", project, nullptr)) return kExitUsage;
    const QSqlDatabase db = ctx.db.Connection();
    const auto info = store::FindProjectByName(db, project);
    if (!info) {
        ctx.err << "audit: no project named " << project.trimmed() << Qt::endl;
        return kExitUsage;
    }
    WorkingSet ws;
    if (QString e = store::LoadWorkingSet(db, info->kbid, ws); !e.isEmpty()) {
        ctx.err << "audit: cannot load the project: " << e << Qt::endl;
        return kExitUsage;
    }
    const std::vector<Finding> findings = AuditTimetable(ws);
    for (const Finding& f : findings) ctx.out << QString::fromStdString(FindingText(ws, f)) << Qt::endl;
    if (findings.empty()) {
        ctx.out << u"课表“%1”没有违反硬性规则的地方。"_s.arg(info->name) << Qt::endl;
        return kExitOk;
    }
    ctx.out << u"课表“%1”共有%2处违反硬性规则。"_s.arg(info->name).arg(findings.size()) << Qt::endl;
    return kExitFailed;
}

}  // namespace kelvora::cli
