#include "engine/audit/audit_index.h"

#include <set>

namespace kelvora::audit {

Index::Index(const Snapshot& snapshot) : snap(snapshot) {
    const Layout& l = snap.layout;
    days = l.days;
    periods = l.Periods();
    std::set<int> subjects, teachers;
    for (const Thing& t : snap.subjects) subjects.insert(t.id);
    for (const Thing& t : snap.teachers) teachers.insert(t.id);
    for (const Venue& v : snap.venues) m_capacity.emplace(v.id, v.capacity);
    for (const Class& c : snap.classes)
        if (m_classSlot.emplace(c.id, static_cast<int>(classIds.size())).second) {
            classIds.push_back(c.id);
            m_grade.emplace(c.id, c.grade);
        }
    for (const Mark& m : snap.marks)
        if (m.day >= 2 && m.day <= LastDay() && m.period >= 1 && m.period <= periods)
            m_marks[{static_cast<int>(m.of), m.id, m.day, m.period}] = m.value;

    const std::size_t slots =
        static_cast<std::size_t>(days > 0 ? days : 0) * static_cast<std::size_t>(periods);
    m_cells.assign(classIds.size() * slots, {});
    m_times.assign(slots, {});
    for (const Lesson& r : snap.lessons) {
        // As the project is opened: rows outside the week, of unknown classes or without a known
        // subject hold no lesson; an unknown teacher or venue reads as none.
        const auto cls = m_classSlot.find(r.klass);
        if (cls == m_classSlot.end() || r.day < 2 || r.day > LastDay() || r.period < 1 || r.period > periods)
            continue;
        if (subjects.count(r.subject) == 0) continue;
        Entry e;
        e.klass = r.klass;
        e.day = r.day;
        e.period = r.period;
        e.subject = r.subject;
        e.teacher = teachers.count(r.teacher) != 0 ? r.teacher : 0;
        e.venue = m_capacity.count(r.venue) != 0 ? r.venue : 0;
        e.week = r.week;
        e.automatic = r.manual == 0;
        e.blockLength = r.blockLength;
        e.blockPos = r.blockPos;
        const int n = static_cast<int>(entries.size());
        entries.push_back(e);
        m_cells[CellSlot(cls->second, r.day, r.period)].push_back(n);
        m_times[static_cast<std::size_t>(r.day - 2) * static_cast<std::size_t>(periods) +
                static_cast<std::size_t>(r.period - 1)]
            .push_back(n);
    }
}

const std::vector<int>& Index::Cell(int klass, int day, int period) const {
    const auto cls = m_classSlot.find(klass);
    if (cls == m_classSlot.end() || day < 2 || day > LastDay() || period < 1 || period > periods)
        return m_none;
    return m_cells[CellSlot(cls->second, day, period)];
}

const std::vector<int>& Index::AtTime(int day, int period) const {
    if (day < 2 || day > LastDay() || period < 1 || period > periods) return m_none;
    return m_times[static_cast<std::size_t>(day - 2) * static_cast<std::size_t>(periods) +
                   static_cast<std::size_t>(period - 1)];
}

int Index::PartOf(int period) const {
    const Layout& l = snap.layout;
    if (period < 1 || period > periods) return -1;
    if (period <= l.early) return 0;
    if (period <= l.early + l.morning) return 1;
    if (period <= l.early + l.morning + l.afternoon) return 2;
    return 3;
}

int Index::SegmentOf(int period) const {
    const int part = PartOf(period);
    return part < 0 ? -1 : part == 0 ? 0 : part == 3 ? 2 : 1;
}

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

bool Index::Crossed(MarkOf of, int id, int day, int period) const {
    const auto it = m_marks.find({static_cast<int>(of), id, day, period});
    return it != m_marks.end() && it->second == 0;
}

int Index::Capacity(int venue) const {
    const auto it = m_capacity.find(venue);
    return it == m_capacity.end() ? 0 : it->second;
}

int Index::GradeOf(int klass) const {
    const auto it = m_grade.find(klass);
    return it == m_grade.end() ? 0 : it->second;
}

const VenueUse* Index::VenueRuleOf(int klass, int subject) const {
    for (const VenueUse& v : snap.venueUses)
        if (v.klass == klass && v.subject == subject) return &v;
    return nullptr;
}

const Consecutive* Index::BlockRuleOf(int klass, int subject) const {
    for (const Consecutive& c : snap.consecutive)
        if (c.klass == klass && c.subject == subject && c.length > 0 && c.times > 0) return &c;
    return nullptr;
}

const std::string* Index::GroupOf(int klass, int subject, int teacher) const {
    for (const Combined& c : snap.combined)
        if (c.klass == klass && c.subject == subject && c.teacher == teacher) return &c.group;
    return nullptr;
}

bool Index::GroupHolds(const std::string& group, int klass, int subject, int teacher) const {
    for (const Combined& c : snap.combined)
        if (c.group == group && c.klass == klass && c.subject == subject && c.teacher == teacher) return true;
    return false;
}

}  // namespace kelvora::audit
