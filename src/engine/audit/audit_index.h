#pragma once
// The audit's own view of a snapshot: lessons by class cell and by time, the part of the day and
// the segment of a period, the "×" marks and the rule rows in force. Built from the snapshot's
// rows alone; nothing here is shared with the engine's grid or lookups.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audit/audit_input.h"

namespace kelvora::audit {

struct Entry {
    int klass = 0;  // class id
    int day = 0;
    int period = 0;
    int subject = 0;
    int teacher = 0;
    int venue = 0;
    int week = 0;
    bool automatic = false;
    int blockLength = 1;
    int blockPos = 1;
};

class Index {
public:
    explicit Index(const Snapshot& snapshot);

    const Snapshot& snap;
    int days = 0;     // D; days run 2..D+1
    int periods = 0;  // P
    std::vector<Entry> entries;
    std::vector<int> classIds;  // in snapshot order

    int FirstDay() const { return 2; }
    int LastDay() const { return days + 1; }
    // Entries (indexes into `entries`) of one class's cell, and of every class at one time.
    std::span<const int> Cell(int klass, int day, int period) const;
    std::span<const int> AtTime(int day, int period) const;
    // 0 early, 1 morning, 2 afternoon, 3 evening; -1 outside 1..P.
    int PartOf(int period) const;
    // 0 early (ZZX), 1 morning and afternoon (SXW), 2 evening (WZX); -1 outside 1..P.
    int SegmentOf(int period) const;
    // Periods of a segment.
    std::pair<int, int> SegmentPeriods(int segment) const;

    bool Crossed(MarkOf of, int id, int day, int period) const;
    int Capacity(int venue) const;
    int GradeOf(int klass) const;
    bool KnownClass(int klass) const { return m_classSlot.count(klass) != 0; }

    // The rule rows in force for a class and subject: the first of each table (the consecutive
    // rule only with a length and a count above 0); nullptr when none.
    const VenueUse* VenueRuleOf(int klass, int subject) const;
    const Consecutive* BlockRuleOf(int klass, int subject) const;
    // The first combined-class group of (class, subject, teacher); nullptr when none.
    const std::string* GroupOf(int klass, int subject, int teacher) const;
    bool GroupHolds(const std::string& group, int klass, int subject, int teacher) const;

private:
    std::size_t CellSlot(int classSlot, int day, int period) const {
        return (static_cast<std::size_t>(classSlot) * static_cast<std::size_t>(days) +
                static_cast<std::size_t>(day - 2)) *
                   static_cast<std::size_t>(periods) +
               static_cast<std::size_t>(period - 1);
    }
    std::map<int, int> m_classSlot;
    std::map<int, int> m_capacity;
    std::map<int, int> m_grade;
    // A mark's or rule's look-up key: (kind, id, day, period) or (class, subject) in one number.
    static std::uint64_t MarkKey(int kind, int id, int day, int period) {
        return static_cast<std::uint64_t>(kind) << 48 |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 16 |
               static_cast<std::uint64_t>(day) << 8 | static_cast<std::uint64_t>(period);
    }
    static std::uint64_t PairKey(int a, int b) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 |
               static_cast<std::uint32_t>(b);
    }
    // Sorted by key, asked once per lesson and rule: a binary search in one block of memory.
    std::vector<std::pair<std::uint64_t, int>> m_marks;       // mark key -> its last value
    std::vector<std::pair<std::uint64_t, int>> m_venueRules;  // (class, subject) -> first row
    // Entry numbers grouped by class cell and by time, each group in snapshot order: group g is
    // m_cellEntries[m_cellStart[g] .. m_cellStart[g + 1]) (one block instead of a list per cell).
    std::vector<int> m_cellStart, m_cellEntries;
    std::vector<int> m_timeStart, m_timeEntries;
};

}  // namespace kelvora::audit
