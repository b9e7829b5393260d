/*
 * Counts, for each teacher or each class, how many periods of each day are occupied, reading the
 * working set's grid. For classes it also counts how often each subject occurs on each day.
 * DaysOver and DaysWithSubjectOver then turn a DayLoad into the day numbers, starting at 2, that
 * exceed a limit. Rows are 1-based, matching the grid's teacher and class numbering, and perDay
 * index i stands for day i + 2.
 */
#include "engine/analysis/lesson_load.h"

#include <algorithm>
#include <numeric>

namespace kelvora {

int DayLoad::Total() const { return std::accumulate(perDay.begin(), perDay.end(), 0); }
// An empty perDay gives a peak of 0 instead of dereferencing end().
int DayLoad::Peak() const { return perDay.empty() ? 0 : *std::max_element(perDay.begin(), perDay.end()); }

std::vector<DayLoad> TeacherLoads(const WorkingSet& ws) {
    const int days = ws.format.DayCount(), periods = ws.format.PeriodCount();
    std::vector<DayLoad> loads(ws.teachers.size());
    for (std::size_t t = 0; t < loads.size(); ++t) {
        loads[t].row = static_cast<int>(t) + 1;
        loads[t].perDay.assign(static_cast<std::size_t>(days), 0);
    }
    // With no grid or no classes every teacher keeps all-zero days, but the vector still holds one
    // entry per teacher.
    if (ws.grid.IsNull() || ws.classes.empty()) return loads;
    for (int d = 2; d < 2 + days; ++d)
        for (int p = 1; p <= periods; ++p)
            for (std::size_t t = 0; t < loads.size(); ++t)
                if (!ws.grid.TeacherAt(d, p, static_cast<int>(t) + 1).empty())
                    ++loads[t].perDay[static_cast<std::size_t>(d - 2)];
    return loads;
}

std::vector<DayLoad> ClassLoads(const WorkingSet& ws) {
    const int days = ws.format.DayCount(), periods = ws.format.PeriodCount();
    std::vector<DayLoad> loads(ws.classes.size());
    for (std::size_t c = 0; c < loads.size(); ++c) {
        DayLoad& load = loads[c];
        load.row = static_cast<int>(c) + 1;
        load.perDay.assign(static_cast<std::size_t>(days), 0);
        load.subjects.assign(static_cast<std::size_t>(days), {});
        if (ws.grid.IsNull()) continue;
        for (int d = 2; d < 2 + days; ++d) {
            auto& subjects = load.subjects[static_cast<std::size_t>(d - 2)];
            for (int p = 1; p <= periods; ++p) {
                const KBCell& cell = ws.grid.Cell(d, p, load.row);
                bool any = false;
                std::vector<int> seen;  // odd and even lessons of one subject in a cell count once
                for (const LessonEntry& e : cell) {
                    // Entries with subject 0 or below neither mark the period as busy nor count as
                    // a subject.
                    if (e.subject <= 0) continue;
                    any = true;
                    if (std::find(seen.begin(), seen.end(), e.subject) != seen.end()) continue;
                    seen.push_back(e.subject);
                    auto it = std::find_if(subjects.begin(), subjects.end(),
                                           [&](const auto& s) { return s.first == e.subject; });
                    if (it == subjects.end())
                        subjects.emplace_back(e.subject, 1);
                    else
                        ++it->second;
                }
                if (any) ++load.perDay[static_cast<std::size_t>(d - 2)];
            }
            // Sorted by count, highest first; stable, so ties keep first-seen order.
            // DaysWithSubjectOver relies on front() being the day's most frequent subject.
            std::stable_sort(subjects.begin(), subjects.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
        }
    }
    return loads;
}

std::vector<int> DaysOver(const DayLoad& load, int maxPerDay) {
    std::vector<int> days;
    for (std::size_t i = 0; i < load.perDay.size(); ++i)
        if (load.perDay[i] > maxPerDay) days.push_back(static_cast<int>(i) + 2);
    return days;
}

std::vector<int> DaysWithSubjectOver(const DayLoad& load, int maxPerSubject) {
    std::vector<int> days;
    for (std::size_t i = 0; i < load.subjects.size(); ++i)
        if (!load.subjects[i].empty() && load.subjects[i].front().second > maxPerSubject)
            days.push_back(static_cast<int>(i) + 2);
    return days;
}

}  // namespace kelvora
