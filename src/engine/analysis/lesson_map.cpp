/*
 * Builds the map of where one plan row's lesson may go, and places a lesson after moving the
 * lessons in its way. BuildMap visits every (day, period) of the class's week with one ItemJudge
 * per segment that still has lessons to place. It marks each cell Free, AfterMoving or Closed from
 * Judge, from Collect's blockers and from BlockerMovable. BuildLessonMapOfPlaced runs the same
 * walk on a copy of the WorkingSet with the placed block withdrawn. PlaceMovingBlockers changes
 * the WorkingSet step by step, records each step in an UndoRecord, and rolls all of them back on
 * any refusal.
 */
#include "engine/analysis/lesson_map.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "engine/edits/hand_edits.h"
#include "engine/search/judgement.h"
#include "engine/rules/primitives.h"

namespace kelvora {

namespace {

// Two blockers count as one when their class, time, subject, teacher and week validity agree.
// Other fields, such as the rule that named them, are not compared, so the first of two duplicates
// is the one kept.
bool SameBlocker(const BlockingLesson& a, const BlockingLesson& b) {
    return a.klass == b.klass && a.day == b.day && a.period == b.period &&
           a.lesson.subject == b.lesson.subject && a.lesson.teacher == b.lesson.teacher &&
           a.lesson.weekValidity == b.lesson.weekValidity;
}

// Collect may name one lesson under two rules (busy teacher and the strict day rule).
void KeepDistinct(std::vector<BlockingLesson>& lessons) {
    // Quadratic in the number of blockers, which is small per cell; the first occurrence keeps its
    // place in Collect's order.
    std::vector<BlockingLesson> distinct;
    distinct.reserve(lessons.size());
    // Moving from b is harmless because only entries already kept are compared later, and the
    // whole vector is replaced below.
    for (BlockingLesson& b : lessons)
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const BlockingLesson& d) { return SameBlocker(d, b); }))
            distinct.push_back(std::move(b));
    lessons = std::move(distinct);
}

// An unnamed row is shown by number: teacher row 3 with an empty name reads "#3".
std::string NameOr(const std::string& name, int row) {
    return name.empty() ? "#" + std::to_string(row) : name;
}

// Each part is added only when its row number lies within its list. A lesson with teacher 0
// therefore ends after the subject with no bracket, while class "2班", subject "数学" and teacher
// "T3" give "2班 数学（T3）".
std::string LessonWords(const WorkingSet& ws, int klass, const LessonEntry& e) {
    std::string s;
    if (klass >= 1 && klass <= static_cast<int>(ws.classes.size()))
        s += NameOr(ws.Class(klass).name, klass) + " ";
    if (e.subject >= 1 && e.subject <= static_cast<int>(ws.subjects.size()))
        s += NameOr(ws.Subject(e.subject).name, e.subject);
    if (e.teacher >= 1 && e.teacher <= static_cast<int>(ws.teachers.size()))
        s += "（" + NameOr(ws.Teacher(e.teacher).name, e.teacher) + "）";
    return s;
}

// Day 3, period 3 gives "周二第3节", because day numbers start at 2 for the first weekday.
std::string At(int day, int period) { return MapDayName(day) + "第" + std::to_string(period) + "节"; }

// The segment's reason when the row has nothing left to place there; empty when it has.
std::string SegmentClosedWhy(const PlanRow& row, int segment) {
    // The segment indexes the row's three-entry planned and executed arrays, so any other value,
    // such as a period in no segment, is refused before indexing.
    if (segment < 0 || segment > 2) return "不在课时范围内";
    const auto s = static_cast<std::size_t>(segment);
    // A row planned for 0 lessons in this segment has nothing to place here.
    if (row.planned[s] <= 0) return "该课程在本时段没有课时";
    // Planned 4 and executed 4 means every lesson of the segment is already placed.
    if (row.executed[s] >= row.planned[s]) return "该课程本时段的课时已排满";
    return {};
}

}  // namespace

// Several rules share one kind and therefore one mark. No rule maps to Segment: BuildMap sets that
// kind directly. The return after the switch covers values outside the listed enumerators.
ClosedKind KindOfRule(Rule rule) {
    switch (rule) {
        case Rule::Ok:
            return ClosedKind::None;
        case Rule::ClassRestricted:
        case Rule::SubjectRestricted:
        case Rule::TeacherRestricted:
        case Rule::VenueRestricted:
            return ClosedKind::Restriction;
        case Rule::BlockCrossesPart:
        case Rule::OutsideConsecutiveRange:
        case Rule::NextToSameLesson:
            return ClosedKind::Block;
        case Rule::GroupWindow:
        case Rule::PartnerWindow:
            return ClosedKind::Linked;
        case Rule::ProgressWindow:
            return ClosedKind::Progress;
        case Rule::ClassBusy:
            return ClosedKind::Class;
        case Rule::TeacherBusy:
        case Rule::CrossGrade:
        case Rule::OtherSubject:
            return ClosedKind::Teacher;
        case Rule::TeacherExcluded:
            return ClosedKind::Exclusion;
        case Rule::VenueFull:
        case Rule::VenueAdjustConflict:
            return ClosedKind::Venue;
    }
    return ClosedKind::None;
}

std::string KindMark(ClosedKind kind) {
    switch (kind) {
        case ClosedKind::None:
            return {};
        case ClosedKind::Restriction:
            return "×";
        case ClosedKind::Teacher:
            return "师";
        case ClosedKind::Exclusion:
            return "斥";
        case ClosedKind::Venue:
            return "场";
        case ClosedKind::Block:
            return "连";
        case ClosedKind::Progress:
            return "进";
        case ClosedKind::Segment:
            return "满";
        case ClosedKind::Linked:
            return "合";
        case ClosedKind::Class:
            return "班";
    }
    return {};
}

std::string MapDayName(int day) {
    // Days 2 to 8 map to the seven names. Any other number falls back to "第N天" with N = day - 1,
    // so day 9 reads "第8天".
    static const std::array<const char*, 7> kDays = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    return day >= 2 && day <= 8 ? kDays[static_cast<std::size_t>(day - 2)]
                                : "第" + std::to_string(day - 1) + "天";
}

bool BlockerMovable(const WorkingSet& ws, const BlockingLesson& blocker) {
    // Movable only when the blocker spans one period (blockLength 0 or 1) and PlanRowOfLesson
    // finds a non-zero plan row for it.
    return blocker.lesson.blockLength <= 1 && PlanRowOfLesson(ws, blocker.klass, blocker.lesson) != 0;
}

namespace {

// A lesson moved on the map: where it stood, taken out of the grid the map is built on.
struct Origin {
    int day = 0;
    int period = 0;
    // Set when the lesson's manual flag is 0, and passed on to ItemJudge::MovedFrom.
    bool automatic = false;
};

LessonMap BuildMap(const WorkingSet& ws, const RankingLookups& lookups, const ScheduleSettings& settings,
                   WorkItem item, const Origin* origin);

}  // namespace

LessonMap BuildLessonMap(const WorkingSet& ws, const RankingLookups& lookups,
                         const ScheduleSettings& settings, WorkItem item) {
    // No origin: the lesson is not yet in the grid, so no judge is told where it came from.
    return BuildMap(ws, lookups, settings, item, nullptr);
}

namespace {

LessonMap BuildMap(const WorkingSet& ws, const RankingLookups& lookups, const ScheduleSettings& settings,
                   WorkItem item, const Origin* origin) {
    LessonMap map;
    map.item = item;
    // item.planRow is 1-based and must lie in 1..plan.size(); it is not checked here.
    const PlanRow& row = ws.plan[static_cast<std::size_t>(item.planRow - 1)];
    map.klass = row.klass;
    map.days = ws.format.DayCount();
    map.periods = ws.format.PeriodCount();
    // Day-major layout, the same as LessonMap::At: index (day - 2) * periods + (period - 1).
    map.cells.resize(static_cast<std::size_t>(map.days * map.periods));

    // Segments that SegmentClosedWhy rejects keep a null judge. open[] is checked before every
    // dereference below, so a null judge is never used.
    std::array<std::unique_ptr<ItemJudge>, 3> judges;  // built for the segments with lessons left
    std::array<bool, 3> open{};
    for (int s = 0; s < 3; ++s)
        if (SegmentClosedWhy(row, s).empty()) {
            open[static_cast<std::size_t>(s)] = true;
            judges[static_cast<std::size_t>(s)] = std::make_unique<ItemJudge>(ws, lookups, settings, item, s);
            // Only the judge of the segment holding the origin period is told where the lesson was
            // taken from.
            if (origin && SegmentOfPeriod(ws, origin->period).segment == s)
                judges[static_cast<std::size_t>(s)]->MovedFrom(origin->day, origin->period,
                                                               origin->automatic);
        }
    // A per-period segment table, computed once rather than once per day; index 0 stays unused at
    // -1.
    std::vector<int> segmentOf(static_cast<std::size_t>(map.periods + 1), -1);
    for (int p = 1; p <= map.periods; ++p)
        segmentOf[static_cast<std::size_t>(p)] = SegmentOfPeriod(ws, p).segment;

    for (int d = 2; d < 2 + map.days; ++d)
        for (int p = 1; p <= map.periods; ++p) {
            MapCell& cell = map.cells[static_cast<std::size_t>((d - 2) * map.periods + (p - 1))];
            cell.day = d;
            cell.period = p;
            const int seg = segmentOf[static_cast<std::size_t>(p)];
            // Periods in no segment, or in a segment with nothing left to place, close with kind
            // Segment and rule Ok.
            if (seg < 0 || !open[static_cast<std::size_t>(seg)]) {
                cell.state = MapState::Closed;
                cell.kind = ClosedKind::Segment;
                continue;
            }
            const ItemJudge& judge = *judges[static_cast<std::size_t>(seg)];
            // Collect, which also lists the blockers, runs only when Judge refuses the cell.
            const Rule verdict = judge.Judge(d, p);
            if (verdict == Rule::Ok) {
                cell.state = MapState::Free;
                continue;
            }
            cell.rule = judge.Collect(d, p, cell.blockers);
            KeepDistinct(cell.blockers);
            cell.kind = KindOfRule(cell.rule);
            // A fixed rule cannot be lifted by moving lessons, so the cell closes even when
            // blockers were listed.
            if (RuleIsFixed(cell.rule)) {
                cell.state = MapState::Closed;
                continue;
            }
            const auto stuck = std::find_if(cell.blockers.begin(), cell.blockers.end(),
                                            [&](const BlockingLesson& b) { return !BlockerMovable(ws, b); });
            // Every blocker must be movable, and there must be at least one. A non-fixed rule with
            // no blockers leaves nothing to move, so it stays Closed under Collect's rule.
            // AfterMoving cells carry kind None, so no mark is drawn in them.
            if (stuck == cell.blockers.end() && !cell.blockers.empty()) {
                cell.state = MapState::AfterMoving;
                cell.kind = ClosedKind::None;
            } else {
                cell.state = MapState::Closed;
                if (stuck != cell.blockers.end()) {
                    // The stuck blocker's own rule replaces Collect's rule, so the mark names what
                    // actually keeps the cell shut.
                    cell.rule = stuck->rule;
                    cell.kind = KindOfRule(stuck->rule);
                }
            }
        }
    return map;
}

}  // namespace

std::optional<LessonMap> BuildLessonMapOfPlaced(const WorkingSet& ws, const ScheduleSettings& settings,
                                                int klass, int day, int period) {
    // nullopt unless the cell exists and holds an entry with a subject that belongs to a plan row;
    // the first such entry is taken.
    if (!ws.grid.Contains(day, period, klass)) return std::nullopt;
    const KBCell& cell = ws.grid.Cell(day, period, klass);
    const auto entry = std::find_if(cell.begin(), cell.end(), [&](const LessonEntry& e) {
        return e.subject > 0 && PlanRowOfLesson(ws, klass, e) != 0;
    });
    if (entry == cell.end()) return std::nullopt;
    // Copied because the entry in `without` is withdrawn below.
    const LessonEntry lesson = *entry;
    const int planRow = PlanRowOfLesson(ws, klass, lesson);
    const int length = std::max(1, lesson.blockLength);
    // blockPos is clamped to 1..length, giving the block's first period. Period 5 at position 2 of
    // a 3-period block gives first 4, and the block spans 4..6.
    const int first = period - (std::clamp(lesson.blockPos, 1, length) - 1);

    // The lesson's own cells must not block it: judge on a copy without its block.
    WorkingSet without = ws;
    for (int p = first; p < first + length; ++p) {
        if (!without.grid.Contains(day, p, klass)) continue;
        const KBCell& c = without.grid.Cell(day, p, klass);
        // Matched by subject and teacher only; in each period of the block, the first matching
        // entry is withdrawn.
        const auto same = std::find_if(c.begin(), c.end(), [&](const LessonEntry& e) {
            return e.subject == lesson.subject && e.teacher == lesson.teacher;
        });
        if (same == c.end()) continue;
        WithdrawLesson(without, UndoLesson{day, p, klass, *same});
    }
    // Lookups are built from the copy, so they do not count the withdrawn lesson.
    const RankingLookups lookups(without);
    const Origin origin{day, first, lesson.manual == 0};
    // The item has the block's full length, so the map judges a block of the same size.
    return BuildMap(without, lookups, settings, WorkItem{planRow, length}, &origin);
}

std::string MapCellText(const WorkingSet& ws, const MapCell& cell) {
    if (cell.state == MapState::Free) return "可以排在" + At(cell.day, cell.period);
    if (cell.kind == ClosedKind::Segment) return "不能排：该课程在本时段没有待排的课时（未计划或已排满）";
    std::string s = cell.state == MapState::AfterMoving
                        ? "移走" + std::to_string(cell.Moves()) + "节课后可排（" + RuleText(cell.rule) + "）"
                        : "不能排：" + RuleText(cell.rule);
    if (cell.blockers.empty()) return s;
    s += "；挡路的课：";
    for (std::size_t i = 0; i < cell.blockers.size(); ++i) {
        const BlockingLesson& b = cell.blockers[i];
        if (i > 0) s += "、";
        s += LessonWords(ws, b.klass, b.lesson) + " " + At(b.day, b.period);
        // The reason a blocker cannot move is added only in Closed cells. A block of several
        // periods gets the block note; any other immovable blocker gets the not-in-plan note.
        if (cell.state == MapState::Closed && !BlockerMovable(ws, b))
            s += b.lesson.blockLength > 1 ? "（连堂，不能单独移动）" : "（不属于教学计划）";
    }
    return s;
}

// ---- Placing after moving the lessons in the way ------------------------------------------------

namespace {

// Reverses what has been done so far (placed lessons out, taken-out lessons back).
void RollBack(WorkingSet& ws, const UndoRecord& done) {
    // Placed lessons come out first, newest first, so the withdrawn lessons then go back, also
    // newest first, into cells that are free again.
    for (auto it = done.placed.rbegin(); it != done.placed.rend(); ++it) WithdrawLesson(ws, *it);
    for (auto it = done.lessons.rbegin(); it != done.lessons.rend(); ++it) ReapplyLesson(ws, *it);
}

// Every refusal goes through here, so the WorkingSet ends as it began; ok stays false and the
// record is not returned.
MovePlacement Refuse(WorkingSet& ws, const UndoRecord& done, std::string reason) {
    RollBack(ws, done);
    MovePlacement out;
    out.reason = std::move(reason);
    return out;
}

}  // namespace

MovePlacement PlaceMovingBlockers(WorkingSet& ws, const RankingLookups& lookups,
                                  const ScheduleSettings& settings, int planRow, int day, int period) {
    MovePlacement result;
    UndoRecord done;
    done.kind = UndoKind::Move;
    // The day and period are checked against class 1's column of the grid.
    if (planRow < 1 || planRow > static_cast<int>(ws.plan.size()) || !ws.grid.Contains(day, period, 1))
        return Refuse(ws, done, "没有这节课或这个位置");
    const PlanRow row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    const int segment = SegmentOfPeriod(ws, period).segment;
    if (const std::string why = SegmentClosedWhy(row, segment); !why.empty()) return Refuse(ws, done, why);

    std::vector<BlockingLesson> blockers;
    {
        // Scoped so that this judge, built on the grid before any withdrawal, is gone before the
        // grid changes.
        const ItemJudge judge(ws, lookups, settings, WorkItem{planRow, 1}, segment);
        const Rule rule = judge.Collect(day, period, blockers);
        // A free cell needs nothing moved, so any blockers Collect listed are dropped.
        if (rule == Rule::Ok) blockers.clear();
        // A fixed rule refuses before anything has changed; the rollback of an empty record does
        // nothing.
        if (RuleIsFixed(rule)) return Refuse(ws, done, RuleText(rule));
    }
    KeepDistinct(blockers);
    for (const BlockingLesson& b : blockers)
        if (!BlockerMovable(ws, b))
            return Refuse(
                ws, done,
                LessonWords(ws, b.klass, b.lesson) + " " + At(b.day, b.period) +
                    (b.lesson.blockLength > 1 ? "是连堂课，不能单独移动" : "不属于教学计划，不能移动"));

    // Take every blocker out first, so that the lesson's own position is judged with all of them gone.
    for (const BlockingLesson& b : blockers) {
        const UndoLesson out{b.day, b.period, b.klass, b.lesson};
        WithdrawLesson(ws, out);
        done.lessons.push_back(out);
    }
    {
        // A new judge on the changed grid. The cell can still be shut by a rule that no withdrawn
        // lesson caused.
        const ItemJudge judge(ws, lookups, settings, WorkItem{planRow, 1}, segment);
        if (const Rule rule = judge.Judge(day, period); rule != Rule::Ok)
            return Refuse(ws, done, "移走挡路的课后仍不能排：" + RuleText(rule));
    }
    // PlaceHandLesson returns the undo entry of the lesson it placed, so RollBack can withdraw it.
    done.placed.push_back(PlaceHandLesson(ws, planRow, day, period));

    // Each blocker to the best position its own judgement leaves, one after the other, so that
    // they do not meet each other either. A fixed seed: the same request moves the same way.
    std::mt19937 rng(20240601u);
    CandidateScratch scratch;
    std::vector<CandidateRow> candidates;
    for (const BlockingLesson& b : blockers) {
        // Each blocker is re-homed within its own plan row and segment, judged on a grid that
        // already holds the new lesson and the blockers moved before it.
        const int blockerRow = PlanRowOfLesson(ws, b.klass, b.lesson);
        const int blockerSegment = SegmentOfPeriod(ws, b.period).segment;
        // scratch and candidates are reused across blockers and refilled on each call.
        BuildCandidates(ws, lookups, settings, WorkItem{blockerRow, 1}, blockerSegment, rng, scratch,
                        candidates);
        if (candidates.empty())
            return Refuse(
                ws, done,
                LessonWords(ws, b.klass, b.lesson) + " " + At(b.day, b.period) + "没有别的位置可去");
        // The first candidate BuildCandidates returns becomes the blocker's new cell.
        const UndoLesson moved{candidates.front().Day(), candidates.front().Period(), b.klass, b.lesson};
        ReapplyLesson(ws, moved);
        done.placed.push_back(moved);
    }
    result.ok = true;
    // One undo step: the withdrawn blockers in lessons, and the new lesson plus the blockers' new
    // places in placed.
    result.record = std::move(done);
    return result;
}

}  // namespace kelvora
