// kelvora-cli copy-database: the whole database (every project, the accounts and the settings)
// into another one, e.g. from the SQLite file to a PostgreSQL server when a school moves to a
// shared database, or back. One transaction on the target; a target holding data is refused.
#include <QElapsedTimer>
#include <QFileInfo>

#include "cli/cli.h"
#include "store/database.h"
#include "store/database_copy.h"
#include "store/file_identity.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

// The same file (whatever the spelling of its path) or the same server address.
bool SameDatabase(const store::Database& a, const store::Database& b) {
    if (a.IsServer() || b.IsServer()) return a.Path() == b.Path();
    return QFileInfo(a.Path()).canonicalFilePath() == QFileInfo(b.Path()).canonicalFilePath();
}

}  // namespace

int CliCopyDatabase(CliContext& ctx) {
    bool missing = false;
    const QString to = ctx.TakeOption(u"--to"_s, {}, &missing);
    if (missing || to.isEmpty()) {
        ctx.err << "copy-database: --to TARGET is required (a file path or postgresql://...)" << Qt::endl;
        return kExitUsage;
    }
    if (!ctx.args.isEmpty()) {
        ctx.err << "copy-database: unexpected argument " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    // SQLite would take a -wal or -shm named as the target for a database of its own and write
    // tables into it; the source file itself is refused below once both are open.
    if (!store::ServerAddress::IsServerAddress(to) && store::IsOpenDatabaseFile(to)) {
        ctx.err << "copy-database: the target is the source database or one of its -wal, -shm and -journal files"
                << Qt::endl;
        return kExitUsage;
    }
    store::Database target;
    if (QString e = target.Open(to); !e.isEmpty()) {
        ctx.err << "copy-database: cannot open " << store::Database::DisplayAddress(to) << ": " << e << Qt::endl;
        return kExitUsage;
    }
    if (SameDatabase(target, ctx.db)) {
        ctx.err << "copy-database: the target is the source database" << Qt::endl;
        return kExitUsage;
    }
    QElapsedTimer timer;
    timer.start();
    const store::CopyOutcome outcome =
        store::CopyDatabase(ctx.db.Connection(), target.Connection(), [&](const QString& table, int rows) {
            ctx.out << table << '\t' << rows << Qt::endl;
        });
    if (!outcome.Ok()) {
        ctx.err << "copy-database: " << outcome.error << Qt::endl;
        if (!outcome.targetNotEmpty) ctx.err << "copy-database: nothing was written to the target" << Qt::endl;
        // A target holding data is refused work; anything else is a database that failed.
        return outcome.targetNotEmpty ? kExitFailed : kExitUsage;
    }
    ctx.out << "copied " << outcome.rows << " rows from " << ctx.db.Describe() << " to " << target.Describe()
            << " in " << timer.elapsed() << " ms" << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
