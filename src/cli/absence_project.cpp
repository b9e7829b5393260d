/*
 * Opens a project for the absence, cover and week commands. It finds the project by its trimmed
 * name, loads its WorkingSet, builds an AbsenceService over it, and requires that service to have
 * a term. Each failure writes one line to ctx.err, prefixed with the command, and sets exitCode. A
 * read or load error gives 2; an unknown name, a service load error or a missing term gives 1.
 */
#include "cli/absence_project.h"

#include "store/database.h"
#include "store/projects_table.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

std::unique_ptr<AbsenceProject> OpenAbsenceProject(CliContext& ctx, const char* command, const QString& name,
                                                   int& exitCode) {
    const QSqlDatabase db = ctx.db.Connection();
    QString readError;
    const auto info = store::FindProjectByName(db, name.trimmed(), &readError);
    if (!readError.isEmpty()) {
        ctx.err << command << ": cannot read the projects: " << readError << Qt::endl;
        exitCode = kExitUsage;
        return nullptr;
    }
    if (!info) {
        ctx.err << command << ": no project named " << name.trimmed() << Qt::endl;
        exitCode = kExitFailed;
        return nullptr;
    }
    auto project = std::make_unique<AbsenceProject>();
    if (QString e = store::LoadWorkingSet(db, info->kbid, project->ws); !e.isEmpty()) {
        ctx.err << command << ": cannot load the project: " << e << Qt::endl;
        exitCode = kExitUsage;
        return nullptr;
    }
    // The service is given project->ws, and both travel together in the one returned object.
    project->service = std::make_unique<absence::AbsenceService>(db, project->ws);
    if (QString e = project->service->LoadError(); !e.isEmpty()) {
        ctx.err << command << ": " << e << Qt::endl;
        exitCode = kExitFailed;
        return nullptr;
    }
    if (!project->service->Term()) {
        ctx.err << command << ": " << term::NoTermMessage() << Qt::endl;
        exitCode = kExitFailed;
        return nullptr;
    }
    return project;
}

// Joins the class names with '+', one per class of a combined lesson; an empty list gives an empty
// string.
QString ClassesText(const absence::AbsenceService& s, const std::vector<int>& classes) {
    QStringList names;
    for (int klass : classes) names << s.ClassName(klass);
    return names.join(u'+');
}

}  // namespace kelvora::cli
