#pragma once
// The map of where one lesson may go: every cell of its class's week judged by ItemJudge, the
// engine's one judgement, so the map never disagrees with what placing the lesson would say.
//
// A cell is
//  - Free: ItemJudge::Judge says Ok;
//  - AfterMoving: a blocking rule closes it and every lesson that keeps it closed (Collect's
//    blockers, distinct) is a single lesson of a plan row, so it can be moved elsewhere by hand;
//  - Closed: a fixed rule closes it, a blocker cannot be moved (a block, or a lesson of no plan
//    row), or the plan row has no lesson left to place in the cell's segment.
// Closed cells say which kind of rule closes them (ClosedKind) for the mark the grid draws.
//
// Cost: one ItemJudge per segment the row has lessons in (a walk over the item's windows) plus
// one Judge per cell and one Collect per closed cell: O(cells of the week x entries at one time).
// A 60-class school maps in well under a millisecond (bench/lesson_map_bench.cpp).

#include <optional>
#include <string>
#include <vector>

#include "engine/search/candidates.h"
#include "engine/rules/checks.h"
#include "engine/rules/judgement_rule.h"
#include "engine/model/schedule_settings.h"
#include "engine/edits/undo_stack.h"
#include "engine/model/working_set.h"

namespace kelvora {

enum class MapState : std::uint8_t { Free, AfterMoving, Closed };

// Which kind of rule closes a cell; the grid draws one mark per kind.
enum class ClosedKind : std::uint8_t {
    None,
    Restriction,  // a "×" of the class, subject, teacher or venue
    Teacher,      // the teacher teaches then (a lesson that cannot move), or the strict day rules
    Exclusion,    // a teacher who must not teach at the same time teaches then
    Venue,        // the venue is full or its odd/even numbering would overfill it
    Block,        // the block does not fit (crosses a part of the day, outside its rule's range,
                  // next to the same lesson)
    Progress,     // out of step with a parallel class
    Segment,      // no lesson of the row left to place in this part of the day
    Linked,       // not where the combined class or the class's other teacher has the lesson
    Class,        // the class has a lesson there that cannot move
};

struct MapCell {
    int day = 0;
    int period = 0;
    MapState state = MapState::Closed;
    Rule rule = Rule::Ok;  // the first rule that closes the cell; Ok for free and Segment cells
    ClosedKind kind = ClosedKind::None;
    // AfterMoving: the lessons to move (distinct). Closed by a blocker: every blocker Collect named.
    std::vector<BlockingLesson> blockers;
    int Moves() const { return static_cast<int>(blockers.size()); }
};

struct LessonMap {
    WorkItem item;
    int klass = 0;
    int days = 0;                // D
    int periods = 0;             // P
    std::vector<MapCell> cells;  // day-major: (day - 2) * P + (period - 1)
    const MapCell& At(int day, int period) const {
        return cells[static_cast<std::size_t>((day - 2) * periods + (period - 1))];
    }
};

// The map of the plan row's next lesson of `item.length` periods over the class's whole week.
LessonMap BuildLessonMap(const WorkingSet& ws, const RankingLookups& lookups,
                         const ScheduleSettings& settings, WorkItem item);

// The map of a lesson already in the class's cell (day, period), as if it (its whole block) were
// taken out first: where it could go instead. nullopt when the cell holds no lesson of a plan row.
std::optional<LessonMap> BuildLessonMapOfPlaced(const WorkingSet& ws, const ScheduleSettings& settings,
                                                int klass, int day, int period);

// Whether a hand edit may move the blocker elsewhere: a single lesson that belongs to a plan row.
bool BlockerMovable(const WorkingSet& ws, const BlockingLesson& blocker);

// The closed kind a rule stands for (None for Ok).
ClosedKind KindOfRule(Rule rule);
// One or two Chinese characters naming the kind, drawn in the cell ("×", "师", "斥", ...).
std::string KindMark(ClosedKind kind);

// The cell in words (UTF-8) for a tooltip or a report line, e.g.
// "移走1节课后可排（教师有课）：2班 数学（T3） 周二第3节".
std::string MapCellText(const WorkingSet& ws, const MapCell& cell);
// "周一".."周日" for day numbers 2..8.
std::string MapDayName(int day);

// Places one lesson of the plan row at (day, period) by hand after moving every lesson in the
// way, each to the best position its own judgement leaves once the lesson is in place. All or
// nothing: when the position stays closed or a blocker has nowhere to go, the WorkingSet is left
// as it was and `reason` says why. On success `record` is one undo step (UndoKind::Move).
struct MovePlacement {
    bool ok = false;
    std::string reason;  // UTF-8, empty on success
    UndoRecord record;
};
MovePlacement PlaceMovingBlockers(WorkingSet& ws, const RankingLookups& lookups,
                                  const ScheduleSettings& settings, int planRow, int day, int period);

}  // namespace kelvora
