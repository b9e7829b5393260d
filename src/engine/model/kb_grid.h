#pragma once
// KBGrid: the timetable of the open project, one cell per (day, period, class).
//
// Indexing: day 2..D+1, period 1..P, class row number 1..C (the grid adds nothing to the class
// number; callers pass the row number). A cell is the ordered list of the lessons the class has
// at that time; an empty list is an empty cell (the "EmptyCell" of older descriptions).
//
// All changes go through the mutators below. Besides the cells the grid keeps a time index: for
// every (day, period) the lesson entries of each teacher and of each venue at that time, over all
// classes. The mutators keep it in step, so the placement checks look at the few entries of one
// teacher or venue instead of scanning every class. A mutation of one cell costs O(entries of the
// old and new cell + index entries of their teachers and venues at that time); structural changes
// (Reset, AppendClass, RemoveClass, RenumberAfterRemoval) rebuild the index in O(all entries).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvora {

struct LessonEntry {
    int subject = 0;       // subject row number (> 0 for every stored entry)
    int teacher = 0;       // teacher row number, 0 = none
    int venue = 0;         // venue row number, 0 = none
    int weekValidity = 0;  // YXSD: 0 every week, 1 odd weeks, 2 even weeks
    int manual = 0;        // ManualKE: 1 placed by hand or batch, 0 by the automatic run
    int blockLength = 1;   // LTJS
    int blockPos = 1;      // ZXKS, 1..blockLength
    bool operator==(const LessonEntry&) const = default;
};

using KBCell = std::vector<LessonEntry>;

// One lesson entry seen from the time index: the class that holds it, its position in that
// class's cell and a copy of the entry.
struct TimeRef {
    int klass = 0;
    int entry = 0;  // 0-based position in the cell
    LessonEntry lesson;
};

class KBGrid {
public:
    KBGrid() = default;
    KBGrid(int days, int periods, int classes) { Reset(days, periods, classes); }

    void Reset(int days, int periods, int classes);
    int Days() const { return m_days; }
    int Periods() const { return m_periods; }
    int Classes() const { return m_classes; }
    bool IsNull() const { return m_classes == 0; }
    bool Contains(int day, int period, int klass) const {
        return day >= 2 && day <= m_days + 1 && period >= 1 && period <= m_periods && klass >= 1 &&
               klass <= m_classes;
    }

    const KBCell& Cell(int day, int period, int klass) const { return m_cells[Index(day, period, klass)]; }
    bool IsEmpty(int day, int period, int klass) const { return Cell(day, period, klass).empty(); }

    // Every entry of `teacher` (> 0) / `venue` (> 0) at (day, period), over all classes, in no
    // particular order. The span is valid until the next mutation.
    std::span<const TimeRef> TeacherAt(int day, int period, int teacher) const {
        return Lookup(m_teacherRefs, teacher, Slot(day, period));
    }
    std::span<const TimeRef> VenueAt(int day, int period, int venue) const {
        return Lookup(m_venueRefs, venue, Slot(day, period));
    }

    // Makes room in the time index for teacher and venue row numbers up to the given ones, so that
    // a run placing thousands of lessons does not grow it teacher by teacher. Changes no content.
    void ReserveIndex(int teachers, int venues);

    // Mutators. Append keeps the order of existing entries.
    void Append(int day, int period, int klass, const LessonEntry& entry);
    void SetCell(int day, int period, int klass, KBCell cell);
    void ClearCell(int day, int period, int klass);
    // Removes every entry whose subject and teacher both equal the given ones; keeps the order of
    // the others. Returns the number removed.
    int RemoveLessons(int day, int period, int klass, int subject, int teacher);
    // Sets the venue of the entry at 0-based position `entry` of the cell.
    void SetEntryVenue(int day, int period, int klass, int entry, int venue);

    // Structural changes when classes are added or removed.
    void AppendClass();
    void RemoveClass(int klass);

    // Renumber references after a base-data row was removed: every entry's field equal to `row`
    // becomes 0, greater ones drop by one.
    enum class Field { Subject, Teacher, Venue };
    void RenumberAfterRemoval(Field field, int row);

    // Equal cells (the index follows from the cells).
    bool operator==(const KBGrid& other) const {
        return m_days == other.m_days && m_periods == other.m_periods && m_classes == other.m_classes &&
               m_cells == other.m_cells;
    }

    // True when the time index matches the cells exactly (used by tests).
    bool IndexConsistent() const;

private:
    std::size_t Index(int day, int period, int klass) const {
        return (static_cast<std::size_t>(klass - 1) * m_days + static_cast<std::size_t>(day - 2)) *
                   m_periods +
               static_cast<std::size_t>(period - 1);
    }
    std::size_t Slot(int day, int period) const {
        return static_cast<std::size_t>(day - 2) * m_periods + static_cast<std::size_t>(period - 1);
    }
    // Unindex drops the entries of the class's cell (day, period) from the index; IndexCell adds
    // them. A cell is changed between the two.
    void Unindex(int day, int period, int klass);
    void IndexCell(int day, int period, int klass);
    void RebuildIndex();

    // The time index: one list per (teacher or venue, day, period), teacher-major, so that one
    // teacher's week lies together and a look-up is one index computation. The lists of row
    // numbers not seen yet are added when first needed.
    using Buckets = std::vector<std::vector<TimeRef>>;
    std::size_t SlotCount() const {
        return static_cast<std::size_t>(m_days) * static_cast<std::size_t>(m_periods);
    }
    std::span<const TimeRef> Lookup(const Buckets& buckets, int key, std::size_t slot) const {
        if (key <= 0) return {};
        const std::size_t i = static_cast<std::size_t>(key) * SlotCount() + slot;
        if (i >= buckets.size()) return {};
        return buckets[i];
    }
    // The list of `key` (> 0) at `slot`, the index grown to hold it.
    std::vector<TimeRef>& Bucket(Buckets& buckets, int key, std::size_t slot);
    void DropClass(Buckets& buckets, int key, std::size_t slot, int klass);

    int m_days = 0;
    int m_periods = 0;
    int m_classes = 0;
    std::vector<KBCell> m_cells;  // class-major: [class][day][period]
    Buckets m_teacherRefs;        // [teacher][day][period]
    Buckets m_venueRefs;          // [venue][day][period]
};

}  // namespace kelvora
