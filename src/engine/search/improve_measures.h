#pragma once
// The quality measures of a timetable, counted piece by piece for the improvement phase.
//
// The report (analysis/quality.h) counts a whole timetable at once; the improvement phase asks,
// thousands of times a second, what one move of a lesson changes. So the same measures are split
// here into pieces that one move touches:
//  - a plan row's piece: 课程分布, 课程堆积, 主课下午, "√"未用 and 同步课分离 of its lessons;
//  - a plan row's 课程进度 piece: its pairs with the parallel classes, both directions;
//  - a teacher's piece: 教师空堂, 教师日课时, 教师周课时, 跨年级课程 and 不同学科课;
//  - a class's piece: 单双周拆开.
// Each piece reads the grid as it stands (KBGrid's time index for the teachers), so a move is
// judged by counting its pieces before and after. The sum of every piece plus the lessons that
// belong to no plan row is the report's weighted total; the tests hold the two to each other.
//
// The search part may not use the analysis part, so the measures are restated here rather than
// shared; the weights come in the order of the report's measures.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"

namespace kelvora {

// Weights in the order of QualityMeasure (analysis/quality.h): spread, progress, teacherWeek,
// teacherDay, crossGrade, crossSubject, preferred, sync, pair, gaps, stacked, afternoon.
inline constexpr int kImproveMeasureCount = 12;
using ImproveWeights = std::array<int, kImproveMeasureCount>;
inline constexpr ImproveWeights kDefaultImproveWeights{1, 2, 1, 1, 2, 2, 1, 2, 2, 3, 3, 2};

class QualityPieces {
public:
    // `mainSubjects`: subject row numbers counted as main subjects besides level "最高级".
    QualityPieces(const WorkingSet& ws, const ScheduleSettings& settings, const ImproveWeights& weights,
                  std::vector<int> mainSubjects);

    // The weighted total of the whole timetable as it stands.
    std::int64_t Total() const;

    // Weighted pieces as they stand in the grid now.
    std::int64_t RowPiece(int planRow) const;       // spread, stacked, afternoon, preferred, sync
    std::int64_t ProgressPiece(int planRow) const;  // progress pairs of the row, both directions
    std::int64_t TeacherPiece(int teacher) const;
    std::int64_t ClassPiece(int klass) const;  // odd/even pairs

    // Plan rows whose row piece changes when a lesson of `planRow` moves: the row itself and the
    // rows of its class synchronised with its subject.
    const std::vector<int>& RowsTouchedBy(int planRow) const {
        return m_touched[static_cast<std::size_t>(planRow)];
    }
    bool HasProgress(int planRow) const { return !m_parallel[static_cast<std::size_t>(planRow)].empty(); }
    // The rows whose progress piece shares pairs with the row's.
    const std::vector<int>& ParallelRows(int planRow) const {
        return m_parallel[static_cast<std::size_t>(planRow)];
    }

    // Unweighted counts per measure of the whole timetable (index as the weights).
    std::array<std::int64_t, kImproveMeasureCount> Counts() const;

private:
    struct Lesson {
        int day = 0;
        int period = 0;
        int length = 1;
        int segment = 0;
        int venue = 0;
    };
    // The row's lessons (a block once, at its first period) when it is the row its lessons are
    // charged to; none for a second row of the same class, subject and teacher.
    void LessonsOf(int planRow, std::vector<Lesson>& out) const;
    void RowCounts(int planRow, std::array<std::int64_t, kImproveMeasureCount>& counts) const;
    void ProgressCounts(int planRow, bool bothWays,
                        std::array<std::int64_t, kImproveMeasureCount>& counts) const;
    void TeacherCounts(int teacher, std::array<std::int64_t, kImproveMeasureCount>& counts) const;
    void ClassCounts(int klass, std::array<std::int64_t, kImproveMeasureCount>& counts) const;
    std::int64_t Weighted(const std::array<std::int64_t, kImproveMeasureCount>& counts) const;
    int OffPreferred(int matrixIndex, const Lesson& l) const;
    bool HasSubjectAt(int klass, int day, int period, int subject) const;
    int PartOf(int period) const;
    bool IsMain(const PlanRow& r) const;

    const WorkingSet& m_ws;
    const ScheduleSettings& m_settings;
    ImproveWeights m_weights;
    std::vector<int> m_mainSubjects;
    int m_days = 0;
    int m_firstMorning = 0, m_lastMorning = 0, m_firstAfternoon = 0, m_lastAfternoon = 0;
    std::vector<std::uint8_t> m_charged;       // [plan row]: the row its lessons are charged to
    std::vector<std::vector<int>> m_parallel;  // [plan row] -> parallel rows (progress)
    std::vector<std::vector<int>> m_touched;   // [plan row] -> rows whose piece it changes
    // "√" marks per matrix and segment: [matrix][segment]; matrices are numbered class, subject,
    // teacher, venue one after the other.
    std::vector<std::array<std::uint8_t, 3>> m_hasPreferred;
    std::vector<const RestrictionMatrix*> m_matrices;
    int m_subjectBase = 0, m_teacherBase = 0, m_venueBase = 0;
    mutable std::vector<Lesson> m_scratch, m_scratch2;
};

}  // namespace kelvora
