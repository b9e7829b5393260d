// kelvora-cli delete: the project deletion of the dialogs, for scripts.
#include "cli/cli.h"
#include "services/projects/project_service.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

int CliDelete(CliContext& ctx) {
    QString name;
    if (!TakeProjectArgs(ctx, "delete", name, nullptr)) return kExitUsage;
    QString readError;
    const auto project = store::FindProjectByName(ctx.db.Connection(), name, &readError);
    if (!readError.isEmpty()) {
        ctx.err << "delete: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    if (!project) {
        ctx.err << "delete: no project named " << name.trimmed() << Qt::endl;
        return kExitFailed;
    }
    const projects::ProjectOutcome outcome = projects::DeleteProject(ctx.db.Connection(), project->kbid);
    if (!outcome.Ok()) {
        // The project was found above: what failed is the database.
        ctx.err << "delete: " << outcome.error << Qt::endl;
        return kExitUsage;
    }
    ctx.out << "deleted project " << project->kbid << ' ' << project->name << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
