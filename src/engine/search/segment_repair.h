#pragma once
// The repair phase of the automatic run: completes a segment that the ranked depth-first search
// left partly placed.
//
// Lessons that must go at the same time (a combined-class group's classes, the two teachers of one
// class and subject) form one unit and move together. One step takes an unplaced unit, judges every
// position of the segment with ItemJudge::Collect, and puts the unit where the fewest (and
// smallest) placed units block it, taking those out and queueing them again (ejection chains).
// A tabu memory keeps a unit from going straight back where it was taken out of, and units placed
// in the last steps are not taken out again; ties are broken by the seeded generator. Positions
// closed by fixed rules, or blocked by lessons that the run may not move (hand-placed lessons,
// other classes, other segments), are never used. The best state (fewest unplaced units) is kept.
//
// Every placement goes through SegmentPlacer, so counters, tallies and venue numbering stay right.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/search/auto_schedule.h"
#include "engine/search/judgement.h"
#include "engine/search/segment_placer.h"

namespace kelvora {

struct ItemPosition {
    int day = 0;  // 0: not placed
    int period = 0;
    bool Placed() const { return day > 0; }
    bool operator==(const ItemPosition&) const = default;
};

class SegmentRepair {
public:
    SegmentRepair(SegmentPlacer& placer, const ScheduleSettings& settings, const std::vector<WorkItem>& items,
                  std::mt19937& rng);

    // `positions` (one per item) says where each item stands in the grid now. The repair runs
    // until every item is placed, `maxSteps` steps have gone by, the best state has not improved
    // for a while, or `stop` says so. Afterwards the grid holds the best state found and
    // `positions` describes it. Returns the number of unplaced items.
    int Run(std::vector<ItemPosition>& positions, std::uint64_t maxSteps, const std::function<bool()>& stop);
    std::uint64_t Steps() const { return m_steps; }
    // Items placed in the state the repair stands in now (for progress reports).
    int PlacedNow() const { return static_cast<int>(m_items.size()) - m_unplacedNow; }
    // Class of the unit the repair works on (0 before the first step).
    int CurrentClass() const { return m_currentClass; }

    // Why each unplaced item of the state in the grid cannot go anywhere (the repair's view:
    // lessons it may move count as blockers, others as closing the position).
    std::vector<UnplacedLesson> Explain(const std::vector<ItemPosition>& positions) const;

private:
    struct Unit {
        std::vector<int> members;  // item indexes, placed together at one position
        bool linkedWindows = true; // judge the group / partner windows (a linked row is outside the list)
    };
    void BuildUnits();
    int PositionCount() const { return m_days * m_periods; }
    int PositionIndex(int day, int period) const {
        return (day - m_range.firstDay) * m_periods + (period - m_range.firstPeriod);
    }
    bool UnitPlaced(int unit) const { return m_pos[static_cast<std::size_t>(m_units[static_cast<std::size_t>(unit)].members.front())].Placed(); }
    void PlaceUnit(int unit, int day, int period);
    // Places the members one by one, each judged first; on a refusal takes the unit out again.
    bool PlaceUnitChecked(int unit, int day, int period);
    void WithdrawUnit(int unit);
    // The judges of the unit's members on the grid as it stands: valid until the next placement
    // or withdrawal, so one set serves every position of a scan.
    // `statics` gets, per member, its static rules by position (ItemJudge::StaticRule), found once
    // per plan row and length for the repair's lifetime.
    void JudgesOf(int unit, std::vector<ItemJudge>& judges,
                  std::vector<const std::vector<Rule>*>& statics) const;
    // Judges the unit at (day, period) with its members' `judges`: false when the position is
    // closed; otherwise the units blocking it are in `blockers` (distinct).
    bool Blockers(int unit, std::span<const ItemJudge> judges,
                  std::span<const std::vector<Rule>* const> statics, int day, int period,
                  std::vector<int>& blockers, Rule* firstRule, std::vector<BlockingLesson>* lessons) const;
    int OwnerUnit(const BlockingLesson& lesson) const;
    int Weight(int unit) const;
    // The cheapest positions for the unit into `choices`; true when some were held back by the
    // tabu memory only.
    bool CheapestPositions(int unit, std::vector<std::pair<int, int>>& choices);
    // Takes a blocking unit out and keeps it from its old position for a few steps.
    void Eject(int unit);
    std::uint64_t TabuUntil(int unit, int day, int period) const {
        const int position = PositionIndex(day, period);
        for (int i = m_tabuHead[static_cast<std::size_t>(unit)]; i >= 0;) {
            const TabuLink& link = m_tabu[static_cast<std::size_t>(i)];
            if (link.position == position) return link.until;
            i = link.next;
        }
        return 0;
    }
    void SetTabu(int unit, int day, int period, std::uint64_t until);
    void Handover(std::vector<ItemPosition>& positions);
    void Restore(const std::vector<ItemPosition>& target);
    std::size_t CellKey(int klass, int day, int period) const {
        return (static_cast<std::size_t>(klass) * static_cast<std::size_t>(m_ws.format.LastDay() + 1) +
                static_cast<std::size_t>(day)) *
                   static_cast<std::size_t>(m_ws.format.PeriodCount() + 1) +
               static_cast<std::size_t>(period);
    }

    SegmentPlacer& m_placer;
    WorkingSet& m_ws;
    const ScheduleSettings& m_settings;
    const std::vector<WorkItem>& m_items;
    std::mt19937& m_rng;
    PeriodRange m_range;
    int m_days = 0;
    int m_periods = 0;
    std::vector<Unit> m_units;
    std::vector<int> m_unitOf;                 // item -> unit
    std::vector<int> m_weight;                 // unit -> cost of taking it out (Weight)
    // Item -> its plan row's subject and teacher, at hand for naming the owner of a blocking lesson.
    struct ItemLesson {
        int subject = 0;
        int teacher = 0;
    };
    std::vector<ItemLesson> m_itemLesson;
    std::vector<ItemPosition> m_pos;           // item -> position
    // While Run works: the items moved since the best state, each with the position it had then.
    // The best state is m_pos with these undone, so reaching a new best (most steps of a run do)
    // costs no copy of every item's position.
    std::vector<std::pair<int, ItemPosition>> m_sinceBest;
    bool m_keepSinceBest = false;
    void SetPosition(int item, ItemPosition at) {
        ItemPosition& now = m_pos[static_cast<std::size_t>(item)];
        if (m_keepSinceBest) m_sinceBest.emplace_back(item, now);
        now = at;
    }
    // Cell -> the items covering it, in the order they came. The first two (a cell rarely holds
    // more) are kept in the cell's own slot with their subject and teacher, so naming the owner of
    // a blocking lesson, done for every position a scan judges, reads one place in memory; the
    // others wait in m_ownersBeyond.
    struct OwnerSlot {
        int item = -1;
        int subject = 0;
        int teacher = 0;
    };
    struct CellOwners {
        std::array<OwnerSlot, 2> near{};
        int count = 0;
    };
    std::vector<CellOwners> m_owners;
    std::unordered_map<std::size_t, std::vector<int>> m_ownersBeyond;
    void AddOwner(std::size_t cell, int item);
    void RemoveOwner(std::size_t cell, int item);
    // The tabu memory: per unit, a chain of (position, step until which it is tabu) links in one
    // pool. A unit is taken out of a few positions in a run at most, so this costs a few links
    // where a table of every unit and position costs a megabyte of fresh memory per round.
    struct TabuLink {
        std::uint64_t until = 0;
        int position = 0;
        int next = -1;
    };
    std::vector<int> m_tabuHead;  // unit -> first link, -1 none
    std::vector<TabuLink> m_tabu;
    std::vector<std::uint64_t> m_placedAt;     // unit -> step it was last placed
    mutable std::vector<BlockingLesson> m_found;  // scratch of Blockers
    std::vector<ItemJudge> m_judges;              // scratch: the judges of the unit being scanned
    std::vector<const std::vector<Rule>*> m_statics;  // and their static rules
    std::vector<int> m_scanBlockers;                  // scratch of CheapestPositions
    // Static rules by position, one table per (plan row, length) of the items, filled when first
    // needed; m_staticSlot maps an item to its table.
    std::vector<int> m_staticSlot;
    mutable std::vector<std::vector<Rule>> m_static;
    std::uint64_t m_steps = 0;
    int m_unplacedNow = 0;
    int m_currentClass = 0;
};

}  // namespace kelvora
