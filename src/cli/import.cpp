// kelvora-cli import: the base-data spreadsheet import of the dialogs, for scripts.
#include "cli/cli.h"
#include "engine/model/working_set.h"
#include "services/basedata/base_data_service.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

// Imports one kind of base data (teachers, subjects, venues, grades or classes) from a spreadsheet
// file into a project. After the options, it finds the project, opens the sheet, loads the working
// set, and hands both to BaseDataService::ImportSheet, whose callback prints each row's message to
// stderr. The totals go to stdout, and any refused or failed row makes the exit code a failure.
int CliImport(CliContext& ctx) {
    bool missing = false;
    const QString kindText = ctx.TakeOption(u"--kind"_s, {}, &missing);
    const QString file = ctx.TakeOption(u"--file"_s, {}, &missing);
    QString name;
    if (missing || !TakeProjectArgs(ctx, "import", name, nullptr)) return kExitUsage;
    const QStringList kinds = {u"teachers"_s, u"subjects"_s, u"venues"_s, u"grades"_s, u"classes"_s};
    // The index into kinds picks the entry of basedata::kAllKinds, so both lists must keep the
    // same order. The match is case-sensitive, and an unknown kind gives -1.
    const qsizetype kindIndex = kinds.indexOf(kindText);
    if (kindIndex < 0 || file.isEmpty()) {
        ctx.err << "import: usage: import --project NAME --kind " << kinds.join(u'|') << " --file PATH"
                << Qt::endl;
        return kExitUsage;
    }
    const QSqlDatabase db = ctx.db.Connection();
    QString readError;
    const auto project = store::FindProjectByName(db, name, &readError);
    if (!readError.isEmpty()) {
        ctx.err << "import: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    if (!project) {
        ctx.err << "import: no project named " << name.trimmed() << Qt::endl;
        return kExitFailed;
    }
    basedata::SpreadsheetReader sheet;
    // The file is opened before the working set is loaded, so an unreadable file fails without
    // loading the project.
    if (QString e = sheet.Open(file); !e.isEmpty()) {
        ctx.err << "import: " << e << Qt::endl;
        return kExitFailed;
    }
    WorkingSet ws;
    if (QString e = store::LoadWorkingSet(db, project->kbid, ws); !e.isEmpty()) {
        ctx.err << "import: cannot load the project: " << e << Qt::endl;
        return kExitUsage;
    }
    basedata::BaseDataService service(db, ws);
    const auto kind = basedata::kAllKinds[kindIndex];
    const basedata::ImportSummary summary =
        service.ImportSheet(kind, sheet, [&](int sheetRow, const basedata::ImportRowResult& r) {
            // Rows without a message print nothing; sheetRow is the row number the service passes
            // in.
            if (!r.message.isEmpty()) ctx.err << "row " << sheetRow << ": " << r.message << Qt::endl;
        });
    ctx.out << "imported " << summary.dataRows << " rows: " << summary.inserted << " added, "
            << summary.updated << " updated, " << summary.rejected << " refused, " << summary.failed
            << " failed" << Qt::endl;
    // Added and updated rows alone give success. For example, 10 rows with 1 refused exit with the
    // failure code.
    return summary.rejected == 0 && summary.failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace kelvora::cli
