// kelvora-cli projects: lists every project with its format.
#include "cli/cli.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

// Prints one line per project and exits with the usage code on any positional argument or when the
// projects cannot be read.
int CliProjects(CliContext& ctx) {
    if (!ctx.args.isEmpty()) {
        ctx.err << "projects: unexpected argument " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    QString readError;
    // A failed read is reported through readError rather than by the list; an empty list with no
    // error prints nothing and exits with success.
    const QList<store::ProjectInfo> projects = store::ListProjects(ctx.db.Connection(), &readError);
    if (!readError.isEmpty()) {
        ctx.err << "projects: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    for (const store::ProjectInfo& p : projects) {
        const ProjectFormat& f = p.format;
        // The project's format fields early, morning, afternoon and evening and its DayCount()
        // fill the five placeholders in that order, and a tab and a star follow only when openFlag
        // is set.
        ctx.out << p.kbid << '\t' << p.name << '\t'
                << u"早%1 上%2 下%3 晚%4 周%5"_s.arg(f.early)
                       .arg(f.morning)
                       .arg(f.afternoon)
                       .arg(f.evening)
                       .arg(f.DayCount())
                << (p.openFlag ? u"\t*"_s : QString()) << Qt::endl;
    }
    return kExitOk;
}

}  // namespace kelvora::cli
