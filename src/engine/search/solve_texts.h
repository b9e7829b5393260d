#pragma once
// The words of the complete back end (UTF-8): the rules an unsatisfiable segment needed, as a
// timetabler reads them. Kept apart from the solver so that the engine's core holds no user text.

#include <string>
#include <vector>

#include "engine/search/auto_schedule.h"
#include "engine/search/segment_sat.h"

namespace kelvora {

// One rule instance, with what it asks of the segment, e.g.
// "场地'实验室'（容量1）在晚自习的10个时段需安排12节课（高一(1)班 物理……）".
std::string RuleInstanceText(const WorkingSet& ws, const RuleInstance& rule, int segment,
                             const std::vector<WorkItem>& items);
// "晚自习无法排下：" followed by the rules, joined by "；".
std::string CauseText(const WorkingSet& ws, const std::vector<RuleInstance>& cause, int segment,
                      const std::vector<WorkItem>& items);
// The segment's name: "早自习", "上下午", "晚自习".
std::string SegmentWords(int segment);
// A run that ended at its time limit before a timetable was found or proven impossible.
std::string NotFoundInTimeText(int segment);
// A segment the run gave up without a proof (no complete method applied).
std::string NotFoundText(int segment);

}  // namespace kelvora
