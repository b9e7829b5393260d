#pragma once
// Candidate positions of one work item of the automatic run and their ranking.
//
// A position is (day, first period). BuildCandidates judges every position of the segment's range
// in a shuffled order, drops those that break a rule (block fit, restrictions, occupancy, the
// consecutive rule's period range, odd/even venue numbering, the combined-class, partner and
// progress windows, the hard forms of the cross-grade and other-subject settings), scores the
// others on sixteen columns and sorts them best first. Positions equal on all sixteen columns keep
// the shuffled order, so the seed decides between them.
//
// Cost of one list: O(days x periods x (entries at those times)) through KBGrid's time index; the
// per-day and per-item values (least day, free days, edge periods, windows) are computed once per
// list, not per position.

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"
#include "engine/rules/judgement_rule.h"
#include "engine/rules/primitives.h"
#include "engine/search/auto_schedule.h"

namespace kelvora {

// Days and periods a segment is searched over: days 2..D+1; periods 1..Z (early), Z+1..P-W
// (main), Z+S+X+1..P (evening).
PeriodRange SearchRange(const ProjectFormat& f, int segment);

// A stretch of the week read day by day and, within a day, period by period; both ends inclusive.
struct Window {
    int startDay = 0;
    int startPeriod = 0;
    int endDay = 0;
    int endPeriod = 0;
    bool operator==(const Window&) const = default;
};
// The whole range: from (first day, first period) to (last day, last period).
Window DefaultWindow(const PeriodRange& range);
// A one-position window (the combined-class or partner lesson that sets the time) widened to a
// block of `length` periods starting there, so that a block of a combined group or of two
// teachers can go where the other class's (or teacher's) block begins. Other windows unchanged.
Window WidenToBlock(const Window& window, int length, const PeriodRange& range);

// Candidate columns, 1-based as the ranking describes them.
enum CandidateColumn : int {
    kColDay = 1,
    kColPeriod = 2,
    kColProgress = 3,
    kColSync = 4,
    kColPair = 5,
    kColLeastDay = 6,
    kColSpread = 7,
    kColCrossGrade = 8,
    kColOtherSubject = 9,
    kColTeacherBusy = 10,
    kColTeacherWeek = 11,
    kColTeacherDay = 12,
    kColEdgePeriods = 13,
    kColNoThreeDays = 14,
    kColSubjectPrefers = 15,
    kColTeacherPrefers = 16,
    kColVenuePrefers = 17,
    kColClassPrefers = 18,
};
inline constexpr int kCandidateColumns = 18;

struct CandidateRow {
    std::array<std::int16_t, kCandidateColumns> cols{};
    int operator[](int column) const { return cols[static_cast<std::size_t>(column - 1)]; }
    std::int16_t& At(int column) { return cols[static_cast<std::size_t>(column - 1)]; }
    int Day() const { return cols[0]; }
    int Period() const { return cols[1]; }
};
// Ranking order: descending over columns 3..18, lexicographically.
bool RanksBefore(const CandidateRow& a, const CandidateRow& b);

// Which items take part in the progress rule ("课程进度"): single lessons of the main segment of a
// plan row with a teacher, when the class and subject have no consecutive rule and the same
// teacher teaches the same subject to another class of the same grade that has none either
// (parallel classes).
bool ProgressRuleApplies(const WorkingSet& ws, int planRow, int segment, int length);

// ---- Predicates of a plan row ------------------------------------------------------------------

// Another plan row has the item's class and subject with a teacher other than `teacher`.
bool HasPartnerTeacher(const WorkingSet& ws, int klass, int subject, int teacher);
// The teacher (not 0) has a plan row in a grade other than `grade`.
bool TeachesOtherGrade(const WorkingSet& ws, int teacher, int grade);
// The teacher (not 0) has a plan row of a subject other than `subject`.
bool TeachesOtherSubject(const WorkingSet& ws, int teacher, int subject);

// ---- Per-day and per-position scores (reference forms; BuildCandidates computes the same) -------

// 1 unless the teacher has an entry on the day in a class whose grade differs from `grade`.
int FreeOfOtherGrade(const WorkingSet& ws, int teacher, int grade, int day);
// 1 unless the teacher has an entry on the day of a subject other than `subject`.
int FreeOfOtherSubject(const WorkingSet& ws, int teacher, int subject, int day);
// 1 when no day of the range holds fewer lessons of the plan row in the segment (day tallies).
int IsLeastDay(const WorkingSet& ws, int planRow, int day, int segment, const PeriodRange& range);
// "课程分布" 0: 2N - before - after; 1: before + after (the plan row's tallies of the neighbours).
int SpreadScore(const WorkingSet& ws, int planRow, int day, int segment, const PeriodRange& range,
                int setting);
// 1 when the teacher's tally of the day holds a lesson in the segment.
int TeacherBusyInSegment(const WorkingSet& ws, int teacher, int day, int segment);
// "教师周课时" 0: before + after; 1: 2N - before - after (the teacher's tallies); 0 without teacher.
int TeacherWeekScore(const WorkingSet& ws, int teacher, int day, int segment, const PeriodRange& range,
                     int setting);
// Lessons of the teacher in other classes (that he teaches by a plan row) right before / after the
// position; "教师日课时" 0: a neighbour across lunch counts -1, result at least 0; 1: at most 2.
int TeacherDayScore(const WorkingSet& ws, int teacher, int klass, int day, int period,
                    const PeriodRange& range, int setting);
// 1 unless one of the block's periods is a first/last period of the morning or afternoon at which
// 1 + (day, class) pairs the teacher already holds over the week exceeds 2 x D / 5.
int EdgePeriodsOk(const WorkingSet& ws, int teacher, int day, int period, int length);
// 0 when the block's lesson would make three consecutive days with a lesson of the subject and
// teacher at the same period in the class; else 1.
int NoThreeDays(const WorkingSet& ws, int klass, int subject, int teacher, int day, int period, int length);
// 1 when the matrix is absent or holds "√" at every period of the block.
int PrefersPosition(const std::optional<RestrictionMatrix>& matrix, int day, int period, int length);

// ---- Positions ---------------------------------------------------------------------------------

// Fills `days` / `periods` with firstDay..lastDay and firstPeriod..lastPeriod, each shuffled by
// exchanging every element with one chosen uniformly among all elements.
void ShuffleOrders(int firstDay, int lastDay, int firstPeriod, int lastPeriod, std::mt19937& rng,
                   std::vector<int>& days, std::vector<int>& periods);
// 0 when the block fits, 1 when it crosses a part of the day, 2 when a lesson of the subject and
// teacher lies right before or after it within the same part of the day.
int CheckBlockFit(const WorkingSet& ws, int day, int period, int length, int klass, int subject, int teacher);
// The two halves of CheckBlockFit: whether the block crosses a part of the day (what it returns 1
// for, fixed by the format), and, for a block that does not, whether a lesson of the subject and
// teacher lies right before or after it (2).
bool CrossesPartOfDay(const ProjectFormat& f, int period, int length);
bool NextToSameLesson(const WorkingSet& ws, int day, int period, int length, int klass, int subject,
                      int teacher);
// Whether the block (day, periods period..period+length-1) lies inside the window, the segment's
// periods being firstPeriod..lastPeriod.
bool InWindow(int day, int period, int length, const Window& window, int firstPeriod, int lastPeriod);

// ---- Window finders (k: the item's lesson number in the segment) --------------------------------

// With `blockLength` 0 every entry counts (the k-th lesson in week order). With a block length
// (rows that have a consecutive rule), only lessons of that kind count: block starts of that
// length, or single lessons for 1, and k is the item's number among its own kind; so the n-th
// block of one class meets the n-th block of the other whatever the order of blocks and singles.
Window FindGroupWindow(const WorkingSet& ws, const std::string& group, int klass, int k,
                       const PeriodRange& range, int blockLength = 0);
Window FindPartnerWindow(const WorkingSet& ws, int klass, int subject, int teacher, int k,
                         const PeriodRange& range, int blockLength = 0);
// Lessons of (class, subject, teacher) in the range that start a block of `blockLength` periods
// (single lessons for 1).
int CountLessonsOfKind(const WorkingSet& ws, int klass, int subject, int teacher, int blockLength,
                       const PeriodRange& range);
Window FindProgressWindow(const WorkingSet& ws, int grade, int klass, int subject, int teacher, int k,
                          const PeriodRange& range);
Window FindSyncWindow(const WorkingSet& ws, int klass, int syncSubject, int k, const PeriodRange& range);
Window FindPairWindow(const WorkingSet& ws, int klass, int weekValidity, int k, const PeriodRange& range);

// ---- The ranked list ---------------------------------------------------------------------------

// Facts of the WorkingSet's rules that do not change during a run (rule lookups per plan row,
// classes per teacher, exclusion partners). Build once per run; valid while the plan and rules stay.
class RankingLookups {
public:
    // O(plan rows x log + rule rows x plan rows).
    explicit RankingLookups(const WorkingSet& ws);

    struct RowFacts {
        ConsecutiveLookup consecutive;
        VenueLookup venue;
        CombinedLookup group;
        bool partner = false;
        bool otherGrade = false;
        bool otherSubject = false;
        // Plan rows (1-based, row order) of the same grade, subject and teacher in other classes
        // whose subject has no block rule: the parallel classes the progress rule follows (the
        // windows, the encoding for the solver and the improvement all take them from here).
        std::vector<int> parallelRows;
        bool Parallel() const { return !parallelRows.empty(); }
    };
    const RowFacts& Row(int planRow) const { return m_rows[static_cast<std::size_t>(planRow - 1)]; }
    // Whether `teacher` has a plan row in class `klass`.
    bool Teaches(int teacher, int klass) const {
        return teacher > 0 && m_teaches[static_cast<std::size_t>(teacher) * m_classStride +
                                        static_cast<std::size_t>(klass)] != 0;
    }

private:
    std::vector<RowFacts> m_rows;
    std::vector<std::uint8_t> m_teaches;  // [teacher][class]
    std::size_t m_classStride = 0;
};

// FindProgressWindow over the given parallel plan rows (RankingLookups::RowFacts::parallelRows).
// When a parallel class's (k-1)-th lesson holds the range's last cell, or its (k+1)-th lesson the
// first cell, no position fits and the window is empty (Window{}: InWindow is false everywhere).
Window FindProgressWindowOf(const WorkingSet& ws, std::span<const int> parallelRows, int subject, int teacher,
                            int k, const PeriodRange& range);

// Scratch space of BuildCandidates, reused between calls so that building a list allocates
// nothing once the buffers have grown.
struct CandidateScratch {
    std::vector<int> days;
    std::vector<int> periods;
    // Per-day values (indexed by day number) and per-period edge marks (by period number).
    std::vector<std::int8_t> leastDay, edgeBad;
    std::vector<std::int16_t> spread, teacherBusy, teacherWeek;
    // The rules of an item that depend on its position alone (ItemJudge::StaticRule), by position
    // of the segment, per (segment, plan row, block length): found for the first item of a row and
    // kept for its other lessons and for every time the search comes back to them. Valid while
    // the marks, the format and the rule rows stay as they are (a run, one question of a window).
    std::unordered_map<std::uint64_t, std::vector<Rule>> statics;
};

// Builds the sorted candidate list of the item into `out` (cleared first). `segment` is the
// segment being searched; the item's lesson number is the plan row's executed count + 1.
void BuildCandidates(const WorkingSet& ws, const RankingLookups& lookups, const ScheduleSettings& settings,
                     WorkItem item, int segment, std::mt19937& rng, CandidateScratch& scratch,
                     std::vector<CandidateRow>& out);
// Convenience form for callers outside a run (builds the lookups itself).
std::vector<CandidateRow> BuildCandidates(const WorkingSet& ws, const ScheduleSettings& settings,
                                          WorkItem item, int segment, std::mt19937& rng);

}  // namespace kelvora
