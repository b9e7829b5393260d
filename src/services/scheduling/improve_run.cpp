/*
 * Runs the improvement phase over the parts of the day an automatic run completed and keeps
 * whichever timetable the quality report scores better. ImproveAfterRun measures quality, copies
 * the working set, lets ImproveTimetable change it, then measures again and restores the copy if
 * the total rose. The file also reads and writes the stored choice and formats the before and
 * after totals.
 */
#include "services/scheduling/improve_run.h"

#include "store/settings.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

// The weights are copied index by index into the improvement options, so both sides must have the
// same number of measures.
static_assert(kQualityMeasureCount == kImproveMeasureCount, "the improvement counts the report's measures");

bool ReadImproveChoice(const QSqlDatabase& db) {
    // A missing row reads as 1, so improvement is on by default; any nonzero value means on.
    return store::ReadSetting(db, QString::fromUtf16(kImproveSettingName)).value_or(1) != 0;
}

QString WriteImproveChoice(const QSqlDatabase& db, bool improve) {
    return store::WriteSetting(db, QString::fromUtf16(kImproveSettingName), improve ? 1 : 0, true);
}

ImproveOutcome ImproveAfterRun(WorkingSet& ws, const AutoScheduleOptions& options,
                               const AutoScheduleResult& result, const ImproveRequest& request) {
    ImproveOutcome outcome;
    // Nothing runs, and `ran` stays false, when the request is off, has no time, the run stopped
    // early, or the grid is empty.
    if (!request.enabled || request.seconds <= 0 || result.stop != AutoStop::None || ws.grid.IsNull())
        return outcome;
    if (options.cancel && options.cancel->load()) return outcome;
    ImproveOptions improve;
    improve.classes = options.classes;
    bool any = false;
    for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
        // Only segments inside the run's range that ended fully placed are offered for
        // improvement; if none qualifies, the phase is skipped.
        const bool complete = RangeCovers(options.range, seg) &&
                              result.segments[static_cast<std::size_t>(seg)] == SegmentOutcome::Placed;
        improve.segments[static_cast<std::size_t>(seg)] = complete;
        any = any || complete;
    }
    if (!any) return outcome;
    improve.settings = options.settings;
    for (int i = 0; i < kQualityMeasureCount; ++i)
        improve.weights[static_cast<std::size_t>(i)] = request.quality.weights[static_cast<std::size_t>(i)];
    improve.mainSubjects = request.quality.mainSubjects;
    improve.budgetSeconds = request.seconds;
    improve.cancel = options.cancel;
    improve.progress = request.progress;

    outcome.ran = true;
    outcome.before = MeasureQuality(ws, options.settings, request.quality);
    // A full copy is kept so the first complete timetable can be put back.
    WorkingSet first = ws;
    outcome.engine = ImproveTimetable(ws, improve);
    outcome.reverted = outcome.engine.reverted;
    outcome.after = MeasureQuality(ws, options.settings, request.quality);
    // Lower totals are better: a higher total restores the copy and marks the outcome reverted,
    // while an equal total keeps the improved timetable.
    if (outcome.after.weightedTotal > outcome.before.weightedTotal) {
        ws = std::move(first);
        outcome.after = outcome.before;
        outcome.reverted = true;
    }
    return outcome;
}

QString ImproveSummaryText(const ImproveOutcome& outcome) {
    return u"课表质量总分（越低越好）：优化前 %1，优化后 %2"_s.arg(outcome.before.weightedTotal)
        .arg(outcome.after.weightedTotal);
}

QString ImproveDetailText(const ImproveOutcome& outcome) {
    QStringList parts;
    // Shows only the gaps, stacked and afternoon measures, each with its name and its before→after
    // totals.
    for (const QualityMeasure m : {QualityMeasure::Gaps, QualityMeasure::Stacked, QualityMeasure::Afternoon})
        parts << u"%1 %2→%3"_s
                     .arg(QString::fromUtf8(InfoOf(m).name.data(),
                                            static_cast<qsizetype>(InfoOf(m).name.size())))
                     .arg(outcome.before.Of(m).total)
                     .arg(outcome.after.Of(m).total);
    return parts.join(u"，"_s);
}

}  // namespace kelvora::autopk
