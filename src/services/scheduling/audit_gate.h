#pragma once
// The gate every automatic timetable passes before a window shows it or anyone saves it: the
// independent audit (engine/audit/audit.h) with the run's settings. A breach it finds is a defect of the
// scheduler, never a state to keep: the lessons of the run involved are taken out (their plan
// counters and odd/even venues follow), listed as unplaced, and the breach is written to the log
// (stderr). Breaches among lessons the run did not place (by hand, other classes, other parts of
// the day) are left as they are and only logged.

#include <string>
#include <vector>

#include "engine/audit/audit.h"
#include "engine/search/auto_schedule.h"
#include "engine/model/working_set.h"

namespace kelvora::autopk {

struct GateReport {
    std::vector<Finding> breaches;   // every breach the run caused, as first found
    std::vector<std::string> texts;  // the same in words (UTF-8)
    int lessonsTakenOut = 0;         // lesson entries removed to mend them
    std::vector<Finding> untouched;  // breaches among lessons the run did not place
    bool Clean() const { return breaches.empty(); }
};

// Audits the result of RunAutoSchedule(ws, options) and mends it as described above; `result`
// gets the removed lessons as unplaced, a warning message, and loses its success.
GateReport PassAuditGate(WorkingSet& ws, const AutoScheduleOptions& options, AutoScheduleResult& result);

// RunAutoSchedule followed by the gate: what the window and the command line call.
AutoScheduleResult RunAuditedSchedule(WorkingSet& ws, const AutoScheduleOptions& options,
                                      GateReport* report = nullptr);

}  // namespace kelvora::autopk
