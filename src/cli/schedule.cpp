// kelvora-cli schedule: the automatic run without a window.
#include <QElapsedTimer>
#include <cmath>

#include "cli/cli.h"
#include "cli/timings.h"
#include "engine/search/auto_schedule.h"
#include "services/scheduling/improve_run.h"
#include "services/scheduling/schedule_request.h"
#include "store/database.h"
#include "store/lessons_digest.h"
#include "store/projects_table.h"
#include "store/settings.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

// Options are parsed and checked first, the project is loaded, the search and then the improvement
// run on the loaded timetable, the findings are printed, the timetable is saved unless the search
// stopped on an empty table, and a timing line ends the output.
int CliSchedule(CliContext& ctx) {
    // One missing flag is shared by all six value options, so a missing value on any of them gives
    // the same message without naming which.
    bool missing = false;
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing);
    const QString rangeText = ctx.TakeOption(u"--range"_s, u"all"_s, &missing);
    const QString classText = ctx.TakeOption(u"--classes"_s, {}, &missing);
    const QString seedText = ctx.TakeOption(u"--seed"_s, {}, &missing);
    const QString limitText = ctx.TakeOption(u"--time-limit"_s, {}, &missing);
    const QString improveText = ctx.TakeOption(u"--improve"_s, {}, &missing);
    const bool keepPartial = ctx.TakeFlag(u"--keep-partial"_s);
    if (missing) {
        ctx.err << "schedule: an option is missing its value" << Qt::endl;
        return kExitUsage;
    }
    // Every option and flag has already been taken, so any argument still left, a bare project
    // name included, is reported as unknown.
    if (!ctx.args.isEmpty()) {
        ctx.err << "schedule: unknown option " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    if (project.trimmed().isEmpty()) {
        ctx.err << "schedule: --project NAME is required" << Qt::endl;
        return kExitUsage;
    }
    // Without --range the text is "all"; any text other than the four names gives no value and a
    // usage error.
    const auto range = autopk::ParseRange(rangeText);
    if (!range) {
        ctx.err << "schedule: --range must be all, early, main or evening, not " << rangeText << Qt::endl;
        return kExitUsage;
    }
    AutoScheduleOptions options;
    options.range = *range;
    options.keepPartial = keepPartial;
    if (!seedText.isEmpty()) {
        bool ok = false;
        options.seed = seedText.toULongLong(&ok);
        if (!ok) {
            ctx.err << "schedule: --seed needs a whole number, not " << seedText << Qt::endl;
            return kExitUsage;
        }
    }
    // A limit of 0 passes this check; only unparsable or negative seconds are refused.
    if (!limitText.isEmpty()) {
        bool ok = false;
        const double seconds = limitText.toDouble(&ok);
        if (!ok || seconds < 0) {
            ctx.err << "schedule: --time-limit needs a number of seconds, not " << limitText << Qt::endl;
            return kExitUsage;
        }
        options.timeLimitSeconds = seconds;
    }
    // Improvement after the first complete timetable: on by default, "off" or a budget in seconds.
    autopk::ImproveRequest improve;
    // The text is trimmed and compared without case, so " OFF " also turns improvement off; with
    // no --improve the request keeps its default values.
    if (improveText.trimmed().compare(u"off"_s, Qt::CaseInsensitive) == 0) {
        improve.enabled = false;
    } else if (!improveText.isEmpty()) {
        bool ok = false;
        const double seconds = improveText.toDouble(&ok);
        if (!ok || seconds < 0 || !std::isfinite(seconds)) {
            ctx.err << "schedule: --improve needs off or a number of seconds, not " << improveText
                    << Qt::endl;
            return kExitUsage;
        }
        improve.seconds = seconds;
        // A budget of 0 seconds is accepted but turns improvement off just as "off" does, e.g.
        // --improve 0; an infinite value is refused above.
        improve.enabled = seconds > 0;
    }

    // The timer starts before the project lookup, so loadMs covers the lookup as well as the load.
    QElapsedTimer timer;
    timer.start();
    const QSqlDatabase db = ctx.db.Connection();
    QString readError;
    const auto info = store::FindProjectByName(db, project, &readError);
    if (!readError.isEmpty()) {
        ctx.err << "schedule: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    if (!info) {
        ctx.err << "schedule: no project named " << project.trimmed() << Qt::endl;
        return kExitUsage;
    }
    // The digest of the lessons as loaded: a save by someone else since is then reported, never
    // overwritten.
    QByteArray loadedLessons;
    WorkingSet ws;
    if (QString e = store::LoadWorkingSet(db, info->kbid, ws, {}, &loadedLessons); !e.isEmpty()) {
        ctx.err << "schedule: cannot load the project: " << e << Qt::endl;
        return kExitUsage;
    }
    // Each phase is measured as the difference from the running total: with elapsed at 120, 900
    // and 1000 ms after load, search and improve, loadMs is 120, searchMs 780 and improveMs 100.
    const qint64 loadMs = timer.elapsed();
    store::ReadScheduleSettings(db, options.settings);
    timings::EndPhase("load");

    // Without --classes every class is taken in ClassNamesByGrade order; otherwise the list is
    // split on commas with empty entries dropped, so "A,,B" gives A and B, while spaces around a
    // name are kept.
    const QStringList names =
        classText.isEmpty() ? autopk::ClassNamesByGrade(ws) : classText.split(u',', Qt::SkipEmptyParts);
    QString unknown;
    const auto rows = autopk::ClassRows(ws, names, &unknown);
    if (!rows) {
        ctx.err << "schedule: no class named " << unknown << Qt::endl;
        return kExitUsage;
    }
    // An empty class list ends the run with a failure before any search, and nothing is saved.
    if (rows->empty()) {
        ctx.out << "请选择排课班级后再进行此操作！" << Qt::endl;
        return kExitFailed;
    }
    options.classes = *rows;

    // The search and the improvement work on ws itself, which is what the save below writes.
    const AutoScheduleResult result = autopk::RunAuditedSchedule(ws, options);
    const qint64 searchMs = timer.elapsed() - loadMs;
    timings::EndPhase("search");
    const autopk::ImproveOutcome improved = autopk::ImproveAfterRun(ws, options, result, improve);
    const qint64 improveMs = timer.elapsed() - loadMs - searchMs;
    timings::EndPhase("improve");
    // Hand-placement breaches, causes, obstacles and messages are printed in that order, then the
    // improvement line, then the unplaced lessons.
    for (const std::string& h : result.handBreaches)
        ctx.out << u"[手动排课冲突] "_s << QString::fromStdString(h) << Qt::endl;
    for (const std::string& c : result.causes)
        ctx.out << u"[无法排下] "_s << QString::fromStdString(c) << Qt::endl;
    for (const std::string& o : result.obstacles)
        ctx.out << u"[无法排下] "_s << QString::fromStdString(o) << Qt::endl;
    for (const AutoMessage& m : result.messages)
        ctx.out << (m.warning ? u"[警告] "_s : u"[信息] "_s) << QString::fromStdString(m.text) << Qt::endl;
    if (improved.ran) {
        ctx.out << u"[信息] "_s << autopk::ImproveSummaryText(improved) << u"（"_s
                << autopk::ImproveDetailText(improved) << u"）"_s << Qt::endl;
        if (improved.reverted)
            ctx.out << u"[警告] 优化后的课表未通过规则审核，已保留优化前的课表。"_s << Qt::endl;
    }
    if (!result.unplaced.empty()) {
        // Which header is printed follows --keep-partial alone, telling whether the lessons placed
        // for the range were kept.
        ctx.out << (keepPartial ? u"已保留排出的课程；未排的课程及原因："_s
                                : u"未排的课程及原因（未保留该时段的自动排课结果，--keep-partial 可保留）："_s)
                << Qt::endl;
        for (const UnplacedLesson& u : result.unplaced)
            ctx.out << u"  "_s << QString::fromStdString(DescribeUnplaced(ws, u)) << Qt::endl;
    }

    // The save runs even when the search did not succeed; only an EmptyTable stop skips it.
    if (result.stop != AutoStop::EmptyTable) {
        timings::EndPhase("other");
        // The save compares the stored lessons with the digest taken at load; a change by another
        // writer aborts the save with a failure exit, while any other unsaved outcome gives the
        // usage code.
        const store::CheckedSave saved = store::SaveWorkingSetIfUnchanged(db, ws, loadedLessons);
        if (saved.status == store::CheckedSave::Status::ChangedSinceLoad) {
            ctx.err << "schedule: the project's timetable was saved by another program or user while "
                       "scheduling; nothing was saved"
                    << Qt::endl;
            return kExitFailed;
        }
        if (saved.status != store::CheckedSave::Status::Saved) {
            ctx.err << "schedule: cannot save the timetable: " << saved.error << Qt::endl;
            return kExitUsage;
        }
        timings::EndPhase("save");
    }
    const qint64 totalMs = timer.elapsed();
    // The item count is the sum of the three list sizes of the result.
    ctx.out << "seed " << result.seed << ", items "
            << (result.listSizes[0] + result.listSizes[1] + result.listSizes[2]) << ", placed "
            << result.placedTotal << ", steps " << result.steps << ", backtracks " << result.backtracks
            << ", load " << loadMs << " ms, search " << searchMs << " ms, improve " << improveMs
            << " ms, total " << totalMs << " ms" << Qt::endl;
    // Once the save has passed, the exit code depends only on whether the search succeeded.
    return result.success ? kExitOk : kExitFailed;
}

}  // namespace kelvora::cli
