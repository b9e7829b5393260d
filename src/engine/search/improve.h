#pragma once
// The improvement phase of the automatic run: once a part of the day is complete, a local search
// over the run's own lessons lowers the quality total (improve_measures.h) while every hard rule
// keeps holding.
//
// What it may change: the automatic lessons of the chosen classes in the completed segments, one
// work item (a single lesson or a whole block) at a time. Lessons placed by hand, other classes,
// other segments and every lesson whose rule follows other lessons of its own kind (combined
// classes, two teachers of one class and subject, odd/even venue use) stay where they are: moving
// one of those would change what is legal for others. Under the strict "课程进度" a lesson of
// parallel classes moves only where it keeps its number among its own lessons and stays between
// the neighbouring lessons of every parallel class, which keeps the rule for both sides.
//
// The steps, tried for each lesson in a fixed order (class, day, period):
//  - move: the lesson to a free position;
//  - swap: two lessons of the class exchange their positions;
//  - chain: the lesson to another lesson's position, that lesson to a third's, the third to the
//    first lesson's position (three lessons of the class turn round).
// Each lesson goes in through ItemJudge, the run's one judgement, exactly as the search places it,
// and every counter follows through SegmentPlacer. A step is kept only when it lowers the total;
// the measures it touches are counted before and after, never the whole timetable. The search ends
// at a local optimum (a whole pass without a kept step), when the cancel flag is set, or when the
// time budget runs out. Nothing else depends on the clock, so equal data give an equal timetable.
//
// At the end the independent audit judges the result; should it find a breach that was not there
// before, the timetable goes back to how it was before the improvement (the result says so).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/improve_measures.h"

namespace kelvora {

struct ImproveProgress {
    int pass = 0;            // passes over the lessons so far (1 = the first)
    int kept = 0;            // steps kept so far
    std::int64_t start = 0;  // total before the first step
    std::int64_t total = 0;  // total now
};

struct ImproveOptions {
    std::vector<int> classes;  // class row numbers whose automatic lessons may move
    // Segments whose automatic lessons may move (the completed ones).
    std::array<bool, 3> segments{true, true, true};
    ScheduleSettings settings;
    ImproveWeights weights = kDefaultImproveWeights;
    std::vector<int> mainSubjects;              // besides level "最高级"
    std::optional<double> budgetSeconds;        // none: until a local optimum
    const std::atomic<bool>* cancel = nullptr;  // the run's stop button
    // Called after each class of a pass on the searching thread (cheap to copy).
    std::function<void(const ImproveProgress&)> progress;
    bool moves = true, swaps = true, chains = true;
    bool audit = true;  // judge the end result by the independent audit (see above)
};

enum class ImproveEnd {
    LocalOptimum,  // a whole pass kept no step
    Cancelled,
    TimeUp,
    Nothing,  // no lesson may move
};

struct ImproveResult {
    ImproveEnd end = ImproveEnd::Nothing;
    std::int64_t before = 0;  // total when the phase began
    std::int64_t after = 0;   // total at the end (equal to `before` when reverted)
    int movable = 0;          // lessons (work items) the phase could move
    int passes = 0;
    int moves = 0, swaps = 0, chains = 0;  // steps kept of each kind
    std::uint64_t judged = 0;              // positions judged
    bool reverted = false;                 // the audit found a new breach; the timetable is as before
};

// Improves the timetable of `ws` in place as described above.
ImproveResult ImproveTimetable(WorkingSet& ws, const ImproveOptions& options);

}  // namespace kelvora
