/*
 * Repairs an incomplete segment by moving its work items in units. Items of plan rows that must
 * meet at the same times are bundled into one unit. A unit goes to the position whose blocking
 * units weigh least, and those blockers are ejected and queued again. A tabu memory and a short
 * protection of recently placed units keep the search from undoing its own moves. BuildUnits runs
 * once at construction. Run hands the current positions over, then loops until every unit is in or
 * a step limit or patience runs out, and falls back to the best state seen. Explain reads the grid
 * left behind to say why the remaining units do not fit.
 */
#include "engine/search/segment_repair.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <numeric>

namespace kelvora {

namespace {

// Disjoint sets over plan rows.
struct RowSets {
    // parent[x] == x marks a root. Entries are indexed by plan row number; index 0 is never used.
    std::vector<int> parent;
    explicit RowSets(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Path halving: each visited row is pointed at its grandparent, which keeps later finds short.
    int Find(int x) {
        while (parent[static_cast<std::size_t>(x)] != x) {
            parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
            x = parent[static_cast<std::size_t>(x)];
        }
        return x;
    }
    // The root of a becomes a child of the root of b. Joining two rows that are already in one set
    // changes nothing.
    void Join(int a, int b) { parent[static_cast<std::size_t>(Find(a))] = Find(b); }
};

constexpr std::uint64_t kProtectSteps = 3;  // a unit placed this recently is not taken out again

}  // namespace

SegmentRepair::SegmentRepair(SegmentPlacer& placer, const ScheduleSettings& settings,
                             const std::vector<WorkItem>& items, std::mt19937& rng)
    : m_placer(placer),
      m_ws(placer.Ws()),
      m_settings(settings),
      m_items(items),
      m_rng(rng),
      m_range(placer.Range()) {
    // These are the day and period counts of the segment's range. An inverted period range gives 0
    // periods rather than a negative count.
    m_days = m_range.lastDay - m_range.firstDay + 1;
    m_periods = std::max(0, m_range.lastPeriod - m_range.firstPeriod + 1);
    BuildUnits();
    // The subject and teacher of each item's row are kept here so that OwnerUnit can match owners
    // held beyond the inline slots without going back to the plan.
    m_itemLesson.resize(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const PlanRow& row = m_ws.plan[static_cast<std::size_t>(m_items[i].planRow - 1)];
        m_itemLesson[i] = {row.subject, row.teacher};
    }
}

void SegmentRepair::BuildUnits() {
    const WorkingSet& ws = m_ws;
    // Plan rows are numbered from 1, so tables indexed by row have one entry more than the plan.
    const std::size_t rows = ws.plan.size() + 1;
    // Items of each plan row by block length, in list order: runs of the items sorted by (row,
    // length). A run is also the slot of the static rules its items share.
    std::vector<int> byRun(m_items.size());
    std::iota(byRun.begin(), byRun.end(), 0);
    std::stable_sort(byRun.begin(), byRun.end(), [&](int a, int b) {
        const WorkItem& x = m_items[static_cast<std::size_t>(a)];
        const WorkItem& y = m_items[static_cast<std::size_t>(b)];
        return std::pair(x.planRow, x.length) < std::pair(y.planRow, y.length);
    });
    struct Run {
        int row = 0;
        int length = 0;
        std::span<const int> items;
    };
    std::vector<Run> runs;
    // An item's static slot is the index of its run, so all items of one row and length share one
    // cached table of static rules in m_static.
    m_staticSlot.resize(m_items.size());
    for (std::size_t k = 0; k < byRun.size();) {
        const WorkItem& first = m_items[static_cast<std::size_t>(byRun[k])];
        std::size_t end = k;
        // A run ends at the first item whose row or length differs. Runs come out in (row, length)
        // order, which the binary search in runsOfRow relies on.
        while (end < byRun.size() && m_items[static_cast<std::size_t>(byRun[end])].planRow == first.planRow &&
               m_items[static_cast<std::size_t>(byRun[end])].length == first.length) {
            m_staticSlot[static_cast<std::size_t>(byRun[end])] = static_cast<int>(runs.size());
            ++end;
        }
        runs.push_back({first.planRow, first.length, std::span<const int>(byRun).subspan(k, end - k)});
        k = end;
    }
    m_static.resize(runs.size());
    // Returns the runs of one row, one per block length, found by binary search on the row.
    auto runsOfRow = [&](int row) {
        const auto from = std::lower_bound(runs.begin(), runs.end(), row,
                                           [](const Run& run, int r) { return run.row < r; });
        auto to = from;
        while (to != runs.end() && to->row == row) ++to;
        return std::span<const Run>(from, to);
    };
    std::vector<std::uint8_t> inList(rows, 0);
    // Marks the rows that have at least one item in this work list.
    for (const WorkItem& item : m_items) inList[static_cast<std::size_t>(item.planRow)] = 1;
    // The plan rows of each class, in row order, so that finding a row's partners or group mates
    // looks at its class's rows only.
    std::vector<int> byClass(ws.plan.size());
    std::iota(byClass.begin(), byClass.end(), 0);
    // The stable sort groups plan indices by class and keeps row order within a class.
    std::stable_sort(byClass.begin(), byClass.end(), [&](int a, int b) {
        return ws.plan[static_cast<std::size_t>(a)].klass < ws.plan[static_cast<std::size_t>(b)].klass;
    });
    // Returns 0-based plan indices; callers add 1 to get a row number.
    auto rowsOfClass = [&](int klass) {
        const auto from = std::lower_bound(byClass.begin(), byClass.end(), klass, [&](int o, int k) {
            return ws.plan[static_cast<std::size_t>(o)].klass < k;
        });
        auto to = from;
        while (to != byClass.end() && ws.plan[static_cast<std::size_t>(*to)].klass == klass) ++to;
        return std::span<const int>(from, to);
    };
    // Rows that must meet at the same times: partners (one class and subject, two teachers) and the
    // rows of a combined-class group. A linked row without work in this list holds its lessons
    // fixed, so its partners keep judging the window instead of moving with it.
    RowSets sets(rows);
    std::vector<std::uint8_t> external(rows, 0);
    // Only a, the row being examined, is marked external. The outside row has no items and
    // therefore no unit.
    auto link = [&](int a, int b) {
        if (!inList[static_cast<std::size_t>(b)])
            external[static_cast<std::size_t>(a)] = 1;
        else
            sets.Join(a, b);
    };
    for (int r = 1; r < static_cast<int>(rows); ++r) {
        if (!inList[static_cast<std::size_t>(r)]) continue;
        const PlanRow& row = ws.plan[static_cast<std::size_t>(r - 1)];
        const auto& facts = m_placer.Lookups().Row(r);
        // Partners are the other rows of the same class and subject with a different teacher. The
        // teacher test also leaves out the row itself.
        if (facts.partner)
            for (const int o : rowsOfClass(row.klass)) {
                const PlanRow& other = ws.plan[static_cast<std::size_t>(o)];
                if (other.subject == row.subject && other.teacher != row.teacher) link(r, o + 1);
            }
        // Group mates: for each combined entry of the row's group in another class, the rows of
        // that class with the entry's subject and teacher.
        if (facts.group.found)
            for (const CombinedRow& c : ws.combined) {
                if (c.group != facts.group.group || c.klass == row.klass) continue;
                for (const int o : rowsOfClass(c.klass)) {
                    const PlanRow& other = ws.plan[static_cast<std::size_t>(o)];
                    if (other.subject == c.subject && other.teacher == c.teacher) link(r, o + 1);
                }
            }
    }
    // Components of linked rows (by root, rows ascending), each row's items by length.
    std::vector<std::pair<int, int>> rowsOfSet;
    for (int r = 1; r < static_cast<int>(rows); ++r)
        if (inList[static_cast<std::size_t>(r)]) rowsOfSet.emplace_back(sets.Find(r), r);
    // Sorting by (root, row) brings each component's rows together, in ascending order.
    std::sort(rowsOfSet.begin(), rowsOfSet.end());

    m_unitOf.assign(m_items.size(), -1);
    // members holds item indices. m_unitOf is set here and set again after the units are reordered
    // below.
    auto addUnit = [&](std::vector<int> members, bool windows) {
        for (int m : members) m_unitOf[static_cast<std::size_t>(m)] = static_cast<int>(m_units.size());
        m_units.push_back(Unit{std::move(members), windows});
    };
    m_units.reserve(m_items.size());
    std::vector<int> memberRows;
    for (std::size_t k = 0; k < rowsOfSet.size();) {
        memberRows.clear();
        std::size_t end = k;
        for (; end < rowsOfSet.size() && rowsOfSet[end].first == rowsOfSet[k].first; ++end)
            memberRows.push_back(rowsOfSet[end].second);
        k = end;
        bool anyExternal = false;
        for (int r : memberRows) anyExternal = anyExternal || external[static_cast<std::size_t>(r)];
        // A row linked to nothing: each of its items becomes a unit of its own, with the windows
        // judged.
        if (memberRows.size() == 1) {
            for (const Run& run : runsOfRow(memberRows.front()))
                for (int i : run.items) addUnit({i}, true);
            continue;
        }
        // Each member row contributes at most one run per length, because runs are split by row
        // and length.
        std::map<int, std::vector<std::span<const int>>> byLength;
        for (int r : memberRows)
            for (const Run& run : runsOfRow(r)) byLength[run.length].push_back(run.items);
        for (const auto& [length, lists] : byLength) {
            (void)length;
            // Items of a length are bundled only when every row of the set has that length, and
            // the shortest run then limits the bundles. Example: rows with three and two
            // single-period items give two bundles of two items, and one item is left on its own.
            std::size_t common = lists.size() == memberRows.size() ? std::numeric_limits<std::size_t>::max() : 0;
            for (const auto& list : lists) common = std::min(common, list.size());
            for (std::size_t j = 0; j < common; ++j) {
                std::vector<int> members;
                for (const auto& list : lists) members.push_back(list[j]);
                // A bundle judges the windows only when some row of its set is linked to a row
                // outside the list.
                addUnit(std::move(members), anyExternal);
            }
            for (const auto& list : lists)
                for (std::size_t j = common; j < list.size(); ++j) addUnit({list[j]}, true);
        }
    }
    // Units in the order of the work list (their first member).
    std::vector<int> order(m_units.size());
    std::iota(order.begin(), order.end(), 0);
    auto first = [&](int u) {
        const auto& m = m_units[static_cast<std::size_t>(u)].members;
        return *std::min_element(m.begin(), m.end());
    };
    // Units are sorted by their smallest item index, so they are tried in work-list order.
    // m_unitOf is rebuilt below for the new unit indices.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return first(a) < first(b); });
    std::vector<Unit> sorted;
    sorted.reserve(m_units.size());
    for (int u : order) sorted.push_back(std::move(m_units[static_cast<std::size_t>(u)]));
    m_units = std::move(sorted);
    for (std::size_t u = 0; u < m_units.size(); ++u)
        for (int m : m_units[u].members) m_unitOf[static_cast<std::size_t>(m)] = static_cast<int>(u);
    m_weight.assign(m_units.size(), 0);
    // Each member counts one plus its length. A unit of two double-period items weighs 2 × (1 + 2)
    // = 6, so moving larger and longer units costs more.
    for (std::size_t u = 0; u < m_units.size(); ++u)
        for (int m : m_units[u].members) m_weight[u] += 1 + m_items[static_cast<std::size_t>(m)].length;
}

void SegmentRepair::Handover(std::vector<ItemPosition>& positions) {
    // Items of one row and length are interchangeable: give each unit a position that all its
    // members hold, and take out the placements that no unit can keep.
    m_pos.assign(m_items.size(), ItemPosition{});
    std::map<std::pair<int, int>, std::vector<ItemPosition>> placedOf;  // (row, length) -> positions
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (positions[i].Placed()) placedOf[{m_items[i].planRow, m_items[i].length}].push_back(positions[i]);
    for (auto& [key, list] : placedOf)
        std::sort(list.begin(), list.end(), [](const ItemPosition& a, const ItemPosition& b) {
            return std::pair(a.day, a.period) < std::pair(b.day, b.period);
        });
    auto take = [&](int item, const ItemPosition at) {  // by value: `at` may live in the list
        auto& list = placedOf[{m_items[static_cast<std::size_t>(item)].planRow, m_items[static_cast<std::size_t>(item)].length}];
        const auto it = std::find(list.begin(), list.end(), at);
        // A miss means the position has already been handed out in that row and length, so no
        // position is given to two items.
        if (it == list.end()) return false;
        list.erase(it);
        m_pos[static_cast<std::size_t>(item)] = at;
        return true;
    };
    // Units of several members: positions every member's row holds.
    for (const Unit& unit : m_units) {
        if (unit.members.size() < 2) continue;
        const WorkItem lead = m_items[static_cast<std::size_t>(unit.members.front())];
        // The loop runs over a copy because take erases from these lists. All members take the
        // first position, in week order, that every member's row and length holds. A bundle with
        // no such position stays unplaced.
        for (const ItemPosition& at : std::vector<ItemPosition>(placedOf[{lead.planRow, lead.length}])) {
            bool everyone = true;
            for (int m : unit.members) {
                const auto& list = placedOf[{m_items[static_cast<std::size_t>(m)].planRow, m_items[static_cast<std::size_t>(m)].length}];
                everyone = everyone && std::find(list.begin(), list.end(), at) != list.end();
            }
            if (!everyone) continue;
            for (int m : unit.members) take(m, at);
            break;
        }
    }
    for (const Unit& unit : m_units) {
        if (unit.members.size() != 1) continue;
        const int m = unit.members.front();
        auto& list = placedOf[{m_items[static_cast<std::size_t>(m)].planRow, m_items[static_cast<std::size_t>(m)].length}];
        // A single item takes the earliest position still free for its row and length.
        if (!list.empty()) take(m, list.front());
    }
    // Whatever is left has no unit to belong to.
    for (auto& [key, list] : placedOf)
        for (const ItemPosition& at : list) m_placer.Withdraw(WorkItem{key.first, key.second}, at.day, at.period);

    // The owners table is indexed by CellKey and sized by the key of class count + 1. It is
    // rebuilt from m_pos so that it matches the grid after the withdrawals.
    const std::size_t cells = CellKey(static_cast<int>(m_ws.classes.size()) + 1, 0, 0);
    m_owners.assign(cells, {});
    m_ownersBeyond.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (!m_pos[i].Placed()) continue;
        const int klass = m_ws.plan[static_cast<std::size_t>(m_items[i].planRow - 1)].klass;
        for (int p = m_pos[i].period; p < m_pos[i].period + m_items[i].length; ++p)
            AddOwner(CellKey(klass, m_pos[i].day, p), static_cast<int>(i));
    }
    // Items whose placement was dropped come back unplaced, so the caller's list matches the grid.
    positions = m_pos;
}

// Puts every member in without judging them. Restore uses it to reinstate positions that held
// together earlier.
void SegmentRepair::PlaceUnit(int unit, int day, int period) {
    for (int m : m_units[static_cast<std::size_t>(unit)].members) {
        const WorkItem item = m_items[static_cast<std::size_t>(m)];
        m_placer.Place(item, day, period);
        SetPosition(m, {day, period});
        const int klass = m_ws.plan[static_cast<std::size_t>(item.planRow - 1)].klass;
        for (int p = period; p < period + item.length; ++p) AddOwner(CellKey(klass, day, p), m);
    }
    // Records the step of placement; CheapestPositions reads it to protect units placed recently.
    m_placedAt[static_cast<std::size_t>(unit)] = m_steps;
}

bool SegmentRepair::PlaceUnitChecked(int unit, int day, int period) {
    const Unit& u = m_units[static_cast<std::size_t>(unit)];
    for (std::size_t i = 0; i < u.members.size(); ++i) {
        const int m = u.members[i];
        const WorkItem item = m_items[static_cast<std::size_t>(m)];
        const ItemJudge judge(m_ws, m_placer.Lookups(), m_settings, item, m_placer.Segment(), u.linkedWindows);
        // A member can be refused because of members placed just before it. WithdrawUnit then
        // takes out only those already in, since it skips members that are unplaced.
        if (judge.Judge(day, period) != Rule::Ok) {
            WithdrawUnit(unit);
            return false;
        }
        m_placer.Place(item, day, period);
        SetPosition(m, {day, period});
        const int klass = m_ws.plan[static_cast<std::size_t>(item.planRow - 1)].klass;
        for (int p = period; p < period + item.length; ++p) AddOwner(CellKey(klass, day, p), m);
    }
    m_placedAt[static_cast<std::size_t>(unit)] = m_steps;
    return true;
}

// Takes out the placed members and clears their owners and positions. Unplaced members are left
// alone, so a half-placed unit is handled too.
void SegmentRepair::WithdrawUnit(int unit) {
    for (int m : m_units[static_cast<std::size_t>(unit)].members) {
        const ItemPosition at = m_pos[static_cast<std::size_t>(m)];
        if (!at.Placed()) continue;
        const WorkItem item = m_items[static_cast<std::size_t>(m)];
        m_placer.Withdraw(item, at.day, at.period);
        const int klass = m_ws.plan[static_cast<std::size_t>(item.planRow - 1)].klass;
        for (int p = at.period; p < at.period + item.length; ++p) RemoveOwner(CellKey(klass, at.day, p), m);
        SetPosition(m, {});
    }
}

// Returns -1 when the repair cannot move the lesson: it was placed by hand, its class lies outside
// 1..n, or no item of the list owns it in that cell.
int SegmentRepair::OwnerUnit(const BlockingLesson& lesson) const {
    if (lesson.lesson.manual != 0) return -1;
    if (lesson.klass < 1 || lesson.klass > static_cast<int>(m_ws.classes.size())) return -1;
    const std::size_t cell = CellKey(lesson.klass, lesson.day, lesson.period);
    const CellOwners& owners = m_owners[cell];
    // Owners beyond the inline slots are looked up in m_ownersBeyond, and only when count says
    // there are some.
    const int inSlot = std::min(owners.count, static_cast<int>(owners.near.size()));
    for (int k = 0; k < inSlot; ++k) {
        const OwnerSlot& own = owners.near[static_cast<std::size_t>(k)];
        if (own.subject == lesson.lesson.subject && own.teacher == lesson.lesson.teacher)
            return m_unitOf[static_cast<std::size_t>(own.item)];
    }
    if (owners.count > inSlot)
        for (int i : m_ownersBeyond.at(cell)) {
            const ItemLesson& own = m_itemLesson[static_cast<std::size_t>(i)];
            if (own.subject == lesson.lesson.subject && own.teacher == lesson.lesson.teacher)
                return m_unitOf[static_cast<std::size_t>(i)];
        }
    return -1;
}

// A cell's first near.size() owners are kept inline together with their subject and teacher.
// Further owners go to the overflow map, and count covers both.
void SegmentRepair::AddOwner(std::size_t cell, int item) {
    CellOwners& owners = m_owners[cell];
    if (owners.count < static_cast<int>(owners.near.size())) {
        const ItemLesson& lesson = m_itemLesson[static_cast<std::size_t>(item)];
        owners.near[static_cast<std::size_t>(owners.count)] = {item, lesson.subject, lesson.teacher};
    } else {
        m_ownersBeyond[cell].push_back(item);
    }
    ++owners.count;
}

void SegmentRepair::RemoveOwner(std::size_t cell, int item) {
    // Every occurrence goes and the others keep their order: the list is gathered, filtered and
    // laid out again (a cell holds two or three items).
    CellOwners& owners = m_owners[cell];
    // Eight entries on the stack cover the usual case; a longer list falls back to the vector.
    std::array<int, 8> inlineList{};
    std::vector<int> longList;
    const int inSlot = std::min(owners.count, static_cast<int>(owners.near.size()));
    bool found = false;
    for (int k = 0; k < inSlot && !found; ++k) found = owners.near[static_cast<std::size_t>(k)].item == item;
    const auto beyond = m_ownersBeyond.find(cell);
    if (beyond != m_ownersBeyond.end() && !found)
        found = std::find(beyond->second.begin(), beyond->second.end(), item) != beyond->second.end();
    // An item that is not listed leaves the cell unchanged, so removing an owner twice has no
    // effect.
    if (!found) return;
    const std::size_t total = static_cast<std::size_t>(owners.count);
    int* list = inlineList.data();
    if (total > inlineList.size()) {
        longList.resize(total);
        list = longList.data();
    }
    std::size_t n = 0;
    for (int k = 0; k < inSlot; ++k) list[n++] = owners.near[static_cast<std::size_t>(k)].item;
    if (beyond != m_ownersBeyond.end()) {
        for (int i : beyond->second) list[n++] = i;
        m_ownersBeyond.erase(beyond);
    }
    // After the reset, the remaining owners are added again in their old order, so inline slots
    // refill first and an owner held in the overflow can move into a freed slot.
    owners = {};
    for (std::size_t k = 0; k < n; ++k)
        if (list[k] != item) AddOwner(cell, list[k]);
}

// Builds one judge per member, in member order, with the unit's window flag. statics[j] points to
// member j's cached static table.
void SegmentRepair::JudgesOf(int unit, std::vector<ItemJudge>& judges,
                             std::vector<const std::vector<Rule>*>& statics) const {
    judges.clear();
    statics.clear();
    const Unit& u = m_units[static_cast<std::size_t>(unit)];
    for (int m : u.members) {
        const ItemJudge& judge =
            judges.emplace_back(m_ws, m_placer.Lookups(), m_settings, m_items[static_cast<std::size_t>(m)],
                                m_placer.Segment(), u.linkedWindows);
        std::vector<Rule>& rules =
            m_static[static_cast<std::size_t>(m_staticSlot[static_cast<std::size_t>(m)])];
        // The table is filled on first use for the run and then reused for every later call in
        // this repair. It covers every position of the range and is indexed by PositionIndex.
        if (rules.empty()) {
            rules.resize(static_cast<std::size_t>(PositionCount()));
            for (int d = m_range.firstDay; d <= m_range.lastDay; ++d)
                for (int p = m_range.firstPeriod; p <= m_range.lastPeriod; ++p)
                    rules[static_cast<std::size_t>(PositionIndex(d, p))] = judge.StaticRule(d, p);
        }
        statics.push_back(&rules);
    }
}

// Tells whether the position can be freed by ejecting the units collected in blockers. firstRule
// receives the first non-Ok rule among the members, in order. lessons gathers every blocking
// lesson, for Explain.
bool SegmentRepair::Blockers(int unit, std::span<const ItemJudge> judges,
                             std::span<const std::vector<Rule>* const> statics, int day, int period,
                             std::vector<int>& blockers, Rule* firstRule,
                             std::vector<BlockingLesson>* lessons) const {
    blockers.clear();
    // m_found is a scratch buffer reused for every call.
    std::vector<BlockingLesson>& found = m_found;
    bool open = true;
    if (firstRule) *firstRule = Rule::Ok;
    const auto at = static_cast<std::size_t>(PositionIndex(day, period));
    for (std::size_t j = 0; j < judges.size(); ++j) {
        const ItemJudge& judge = judges[j];
        found.clear();
        const Rule rule = judge.Collect(day, period, found, (*statics[j])[at]);
        if (firstRule && *firstRule == Rule::Ok) *firstRule = rule;
        if (lessons) lessons->insert(lessons->end(), found.begin(), found.end());
        // A fixed rule cannot be lifted by moving lessons, so the position is closed and later
        // members are not looked at.
        if (RuleIsFixed(rule)) return false;
        for (const BlockingLesson& b : found) {
            const int owner = OwnerUnit(b);
            // A blocker owned by no unit, or by this unit itself, cannot be cleared by ejecting
            // it.
            if (owner < 0 || owner == unit) {
                open = false;
                continue;
            }
            if (std::find(blockers.begin(), blockers.end(), owner) == blockers.end()) blockers.push_back(owner);
        }
        // Without a lessons list, the first closed member ends the scan. With one, the scan goes
        // on so that every member's blockers are collected.
        if (!open && !lessons) return false;
    }
    return open;
}

// Works in two passes. First every unit whose lead sits anywhere other than its target is taken
// out; then every unit with a target is placed, so no unit goes into a cell another unit has still
// to leave. Only the lead is compared because a unit's members share one position. Placement is
// unjudged because the target is a state that held before.
void SegmentRepair::Restore(const std::vector<ItemPosition>& target) {
    for (std::size_t u = 0; u < m_units.size(); ++u) {
        const int lead = m_units[u].members.front();
        if (m_pos[static_cast<std::size_t>(lead)].Placed() && !(m_pos[static_cast<std::size_t>(lead)] == target[static_cast<std::size_t>(lead)]))
            WithdrawUnit(static_cast<int>(u));
    }
    for (std::size_t u = 0; u < m_units.size(); ++u) {
        const int lead = m_units[u].members.front();
        const ItemPosition at = target[static_cast<std::size_t>(lead)];
        if (at.Placed() && !m_pos[static_cast<std::size_t>(lead)].Placed()) PlaceUnit(static_cast<int>(u), at.day, at.period);
    }
}

int SegmentRepair::Weight(int unit) const { return m_weight[static_cast<std::size_t>(unit)]; }

bool SegmentRepair::CheapestPositions(int u, std::vector<std::pair<int, int>>& choices) {
    // Every position the unit may take after moving the units that block it, the cheapest
    // (fewest and smallest blockers) kept; positions behind the tabu memory or blocked by units
    // placed in the last steps are left out. Returns whether such positions were left out.
    long bestCost = std::numeric_limits<long>::max();
    choices.clear();
    bool onlyTabu = false;
    std::vector<int>& blockers = m_scanBlockers;
    JudgesOf(u, m_judges, m_statics);
    for (int d = m_range.firstDay; d <= m_range.lastDay; ++d)
        for (int p = m_range.firstPeriod; p <= m_range.lastPeriod; ++p) {
            if (!Blockers(u, m_judges, m_statics, d, p, blockers, nullptr, nullptr)) continue;
            long cost = 0;
            bool fresh = false;
            for (int b : blockers) {
                cost += Weight(b);
                const std::uint64_t at = m_placedAt[static_cast<std::size_t>(b)];
                // A placedAt of 0 marks units not placed during this run (those from the
                // handover), which are never protected. A unit placed at step 10 is protected at
                // steps 10, 11 and 12.
                if (at > 0 && m_steps - at < kProtectSteps) fresh = true;
            }
            // A free position (cost 0) is always kept, even when tabu. Only positions that need
            // ejections are held back.
            if (cost > 0 && (fresh || TabuUntil(u, d, p) > m_steps)) {
                onlyTabu = true;
                continue;
            }
            // Ties are all kept so that Run can choose among them at random. Example: blockers
            // weighing 3 and 6 cost 9, which loses to a single blocker weighing 6.
            if (cost < bestCost) {
                bestCost = cost;
                choices.clear();
            }
            if (cost == bestCost) choices.emplace_back(d, p);
        }
    // True when some position was skipped for tabu or protection, even if other positions remain.
    return onlyTabu;
}

void SegmentRepair::Eject(int b) {
    // Taken out to make room; it may not go straight back where it stood for a few steps.
    const ItemPosition old =
        m_pos[static_cast<std::size_t>(m_units[static_cast<std::size_t>(b)].members.front())];
    WithdrawUnit(b);
    // The tabu lasts 8 + rng() % 8, that is 8 to 15 steps from now.
    SetTabu(b, old.day, old.period, m_steps + 8 + m_rng() % 8);
}

// Each unit keeps a linked list of tabu entries in m_tabu, starting at m_tabuHead. A position
// already listed gets its deadline replaced; otherwise a new entry becomes the head. Entries are
// never removed here; Run clears the store.
void SegmentRepair::SetTabu(int unit, int day, int period, std::uint64_t until) {
    const int position = PositionIndex(day, period);
    int& head = m_tabuHead[static_cast<std::size_t>(unit)];
    for (int i = head; i >= 0;) {
        TabuLink& link = m_tabu[static_cast<std::size_t>(i)];
        if (link.position == position) {
            link.until = until;
            return;
        }
        i = link.next;
    }
    m_tabu.push_back(TabuLink{until, position, head});
    head = static_cast<int>(m_tabu.size()) - 1;
}

int SegmentRepair::Run(std::vector<ItemPosition>& positions, std::uint64_t maxSteps,
                       const std::function<bool()>& stop) {
    // The units and the owners table must match the grid before the first step, so the handover
    // comes first.
    Handover(positions);
    m_tabuHead.assign(m_units.size(), -1);
    m_tabu.clear();
    m_placedAt.assign(m_units.size(), 0);

    std::deque<int> queue;
    int unplaced = 0;
    for (std::size_t u = 0; u < m_units.size(); ++u)
        if (!UnitPlaced(static_cast<int>(u))) {
            queue.push_back(static_cast<int>(u));
            unplaced += static_cast<int>(m_units[u].members.size());
        }
    // best counts unplaced items. m_sinceBest is emptied at each new best and read at the end as
    // (item, position) pairs to rebuild that state.
    int best = unplaced;
    m_sinceBest.clear();
    m_keepSinceBest = true;
    std::uint64_t lastImprovement = m_steps;
    // Example: with 100 units, 6 × 100 + 500 = 1100 steps without a new best end the run.
    const std::uint64_t patience = 6 * m_units.size() + 500;

    std::vector<int> blockers;
    std::vector<std::pair<int, int>> choices;
    std::vector<int> parked;  // units closed everywhere in the state they were last judged in
    while (!queue.empty() && m_steps < maxSteps && m_steps - lastImprovement < patience) {
        m_unplacedNow = unplaced;
        // The stop callback is polled only when m_steps is a multiple of 16.
        if ((m_steps & 15u) == 0 && stop && stop()) break;
        const int u = queue.front();
        queue.pop_front();
        // A unit can sit in the queue more than once and may already be placed through an earlier
        // entry. It is skipped without spending a step.
        if (UnitPlaced(u)) continue;
        ++m_steps;
        m_currentClass =
            m_ws.plan[static_cast<std::size_t>(m_items[static_cast<std::size_t>(m_units[static_cast<std::size_t>(u)].members.front())].planRow - 1)].klass;

        const bool onlyTabu = CheapestPositions(u, choices);
        if (choices.empty()) {
            // Held back only by the tabu memory: try it later. Closed everywhere: it waits until a
            // lesson is taken out somewhere, which may open a position for it.
            if (onlyTabu)
                queue.push_back(u);
            else
                parked.push_back(u);
            continue;
        }
        // One of the equally cheap positions is picked at random.
        const auto [day, period] = choices[static_cast<std::size_t>(m_rng() % choices.size())];
        Blockers(u, m_judges, m_statics, day, period, blockers, nullptr,
                 nullptr);  // the grid is as CheapestPositions saw it
        // Each ejected unit's items count as unplaced again, and the unit joins the end of the
        // queue.
        for (int b : blockers) {
            Eject(b);
            unplaced += static_cast<int>(m_units[static_cast<std::size_t>(b)].members.size());
            queue.push_back(b);
        }
        // Any ejection can open positions, so every parked unit gets another try.
        if (!blockers.empty()) {
            queue.insert(queue.end(), parked.begin(), parked.end());
            parked.clear();
        }
        // Each member is judged again as it goes in (members of a unit can block one another
        // through a venue both use); a unit that no longer fits stays out for now.
        if (PlaceUnitChecked(u, day, period)) {
            unplaced -= static_cast<int>(m_units[static_cast<std::size_t>(u)].members.size());
        } else {
            // On refusal the position stays tabu for 8 steps and the unit is queued again.
            SetTabu(u, day, period, m_steps + 8);
            queue.push_back(u);
        }
        if (unplaced < best) {
            best = unplaced;
            m_sinceBest.clear();
            lastImprovement = m_steps;
        }
    }
    // Logging ends before Restore, so Restore's own moves do not enter m_sinceBest.
    m_keepSinceBest = false;
    if (unplaced > best) {
        std::vector<ItemPosition> bestPos = m_pos;
        // Entries are applied from newest to oldest, so each item ends at the earliest value
        // logged for it since the best.
        for (auto it = m_sinceBest.rbegin(); it != m_sinceBest.rend(); ++it)
            bestPos[static_cast<std::size_t>(it->first)] = it->second;
        Restore(bestPos);
    }
    // The count returned is of items, not units.
    positions = m_pos;
    int left = 0;
    for (const ItemPosition& at : m_pos)
        if (!at.Placed()) ++left;
    return left;
}

// For each unplaced unit, describes every position of the range from the grid as it stands. Each
// position is filed under the first rule that closes it, with up to four distinct lessons that
// block it under that rule.
std::vector<UnplacedLesson> SegmentRepair::Explain(const std::vector<ItemPosition>& positions) const {
    (void)positions;
    std::vector<UnplacedLesson> out;
    std::vector<int> blockers;
    std::vector<BlockingLesson> lessons;
    std::vector<ItemJudge> judges;
    std::vector<const std::vector<Rule>*> statics;
    for (std::size_t u = 0; u < m_units.size(); ++u) {
        if (UnitPlaced(static_cast<int>(u))) continue;
        JudgesOf(static_cast<int>(u), judges, statics);
        for (int m : m_units[u].members) {
            // Lessons of one plan row and length are alike: explained once, counted.
            const WorkItem item = m_items[static_cast<std::size_t>(m)];
            const auto same = std::find_if(out.begin(), out.end(), [&](const UnplacedLesson& o) {
                return o.planRow == item.planRow && o.length == item.length;
            });
            // Only the first member of a row and length is analysed; later ones, in this unit or
            // another, just raise its count.
            if (same != out.end()) {
                ++same->count;
                continue;
            }
            UnplacedLesson lesson;
            lesson.segment = m_placer.Segment();
            lesson.planRow = m_items[static_cast<std::size_t>(m)].planRow;
            lesson.length = m_items[static_cast<std::size_t>(m)].length;
            std::array<UnplacedReason, kRuleCount> byRule{};
            for (int d = m_range.firstDay; d <= m_range.lastDay; ++d)
                for (int p = m_range.firstPeriod; p <= m_range.lastPeriod; ++p) {
                    Rule rule = Rule::Ok;
                    lessons.clear();
                    const bool open =
                        Blockers(static_cast<int>(u), judges, statics, d, p, blockers, &rule, &lessons);
                    if (rule == Rule::Ok) {
                        ++lesson.freePositions;  // nothing closes it (a search stopped short of it)
                        continue;
                    }
                    // An open position is closed by a rule now but could be freed by ejecting
                    // units the repair can move.
                    if (open) ++lesson.openPositions;
                    // Each closed position is counted under the first non-Ok rule of the unit's
                    // members.
                    UnplacedReason& r = byRule[static_cast<std::size_t>(rule)];
                    r.rule = rule;
                    ++r.positions;
                    // Only lessons blocking under that same rule are listed, at most four, one per
                    // class, subject and teacher.
                    for (const BlockingLesson& b : lessons)
                        if (b.rule == rule && r.blockers.size() < 4 &&
                            std::none_of(r.blockers.begin(), r.blockers.end(), [&](const BlockingLesson& o) {
                                return o.klass == b.klass && o.lesson.subject == b.lesson.subject &&
                                       o.lesson.teacher == b.lesson.teacher;
                            }))
                            r.blockers.push_back(b);
                }
            for (const UnplacedReason& r : byRule)
                if (r.positions > 0) lesson.reasons.push_back(r);
            // The most frequent reasons come first, and the stable sort keeps rule order among
            // ties.
            std::stable_sort(lesson.reasons.begin(), lesson.reasons.end(),
                             [](const UnplacedReason& a, const UnplacedReason& b) { return a.positions > b.positions; });
            out.push_back(std::move(lesson));
        }
    }
    return out;
}

}  // namespace kelvora
