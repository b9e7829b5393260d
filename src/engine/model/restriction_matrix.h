#pragma once
// A per-thing grid of time restriction marks over days 2..D+1 and periods 1..P.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvora {

// Marks of a restriction cell (KBSX.PKYN; kNoMark when there is no row).
inline constexpr int kNoMark = -1;
inline constexpr int kForbidden = 0;  // "×": no lesson may be placed
inline constexpr int kPreferred = 1;  // "√": lessons should preferably go here

class RestrictionMatrix {
public:
    RestrictionMatrix() = default;
    RestrictionMatrix(int days, int periods)
        : m_days(days), m_periods(periods), m_cells(static_cast<std::size_t>(days * periods), kNoMark) {}

    int Days() const { return m_days; }
    int Periods() const { return m_periods; }
    // day 2..D+1, period 1..P; outside the grid reads as kNoMark.
    int At(int day, int period) const {
        if (day < 2 || day > m_days + 1 || period < 1 || period > m_periods) return kNoMark;
        return m_cells[Index(day, period)];
    }
    void Set(int day, int period, int mark) {
        if (day < 2 || day > m_days + 1 || period < 1 || period > m_periods) return;
        m_cells[Index(day, period)] = static_cast<int8_t>(mark);
    }
    bool operator==(const RestrictionMatrix&) const = default;

private:
    std::size_t Index(int day, int period) const { return static_cast<std::size_t>((day - 2) * m_periods + period - 1); }
    int m_days = 0;
    int m_periods = 0;
    std::vector<int8_t> m_cells;
};

}  // namespace kelvora
