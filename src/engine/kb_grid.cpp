/*
 * Holds the timetable cells in one flat class-major vector and applies each change directly to the
 * addressed cells; nothing else is kept alongside them, so no mutator has more to update.
 */
#include "engine/kb_grid.h"

namespace kelvora {

void KBGrid::Reset(int days, int periods, int classes) {
    m_days = days;
    m_periods = periods;
    m_classes = classes;
    // Every cell is replaced by an empty one, so Reset also drops any earlier timetable.
    m_cells.assign(static_cast<std::size_t>(days) * periods * classes, KBCell{});
}

void KBGrid::Append(int day, int period, int klass, const LessonEntry& entry) {
    m_cells[Index(day, period, klass)].push_back(entry);
}

void KBGrid::SetCell(int day, int period, int klass, KBCell cell) {
    m_cells[Index(day, period, klass)] = std::move(cell);
}

void KBGrid::ClearCell(int day, int period, int klass) { m_cells[Index(day, period, klass)].clear(); }

void KBGrid::AppendClass() {
    ++m_classes;
    m_cells.resize(static_cast<std::size_t>(m_days) * m_periods * m_classes);
}

void KBGrid::RemoveClass(int klass) {
    // Erasing the class's slice of days × periods cells moves every later class down one number;
    // with 5 days and 8 periods, removing class 3 erases cells 80 to 119.
    const std::size_t slice = static_cast<std::size_t>(m_days) * m_periods;
    const auto first = m_cells.begin() + static_cast<std::ptrdiff_t>(slice * (klass - 1));
    m_cells.erase(first, first + static_cast<std::ptrdiff_t>(slice));
    --m_classes;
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
}

}  // namespace kelvora
