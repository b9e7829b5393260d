#pragma once
// Putting a work item of the automatic run into KBGrid and taking it out again, with every counter
// the run keeps: the plan row's executed count and day tallies, the teacher's day tallies and the
// odd/even venue numbering of the class and subject. Shared by the depth-first search and the
// repair phase, so both leave the same state behind.

#include "engine/search/candidates.h"
#include "engine/rules/primitives.h"

namespace kelvora {

class SegmentPlacer {
public:
    SegmentPlacer(WorkingSet& ws, const RankingLookups& lookups, int segment)
        : m_ws(ws), m_lookups(lookups), m_segment(segment), m_range(SearchRange(ws.format, segment)) {}

    WorkingSet& Ws() { return m_ws; }
    const WorkingSet& Ws() const { return m_ws; }
    const RankingLookups& Lookups() const { return m_lookups; }
    int Segment() const { return m_segment; }
    const PeriodRange& Range() const { return m_range; }

    void Place(WorkItem item, int day, int period) {
        PlanRow& row = m_ws.plan[static_cast<std::size_t>(item.planRow - 1)];
        const auto& facts = m_lookups.Row(item.planRow);
        const int venue = facts.venue.found ? facts.venue.venue : 0;
        PutLesson(m_ws, day, period, row.klass, row.subject, row.teacher, venue, row.weekValidity, 0, item.length, 0,
                  PutMode::Block);
        AddTallies(row, day, item.length);
        if (facts.venue.Alternating())
            RenumberVenueUse(m_ws, row.klass, row.subject, facts.venue.use, m_range, facts.venue.venue);
    }

    // Takes out the automatic lesson of the item at (day, period..period+length-1). Entries of the
    // same subject and teacher placed by hand in those cells cannot be there (the cell would clash).
    void Withdraw(WorkItem item, int day, int period) {
        PlanRow& row = m_ws.plan[static_cast<std::size_t>(item.planRow - 1)];
        AddTallies(row, day, -item.length);
        for (int p = period; p < period + item.length; ++p)
            TakeOutLesson(m_ws, day, p, row.klass, row.subject, row.teacher);
        const auto& facts = m_lookups.Row(item.planRow);
        if (facts.venue.Alternating())
            RenumberVenueUse(m_ws, row.klass, row.subject, facts.venue.use, m_range, facts.venue.venue);
    }

private:
    void AddTallies(PlanRow& row, int day, int amount) {
        const auto seg = static_cast<std::size_t>(m_segment);
        const auto di = static_cast<std::size_t>(day - 2);
        row.executed[seg] += amount;
        row.dayTally[di][seg] += amount;
        if (row.teacher != 0) m_ws.Teacher(row.teacher).dayTally[di][seg] += amount;
    }

    WorkingSet& m_ws;
    const RankingLookups& m_lookups;
    int m_segment;
    PeriodRange m_range;
};

}  // namespace kelvora
