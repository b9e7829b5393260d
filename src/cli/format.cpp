// kelvora-cli format: the timetable format change of the dialog, for scripts.
#include "cli/cli.h"
#include "services/projects/format_change.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

// Changes a project's period counts and weekend days from the command line. It takes --periods,
// --saturday, --sunday and the project arguments, parses the four counts, and passes them to
// ValidateFormat together with the project's current column width and row height. A refusal fails
// the command. The stored period times are then matched to the new period numbers,
// ApplyFormatChange writes the format and the times, and the new format is printed.
int CliFormat(CliContext& ctx) {
    bool missing = false;
    const QString periods = ctx.TakeOption(u"--periods"_s, {}, &missing);
    const bool saturday = ctx.TakeFlag(u"--saturday"_s);
    const bool sunday = ctx.TakeFlag(u"--sunday"_s);
    QString name;
    if (missing || !TakeProjectArgs(ctx, "format", name, nullptr)) return kExitUsage;
    // "1,4,4,2" splits into four counts. "1,4,4" or "1,4,4,2," gives another size and is refused,
    // and an empty --periods splits into one empty part, so it is refused too.
    const QStringList counts = periods.split(u',');
    if (counts.size() != 4) {
        ctx.err << "format: --periods takes EARLY,MORNING,AFTERNOON,EVENING (e.g. 1,4,4,2)" << Qt::endl;
        return kExitUsage;
    }
    QString readError;
    const auto project = store::FindProjectByName(ctx.db.Connection(), name, &readError);
    // A read error exits with the usage code, while a project that does not exist is a failure.
    if (!readError.isEmpty()) {
        ctx.err << "format: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    if (!project) {
        ctx.err << "format: no project named " << name.trimmed() << Qt::endl;
        return kExitFailed;
    }
    projects::FormatInput input;
    // toInt leaves an entry false for text that is not a whole number, and then ValidateFormat is
    // not called at all.
    bool ok[4] = {};
    input.early = counts[0].toInt(&ok[0]);
    input.morning = counts[1].toInt(&ok[1]);
    input.afternoon = counts[2].toInt(&ok[2]);
    input.evening = counts[3].toInt(&ok[3]);
    input.saturday = saturday;
    input.sunday = sunday;
    // The width and height are passed through unchanged, as text, because the validator's input
    // takes them that way.
    input.colW = QString::number(project->format.colW);
    input.rowH = QString::number(project->format.rowH);
    ProjectFormat format;
    QString refusal = (ok[0] && ok[1] && ok[2] && ok[3]) ? projects::ValidateFormat(input, &format)
                                                         : u"--periods: whole numbers expected"_s;
    if (!refusal.isEmpty()) {
        ctx.err << "format: " << refusal << Qt::endl;
        return kExitFailed;
    }
    // The stored period times stay with their period numbers, as the dialog shows them.
    const QHash<int, QString> stored = projects::StoredPeriodTimes(ctx.db.Connection(), project->kbid);
    QStringList times;
    // There is one time for each period of the new format; a period number with no stored time
    // gets an empty string from value(). So added periods start without times, and dropped periods
    // lose theirs.
    for (int p = 1; p <= format.PeriodCount(); ++p) times << stored.value(p);
    projects::FormatChangeSummary summary;
    if (QString e = projects::ApplyFormatChange(ctx.db.Connection(), project->kbid, format, times, &summary);
        !e.isEmpty()) {
        ctx.err << "format: " << e << Qt::endl;
        return kExitFailed;
    }
    ctx.out << "format of " << project->name << ": " << format.early << ',' << format.morning << ','
            << format.afternoon << ',' << format.evening << ", " << format.DayCount() << " days" << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
