// kelvora-cli init: creates the database file if it is missing.
#include <QFileInfo>

#include "cli/cli.h"
#include "store/database.h"

namespace kelvora::cli {

int CliInit(CliContext& ctx) {
    if (!ctx.args.isEmpty()) {
        ctx.err << "init: unexpected argument " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    ctx.out << "database ready: " << QFileInfo(ctx.db.Path()).absoluteFilePath() << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
