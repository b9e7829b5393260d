/*
 * Keeps the timetable cells together with a time index of teacher and venue references, and
 * updates both in every mutator. Single-cell changes follow one order: Unindex drops the cell's
 * references, the cell changes, then IndexCell adds them back with fresh positions. Append and
 * SetEntryVenue patch only the buckets they affect, while class removal and renumbering rebuild
 * the whole index. Buckets grow on demand through Bucket, and Lookup reads unseen keys as empty.
 */
#include "engine/model/kb_grid.h"

#include <algorithm>

namespace kelvora {

// The bucket is key × slots + slot; with 5 days and 8 periods, teacher 3 at slot 10 is bucket 130,
// and a shorter index grows to 160, the whole block of teacher 3. Block 0 stays unused because
// only keys above 0 are stored.
std::vector<TimeRef>& KBGrid::Bucket(Buckets& buckets, int key, std::size_t slot) {
    const std::size_t slots = SlotCount();
    const std::size_t i = static_cast<std::size_t>(key) * slots + slot;
    if (i >= buckets.size()) buckets.resize((static_cast<std::size_t>(key) + 1) * slots);
    return buckets[i];
}

void KBGrid::ReserveIndex(int teachers, int venues) {
    const std::size_t slots = SlotCount();
    if (slots == 0) return;
    for (auto [buckets, keys] : {std::pair{&m_teacherRefs, teachers}, std::pair{&m_venueRefs, venues}}) {
        // A negative count reserves only block 0, and the index is only grown here, never shrunk.
        const std::size_t wanted = (static_cast<std::size_t>(std::max(keys, 0)) + 1) * slots;
        if (buckets->size() < wanted) buckets->resize(wanted);
    }
}

void KBGrid::DropClass(Buckets& buckets, int key, std::size_t slot, int klass) {
    // Nothing was indexed for key 0 or in a bucket the index never grew to. Every reference of the
    // class goes at once, so a second entry of the same teacher in the cell then finds nothing
    // left.
    if (key <= 0) return;
    const std::size_t i = static_cast<std::size_t>(key) * SlotCount() + slot;
    if (i >= buckets.size()) return;
    std::erase_if(buckets[i], [klass](const TimeRef& r) { return r.klass == klass; });
}

void KBGrid::Reset(int days, int periods, int classes) {
    m_days = days;
    m_periods = periods;
    m_classes = classes;
    m_cells.assign(static_cast<std::size_t>(days) * periods * classes, KBCell{});
    // The new cells are all empty, so an empty index matches them.
    m_teacherRefs.clear();
    m_venueRefs.clear();
}

void KBGrid::Unindex(int day, int period, int klass) {
    const std::size_t slot = Slot(day, period);
    // This reads the cell as it still is, so it has to run before the cell is altered.
    for (const LessonEntry& e : m_cells[Index(day, period, klass)]) {
        DropClass(m_teacherRefs, e.teacher, slot, klass);
        DropClass(m_venueRefs, e.venue, slot, klass);
    }
}

void KBGrid::IndexCell(int day, int period, int klass) {
    const std::size_t slot = Slot(day, period);
    const KBCell& cell = m_cells[Index(day, period, klass)];
    for (std::size_t i = 0; i < cell.size(); ++i) {
        // Positions are recorded as they stand now; any removal shifts them, which is why removals
        // reindex the whole cell.
        const TimeRef ref{klass, static_cast<int>(i), cell[i]};
        if (cell[i].teacher > 0) Bucket(m_teacherRefs, cell[i].teacher, slot).push_back(ref);
        if (cell[i].venue > 0) Bucket(m_venueRefs, cell[i].venue, slot).push_back(ref);
    }
}

void KBGrid::RebuildIndex() {
    m_teacherRefs.clear();
    m_venueRefs.clear();
    for (int c = 1; c <= m_classes; ++c)
        for (int d = 2; d <= m_days + 1; ++d)
            for (int p = 1; p <= m_periods; ++p) IndexCell(d, p, c);
}

void KBGrid::Append(int day, int period, int klass, const LessonEntry& entry) {
    KBCell& cell = m_cells[Index(day, period, klass)];
    cell.push_back(entry);
    // Appending leaves earlier positions unchanged, so only the new entry's references are added.
    const TimeRef ref{klass, static_cast<int>(cell.size()) - 1, entry};
    const std::size_t slot = Slot(day, period);
    if (entry.teacher > 0) Bucket(m_teacherRefs, entry.teacher, slot).push_back(ref);
    if (entry.venue > 0) Bucket(m_venueRefs, entry.venue, slot).push_back(ref);
}

void KBGrid::SetCell(int day, int period, int klass, KBCell cell) {
    Unindex(day, period, klass);
    m_cells[Index(day, period, klass)] = std::move(cell);
    IndexCell(day, period, klass);
}

void KBGrid::ClearCell(int day, int period, int klass) {
    Unindex(day, period, klass);
    m_cells[Index(day, period, klass)].clear();
}

int KBGrid::RemoveLessons(int day, int period, int klass, int subject, int teacher) {
    KBCell& cell = m_cells[Index(day, period, klass)];
    const bool any = std::any_of(cell.begin(), cell.end(), [&](const LessonEntry& e) {
        return e.subject == subject && e.teacher == teacher;
    });
    if (!any) return 0;
    // The whole cell is reindexed because erasing shifts positions: removing the first of [A, B,
    // C] moves B from 1 to 0.
    Unindex(day, period, klass);
    const auto removed = std::erase_if(
        cell, [&](const LessonEntry& e) { return e.subject == subject && e.teacher == teacher; });
    IndexCell(day, period, klass);
    return static_cast<int>(removed);
}

void KBGrid::SetEntryVenue(int day, int period, int klass, int entry, int venue) {
    KBCell& cell = m_cells[Index(day, period, klass)];
    LessonEntry& e = cell[static_cast<std::size_t>(entry)];
    if (e.venue == venue) return;
    const std::size_t slot = Slot(day, period);
    // The teacher bucket holds a copy of the entry: refresh its venue there.
    if (e.teacher > 0)
        for (TimeRef& r : Bucket(m_teacherRefs, e.teacher, slot))
            if (r.klass == klass && r.entry == entry) r.lesson.venue = venue;
    // The reference moves from the old venue's bucket to the new one's, carrying the updated
    // entry.
    if (e.venue > 0)
        std::erase_if(Bucket(m_venueRefs, e.venue, slot),
                      [&](const TimeRef& r) { return r.klass == klass && r.entry == entry; });
    e.venue = venue;
    if (venue > 0) Bucket(m_venueRefs, venue, slot).push_back(TimeRef{klass, entry, e});
}

void KBGrid::AppendClass() {
    // The new class's cells land at the end of the class-major vector as empty cells, so the index
    // needs no change.
    ++m_classes;
    m_cells.resize(static_cast<std::size_t>(m_days) * m_periods * m_classes);
}

void KBGrid::RemoveClass(int klass) {
    const std::size_t slice = static_cast<std::size_t>(m_days) * m_periods;
    const auto first = m_cells.begin() + static_cast<std::ptrdiff_t>(slice * (klass - 1));
    m_cells.erase(first, first + static_cast<std::ptrdiff_t>(slice));
    --m_classes;
    // References of later classes carry class numbers that just dropped by one, so the index is
    // rebuilt.
    RebuildIndex();
}

void KBGrid::RenumberAfterRemoval(Field field, int row) {
    for (KBCell& cell : m_cells) {
        for (LessonEntry& e : cell) {
            int& v = field == Field::Subject ? e.subject : field == Field::Teacher ? e.teacher : e.venue;
            if (v == row)
                v = 0;
            else if (v > row)
                --v;
        }
    }
    // Buckets are keyed by row number and hold entry copies, both now out of step.
    RebuildIndex();
}

bool KBGrid::IndexConsistent() const {
    KBGrid fresh;
    fresh.m_days = m_days;
    fresh.m_periods = m_periods;
    fresh.m_classes = m_classes;
    fresh.m_cells = m_cells;
    fresh.RebuildIndex();
    auto sorted = [](std::vector<TimeRef> refs) {
        std::sort(refs.begin(), refs.end(), [](const TimeRef& a, const TimeRef& b) {
            return a.klass != b.klass ? a.klass < b.klass : a.entry < b.entry;
        });
        return refs;
    };
    auto same = [&](const std::vector<std::vector<TimeRef>>& a, const std::vector<std::vector<TimeRef>>& b) {
        // Buckets are compared after sorting by class and position, and a bucket one index lacks
        // counts as empty, so growth by ReserveIndex or by Bucket alone does not make the indexes
        // differ.
        const std::size_t n = std::max(a.size(), b.size());
        for (std::size_t k = 0; k < n; ++k) {
            const std::vector<TimeRef> x = k < a.size() ? sorted(a[k]) : std::vector<TimeRef>{};
            const std::vector<TimeRef> y = k < b.size() ? sorted(b[k]) : std::vector<TimeRef>{};
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (x[i].klass != y[i].klass || x[i].entry != y[i].entry || !(x[i].lesson == y[i].lesson))
                    return false;
        }
        return true;
    };
    return same(m_teacherRefs, fresh.m_teacherRefs) && same(m_venueRefs, fresh.m_venueRefs);
}

}  // namespace kelvora
