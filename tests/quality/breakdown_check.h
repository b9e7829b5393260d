#pragma once
// The properties every per-cell breakdown of the quality measures keeps, whatever the timetable:
// the same report as MeasureQuality, marks that add up to its counts per measure, class, teacher
// and plan row, and every mark on a real cell holding what it names.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "engine/analysis/quality.h"

namespace kelvora::test {

// Sums of the marks as a report would count them.
struct Sums {
    std::array<std::int64_t, kQualityMeasureCount> total{};
    std::map<std::pair<int, int>, int> byClass, byTeacher, byPlanRow;  // (measure, row) -> units
};
inline Sums SumMarks(const std::vector<CostMark>& marks) {
    Sums s;
    for (const CostMark& m : marks) {
        const int i = static_cast<int>(m.measure);
        s.total[static_cast<std::size_t>(i)] += m.units;
        if (m.chargedClass > 0) s.byClass[{i, m.chargedClass}] += m.units;
        if (m.chargedTeacher > 0) s.byTeacher[{i, m.chargedTeacher}] += m.units;
        if (m.planRow > 0) s.byPlanRow[{i, m.planRow}] += m.units;
    }
    return s;
}
inline std::map<std::pair<int, int>, int> NonZero(const MeasureCount& c,
                                                  const std::vector<int> MeasureCount::*rows, int measure) {
    std::map<std::pair<int, int>, int> out;
    const std::vector<int>& v = c.*rows;
    for (std::size_t r = 0; r < v.size(); ++r)
        if (v[r] != 0) out[{measure, static_cast<int>(r) + 1}] = v[r];
    return out;
}
inline std::map<std::pair<int, int>, int> Only(const std::map<std::pair<int, int>, int>& all, int measure) {
    std::map<std::pair<int, int>, int> out;
    for (const auto& [key, v] : all)
        if (key.first == measure) out[key] = v;
    return out;
}

// Everything a breakdown must keep, whatever the timetable: same report as MeasureQuality, marks
// adding up to it, every mark on a real cell that holds what it names.
inline void ExpectSound(const WorkingSet& ws, const ScheduleSettings& settings,
                        const QualityOptions& options) {
    const QualityReport plain = MeasureQuality(ws, settings, options);
    const QualityBreakdown b = MeasureQualityCells(ws, settings, options);
    ASSERT_EQ(b.report.weightedTotal, plain.weightedTotal);
    const Sums sums = SumMarks(b.marks);
    for (int i = 0; i < kQualityMeasureCount; ++i) {
        SCOPED_TRACE(InfoOf(MeasureAt(i)).key);
        const MeasureCount& c = b.report.Of(MeasureAt(i));
        EXPECT_EQ(c.total, plain.Of(MeasureAt(i)).total);
        EXPECT_EQ(c.byClass, plain.Of(MeasureAt(i)).byClass);
        EXPECT_EQ(c.byTeacher, plain.Of(MeasureAt(i)).byTeacher);
        EXPECT_EQ(c.byPlanRow, plain.Of(MeasureAt(i)).byPlanRow);
        EXPECT_EQ(sums.total[static_cast<std::size_t>(i)], c.total);
        EXPECT_EQ(Only(sums.byClass, i), NonZero(c, &MeasureCount::byClass, i));
        EXPECT_EQ(Only(sums.byTeacher, i), NonZero(c, &MeasureCount::byTeacher, i));
        EXPECT_EQ(Only(sums.byPlanRow, i), NonZero(c, &MeasureCount::byPlanRow, i));
    }
    for (const CostMark& m : b.marks) {
        SCOPED_TRACE(std::string(InfoOf(m.measure).key) + " day " + std::to_string(m.day) + " period " +
                     std::to_string(m.period) + " class " + std::to_string(m.klass));
        ASSERT_GT(m.units, 0);
        ASSERT_TRUE(ws.grid.Contains(m.day, m.period, 1));
        if (m.measure == QualityMeasure::Gaps) {
            // The teacher's own free period.
            EXPECT_EQ(m.klass, 0);
            EXPECT_TRUE(ws.grid.TeacherAt(m.day, m.period, m.teacher).empty());
            continue;
        }
        ASSERT_GE(m.klass, 1);
        const KBCell& cell = ws.grid.Cell(m.day, m.period, m.klass);
        EXPECT_TRUE(std::any_of(cell.begin(), cell.end(), [&](const LessonEntry& e) {
            return e.teacher == m.teacher;
        })) << "no lesson of the mark's teacher in the marked cell";
        if (m.planRow > 0) {
            const PlanRow& r = ws.plan[static_cast<std::size_t>(m.planRow - 1)];
            EXPECT_EQ(m.klass, r.klass);
            EXPECT_TRUE(std::any_of(cell.begin(), cell.end(), [&](const LessonEntry& e) {
                return e.subject == r.subject && e.teacher == r.teacher;
            })) << "the marked cell holds no lesson of the charged plan row";
        }
    }
}

}  // namespace kelvora::test
