#pragma once
// The improvement phase as the automatic-run window and kelvora-cli schedule call it: after an
// audited run, the completed parts of the day of the chosen classes are improved
// (engine/search/improve.h) and the quality report before and after is kept for the user.
//
// The report (engine/analysis/quality.h) is the judge of "better": should the improved timetable
// count worse than the first complete one (which the phase itself never accepts), the first one
// is put back.
//
// The window's choice between "速度优先" (no improvement) and "质量优先" is kept as the SYSPKSet
// row "排课优化" (1: improve, 0: not), next to the six scheduling settings.

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "engine/analysis/quality.h"
#include "engine/model/working_set.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/improve.h"

namespace kelvora::autopk {

// A few seconds at most: the first complete timetable is already usable.
inline constexpr double kDefaultImproveSeconds = 2.0;
inline constexpr char16_t kImproveSettingName[] = u"排课优化";

// The stored choice; improvement on when the row is missing.
bool ReadImproveChoice(const QSqlDatabase& db);
// Writes the choice, appending the row when missing. Returns the error text.
QString WriteImproveChoice(const QSqlDatabase& db, bool improve);

struct ImproveRequest {
    bool enabled = true;
    double seconds = kDefaultImproveSeconds;
    QualityOptions quality;  // weights and main subjects of the total
    std::function<void(const ImproveProgress&)> progress;
};

struct ImproveOutcome {
    bool ran = false;       // a completed part of the day was improved (or tried)
    QualityReport before;   // the first complete timetable
    QualityReport after;    // the timetable kept
    ImproveResult engine;   // what the phase did
    bool reverted = false;  // the timetable is the first complete one again (audit or report)
};

// Improves the result of RunAuditedSchedule(ws, options) in place. Nothing happens when the
// request is off, the run was stopped, or no part of the day was completed.
ImproveOutcome ImproveAfterRun(WorkingSet& ws, const AutoScheduleOptions& options,
                               const AutoScheduleResult& result, const ImproveRequest& request);

// "课表质量总分（越低越好）：优化前 812，优化后 344" and, on a second line, the three measures
// the improvement aims at first ("教师空堂 120→40，课程堆积 …，主课下午 …").
QString ImproveSummaryText(const ImproveOutcome& outcome);
QString ImproveDetailText(const ImproveOutcome& outcome);

}  // namespace kelvora::autopk
