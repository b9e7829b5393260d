// kelvora-cli audit: every hard rule the stored timetable of a project breaks, in words. The
// project is read by the audit's own loader, not the one the scheduler uses.
#include "engine/audit/audit.h"
#include "cli/cli.h"
#include "store/audit_source.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

int CliAudit(CliContext& ctx) {
    AuditOptions options;
    options.completeness = ctx.TakeFlag(u"--complete"_s);
    options.sideBySide = ctx.TakeFlag(u"--side-by-side"_s);
    QString project;
    if (!TakeProjectArgs(ctx, "audit", project, nullptr)) return kExitUsage;
    const QSqlDatabase db = ctx.db.Connection();
    const auto info = store::FindProjectByName(db, project);
    if (!info) {
        ctx.err << "audit: no project named " << project.trimmed() << Qt::endl;
        return kExitUsage;
    }
    audit::Snapshot snapshot;
    if (QString e = store::LoadAuditSnapshot(db, info->kbid, snapshot); !e.isEmpty()) {
        ctx.err << "audit: cannot read the project: " << e << Qt::endl;
        return kExitUsage;
    }
    const std::vector<Finding> findings = Audit(snapshot, options);
    for (const Finding& f : findings) ctx.out << QString::fromStdString(FindingText(snapshot, f)) << Qt::endl;
    if (findings.empty()) {
        ctx.out << u"课表“%1”没有违反硬性规则的地方。"_s.arg(info->name) << Qt::endl;
        return kExitOk;
    }
    ctx.out << u"课表“%1”共有%2处违反硬性规则。"_s.arg(info->name).arg(findings.size()) << Qt::endl;
    return kExitFailed;
}

}  // namespace kelvora::cli
