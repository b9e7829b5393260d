#pragma once
// KBGrid: the timetable of the open project, one cell per (day, period, class).
//
// Indexing: day 2..D+1, period 1..P, class row number 1..C (the grid adds nothing to the class
// number; callers pass the row number). A cell is the ordered list of the lessons the class has
// at that time; an empty list is an empty cell (the "EmptyCell" of older descriptions).
// All changes go through the mutators below so that derived indexes can be kept in step.

#include <cstddef>
#include <cstdint>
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

    // Mutators. Append keeps the order of existing entries.
    void Append(int day, int period, int klass, const LessonEntry& entry);
    void SetCell(int day, int period, int klass, KBCell cell);
    void ClearCell(int day, int period, int klass);

    // Structural changes when classes are added or removed.
    void AppendClass();
    void RemoveClass(int klass);

    // Renumber references after a base-data row was removed: every entry's field equal to `row`
    // becomes 0, greater ones drop by one.
    enum class Field { Subject, Teacher, Venue };
    void RenumberAfterRemoval(Field field, int row);

    bool operator==(const KBGrid& other) const {
        return m_days == other.m_days && m_periods == other.m_periods && m_classes == other.m_classes &&
               m_cells == other.m_cells;
    }

private:
    std::size_t Index(int day, int period, int klass) const {
        return (static_cast<std::size_t>(klass - 1) * m_days + static_cast<std::size_t>(day - 2)) * m_periods +
               static_cast<std::size_t>(period - 1);
    }
    int m_days = 0;
    int m_periods = 0;
    int m_classes = 0;
    std::vector<KBCell> m_cells;  // class-major: [class][day][period]
};

}  // namespace kelvora
