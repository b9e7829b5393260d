// kelvora-cli copy / delete: the project copy and deletion of the dialogs, for scripts.
#include "app/cli.h"
#include "projects/project_service.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::app {
namespace {

using namespace Qt::StringLiterals;

// Reads --project NAME and, when `to` is given, --to NEWNAME; refuses anything else.
bool TakeProjectArgs(CliContext& ctx, const char* command, QString& project, QString* to) {
    // Both option reads report through the one `missing` flag, so a value missing after either
    // --project or --to gives a single message. That check runs before the others.
    bool missing = false;
    project = ctx.TakeOption(u"--project"_s, {}, &missing);
    if (to) *to = ctx.TakeOption(u"--to"_s, {}, &missing);
    if (missing) {
        ctx.err << command << ": an option is missing its value" << Qt::endl;
        return false;
    }
    // Whatever is still in ctx.args after the two options were taken counts as unknown, and only
    // the first leftover is named.
    if (!ctx.args.isEmpty()) {
        ctx.err << command << ": unknown option " << ctx.args.first() << Qt::endl;
        return false;
    }
    // A name of only spaces counts as absent. The usage line adds " --to NEWNAME" only when `to`
    // is non-null, which is the copy command.
    if (project.trimmed().isEmpty() || (to && to->trimmed().isEmpty())) {
        ctx.err << command << ": usage: " << command << " --project NAME" << (to ? " --to NEWNAME" : "")
                << Qt::endl;
        return false;
    }
    return true;
}

}  // namespace

int CliCopy(CliContext& ctx) {
    QString name, to;
    // Bad arguments give kExitUsage, while a name that matches no project gives kExitFailed. The
    // lookup gets the name untrimmed; the messages print it trimmed.
    if (!TakeProjectArgs(ctx, "copy", name, &to)) return kExitUsage;
    const auto source = store::FindProjectByName(ctx.db.Connection(), name);
    if (!source) {
        ctx.err << "copy: no project named " << name.trimmed() << Qt::endl;
        return kExitFailed;
    }
    // A copy made from a script does not change the project that opens at sign-in.
    const projects::ProjectOutcome outcome =
        projects::CopyProject(ctx.db.Connection(), source->kbid, to, {.markOpen = false, .progress = {}});
    if (!outcome.Ok()) {
        ctx.err << "copy: " << outcome.error << Qt::endl;
        return kExitFailed;
    }
    // The report pairs the source's kbid and stored name with the new kbid from the outcome and
    // the trimmed new name, as in "copied project 3 A to 7 B".
    ctx.out << "copied project " << source->kbid << ' ' << source->name << " to " << outcome.kbid << ' '
            << to.trimmed() << Qt::endl;
    return kExitOk;
}

int CliDelete(CliContext& ctx) {
    QString name;
    if (!TakeProjectArgs(ctx, "delete", name, nullptr)) return kExitUsage;
    const auto project = store::FindProjectByName(ctx.db.Connection(), name);
    if (!project) {
        ctx.err << "delete: no project named " << name.trimmed() << Qt::endl;
        return kExitFailed;
    }
    const projects::ProjectOutcome outcome = projects::DeleteProject(ctx.db.Connection(), project->kbid);
    if (!outcome.Ok()) {
        ctx.err << "delete: " << outcome.error << Qt::endl;
        return kExitFailed;
    }
    ctx.out << "deleted project " << project->kbid << ' ' << project->name << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::app
