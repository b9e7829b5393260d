// kelvora-cli copy: the project copy of the dialogs, for scripts.
#include "cli/cli.h"
#include "services/projects/project_service.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

int CliCopy(CliContext& ctx) {
    QString name, to;
    if (!TakeProjectArgs(ctx, "copy", name, &to)) return kExitUsage;
    QString readError;
    const auto source = store::FindProjectByName(ctx.db.Connection(), name, &readError);
    if (!readError.isEmpty()) {
        ctx.err << "copy: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    if (!source) {
        ctx.err << "copy: no project named " << name.trimmed() << Qt::endl;
        return kExitFailed;
    }
    if (QString refusal = projects::CheckSaveAsName(ctx.db.Connection(), source->name, to);
        !refusal.isEmpty()) {
        ctx.err << "copy: " << refusal << Qt::endl;
        return kExitFailed;
    }
    // A copy made from a script does not change the project that opens at sign-in.
    const projects::ProjectOutcome outcome =
        projects::CopyProject(ctx.db.Connection(), source->kbid, to, {.markOpen = false, .progress = {}});
    if (!outcome.Ok()) {
        // The name was accepted above: what failed is the database.
        ctx.err << "copy: " << outcome.error << Qt::endl;
        return kExitUsage;
    }
    ctx.out << "copied project " << source->kbid << ' ' << source->name << " to " << outcome.kbid << ' '
            << to.trimmed() << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
