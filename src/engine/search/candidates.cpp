/*
 * Builds the ranked list of open (day, period) positions where one plan row's next lesson or block
 * can go in a segment of the week. BuildCandidates asks an ItemJudge which positions are open and
 * visits the segment's days and periods in a shuffled order. It scores each open position into a
 * CandidateRow of ranking columns (progress, sync and pair windows, day spread, teacher load, edge
 * periods and restriction-matrix preferences), then sorts the rows best first. The window finders
 * locate where earlier lessons of partners, parallel classes, sync subjects or the opposite week
 * already sit. RankingLookups precomputes per-plan-row facts once per WorkingSet, and
 * CandidateScratch carries reusable buffers and a per-item cache of static rules between calls.
 */
#include "engine/search/candidates.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "engine/rules/checks.h"
#include "engine/search/judgement.h"

namespace kelvora {

namespace {

// Parts of the day: 0 early, 1 morning, 2 afternoon, 3 evening; -1 outside 1..P.
int PartOfDay(const ProjectFormat& f, int period) {
    // Example: early 1, morning 4, afternoon 3 gives period 1 → 0, periods 2..5 → 1, 6..8 → 2, and
    // 9 up to PeriodCount → 3. A part with a zero count is empty, so the next test takes over.
    const int z = f.early, s = f.morning, x = f.afternoon;
    if (period < 1 || period > f.PeriodCount()) return -1;
    if (period <= z) return 0;
    if (period <= z + s) return 1;
    if (period <= z + s + x) return 2;
    return 3;
}

// True when any entry of the cell has both the subject and the teacher; an empty cell gives false.
// Block position and week validity are not looked at.
bool HasLesson(const KBCell& cell, int subject, int teacher) {
    for (const LessonEntry& e : cell)
        if (e.subject == subject && e.teacher == teacher) return true;
    return false;
}

// (day, period) positions compare day first.
bool Before(int d1, int p1, int d2, int p2) { return d1 < d2 || (d1 == d2 && p1 < p2); }

// Day tallies are stored from day 2 on, so day d sits at index d - 2. Days below 2 or beyond the
// stored days read as 0 instead of indexing out of range. The caller must pass a segment that is a
// valid index into SegmentCounts.
int Tally(const std::vector<SegmentCounts>& tally, int day, int segment) {
    const auto i = static_cast<std::size_t>(day - 2);
    if (day < 2 || i >= tally.size()) return 0;
    return tally[i][static_cast<std::size_t>(segment)];
}

// Visits every cell of the class in the range, day by day and period by period, entry by entry;
// stops when `visit` returns false.
template <typename Visit>
void WalkEntries(const WorkingSet& ws, int klass, const PeriodRange& range, Visit visit) {
    // Bounds are inclusive at both ends, and a range with firstDay > lastDay visits nothing.
    // Returning false also skips the rest of the current cell's entries.
    for (int d = range.firstDay; d <= range.lastDay; ++d)
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
            for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                if (!visit(d, p, e)) return;
}

// The window starts and ends on the same cell; WidenToBlock can later stretch it over a block's
// periods.
Window SinglePosition(int day, int period) { return Window{day, period, day, period}; }

}  // namespace

PeriodRange SearchRange(const ProjectFormat& f, int segment) {
    // Any number other than early or main searches the evening.
    return SegmentRange(f, segment == kSegEarly || segment == kSegMain ? segment : kSegEvening);
}

// Only a single-cell window with a nonzero start day is widened, so a whole-range window or a
// Window{} passes through unchanged. Example: start period 3, length 2 and last period 8 give end
// period 4. A start at period 8 stays at 8, because the end is capped at range.lastPeriod.
Window WidenToBlock(const Window& window, int length, const PeriodRange& range) {
    Window w = window;
    if (length > 1 && w.startDay == w.endDay && w.startPeriod == w.endPeriod && w.startDay != 0)
        w.endPeriod = std::min(w.startPeriod + length - 1, range.lastPeriod);
    return w;
}

// The whole range, from its first cell to its last. The window finders fall back to it when no
// earlier lesson pins the position.
Window DefaultWindow(const PeriodRange& range) {
    return Window{range.firstDay, range.firstPeriod, range.lastDay, range.lastPeriod};
}

// Compares the ranking columns from kColProgress to kColClassPrefers in order, so their constants
// must be consecutive. The first column that differs decides, and the larger value ranks first.
// Equal rows return false, which makes it a strict ordering, so a stable sort keeps ties in their
// incoming order.
bool RanksBefore(const CandidateRow& a, const CandidateRow& b) {
    for (int c = kColProgress; c <= kColClassPrefers; ++c) {
        if (a[c] != b[c]) return a[c] > b[c];
    }
    return false;
}

// Applies only to single-period lessons in the main segment, for a row with a teacher whose class
// and subject have no consecutive (block) rule. It also needs at least one parallel row: same
// grade, subject and teacher, another class, no block rule of its own, and not taught together
// with this class.
bool ProgressRuleApplies(const WorkingSet& ws, int planRow, int segment, int length) {
    if (segment != kSegMain || length != 1) return false;
    // planRow numbers are 1-based, so planRow - 1 indexes ws.plan; the same convention holds
    // throughout the file.
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    if (row.teacher == 0) return false;
    if (FindConsecutiveRule(ws, row.klass, row.subject).found) return false;
    for (const PlanRow& other : ws.plan)
        if (other.grade == row.grade && other.klass != row.klass && other.subject == row.subject &&
            other.teacher == row.teacher && !FindConsecutiveRule(ws, other.klass, other.subject).found &&
            !TaughtTogether(ws, row.klass, other.klass, row.subject, row.teacher))
            return true;
    return false;
}

// True when another plan row of the same class and subject names a different teacher, so the
// subject is shared between teachers in that class.
bool HasPartnerTeacher(const WorkingSet& ws, int klass, int subject, int teacher) {
    return std::any_of(ws.plan.begin(), ws.plan.end(), [&](const PlanRow& r) {
        return r.klass == klass && r.subject == subject && r.teacher != teacher;
    });
}

// Teacher 0 means no teacher and never counts as teaching elsewhere. Each call scans the whole
// plan; RankingLookups::RowFacts::otherGrade holds the same answer precomputed.
bool TeachesOtherGrade(const WorkingSet& ws, int teacher, int grade) {
    if (teacher == 0) return false;
    return std::any_of(ws.plan.begin(), ws.plan.end(),
                       [&](const PlanRow& r) { return r.teacher == teacher && r.grade != grade; });
}

// Teacher 0 never counts. Each call scans the whole plan; RankingLookups::RowFacts::otherSubject
// holds the same answer precomputed.
bool TeachesOtherSubject(const WorkingSet& ws, int teacher, int subject) {
    if (teacher == 0) return false;
    return std::any_of(ws.plan.begin(), ws.plan.end(),
                       [&](const PlanRow& r) { return r.teacher == teacher && r.subject != subject; });
}

// Returns 1 when none of the teacher's entries on that day is in a class of another grade, else 0;
// no teacher counts as free. Every period of the day is checked, not only the search range.
int FreeOfOtherGrade(const WorkingSet& ws, int teacher, int grade, int day) {
    if (teacher == 0) return 1;
    for (int p = 1; p <= ws.format.PeriodCount(); ++p)
        for (const TimeRef& ref : ws.grid.TeacherAt(day, p, teacher))
            if (ws.Class(ref.klass).grade != grade) return 0;
    return 1;
}

// Returns 1 when each of the teacher's entries on that day is of this subject, else 0; no teacher
// counts as free. Every period of the day is checked.
int FreeOfOtherSubject(const WorkingSet& ws, int teacher, int subject, int day) {
    if (teacher == 0) return 1;
    for (int p = 1; p <= ws.format.PeriodCount(); ++p)
        for (const TimeRef& ref : ws.grid.TeacherAt(day, p, teacher))
            if (ref.lesson.subject != subject) return 0;
    return 1;
}

// Returns 1 when no other day in the range has a smaller tally for this row in the segment, so
// every day tied for the minimum scores 1. Example: tallies 2, 1, 1 on days 2..4 give 0, 1, 1.
int IsLeastDay(const WorkingSet& ws, int planRow, int day, int segment, const PeriodRange& range) {
    const auto& tally = ws.plan[static_cast<std::size_t>(planRow - 1)].dayTally;
    const int own = Tally(tally, day, segment);
    for (int d = range.firstDay; d <= range.lastDay; ++d)
        if (d != day && Tally(tally, d, segment) < own) return 0;
    return 1;
}

int SpreadScore(const WorkingSet& ws, int planRow, int day, int segment, const PeriodRange& range,
                int setting) {
    const auto& tally = ws.plan[static_cast<std::size_t>(planRow - 1)].dayTally;
    // n is the range's period count, and before and after are the row's tallies on the
    // neighbouring days (0 past the week's ends). Setting 0 scores 2n minus the neighbours, which
    // favours spreading out: n = 4, before 1, after 0 gives 7. Any other setting returns before +
    // after, which favours days next to ones that already have the lesson.
    const int n = range.lastPeriod - range.firstPeriod + 1;
    const int before = day - 1 >= 2 ? Tally(tally, day - 1, segment) : 0;
    const int after = day + 1 <= ws.format.LastDay() ? Tally(tally, day + 1, segment) : 0;
    return setting == 0 ? 2 * n - before - after : before + after;
}

// Gives 1 when the teacher already has a tallied lesson in this segment on this day, and 0 for no
// teacher.
int TeacherBusyInSegment(const WorkingSet& ws, int teacher, int day, int segment) {
    if (teacher == 0) return 0;
    return Tally(ws.Teacher(teacher).dayTally, day, segment) > 0 ? 1 : 0;
}

// The settings are the reverse of SpreadScore's. Setting 0 rewards days whose neighbours are busy
// for the teacher; any other setting rewards empty neighbours. Example: n = 4, before 2, after 1
// gives 3 with setting 0 and 5 otherwise.
int TeacherWeekScore(const WorkingSet& ws, int teacher, int day, int segment, const PeriodRange& range,
                     int setting) {
    if (teacher == 0) return 0;
    const auto& tally = ws.Teacher(teacher).dayTally;
    const int n = range.lastPeriod - range.firstPeriod + 1;
    const int before = day - 1 >= 2 ? Tally(tally, day - 1, segment) : 0;
    const int after = day + 1 <= ws.format.LastDay() ? Tally(tally, day + 1, segment) : 0;
    return setting == 0 ? before + after : 2 * n - before - after;
}

namespace {

// The teacher has an entry at (day, period) in a class other than `klass` that he teaches by a
// plan row. `teaches(c)` answers the plan-row question.
template <typename Teaches>
bool TeacherNeighbour(const WorkingSet& ws, int teacher, int klass, int day, int period, Teaches teaches) {
    // Entries in `klass` itself are ignored, so the lesson's own class never counts as a
    // neighbour.
    for (const TimeRef& ref : ws.grid.TeacherAt(day, period, teacher))
        if (ref.klass != klass && teaches(ref.klass)) return true;
    return false;
}

// Looks at the periods just before and just after the position. Each scores 1 when it lies inside
// the range and the teacher has a lesson there in another class he teaches. With setting 0, a
// neighbour across the lunch break counts -1 instead and the sum is floored at 0: on the first
// afternoon period, neighbours on both sides give -1 + 1 = 0. Any other setting returns the plain
// count, 0 to 2.
template <typename Teaches>
int TeacherDayScoreWith(const WorkingSet& ws, int teacher, int klass, int day, int period,
                        const PeriodRange& range, int setting, Teaches teaches) {
    if (teacher == 0) return 0;
    const ProjectFormat& f = ws.format;
    int before = 0, after = 0;
    if (period - 1 >= range.firstPeriod && TeacherNeighbour(ws, teacher, klass, day, period - 1, teaches))
        before = 1;
    if (period + 1 <= range.lastPeriod && TeacherNeighbour(ws, teacher, klass, day, period + 1, teaches))
        after = 1;
    if (setting == 0) {
        // Example: early 1, morning 4 gives firstAfternoon 6, so periods 5 and 6 face each other
        // across the break.
        const int firstAfternoon = f.early + f.morning + 1;
        if (before == 1 && period == firstAfternoon) before = -1;
        if (after == 1 && period == firstAfternoon - 1) after = -1;
        return std::max(0, before + after);
    }
    return std::min(2, before + after);
}

// Edge periods: first and last of the morning and of the afternoon.
bool IsEdgePeriod(const ProjectFormat& f, int period) {
    // Example: early 1, morning 4, afternoon 3 gives edge periods 2, 5, 6 and 8.
    const int z = f.early, s = f.morning, x = f.afternoon;
    return period == z + 1 || period == z + s || period == z + s + 1 || period == z + s + x;
}

// (day, class) pairs over the week in which the teacher has an entry at the period.
int EdgeUse(const WorkingSet& ws, int teacher, int period) {
    // Days run from 2 to LastDay. Several entries for the same class at that period on one day
    // count once: an entry counts only when no earlier entry in the day's list has its class.
    int count = 0;
    for (int d = 2; d <= ws.format.LastDay(); ++d) {
        const auto refs = ws.grid.TeacherAt(d, period, teacher);
        for (std::size_t i = 0; i < refs.size(); ++i) {
            bool seen = false;
            for (std::size_t j = 0; j < i && !seen; ++j) seen = refs[j].klass == refs[i].klass;
            if (!seen) ++count;
        }
    }
    return count;
}

// Allows the teacher about two edge uses per five days, and the 1 stands for the lesson being
// placed. Example: 5 days give a limit of 2.0, so one existing use (1 + 1 = 2) is allowed and two
// (3 > 2) are too many. Ten days allow up to three.
bool EdgeOverused(const ProjectFormat& f, int use) { return 1.0 + use > 2.0 * f.DayCount() / 5.0; }

}  // namespace

// Gives the same score as the ranking column. It answers whether the teacher teaches a class by
// scanning the plan on every call, while ScorePosition asks RankingLookups::Teaches.
int TeacherDayScore(const WorkingSet& ws, int teacher, int klass, int day, int period,
                    const PeriodRange& range, int setting) {
    return TeacherDayScoreWith(ws, teacher, klass, day, period, range, setting, [&](int c) {
        return std::any_of(ws.plan.begin(), ws.plan.end(),
                           [&](const PlanRow& r) { return r.klass == c && r.teacher == teacher; });
    });
}

// The day argument is not used, because edge use is counted over the whole week. Every period of
// the block is checked, and one overused edge period makes the whole block 0. No teacher gives 1.
int EdgePeriodsOk(const WorkingSet& ws, int teacher, int day, int period, int length) {
    (void)day;
    if (teacher == 0) return 1;
    for (int i = period; i < period + length; ++i)
        if (IsEdgePeriod(ws.format, i) && EdgeOverused(ws.format, EdgeUse(ws, teacher, i))) return 0;
    return 1;
}

// For each period of the block, returns 0 when placing the lesson would give three consecutive
// days (within 2..LastDay) the same subject and teacher at that period. That happens with the two
// days before, the two days after, or one day on each side. Example: the lesson at period 3 on
// days 3 and 5 blocks day 4.
int NoThreeDays(const WorkingSet& ws, int klass, int subject, int teacher, int day, int period, int length) {
    const int lastDay = ws.format.LastDay();
    for (int i = period; i < period + length; ++i) {
        auto has = [&](int d) {
            return d >= 2 && d <= lastDay && HasLesson(ws.grid.Cell(d, i, klass), subject, teacher);
        };
        if ((has(day - 2) && has(day - 1)) || (has(day + 1) && has(day + 2)) ||
            (has(day - 1) && has(day + 1)))
            return 0;
    }
    return 1;
}

// No matrix means no preference is stated, which scores 1. Otherwise every period of the block
// must be marked kPreferred.
int PrefersPosition(const std::optional<RestrictionMatrix>& matrix, int day, int period, int length) {
    if (!matrix) return 1;
    for (int i = period; i < period + length; ++i)
        if (matrix->At(day, i) != kPreferred) return 0;
    return 1;
}

// Fills `days` and `periods` with their inclusive ranges and scrambles each list by swapping every
// slot with a slot picked from rng. An empty range leaves its list empty and never builds a
// distribution with upper bound -1. The order sets BuildCandidates' visiting order and, through
// the stable sort, the tie-break between equal rows.
void ShuffleOrders(int firstDay, int lastDay, int firstPeriod, int lastPeriod, std::mt19937& rng,
                   std::vector<int>& days, std::vector<int>& periods) {
    auto fill = [&rng](std::vector<int>& list, int first, int last) {
        list.clear();
        for (int v = first; v <= last; ++v) list.push_back(v);
        if (list.empty()) return;
        std::uniform_int_distribution<int> pick(0, static_cast<int>(list.size()) - 1);
        for (std::size_t k = 0; k < list.size(); ++k)
            std::swap(list[k], list[static_cast<std::size_t>(pick(rng))]);
    };
    fill(days, firstDay, lastDay);
    fill(periods, firstPeriod, lastPeriod);
}

// Returns 1 when the block leaves its part of the day, 2 when it sits directly next to the same
// lesson of the class in the same part, and 0 otherwise. Crossing is tested first, so a block that
// does both returns 1.
int CheckBlockFit(const WorkingSet& ws, int day, int period, int length, int klass, int subject,
                  int teacher) {
    if (CrossesPartOfDay(ws.format, period, length)) return 1;
    return NextToSameLesson(ws, day, period, length, klass, subject, teacher) ? 2 : 0;
}

// A start outside 1..PeriodCount counts as crossing, and so does an end past the last period,
// whose part is -1. Example with early 0 and morning 4: period 3 with length 2 ends at 4 and stays
// in the morning, while period 4 with length 2 ends at 5 in the afternoon and crosses.
bool CrossesPartOfDay(const ProjectFormat& f, int period, int length) {
    const int part = PartOfDay(f, period);
    return part < 0 || PartOfDay(f, period + length - 1) != part;
}

// Checks the period just before the start and the one just after the end. Each counts only when it
// lies in the same part of the day as the start. A lesson across the lunch break, or beyond the
// first or last period, is therefore no neighbour, and its cell is never read.
bool NextToSameLesson(const WorkingSet& ws, int day, int period, int length, int klass, int subject,
                      int teacher) {
    const ProjectFormat& f = ws.format;
    const int part = PartOfDay(f, period);
    if (PartOfDay(f, period - 1) == part && HasLesson(ws.grid.Cell(day, period - 1, klass), subject, teacher))
        return true;
    return PartOfDay(f, period + length) == part &&
           HasLesson(ws.grid.Cell(day, period + length, klass), subject, teacher);
}

// The block, from period to period + length - 1, must fit in the window. On a one-day window it
// must lie between the start and end periods. On the window's first day it runs from startPeriod
// to lastPeriod, on middle days anywhere in firstPeriod..lastPeriod, and on its last day from
// firstPeriod to endPeriod. Example: window (2,5)-(4,3) with periods 1..8 admits day 2 periods
// 5..8, all of day 3, and day 4 periods 1..3.
bool InWindow(int day, int period, int length, const Window& w, int firstPeriod, int lastPeriod) {
    const int end = period + length - 1;
    if (day == w.startDay && day == w.endDay) return period >= w.startPeriod && end <= w.endPeriod;
    if (day == w.startDay && w.startDay < w.endDay) return period >= w.startPeriod && end <= lastPeriod;
    if (w.startDay < day && day < w.endDay) return period >= firstPeriod && end <= lastPeriod;
    if (day == w.endDay && w.endDay > w.startDay) return period >= firstPeriod && end <= w.endPeriod;
    return false;
}

namespace {

// blockLength 0 accepts any entry. Otherwise a block counts once, at its first period, when its
// length matches. For blockLength 1, single lessons (block length 0 or 1) count as well.
bool OfKind(const LessonEntry& e, int blockLength) {
    return blockLength == 0 || (e.blockLength == blockLength && e.blockPos == 1) ||
           (blockLength == 1 && e.blockLength <= 1);
}

}  // namespace

// Blocks count once each through OfKind, so the result counts lessons, not periods.
int CountLessonsOfKind(const WorkingSet& ws, int klass, int subject, int teacher, int blockLength,
                       const PeriodRange& range) {
    int count = 0;
    WalkEntries(ws, klass, range, [&](int, int, const LessonEntry& e) {
        if (e.subject == subject && e.teacher == teacher && OfKind(e, blockLength)) ++count;
        return true;
    });
    return count;
}

// Walks the group's other classes in the order of ws.combined and counts their lessons of each
// row's subject, teacher and kind. The count runs on across classes, and the k-th lesson gives a
// one-cell window at its position. Rows naming this class or a class number outside 1..Classes are
// skipped. Fewer than k lessons leave the whole range.
Window FindGroupWindow(const WorkingSet& ws, const std::string& group, int klass, int k,
                       const PeriodRange& range, int blockLength) {
    int count = 0;
    std::optional<Window> found;
    for (const CombinedRow& row : ws.combined) {
        if (row.group != group || row.klass == klass || row.klass < 1 || row.klass > ws.grid.Classes())
            continue;
        WalkEntries(ws, row.klass, range, [&](int d, int p, const LessonEntry& e) {
            if (e.subject == row.subject && e.teacher == row.teacher && OfKind(e, blockLength) && ++count == k)
                found = SinglePosition(d, p);
            return !found;
        });
        if (found) return *found;
    }
    return DefaultWindow(range);
}

// For each plan row that shares this class and subject under another teacher, walks the class's
// own entries of that subject by any other teacher. The count carries over from one row's walk to
// the next, and the k-th match gives a one-cell window. With no partner row or too few matches the
// whole range is returned.
Window FindPartnerWindow(const WorkingSet& ws, int klass, int subject, int teacher, int k,
                         const PeriodRange& range, int blockLength) {
    int count = 0;
    std::optional<Window> found;
    for (const PlanRow& row : ws.plan) {
        if (row.klass != klass || row.subject != subject || row.teacher == teacher) continue;
        WalkEntries(ws, klass, range, [&](int d, int p, const LessonEntry& e) {
            if (e.subject == subject && e.teacher != teacher && OfKind(e, blockLength) && ++count == k)
                found = SinglePosition(d, p);
            return !found;
        });
        if (found) return *found;
    }
    return DefaultWindow(range);
}

// Collects the parallel rows with the same tests ProgressRuleApplies uses, as 1-based plan row
// numbers, and hands them to FindProgressWindowOf.
Window FindProgressWindow(const WorkingSet& ws, int grade, int klass, int subject, int teacher, int k,
                          const PeriodRange& range) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& row = ws.plan[i];
        if (row.grade == grade && row.klass != klass && row.subject == subject && row.teacher == teacher &&
            !FindConsecutiveRule(ws, row.klass, row.subject).found &&
            !TaughtTogether(ws, klass, row.klass, subject, teacher))
            rows.push_back(static_cast<int>(i) + 1);
    }
    return FindProgressWindowOf(ws, rows, subject, teacher, k, range);
}

// Keeps the k-th lesson in step with the parallel classes. In each class it finds the (k-1)-th and
// (k+1)-th lessons of this subject and teacher, then starts the window just after the first and
// ends it just before the second. The latest start and earliest end win, so for k = 1 the start
// stays at the range's start. Example with periods 1..6, k = 2 and lessons at (2,3), (4,1), (5,2):
// the window becomes (2,4)-(5,1).
Window FindProgressWindowOf(const WorkingSet& ws, std::span<const int> parallelRows, int subject, int teacher,
                            int k, const PeriodRange& range) {
    Window w = DefaultWindow(range);
    bool closed = false;
    for (const int planRow : parallelRows) {
        const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
        int count = 0;
        // prevDay and prevPeriod remember the last matching entry, so a block's continuation and
        // duplicate entries in one cell are not taken for new lessons.
        int prevDay = 0, prevPeriod = 0;
        WalkEntries(ws, row.klass, range, [&](int d, int p, const LessonEntry& e) {
            if (e.subject != subject || e.teacher != teacher) return true;
            // A block's later periods belong to its lesson; two single lessons that only meet
            // across the lunch break are two lessons.
            const bool sameLesson = d == prevDay && p == prevPeriod + 1 && e.blockPos > 1;
            const bool sameCell = d == prevDay && p == prevPeriod;
            prevDay = d;
            prevPeriod = p;
            if (sameCell) return true;  // a second entry of the same cell is the same lesson
            if (!sameLesson) ++count;
            // When the (k-1)-th lesson is a block, count stays at k - 1 through its later periods.
            // The start is pushed past each of them and ends after the block's last period.
            if (count == k - 1) {
                // The window starts right after the (k-1)-th lesson (after its last period).
                int nd = d, np = p + 1;
                // Past the range's last period, the next position wraps to the first period of the
                // next day.
                if (p >= range.lastPeriod) {
                    nd = d + 1;
                    np = range.firstPeriod;
                }
                if (nd > range.lastDay) {
                    closed = true;  // the (k-1)-th lesson fills the week's last cell: nothing after it
                } else if (Before(w.startDay, w.startPeriod, nd, np)) {
                    w.startDay = nd;
                    w.startPeriod = np;
                }
            } else if (count == k + 1 && !sameLesson) {
                // The end goes just before the (k+1)-th lesson's first period, wrapping back to
                // the previous day's last period. Returning false ends the walk for this class.
                int nd = d, np = p - 1;
                if (p <= range.firstPeriod) {
                    nd = d - 1;
                    np = range.lastPeriod;
                }
                if (nd < range.firstDay) {
                    closed = true;  // the (k+1)-th lesson holds the week's first cell: nothing before it
                } else if (Before(nd, np, w.endDay, w.endPeriod)) {
                    w.endDay = nd;
                    w.endPeriod = np;
                }
                return false;
            }
            return true;
        });
    }
    // A closed bound from any one class discards the whole window, however the other classes
    // narrowed it.
    return closed ? Window{} : w;
}

// The window runs from the k-th entry of the sync subject in this class to the (k+1)-th, both
// included. With fewer than k entries the whole range remains, and with exactly k the end stays at
// the range's end.
Window FindSyncWindow(const WorkingSet& ws, int klass, int syncSubject, int k, const PeriodRange& range) {
    Window w = DefaultWindow(range);
    int count = 0;
    WalkEntries(ws, klass, range, [&](int d, int p, const LessonEntry& e) {
        if (e.subject != syncSubject) return true;
        ++count;
        if (count == k) {
            w.startDay = d;
            w.startPeriod = p;
        } else if (count == k + 1) {
            w.endDay = d;
            w.endPeriod = p;
            return false;
        }
        return true;
    });
    return w;
}

Window FindPairWindow(const WorkingSet& ws, int klass, int weekValidity, int k, const PeriodRange& range) {
    // For an odd-weeks row the partner lessons are the even-weeks entries; for any other value
    // they are the odd-weeks ones. The k-th such entry gives a one-cell window, otherwise the
    // whole range is returned.
    const int opposite = weekValidity == kOddWeeks ? kEvenWeeks : kOddWeeks;
    int count = 0;
    std::optional<Window> found;
    WalkEntries(ws, klass, range, [&](int d, int p, const LessonEntry& e) {
        if (e.weekValidity == opposite && ++count == k) found = SinglePosition(d, p);
        return !found;
    });
    return found ? *found : DefaultWindow(range);
}

// Precomputes, once per WorkingSet, what ranking would otherwise rescan the plan for. That is a
// teacher-by-class table of who teaches where, and per plan row the partner flag, parallel rows,
// rule lookups and other-grade and other-subject flags. Teacher and class numbers outside the
// stored lists are skipped.
RankingLookups::RankingLookups(const WorkingSet& ws) {
    const int classes = static_cast<int>(ws.classes.size());
    const std::size_t teachers = ws.teachers.size();
    // m_teaches is a flat (teachers + 1) x (classes + 1) table indexed by teacher * m_classStride
    // + class, so numbers index it directly and index 0 stays unused.
    m_classStride = static_cast<std::size_t>(classes) + 1;
    m_teaches.assign((teachers + 1) * m_classStride, 0);
    // Per teacher: the first grade and subject seen, and whether another one exists.
    std::vector<int> firstGrade(teachers + 1, 0), firstSubject(teachers + 1, 0);
    std::vector<std::uint8_t> manyGrades(teachers + 1, 0), manySubjects(teachers + 1, 0);
    for (const PlanRow& r : ws.plan) {
        if (r.teacher <= 0 || static_cast<std::size_t>(r.teacher) > teachers) continue;
        const auto t = static_cast<std::size_t>(r.teacher);
        if (r.klass > 0 && r.klass <= classes)
            m_teaches[t * m_classStride + static_cast<std::size_t>(r.klass)] = 1;
        // A 0 in firstGrade means not yet seen, so a real grade 0 is stored as -1 to stay
        // distinct; subjects are handled the same way. Example: rows with grades 5, 5, 6 for one
        // teacher leave firstGrade 5 and manyGrades 1.
        if (firstGrade[t] == 0)
            firstGrade[t] = r.grade == 0 ? -1 : r.grade;
        else if (firstGrade[t] != (r.grade == 0 ? -1 : r.grade))
            manyGrades[t] = 1;
        if (firstSubject[t] == 0)
            firstSubject[t] = r.subject == 0 ? -1 : r.subject;
        else if (firstSubject[t] != (r.subject == 0 ? -1 : r.subject))
            manySubjects[t] = 1;
    }
    // Plan rows ordered by (class, subject, teacher) and by (grade, subject, teacher, class) find
    // partners and parallel classes in one sweep each.
    std::vector<int> order(ws.plan.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    auto row = [&](int i) -> const PlanRow& { return ws.plan[static_cast<std::size_t>(i)]; };

    m_rows.resize(ws.plan.size());
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::tuple(row(a).klass, row(a).subject, row(a).teacher, a) <
               std::tuple(row(b).klass, row(b).subject, row(b).teacher, b);
    });
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j < order.size() && row(order[j]).klass == row(order[i]).klass &&
               row(order[j]).subject == row(order[i]).subject)
            ++j;
        // Within a run of equal class and subject the rows are sorted by teacher. The first and
        // last teachers therefore differ exactly when the run has two or more teachers, and every
        // row in the run gets that partner flag.
        const bool twoTeachers = row(order[i]).teacher != row(order[j - 1]).teacher;
        for (std::size_t m = i; m < j; ++m) m_rows[static_cast<std::size_t>(order[m])].partner = twoTeachers;
        i = j;
    }
    // A class whose subject comes in blocks is placed without looking at its parallel classes, so
    // it keeps none of them in step either: it is no one's parallel class (the linked-lessons rule
    // and the audit say the same).
    // Classes taught together in one combined-class group are one class for it: they are in step
    // by being together, not parallel classes.
    std::vector<std::uint8_t> blocks(ws.plan.size(), 0);
    for (std::size_t i = 0; i < ws.plan.size(); ++i)
        blocks[i] = FindConsecutiveRule(ws, ws.plan[i].klass, ws.plan[i].subject).found ? 1 : 0;
    // The first group of each (class, subject, teacher), as FindCombinedGroup finds it.
    std::map<std::tuple<int, int, int>, const std::string*> firstGroup;
    // try_emplace keeps the first combined row for each (class, subject, teacher). The stored
    // pointers point into ws.combined and are used only inside this constructor.
    for (const CombinedRow& c : ws.combined)
        firstGroup.try_emplace({c.klass, c.subject, c.teacher}, &c.group);
    // Returns null when the row's class, subject and teacher are in no combined group.
    auto groupOfRow = [&](int i) -> const std::string* {
        if (firstGroup.empty()) return nullptr;
        const PlanRow& r = row(i);
        const auto it = firstGroup.find({r.klass, r.subject, r.teacher});
        return it == firstGroup.end() ? nullptr : it->second;
    };
    // Two rows are together only when both have a group and the group names are equal.
    auto together = [&](int a, int b) {
        const std::string* g = groupOfRow(a);
        const std::string* h = g ? groupOfRow(b) : nullptr;
        return g && h && *g == *h;
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::tuple(row(a).grade, row(a).subject, row(a).teacher, a) <
               std::tuple(row(b).grade, row(b).subject, row(b).teacher, b);
    });
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j < order.size() && row(order[j]).grade == row(order[i]).grade &&
               row(order[j]).subject == row(order[i]).subject &&
               row(order[j]).teacher == row(order[i]).teacher)
            ++j;
        // Rows without a teacher get no parallel rows. Every pair in a (grade, subject, teacher)
        // run is tried, and row o is added as 1-based o + 1 when its class differs, it has no
        // block rule and the two rows are not together. Example: 0-based rows 3, 7 and 9 for
        // classes A, B, A give row 3 the list {8} and row 7 the list {4, 10}.
        if (row(order[i]).teacher != 0)
            for (std::size_t m = i; m < j; ++m)
                for (std::size_t o = i; o < j; ++o)
                    if (row(order[o]).klass != row(order[m]).klass &&
                        !blocks[static_cast<std::size_t>(order[o])] && !together(order[m], order[o]))
                        m_rows[static_cast<std::size_t>(order[m])].parallelRows.push_back(order[o] + 1);
        i = j;
    }

    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& r = ws.plan[i];
        RowFacts& f = m_rows[i];
        f.consecutive = FindConsecutiveRule(ws, r.klass, r.subject);
        f.venue = FindVenueRule(ws, r.klass, r.subject);
        f.group = FindCombinedGroup(ws, r.klass, r.subject, r.teacher);
        if (r.teacher > 0 && static_cast<std::size_t>(r.teacher) <= teachers) {
            const auto t = static_cast<std::size_t>(r.teacher);
            // Matches TeachesOtherGrade and TeachesOtherSubject: true when the teacher has several
            // grades (or subjects) or his single one differs from this row's. Rows with no teacher
            // or an unknown teacher number are not set here.
            f.otherGrade = manyGrades[t] || firstGrade[t] != (r.grade == 0 ? -1 : r.grade);
            f.otherSubject = manySubjects[t] || firstSubject[t] != (r.subject == 0 ? -1 : r.subject);
        }
    }
}

namespace {

// What the ranking of one item's positions needs besides its judge: the item, its rows' facts,
// its windows and the matrices its "√" columns read.
struct RankingContext {
    // Holds only references, so the WorkingSet, lookups and settings must outlive the context.
    RankingContext(const WorkingSet& w, const RankingLookups& l, const ScheduleSettings& s)
        : ws(w), lookups(l), settings(s) {}
    const WorkingSet& ws;
    const RankingLookups& lookups;
    const ScheduleSettings& settings;
    int klass = 0, subject = 0, teacher = 0, length = 1;
    PeriodRange range;
    bool sync = false, pair = false, otherGrade = false, otherSubject = false;
    Window syncWin, pairWin;
    // After GatherContext, each matrix pointer points at a restriction stored in ws or at
    // kNoMatrix.
    const std::optional<RestrictionMatrix>* subjectMatrix = nullptr;
    const std::optional<RestrictionMatrix>* teacherMatrix = nullptr;
    const std::optional<RestrictionMatrix>* venueMatrix = nullptr;
    const std::optional<RestrictionMatrix>* classMatrix = nullptr;
};

// An empty optional shared by rows without a teacher or venue, which PrefersPosition scores as 1.
const std::optional<RestrictionMatrix> kNoMatrix;

RankingContext GatherContext(const WorkingSet& ws, const RankingLookups& lookups,
                             const ScheduleSettings& settings, WorkItem item, int segment) {
    const PlanRow& row = ws.plan[static_cast<std::size_t>(item.planRow - 1)];
    const RankingLookups::RowFacts& facts = lookups.Row(item.planRow);
    RankingContext c(ws, lookups, settings);
    c.klass = row.klass;
    c.subject = row.subject;
    c.teacher = row.teacher;
    c.length = item.length;
    c.range = SearchRange(ws.format, segment);
    // executed counts this row's lessons already placed in the segment, so k numbers the lesson
    // being placed now. With 2 executed, the sync and pair windows look for the third.
    const int k = row.executed[static_cast<std::size_t>(segment)] + 1;
    // Venue 0 stands for no venue rule and teacher 0 for no teacher; both read kNoMatrix.
    const int venue = facts.venue.found ? facts.venue.venue : 0;
    c.sync = row.syncSubject != 0;
    c.pair = row.weekValidity == kOddWeeks || row.weekValidity == kEvenWeeks;
    c.otherGrade = facts.otherGrade;
    c.otherSubject = facts.otherSubject;
    if (c.sync) c.syncWin = FindSyncWindow(ws, c.klass, row.syncSubject, k, c.range);
    if (c.pair) c.pairWin = FindPairWindow(ws, c.klass, row.weekValidity, k, c.range);
    c.subjectMatrix = &ws.Subject(c.subject).restriction;
    c.classMatrix = &ws.Class(c.klass).restriction;
    c.teacherMatrix = c.teacher != 0 ? &ws.Teacher(c.teacher).restriction : &kNoMatrix;
    c.venueMatrix = venue != 0 ? &ws.Venue(venue).restriction : &kNoMatrix;
    return c;
}

// The columns that depend on the day only (least day, spread, the teacher's day and week) and the
// edge periods the teacher already uses too often, computed once per list into `scratch`, indexed
// by day number and period number and sized by the project's format (which the database may make
// larger than the usual week).
void ScoreDaysAndEdges(const RankingContext& c, int planRow, int segment, CandidateScratch& scratch) {
    const WorkingSet& ws = c.ws;
    const PeriodRange& range = c.range;
    // The arrays are indexed directly by day number, so they are sized lastDay + 1 and slots below
    // firstDay stay 0. edgeBad is likewise indexed by period number.
    const auto dayIndexes = static_cast<std::size_t>(std::max(range.lastDay, 0) + 1);
    scratch.leastDay.assign(dayIndexes, 0);
    for (auto* v : {&scratch.spread, &scratch.teacherBusy, &scratch.teacherWeek}) v->assign(dayIndexes, 0);
    const auto& tally = ws.plan[static_cast<std::size_t>(planRow - 1)].dayTally;
    int least = 1 << 30;
    // least is the smallest tally in the range, so leastDay marks every day tied for it, just as
    // IsLeastDay does.
    for (int d = range.firstDay; d <= range.lastDay; ++d) least = std::min(least, Tally(tally, d, segment));
    for (int d = range.firstDay; d <= range.lastDay; ++d) {
        const auto di = static_cast<std::size_t>(d);
        scratch.leastDay[di] = Tally(tally, d, segment) == least ? 1 : 0;
        scratch.spread[di] =
            static_cast<std::int16_t>(SpreadScore(ws, planRow, d, segment, range, c.settings.subjectSpread));
        scratch.teacherBusy[di] = static_cast<std::int16_t>(TeacherBusyInSegment(ws, c.teacher, d, segment));
        scratch.teacherWeek[di] = static_cast<std::int16_t>(
            TeacherWeekScore(ws, c.teacher, d, segment, range, c.settings.teacherWeek));
    }
    scratch.edgeBad.assign(static_cast<std::size_t>(std::max(range.lastPeriod, 0) + 1), 0);
    // Only edge periods can be marked bad, and only for a row with a teacher.
    if (c.teacher != 0)
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
            if (IsEdgePeriod(ws.format, p))
                scratch.edgeBad[static_cast<std::size_t>(p)] =
                    EdgeOverused(ws.format, EdgeUse(ws, c.teacher, p)) ? 1 : 0;
}

// The candidate row of an open position: the sixteen ranking columns.
CandidateRow ScorePosition(const RankingContext& c, const ItemJudge& judge, const CandidateScratch& scratch,
                           int d, int p) {
    // The day columns come from the scratch filled by ScoreDaysAndEdges for this list. The
    // progress and free-of columns come from the judge, and the rest are computed for each
    // position.
    const auto di = static_cast<std::size_t>(d);
    const int first = c.range.firstPeriod, last = c.range.lastPeriod;
    CandidateRow row;
    row.At(kColDay) = static_cast<std::int16_t>(d);
    row.At(kColPeriod) = static_cast<std::int16_t>(p);
    row.At(kColProgress) = judge.InProgressWindow(d, p) ? 1 : 0;
    row.At(kColSync) = c.sync && InWindow(d, p, c.length, c.syncWin, first, last) ? 1 : 0;
    row.At(kColPair) = c.pair && InWindow(d, p, c.length, c.pairWin, first, last) ? 1 : 0;
    row.At(kColLeastDay) = scratch.leastDay[di];
    row.At(kColSpread) = scratch.spread[di];
    // When the teacher has no other grade or subject, these columns are 0 for every position and
    // do not separate them.
    row.At(kColCrossGrade) = static_cast<std::int16_t>(c.otherGrade ? judge.FreeOfOtherGradeOn(d) : 0);
    row.At(kColOtherSubject) = static_cast<std::int16_t>(c.otherSubject ? judge.FreeOfOtherSubjectOn(d) : 0);
    row.At(kColTeacherBusy) = scratch.teacherBusy[di];
    row.At(kColTeacherWeek) = scratch.teacherWeek[di];
    row.At(kColTeacherDay) = static_cast<std::int16_t>(
        TeacherDayScoreWith(c.ws, c.teacher, c.klass, d, p, c.range, c.settings.teacherDay,
                            [&](int klass) { return c.lookups.Teaches(c.teacher, klass); }));
    // The block counts as edge-safe only when none of its periods is marked in edgeBad; no teacher
    // gives 1.
    int edgeOk = 1;
    if (c.teacher != 0)
        for (int i = p; i < p + c.length; ++i)
            if (scratch.edgeBad[static_cast<std::size_t>(i)]) edgeOk = 0;
    row.At(kColEdgePeriods) = static_cast<std::int16_t>(edgeOk);
    row.At(kColNoThreeDays) =
        static_cast<std::int16_t>(NoThreeDays(c.ws, c.klass, c.subject, c.teacher, d, p, c.length));
    row.At(kColSubjectPrefers) = static_cast<std::int16_t>(PrefersPosition(*c.subjectMatrix, d, p, c.length));
    row.At(kColTeacherPrefers) = static_cast<std::int16_t>(PrefersPosition(*c.teacherMatrix, d, p, c.length));
    row.At(kColVenuePrefers) = static_cast<std::int16_t>(PrefersPosition(*c.venueMatrix, d, p, c.length));
    row.At(kColClassPrefers) = static_cast<std::int16_t>(PrefersPosition(*c.classMatrix, d, p, c.length));
    return row;
}

// Stable insertion sort: best first, ties keep the shuffled order. The lists are short (at most
// days x periods of one segment) and this allocates nothing.
void SortBestFirst(std::vector<CandidateRow>& out) {
    // Worst case is quadratic in the list length. RanksBefore is strict, so equal rows never pass
    // each other.
    for (std::size_t i = 1; i < out.size(); ++i) {
        const CandidateRow v = out[i];
        std::size_t j = i;
        while (j > 0 && RanksBefore(v, out[j - 1])) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = v;
    }
}

}  // namespace

// Clears `out` and refills it with the item's ranked open positions in the segment. `scratch` may
// be reused across calls and keeps its static-rule cache between them.
void BuildCandidates(const WorkingSet& ws, const RankingLookups& lookups, const ScheduleSettings& settings,
                     WorkItem item, int segment, std::mt19937& rng, CandidateScratch& scratch,
                     std::vector<CandidateRow>& out) {
    out.clear();
    // Which positions are open: the one judgement of the run (windows of the combined group,
    // partner and progress rules included).
    const ItemJudge judge(ws, lookups, settings, item, segment);
    const RankingContext context = GatherContext(ws, lookups, settings, item, segment);
    const PeriodRange& range = context.range;
    ShuffleOrders(range.firstDay, range.lastDay, range.firstPeriod, range.lastPeriod, rng, scratch.days,
                  scratch.periods);
    ScoreDaysAndEdges(context, item.planRow, segment, scratch);
    const int periods = range.lastPeriod - range.firstPeriod + 1;
    // Packs the segment above bit 48, the plan row as 32 bits in bits 16..47 and the length in the
    // low 16 bits. Example: segment 1, plan row 7 and length 2 give (1 << 48) | (7 << 16) | 2.
    const std::uint64_t key = static_cast<std::uint64_t>(segment) << 48 |
                              static_cast<std::uint64_t>(static_cast<std::uint32_t>(item.planRow)) << 16 |
                              static_cast<std::uint16_t>(item.length);
    // The static rules are asked from the judge only the first time a key is seen on this scratch.
    // Later calls with the same key reuse them without asking again.
    std::vector<Rule>& statics = scratch.statics[key];
    if (statics.empty() && periods > 0 && range.lastDay >= range.firstDay) {
        // The layout is day-major: (d, p) sits at (d - firstDay) * periods + (p - firstPeriod).
        // Example with periods 1..6 and first day 2: (3, 4) goes to slot 1 * 6 + 3 = 9.
        statics.resize(static_cast<std::size_t>((range.lastDay - range.firstDay + 1) * periods));
        for (int d = range.firstDay; d <= range.lastDay; ++d)
            for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
                statics[static_cast<std::size_t>((d - range.firstDay) * periods + p - range.firstPeriod)] =
                    judge.StaticRule(d, p);
    }
    // Positions are visited in the shuffled order and kept only when the judge finds them in run
    // order and open under their cached static rule. The stable sort then keeps that random order
    // among equal rows.
    for (const int d : scratch.days)
        for (const int p : scratch.periods)
            if (judge.InRunOrder(d, p) &&
                judge.Open(d, p,
                           statics[static_cast<std::size_t>((d - range.firstDay) * periods + p -
                                                            range.firstPeriod)]))
                out.push_back(ScorePosition(context, judge, scratch, d, p));
    SortBestFirst(out);
}

// Builds fresh lookups and scratch on every call, so nothing is cached between calls and the plan
// is rescanned each time.
std::vector<CandidateRow> BuildCandidates(const WorkingSet& ws, const ScheduleSettings& settings,
                                          WorkItem item, int segment, std::mt19937& rng) {
    const RankingLookups lookups(ws);
    CandidateScratch scratch;
    std::vector<CandidateRow> out;
    BuildCandidates(ws, lookups, settings, item, segment, rng, scratch, out);
    return out;
}

}  // namespace kelvora
