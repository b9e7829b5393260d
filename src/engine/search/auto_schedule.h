#pragma once
// The automatic run: clears the automatic lessons of the chosen classes and range, prepares the
// teachers' and plan rows' day tallies and priority scores, builds one work list per segment and
// places every missing lesson by a depth-first search with backtracking over ranked candidate
// positions (candidates.h).
//
// The run works on the WorkingSet in place. It never touches the database and pushes no undo
// record. A segment whose search fails (no solution, or the run was cancelled / timed out while
// searching it) keeps none of its automatic lessons; segments searched before keep theirs.
//
// Determinism: every random choice comes from one std::mt19937 seeded with `seed` (the clock when
// none is given), so equal data and an equal seed give an equal timetable.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/rules/checks.h"
#include "engine/rules/judgement_rule.h"
#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"

namespace kelvora {

class RankingLookups;

// The part of the day a run (or a clearing) covers.
enum class ScheduleRange { All, Early, Main, Evening };

// Periods covered by `range`: All 1..P, Early 1..Z, Main Z+1..P-W, Evening Z+S+X+1..P.
struct PeriodSpan {
    int first = 1;
    int last = 0;
    bool Contains(int p) const { return p >= first && p <= last; }
};
PeriodSpan PeriodsOfRange(const ProjectFormat& f, ScheduleRange range);
// Whether the range schedules (or clears) segment `seg` (kSegEarly..kSegEvening).
bool RangeCovers(ScheduleRange range, int seg);

// One unit of work: a single lesson (length 1) or a consecutive block of a plan row.
struct WorkItem {
    int planRow = 0;  // 1-based index into ws.plan
    int length = 1;
    bool operator==(const WorkItem&) const = default;
};
using WorkLists = std::array<std::vector<WorkItem>, 3>;  // indexed by segment

// --- Preparation steps (each usable on its own; RunAutoSchedule calls them in order) ---------

// Removes the entries with manual 0 from every cell of the classes inside the range's periods and
// sets the classes' changed marks.
void ClearAutomaticLessons(WorkingSet& ws, std::span<const int> classes, ScheduleRange range);
// Teachers of the selected classes: autoCount := number of classes they teach, fresh day tallies
// counted from the grid inside the range (in every class the teacher has a plan row for). Other
// teachers get autoCount 0.
void PrepareTeachers(WorkingSet& ws, std::span<const int> classes, ScheduleRange range);
// Plan rows of the selected classes: executed := manual per segment in range; fresh day tallies.
// Returns the number of such rows.
int PreparePlanRows(WorkingSet& ws, std::span<const int> classes, ScheduleRange range);
// Priority score of each plan row of the selected classes (stored in PlanRow::priority); returns
// the top score. Expects PrepareTeachers to have run (it reads TeacherRow::autoCount).
int ComputePriorities(WorkingSet& ws, std::span<const int> classes);
// The same with the rule lookups of the run already built.
int ComputePriorities(WorkingSet& ws, std::span<const int> classes, const RankingLookups& lookups);
// The work lists in search order: classes in the given order, scores from `topScore` down to 0,
// plan rows in row order; blocks of a consecutive rule before the row's single lessons.
WorkLists BuildWorkLists(const WorkingSet& ws, std::span<const int> classes, ScheduleRange range,
                         int topScore);

// --- The run ----------------------------------------------------------------------------------

// What the run reports while it searches (cheap to copy).
struct AutoProgress {
    int segment = kSegMain;   // segment being searched
    int klass = 0;            // class of the current work item
    int depth = 0;            // items placed in this segment
    int items = 0;            // items in this segment's list
    int deepest = 0;          // deepest depth reached in this segment
    std::uint64_t steps = 0;  // search steps so far (whole run)
    std::uint64_t backtracks = 0;
};

// Why one lesson (or block) of a segment could not be placed: for every position of the segment,
// the first rule that closes it, counted by rule, with the lessons that block it.
struct UnplacedReason {
    Rule rule = Rule::Ok;
    int positions = 0;                     // positions of the segment closed by this rule
    std::vector<BlockingLesson> blockers;  // a few of the lessons that close them (none for marks)
};
struct UnplacedLesson {
    int segment = kSegMain;
    int planRow = 0;
    int length = 1;
    int count = 1;          // lessons of this plan row and length left unplaced, alike
    int openPositions = 0;  // positions closed only by lessons that may be moved away
    int freePositions = 0;  // positions open to it as the timetable stands
    std::vector<UnplacedReason> reasons;  // most positions first
};

struct AutoScheduleOptions {
    std::vector<int> classes;  // class row numbers, in the order of the selected list
    ScheduleRange range = ScheduleRange::All;
    ScheduleSettings settings;
    std::optional<std::uint64_t> seed;          // clock when absent
    std::optional<double> timeLimitSeconds;     // none: no limit
    const std::atomic<bool>* cancel = nullptr;  // set to true to stop the run
    // Called when the search moves to another class and every few thousand steps (not on every
    // step: the caller may forward it to another thread). Runs on the searching thread.
    std::function<void(const AutoProgress&)> progress;
    // When the ranked depth-first search stops making progress (or exhausts its positions), a
    // repair phase places the missing lessons by moving the ones that block them. Off: the
    // depth-first search alone, as far as the time limit allows.
    bool repair = true;
    // A segment that cannot be completed keeps the most complete timetable found instead of none
    // of its automatic lessons.
    bool keepPartial = false;
};

enum class SegmentOutcome {
    NotSearched,  // not in range, empty list, or the run stopped earlier
    Placed,
    NoSolution,
    Partial,  // not completed; the most complete timetable found was kept (keepPartial)
    Stopped,  // cancelled or out of time while this segment was searched
};

enum class AutoStop {
    None,        // the run went through (some segments may have failed)
    EmptyTable,  // a WorkingSet table is empty; nothing changed
    EmptyPlan,   // no plan row for the selected classes (lessons already cleared)
    Cancelled,   // the cancel flag was set
    TimeLimit,   // the time limit ran out
};

struct AutoMessage {
    bool warning = false;  // warning box, else information box
    std::string text;      // UTF-8, as shown to the user
};

struct AutoScheduleResult {
    AutoStop stop = AutoStop::None;
    bool success = false;  // every segment that had work was placed
    std::array<SegmentOutcome, 3> segments{SegmentOutcome::NotSearched, SegmentOutcome::NotSearched,
                                           SegmentOutcome::NotSearched};
    std::array<int, 3> listSizes{};
    int placedTotal = 0;
    std::uint64_t seed = 0;
    std::uint64_t steps = 0;
    std::uint64_t backtracks = 0;
    std::array<int, 3> deepest{};  // deepest depth reached per segment (where a stall happens)
    // Per segment, the first item that found no position at the deepest depth (planRow 0: none).
    std::array<WorkItem, 3> stallItem{WorkItem{0, 0}, WorkItem{0, 0}, WorkItem{0, 0}};
    std::array<bool, 3> repaired{};  // the repair phase ran in the segment
    std::array<int, 3> placedItems{};  // items of each segment's list placed at the end
    // Lessons left unplaced (kept partial results, or the best found before the segment was given
    // up), with their reasons; and impossibilities found before searching, in words.
    std::vector<UnplacedLesson> unplaced;
    std::vector<std::string> obstacles;
    // Rules the lessons the run may not move (placed by hand, or outside the run) already break
    // before it starts, in words: said first; the run goes on around them and never adds to them,
    // but it does not end as a plain success while they stand.
    std::vector<std::string> handBreaches;
    // Per segment proven impossible by the solver: the rules it could not keep together, a minimal
    // set, in words ("晚自习无法排下：场地'实验室'（容量1）…"). Shown before the per-lesson list.
    std::vector<std::string> causes;
    // The segment cannot be completed, proven by a count before the search, the exhausted
    // depth-first search or the solver (else a failure only means nothing was found).
    std::array<bool, 3> proven{};
    std::vector<AutoMessage> messages;  // in the order the dialog shows them
    std::string finalState;             // the last LabelState text ("自动排课成功" ...)
};

// Runs the automatic schedule over `ws`. Steps: empty-table checks, clearing, preparation,
// priorities, work lists, the searches of the early, main and evening lists.
AutoScheduleResult RunAutoSchedule(WorkingSet& ws, const AutoScheduleOptions& options);

// One line per unplaced lesson (UTF-8), e.g.
// "1班 数学（张老师）连堂2节：35个位置都不能排——教师有课 20处（2班 数学 张老师 周一第3节…）；班级受限（×） 15处".
std::string DescribeUnplaced(const WorkingSet& ws, const UnplacedLesson& lesson);

// Texts of the run (UTF-8).
std::string SegmentSearchText(int seg);   // "'早自习课程" ... appended after the class name
std::string SegmentSuccessText(int seg);  // "早自习排课成功" ...
std::string SegmentNoSolutionText(int seg);  // "所选班级早自习无可行解，请适当调宽受限条件！" ...

}  // namespace kelvora
