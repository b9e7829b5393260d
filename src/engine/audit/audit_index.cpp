/*
 * Builds the audit's lookups from a Snapshot and answers queries from them. Lessons are filtered
 * into entries and grouped twice by counting, by class cell and by time. Marks and venue rules
 * become sorted key vectors searched with lower_bound, and ids map to class slots, capacities and
 * grades. The Index holds a reference to the snapshot, and VenueRuleOf, BlockRuleOf and GroupOf
 * return pointers into it, so the snapshot must outlive the Index.
 */
#include "engine/audit/audit_index.h"

#include <algorithm>
#include <set>

namespace kelvora::audit {

Index::Index(const Snapshot& snapshot) : snap(snapshot) {
    const Layout& l = snap.layout;
    days = l.days;
    periods = l.Periods();
    std::vector<int> subjects, teachers;  // sorted ids, asked once per lesson
    for (const Thing& t : snap.subjects) subjects.push_back(t.id);
    for (const Thing& t : snap.teachers) teachers.push_back(t.id);
    std::sort(subjects.begin(), subjects.end());
    std::sort(teachers.begin(), teachers.end());
    for (const Venue& v : snap.venues) m_capacity.emplace(v.id, v.capacity);
    // A repeated class id keeps only its first row. emplace fails for later ones, so they get no
    // slot, no grade and no place in classIds.
    for (const Class& c : snap.classes)
        if (m_classSlot.emplace(c.id, static_cast<int>(classIds.size())).second) {
            classIds.push_back(c.id);
            m_grade.emplace(c.id, c.grade);
        }
    // The last row of a mark counts: sorted stably, the last of equal keys kept.
    for (const Mark& m : snap.marks)
        if (m.day >= 2 && m.day <= LastDay() && m.period >= 1 && m.period <= periods && m.period < 256)
            m_marks.emplace_back(MarkKey(static_cast<int>(m.of), m.id, m.day, m.period), m.value);
    auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    // stable_sort keeps equal keys in input order, so the loop below, which overwrites the last
    // kept pair, leaves the last row. For example, value 1 followed by 0 for one teacher's cell
    // keeps 0, and Crossed then reports true.
    std::stable_sort(m_marks.begin(), m_marks.end(), byKey);
    std::vector<std::pair<std::uint64_t, int>> last;
    last.reserve(m_marks.size());
    for (const auto& m : m_marks) {
        if (!last.empty() && last.back().first == m.first)
            last.back() = m;
        else
            last.push_back(m);
    }
    m_marks = std::move(last);
    // The first row of a class and subject counts.
    for (std::size_t i = 0; i < snap.venueUses.size(); ++i)
        m_venueRules.emplace_back(PairKey(snap.venueUses[i].klass, snap.venueUses[i].subject),
                                  static_cast<int>(i));
    // Stable sorting and then std::unique keeps the earliest snapshot row of each (class, subject)
    // pair.
    std::stable_sort(m_venueRules.begin(), m_venueRules.end(), byKey);
    m_venueRules.erase(std::unique(m_venueRules.begin(), m_venueRules.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       m_venueRules.end());

    // Negative days count as 0. With 5 days and 8 periods there are 40 time slots, and the cell
    // grouping has 40 slots per known class.
    const std::size_t slots =
        static_cast<std::size_t>(days > 0 ? days : 0) * static_cast<std::size_t>(periods);
    // Each lesson's class cell and time; then both groupings by counting.
    std::vector<std::pair<std::size_t, std::size_t>> at;
    at.reserve(snap.lessons.size());
    entries.reserve(snap.lessons.size());
    for (const Lesson& r : snap.lessons) {
        // As the project is opened: rows outside the week, of unknown classes or without a known
        // subject hold no lesson; an unknown teacher or venue reads as none.
        const auto cls = m_classSlot.find(r.klass);
        if (cls == m_classSlot.end() || r.day < 2 || r.day > LastDay() || r.period < 1 || r.period > periods)
            continue;
        if (!std::binary_search(subjects.begin(), subjects.end(), r.subject)) continue;
        Entry e;
        e.klass = r.klass;
        e.day = r.day;
        e.period = r.period;
        e.subject = r.subject;
        // Lessons with unknown teachers or venues are kept but read as none (0), whereas an
        // unknown subject drops the lesson.
        e.teacher = std::binary_search(teachers.begin(), teachers.end(), r.teacher) ? r.teacher : 0;
        e.venue = m_capacity.count(r.venue) != 0 ? r.venue : 0;
        e.week = r.week;
        e.automatic = r.manual == 0;
        e.blockLength = r.blockLength;
        e.blockPos = r.blockPos;
        entries.push_back(e);
        // Records both group numbers per entry. The time slot is (day-2)*periods + (period-1); for
        // example, day 3, period 2 with 8 periods gives 9.
        at.emplace_back(CellSlot(cls->second, r.day, r.period),
                        static_cast<std::size_t>(r.day - 2) * static_cast<std::size_t>(periods) +
                            static_cast<std::size_t>(r.period - 1));
    }
    // Counting sort. Group sizes are counted one place ahead, then prefix-summed into starts; for
    // example, sizes 2, 0, 1 give start 0, 2, 2, 3. Entries are then placed at each group's next
    // free index in order, so every group keeps snapshot order.
    auto group = [&](std::size_t groups, auto slotOf, std::vector<int>& start, std::vector<int>& members) {
        start.assign(groups + 1, 0);
        for (const auto& a : at) ++start[slotOf(a) + 1];
        for (std::size_t g = 0; g < groups; ++g) start[g + 1] += start[g];
        members.resize(at.size());
        std::vector<int> next(start.begin(), start.end() - 1);
        for (std::size_t n = 0; n < at.size(); ++n)
            members[static_cast<std::size_t>(next[slotOf(at[n])]++)] = static_cast<int>(n);
    };
    // One group per (class slot, day, period), numbered by CellSlot.
    group(
        classIds.size() * slots, [](const auto& a) { return a.first; }, m_cellStart, m_cellEntries);
    group(
        slots, [](const auto& a) { return a.second; }, m_timeStart, m_timeEntries);
}

// An unknown class or a day or period outside the week gives an empty span rather than an error.
std::span<const int> Index::Cell(int klass, int day, int period) const {
    const auto cls = m_classSlot.find(klass);
    if (cls == m_classSlot.end() || day < 2 || day > LastDay() || period < 1 || period > periods) return {};
    const std::size_t g = CellSlot(cls->second, day, period);
    return std::span<const int>(m_cellEntries)
        .subspan(static_cast<std::size_t>(m_cellStart[g]),
                 static_cast<std::size_t>(m_cellStart[g + 1] - m_cellStart[g]));
}

std::span<const int> Index::AtTime(int day, int period) const {
    if (day < 2 || day > LastDay() || period < 1 || period > periods) return {};
    const std::size_t g = static_cast<std::size_t>(day - 2) * static_cast<std::size_t>(periods) +
                          static_cast<std::size_t>(period - 1);
    return std::span<const int>(m_timeEntries)
        .subspan(static_cast<std::size_t>(m_timeStart[g]),
                 static_cast<std::size_t>(m_timeStart[g + 1] - m_timeStart[g]));
}

// Parts follow the layout's cumulative counts. With early 1, morning 4, afternoon 3 and evening 2,
// period 1 gives 0, periods 2-5 give 1, 6-8 give 2, and 9-10 give 3.
int Index::PartOf(int period) const {
    const Layout& l = snap.layout;
    if (period < 1 || period > periods) return -1;
    if (period <= l.early) return 0;
    if (period <= l.early + l.morning) return 1;
    if (period <= l.early + l.morning + l.afternoon) return 2;
    return 3;
}

// Morning and afternoon merge into segment 1, so the three segments match the plan's three
// counters.
int Index::SegmentOf(int period) const {
    const int part = PartOf(period);
    return part < 0 ? -1 : part == 0 ? 0 : part == 3 ? 2 : 1;
}

// Any segment other than 0 or 1 returns the evening range. With the layout above, segment 0 is
// {1,1}, segment 1 is {2,8} and segment 2 is {9,10}. With early 0, segment 0 is {1,0}, which
// callers' loops skip.
std::pair<int, int> Index::SegmentPeriods(int segment) const {
    const Layout& l = snap.layout;
    switch (segment) {
        case 0:
            return {1, l.early};
        case 1:
            return {l.early + 1, l.early + l.morning + l.afternoon};
        default:
            return {l.early + l.morning + l.afternoon + 1, periods};
    }
}

// True only when the last mark for that exact key has value 0. Out-of-range times and unmarked
// cells give false.
bool Index::Crossed(MarkOf of, int id, int day, int period) const {
    if (day < 2 || day > LastDay() || period < 1 || period > periods || period >= 256) return false;
    const std::uint64_t key = MarkKey(static_cast<int>(of), id, day, period);
    const auto it = std::lower_bound(m_marks.begin(), m_marks.end(), key,
                                     [](const auto& m, std::uint64_t k) { return m.first < k; });
    return it != m_marks.end() && it->first == key && it->second == 0;
}

// Unknown venues have capacity 0.
int Index::Capacity(int venue) const {
    const auto it = m_capacity.find(venue);
    return it == m_capacity.end() ? 0 : it->second;
}

// Classes not in the snapshot have grade 0.
int Index::GradeOf(int klass) const {
    const auto it = m_grade.find(klass);
    return it == m_grade.end() ? 0 : it->second;
}

const VenueUse* Index::VenueRuleOf(int klass, int subject) const {
    const std::uint64_t key = PairKey(klass, subject);
    const auto it = std::lower_bound(m_venueRules.begin(), m_venueRules.end(), key,
                                     [](const auto& r, std::uint64_t k) { return r.first < k; });
    if (it == m_venueRules.end() || it->first != key) return nullptr;
    return &snap.venueUses[static_cast<std::size_t>(it->second)];
}

// A linear scan returning the first row with a positive length and count. Rows failing that test
// are passed over, not treated as the rule in force.
const Consecutive* Index::BlockRuleOf(int klass, int subject) const {
    for (const Consecutive& c : snap.consecutive)
        if (c.klass == klass && c.subject == subject && c.length > 0 && c.times > 0) return &c;
    return nullptr;
}

// Returns the first matching row's group, even when the triple appears in several groups.
const std::string* Index::GroupOf(int klass, int subject, int teacher) const {
    for (const Combined& c : snap.combined)
        if (c.klass == klass && c.subject == subject && c.teacher == teacher) return &c.group;
    return nullptr;
}

// Checks every row, so a triple listed in several groups belongs to each of them here.
bool Index::GroupHolds(const std::string& group, int klass, int subject, int teacher) const {
    for (const Combined& c : snap.combined)
        if (c.group == group && c.klass == klass && c.subject == subject && c.teacher == teacher) return true;
    return false;
}

}  // namespace kelvora::audit
