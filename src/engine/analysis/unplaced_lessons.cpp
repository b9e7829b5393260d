/*
 * Lists the plan rows whose placed lessons fall short of the plan in a segment, and turns each
 * shortfall into a title and a reason text. FindPlanGaps compares each row's executed and planned
 * counters per segment. When reasons are asked for, it also builds the row's lesson map and sorts
 * that segment's cells into free, free after moving, or closed per rule. PlanGapTitle and
 * PlanGapReason only format a finished PlanGap.
 */
#include "engine/analysis/unplaced_lessons.h"

#include <algorithm>
#include <map>

namespace kelvora {

namespace {

// An unknown segment number yields an empty string, so the title then keeps only the spaces around
// it.
const char* SegmentWords(int segment) {
    switch (segment) {
        case kSegEarly:
            return "早自习";
        case kSegMain:
            return "上下午";
        case kSegEvening:
            return "晚自习";
        default:
            return "";
    }
}

}  // namespace

std::vector<PlanGap> FindPlanGaps(const WorkingSet& ws, const ScheduleSettings& settings, bool withReasons) {
    std::vector<PlanGap> gaps;
    for (int r = 1; r <= static_cast<int>(ws.plan.size()); ++r) {
        const PlanRow& row = ws.plan[static_cast<std::size_t>(r - 1)];
        for (int s = kSegEarly; s <= kSegEvening; ++s) {
            const auto si = static_cast<std::size_t>(s);
            // Only shortfalls are listed; a row with more executed than planned lessons yields no
            // gap.
            if (row.executed[si] < row.planned[si])
                gaps.push_back({r, s, row.planned[si] - row.executed[si], 0, 0, {}});
        }
    }
    // Without reasons, or with no gaps, no lookups or maps are built, so this path stays O(plan
    // rows).
    if (!withReasons || gaps.empty()) return gaps;
    const RankingLookups lookups(ws);
    int lastRow = 0;
    LessonMap map;
    for (PlanGap& gap : gaps) {
        // Gaps come in plan order, so one row's segments sit next to each other and its map is
        // built once and reused for each of them.
        if (gap.planRow != lastRow) {
            map = BuildLessonMap(ws, lookups, settings, WorkItem{gap.planRow, 1});
            lastRow = gap.planRow;
        }
        std::map<Rule, int> closed;
        for (const MapCell& cell : map.cells) {
            if (ws.format.SegmentOf(cell.period) != gap.segment) continue;
            if (cell.state == MapState::Free)
                ++gap.free;
            else if (cell.state == MapState::AfterMoving)
                ++gap.afterMoving;
            else if (cell.kind != ClosedKind::Segment)
                ++closed[cell.rule];
        }
        // The std::map yields rules in key order, and the stable sort by count keeps that order
        // among ties: counts {A:4, B:12, C:4} give B, A, C.
        gap.closedBy.assign(closed.begin(), closed.end());
        std::stable_sort(gap.closedBy.begin(), gap.closedBy.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }
    return gaps;
}

std::string PlanGapTitle(const WorkingSet& ws, const PlanGap& gap) {
    const PlanRow& row = ws.plan[static_cast<std::size_t>(gap.planRow - 1)];
    std::string s;
    if (row.klass >= 1 && row.klass <= static_cast<int>(ws.classes.size()))
        s += ws.Class(row.klass).name + " ";
    if (row.subject >= 1 && row.subject <= static_cast<int>(ws.subjects.size()))
        s += ws.Subject(row.subject).name;
    if (row.teacher >= 1 && row.teacher <= static_cast<int>(ws.teachers.size()))
        s += "（" + ws.Teacher(row.teacher).name + "）";
    return s + " " + SegmentWords(gap.segment) + " 缺" + std::to_string(gap.missing) + "节";
}

std::string PlanGapReason(const PlanGap& gap) {
    std::string s;
    if (gap.free > 0) s += "可直接排" + std::to_string(gap.free) + "处；";
    if (gap.afterMoving > 0) s += "移课后可排" + std::to_string(gap.afterMoving) + "处；";
    if (gap.free == 0 && gap.afterMoving == 0) s += "没有可排的位置：";
    for (std::size_t i = 0; i < gap.closedBy.size(); ++i) {
        if (i > 0) s += "，";
        s += RuleText(gap.closedBy[i].first) + " " + std::to_string(gap.closedBy[i].second) + "处";
    }
    // Drops the separator left after the last count when no rule follows, so "可直接排3处；" becomes
    // "可直接排3处".
    if (!s.empty() && s.ends_with("；")) s.resize(s.size() - std::string("；").size());
    return s;
}

}  // namespace kelvora
