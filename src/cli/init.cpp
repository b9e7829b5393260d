// kelvora-cli init: creates the database file (or the tables of an empty server database) if missing.
#include "cli/cli.h"
#include "store/database.h"

namespace kelvora::cli {

int CliInit(CliContext& ctx) {
    if (!ctx.args.isEmpty()) {
        ctx.err << "init: unexpected argument " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    ctx.out << "database ready: " << ctx.db.Describe() << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
