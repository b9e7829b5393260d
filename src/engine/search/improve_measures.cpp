/*
 * Computes the quality total that the improvement search lowers: a tally of twelve penalty counts,
 * each multiplied by its weight and summed. The constructor works out, once, facts that do not
 * depend on lesson positions: which plan rows are charged, which rows are parallel for the
 * progress measure, which rows a row's move can affect, and which restriction matrices have "√"
 * marks in each segment. The counting methods then read the current grid each time they run.
 * Counts walks everything for the full total, while the per-row, per-teacher and per-class pieces
 * let a caller recount only what a step changed.
 */
#include "engine/search/improve_measures.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kelvora {

namespace {

// The order indexes both the tally and m_weights in Weighted, so it must line up with the order of
// the weights.
enum Measure : int {
    kSpread,
    kProgress,
    kTeacherWeek,
    kTeacherDay,
    kCrossGrade,
    kCrossSubject,
    kOffPreferred,
    kSync,
    kPair,
    kGaps,
    kStacked,
    kAfternoon,
};

using Tally = std::array<std::int64_t, kImproveMeasureCount>;

// Returns 0 for a divisor of zero or less, so a format without main periods adds nothing; e.g.
// CeilDiv(7, 5) = 2.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

// Zero and negative units are dropped, so differences such as gradeCount - 1 or afternoon minus
// the expected share never lower a count.
void Add(Tally& c, Measure m, int units) {
    if (units > 0) c[static_cast<std::size_t>(m)] += units;
}

// Rows with such a rule are kept out of the parallel groups built below.
bool HasConsecutiveRule(const WorkingSet& ws, int klass, int subject) {
    return std::any_of(ws.consecutive.begin(), ws.consecutive.end(),
                       [&](const ConsecutiveRule& c) { return c.klass == klass && c.subject == subject; });
}

}  // namespace

QualityPieces::QualityPieces(const WorkingSet& ws, const ScheduleSettings& settings,
                             const ImproveWeights& weights, std::vector<int> mainSubjects)
    : m_ws(ws), m_settings(settings), m_weights(weights), m_mainSubjects(std::move(mainSubjects)) {
    const ProjectFormat& f = ws.format;
    m_days = f.DayCount();
    // Periods are numbered early ones first (1..early), then morning, then afternoon; the later
    // bounds follow from this one.
    m_firstMorning = f.early + 1;
    m_lastMorning = f.early + f.morning;
    m_firstAfternoon = m_lastMorning + 1;
    m_lastAfternoon = m_lastMorning + f.afternoon;

    const std::size_t rows = ws.plan.size();
    // Slot 0 is unused and rows count from 1. Only the first row of each (class, subject, teacher)
    // is charged. If rows 3 and 7 share that triple, row 7 finds no lessons, so the same grid
    // lessons are not counted twice.
    m_charged.assign(rows + 1, 0);
    std::map<std::tuple<int, int, int>, int> first;
    for (std::size_t i = 0; i < rows; ++i) {
        const PlanRow& r = ws.plan[i];
        if (first.emplace(std::tuple{r.klass, r.subject, r.teacher}, static_cast<int>(i) + 1).second)
            m_charged[i + 1] = 1;
    }

    m_parallel.assign(rows + 1, {});
    std::vector<std::uint8_t> consecutive(rows + 1, 0);
    for (std::size_t i = 0; i < rows; ++i)
        consecutive[i + 1] = HasConsecutiveRule(ws, ws.plan[i].klass, ws.plan[i].subject) ? 1 : 0;
    // Parallel rows exist only under the strict progress setting (0). They are rows of one grade,
    // subject and teacher, with a teacher and no consecutive rule, in different classes. Each pair
    // is listed in both rows' lists.
    if (settings.subjectProgress == 0) {
        std::map<std::tuple<int, int, int>, std::vector<int>> byKind;  // (grade, subject, teacher)
        for (std::size_t i = 0; i < rows; ++i) {
            const PlanRow& r = ws.plan[i];
            if (r.teacher != 0 && !consecutive[i + 1])
                byKind[std::tuple{r.grade, r.subject, r.teacher}].push_back(static_cast<int>(i) + 1);
        }
        for (const auto& [kind, members] : byKind)
            for (const int a : members)
                for (const int b : members)
                    if (b != a && ws.plan[static_cast<std::size_t>(a - 1)].klass !=
                                      ws.plan[static_cast<std::size_t>(b - 1)].klass)
                        m_parallel[static_cast<std::size_t>(a)].push_back(b);
    }

    // Each row lists itself and every row of the same class whose sync subject is this row's
    // subject, because moving this row changes those rows' sync counts.
    m_touched.assign(rows + 1, {});
    for (std::size_t i = 0; i < rows; ++i) {
        const int r = static_cast<int>(i) + 1;
        m_touched[i + 1].push_back(r);
        for (std::size_t j = 0; j < rows; ++j) {
            const PlanRow& other = ws.plan[j];
            if (j != i && other.klass == ws.plan[i].klass && other.syncSubject == ws.plan[i].subject &&
                other.syncSubject != other.subject)
                m_touched[i + 1].push_back(static_cast<int>(j) + 1);
        }
    }

    // Matrices: classes, then subjects, teachers, venues.
    auto addMatrix = [&](const std::optional<RestrictionMatrix>& m) {
        // Matrices sit in one list: classes, then subjects, teachers and venues, each at its base
        // plus number minus 1; a missing matrix is a null entry.
        m_matrices.push_back(m ? &*m : nullptr);
        std::array<std::uint8_t, 3> has{};
        // Grid days run from 2 to m_days + 1. A mark counts for a segment only if some period of
        // that segment holds kPreferred.
        if (m)
            for (int d = 2; d <= m_days + 1; ++d)
                for (int p = 1; p <= f.PeriodCount(); ++p) {
                    const int seg = f.SegmentOf(p);
                    if (seg >= 0 && m->At(d, p) == kPreferred) has[static_cast<std::size_t>(seg)] = 1;
                }
        m_hasPreferred.push_back(has);
    };
    for (const ClassRow& c : ws.classes) addMatrix(c.restriction);
    m_subjectBase = static_cast<int>(m_matrices.size());
    for (const SubjectRow& s : ws.subjects) addMatrix(s.restriction);
    m_teacherBase = static_cast<int>(m_matrices.size());
    for (const TeacherRow& t : ws.teachers) addMatrix(t.restriction);
    m_venueBase = static_cast<int>(m_matrices.size());
    for (const VenueRow& v : ws.venues) addMatrix(v.restriction);
}

// Collects the starts (blockPos 1) of the row's lessons in its class's cells, matched by subject
// and teacher. A length of 0 is treated as 1. An uncharged row or an out-of-range class yields an
// empty list.
void QualityPieces::LessonsOf(int planRow, std::vector<Lesson>& out) const {
    out.clear();
    if (!m_charged[static_cast<std::size_t>(planRow)]) return;
    const PlanRow& r = m_ws.plan[static_cast<std::size_t>(planRow - 1)];
    const KBGrid& g = m_ws.grid;
    if (r.klass < 1 || r.klass > g.Classes()) return;
    for (int d = 2; d <= g.Days() + 1; ++d)
        for (int p = 1; p <= g.Periods(); ++p)
            for (const LessonEntry& e : g.Cell(d, p, r.klass))
                if (e.blockPos == 1 && e.subject == r.subject && e.teacher == r.teacher)
                    out.push_back({d, p, std::max(1, e.blockLength), m_ws.format.SegmentOf(p), e.venue});
}

// Gives 1 unit when the lesson's segment has "√" marks in this matrix and any period the lesson
// covers is not marked "√". Otherwise, including when no matrix is set, it gives 0.
int QualityPieces::OffPreferred(int matrixIndex, const Lesson& l) const {
    const RestrictionMatrix* m = m_matrices[static_cast<std::size_t>(matrixIndex)];
    if (!m || l.segment < 0 ||
        !m_hasPreferred[static_cast<std::size_t>(matrixIndex)][static_cast<std::size_t>(l.segment)])
        return 0;
    for (int p = l.period; p < l.period + l.length; ++p)
        if (m->At(l.day, p) != kPreferred) return 1;
    return 0;
}

// Any entry counts, block continuations included; a period outside the day is false.
bool QualityPieces::HasSubjectAt(int klass, int day, int period, int subject) const {
    if (period < 1 || period > m_ws.format.PeriodCount()) return false;
    const KBCell& cell = m_ws.grid.Cell(day, period, klass);
    return std::any_of(cell.begin(), cell.end(), [&](const LessonEntry& e) { return e.subject == subject; });
}

// Returns 0 early, 1 morning, 2 afternoon, 3 evening, and -1 outside the day; sync neighbours must
// share the part.
int QualityPieces::PartOf(int p) const {
    const ProjectFormat& f = m_ws.format;
    if (p < 1 || p > f.PeriodCount()) return -1;
    if (p <= f.early) return 0;
    if (p <= m_lastMorning) return 1;
    if (p <= m_lastAfternoon) return 2;
    return 3;
}

// A row is main by its own level, by its subject's level, or by the caller's list of main
// subjects.
bool QualityPieces::IsMain(const PlanRow& r) const {
    if (r.level == kLevelHighest) return true;
    if (r.subject > 0 && r.subject <= static_cast<int>(m_ws.subjects.size()) &&
        m_ws.Subject(r.subject).level == kLevelHighest)
        return true;
    return std::find(m_mainSubjects.begin(), m_mainSubjects.end(), r.subject) != m_mainSubjects.end();
}

void QualityPieces::RowCounts(int planRow, Tally& c) const {
    // Reuses the member buffer, so the list stays valid only until the next LessonsOf into
    // m_scratch.
    std::vector<Lesson>& lessons = m_scratch;
    LessonsOf(planRow, lessons);
    if (lessons.empty()) return;
    const PlanRow& row = m_ws.plan[static_cast<std::size_t>(planRow - 1)];
    const auto days = static_cast<std::size_t>(m_days);

    // Day counts per segment: spread and stacked.
    std::array<std::array<int, 8>, 3> n{};
    // Only the first 8 days are tallied.
    for (const Lesson& l : lessons)
        if (l.segment >= 0 && l.day - 2 < 8)
            ++n[static_cast<std::size_t>(l.segment)][static_cast<std::size_t>(l.day - 2)];
    for (const auto& perDay : n) {
        int total = 0;
        for (std::size_t d = 0; d < days; ++d) total += perDay[d];
        if (total == 0) continue;
        // Adjacent-day mode: adds the product of the counts on neighbouring days. Counts 1,1,0,1,0
        // give 1*1 = 1.
        if (m_settings.subjectSpread == 0) {
            int pairs = 0;
            for (std::size_t d = 0; d + 1 < days; ++d) pairs += perDay[d] * perDay[d + 1];
            Add(c, kSpread, pairs);
        } else {
            // Otherwise, when at least two days are used, lessons on a day with no used neighbour
            // day are counted. Counts 1,0,1,0,0 give 2.
            int used = 0;
            for (std::size_t d = 0; d < days; ++d) used += perDay[d] > 0 ? 1 : 0;
            if (used >= 2) {
                int alone = 0;
                for (std::size_t d = 0; d < days; ++d) {
                    const bool before = d > 0 && perDay[d - 1] > 0;
                    const bool after = d + 1 < days && perDay[d + 1] > 0;
                    if (perDay[d] > 0 && !before && !after) alone += perDay[d];
                }
                Add(c, kSpread, alone);
            }
        }
        // Stacked counts lessons above the even share. For 3 lessons over 5 days the share is 1,
        // and counts 2,1,0,0,0 add 1.
        const int share = CeilDiv(total, m_days);
        int over = 0;
        for (std::size_t d = 0; d < days; ++d) over += std::max(0, perDay[d] - share);
        Add(c, kStacked, over);
    }

    // Main subjects in the afternoon.
    const int mainPeriods = m_ws.format.morning + m_ws.format.afternoon;
    if (mainPeriods > 0 && IsMain(row)) {
        int periods = 0, afternoon = 0;
        for (const Lesson& l : lessons) {
            if (l.segment != kSegMain) continue;
            for (int p = l.period; p < l.period + l.length; ++p) {
                ++periods;
                if (p >= m_firstAfternoon) ++afternoon;
            }
        }
        // Adds afternoon periods beyond the afternoon's share of main periods. With morning 4 and
        // afternoon 3, five main periods expect 5*3/7 = 2, so 3 afternoon periods add 1.
        Add(c, kAfternoon, afternoon - periods * m_ws.format.afternoon / mainPeriods);
    }

    // "√" positions not used, per matrix that has marks in the lesson's segment.
    for (const Lesson& l : lessons) {
        // Class k's matrix is index k-1 because classes come first; each of the four matrices adds
        // its own unit.
        int units = OffPreferred(row.klass - 1, l);
        if (row.subject > 0 && row.subject <= static_cast<int>(m_ws.subjects.size()))
            units += OffPreferred(m_subjectBase + row.subject - 1, l);
        if (row.teacher > 0 && row.teacher <= static_cast<int>(m_ws.teachers.size()))
            units += OffPreferred(m_teacherBase + row.teacher - 1, l);
        if (l.venue > 0 && l.venue <= static_cast<int>(m_ws.venues.size()))
            units += OffPreferred(m_venueBase + l.venue - 1, l);
        Add(c, kOffPreferred, units);
    }

    // Synchronised subject not side by side.
    if (row.syncSubject != 0 && row.syncSubject != row.subject) {
        int syncLessons = 0;
        const KBGrid& g = m_ws.grid;
        for (int d = 2; d <= g.Days() + 1; ++d)
            for (int p = 1; p <= g.Periods(); ++p)
                for (const LessonEntry& e : g.Cell(d, p, row.klass))
                    if (e.blockPos == 1 && e.subject == row.syncSubject) ++syncLessons;
        int together = 0;
        for (const Lesson& l : lessons) {
            const int part = PartOf(l.period);
            auto near = [&](int p) {
                return PartOf(p) == part && HasSubjectAt(row.klass, l.day, p, row.syncSubject);
            };
            bool found = near(l.period - 1) || near(l.period + l.length);
            for (int p = l.period; p < l.period + l.length && !found; ++p) found = near(p);
            if (found) ++together;
        }
        // At most as many lessons can pair as the smaller side has. With 3 lessons, 2 sync lessons
        // and 1 pair together, 2 - 1 = 1 is added.
        Add(c, kSync, std::min(static_cast<int>(lessons.size()), syncLessons) - together);
    }
}

// Compares the row's main-segment lessons, in time order, with those of each parallel row. Lesson
// k must lie strictly after their lesson k-1 and strictly before their lesson k+1. If theirs sit
// on days 2, 4 and 6, my second lesson on day 2 is early.
void QualityPieces::ProgressCounts(int planRow, bool bothWays, Tally& c) const {
    const auto& parallel = m_parallel[static_cast<std::size_t>(planRow)];
    if (parallel.empty()) return;
    auto mainPositions = [&](int row, std::vector<Lesson>& out) {
        LessonsOf(row, out);
        std::erase_if(out, [](const Lesson& l) { return l.segment != kSegMain; });
        std::sort(out.begin(), out.end(), [](const Lesson& a, const Lesson& b) {
            return std::pair{a.day, a.period} < std::pair{b.day, b.period};
        });
    };
    auto outOfStep = [](const std::vector<Lesson>& mine, const std::vector<Lesson>& theirs) {
        int out = 0;
        auto pos = [](const Lesson& l) { return std::pair{l.day, l.period}; };
        for (std::size_t k = 0; k < mine.size(); ++k) {
            const bool early = k >= 1 && k - 1 < theirs.size() && pos(mine[k]) <= pos(theirs[k - 1]);
            const bool late = k + 1 < theirs.size() && pos(mine[k]) >= pos(theirs[k + 1]);
            if (early || late) ++out;
        }
        return out;
    };
    std::vector<Lesson> mine;
    mainPositions(planRow, mine);
    for (const int b : parallel) {
        mainPositions(b, m_scratch2);
        Add(c, kProgress, outOfStep(mine, m_scratch2));
        // bothWays also counts the parallel row's lessons against this row's, so one row's piece
        // covers both sides of each pair.
        if (bothWays) Add(c, kProgress, outOfStep(m_scratch2, mine));
    }
}

// Walks each day of the teacher's grid, sums taught main periods per day, and collects the day's
// distinct grades and subjects. Grades and subjects are collected in any period when either cross
// measure is on.
void QualityPieces::TeacherCounts(int t, Tally& c) const {
    const KBGrid& g = m_ws.grid;
    if (t < 1 || t > static_cast<int>(m_ws.teachers.size()) || g.IsNull()) return;
    const int mainPeriods = m_ws.format.morning + m_ws.format.afternoon;
    const bool cross = m_settings.teacherCrossGrade == 0 || m_settings.teacherCrossSubject == 0;
    int week = 0, days = 0;
    std::array<int, 8> perDay{};
    std::array<int, 64> grades{}, subjects{};
    for (int d = 2; d <= m_days + 1; ++d) {
        // One look at the teacher's lessons of each period: 0 free, 1 a lesson starts, 2 only
        // continuations of blocks; and the grades and subjects of the day.
        std::array<std::uint8_t, 32> busy{};
        int gradeCount = 0, subjectCount = 0;
        int& taught = perDay[static_cast<std::size_t>(d - 2)];
        for (int p = 1; p <= g.Periods(); ++p) {
            // busy holds 32 periods, so main periods from 32 on are not tracked.
            const bool main = p >= m_firstMorning && p <= m_lastAfternoon && p < 32;
            if (!main && !cross) continue;
            const auto refs = g.TeacherAt(d, p, t);
            if (refs.empty()) continue;
            if (main) {
                // A taught period is first marked as a continuation (2) and becomes 1 only if some
                // lesson starts there.
                busy[static_cast<std::size_t>(p)] = 2;
                ++taught;
            }
            for (const TimeRef& r : refs) {
                if (r.lesson.blockPos > 1) continue;
                if (main) busy[static_cast<std::size_t>(p)] = 1;
                if (r.lesson.blockPos != 1 || !cross) continue;
                const int grade = m_ws.Class(r.klass).grade;
                // The search runs only over the first gradeCount slots, so values left from
                // earlier days do no harm; at most 64 distinct values are kept.
                if (std::find(grades.begin(), grades.begin() + gradeCount, grade) ==
                        grades.begin() + gradeCount &&
                    gradeCount < 64)
                    grades[static_cast<std::size_t>(gradeCount++)] = grade;
                if (std::find(subjects.begin(), subjects.begin() + subjectCount, r.lesson.subject) ==
                        subjects.begin() + subjectCount &&
                    subjectCount < 64)
                    subjects[static_cast<std::size_t>(subjectCount++)] = r.lesson.subject;
            }
        }
        week += taught;
        if (taught > 0) ++days;
        for (const auto& [first, last] :
             {std::pair{m_firstMorning, m_lastMorning}, std::pair{m_firstAfternoon, m_lastAfternoon}}) {
            int runs = 0, gaps = 0, neighbours = 0, lastTaught = 0;
            for (int p = first; p <= last && p < 32; ++p) {
                const std::uint8_t b = busy[static_cast<std::size_t>(p)];
                if (b == 0) continue;
                // Within morning or afternoon separately, runs are blocks of taught periods, gaps
                // are free periods between them, and neighbours are starts right after a taught
                // period. Taught periods 1, 2 and 4, with 2 a start, give runs 2, gaps 1,
                // neighbours 1.
                if (lastTaught == 0 || lastTaught < p - 1) ++runs;
                if (lastTaught > 0) gaps += p - lastTaught - 1;
                if (lastTaught == p - 1 && b == 1) ++neighbours;
                lastTaught = p;
            }
            Add(c, kGaps, gaps);
            // Setting 0 penalises every run beyond the first; otherwise each back-to-back start is
            // penalised. Gaps are counted either way.
            Add(c, kTeacherDay, m_settings.teacherDay == 0 ? std::max(0, runs - 1) : neighbours);
        }
        // A day costs one unit per grade (or subject) beyond the first.
        if (m_settings.teacherCrossGrade == 0) Add(c, kCrossGrade, gradeCount - 1);
        if (m_settings.teacherCrossSubject == 0) Add(c, kCrossSubject, subjectCount - 1);
    }
    if (week == 0) return;
    if (m_settings.teacherWeek == 0) {
        // Setting 0 counts days beyond the fewest that could hold the week. 10 periods with 7 main
        // periods per day need 2 days, so teaching on 5 adds 3.
        Add(c, kTeacherWeek, days - CeilDiv(week, mainPeriods));
    } else {
        // Otherwise periods above ceil(week / days) on each day are counted, as for stacked
        // lessons.
        const int share = CeilDiv(week, m_days);
        int over = 0;
        for (int d = 0; d < m_days; ++d) over += std::max(0, perDay[static_cast<std::size_t>(d)] - share);
        Add(c, kTeacherWeek, over);
    }
}

// Within each segment, odd-week and even-week entries that could share a cell but do not are
// counted. With 2 odd, 2 even and one cell holding one of each, 2 - 1 = 1.
void QualityPieces::ClassCounts(int klass, Tally& c) const {
    const ProjectFormat& f = m_ws.format;
    if (klass < 1 || klass > m_ws.grid.Classes()) return;
    for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
        int odd = 0, even = 0, shared = 0;
        for (int d = 2; d <= m_days + 1; ++d)
            for (int p = 1; p <= f.PeriodCount(); ++p) {
                if (f.SegmentOf(p) != seg) continue;
                int o = 0, e = 0;
                for (const LessonEntry& x : m_ws.grid.Cell(d, p, klass)) {
                    if (x.weekValidity == kOddWeeks) ++o;
                    if (x.weekValidity == kEvenWeeks) ++e;
                }
                odd += o;
                even += e;
                shared += std::min(o, e);
            }
        Add(c, kPair, std::min(odd, even) - shared);
    }
}

std::int64_t QualityPieces::Weighted(const Tally& counts) const {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) total += m_weights[i] * counts[i];
    return total;
}

// The four pieces weight one area's counts alone, so a step can be judged by recounting only the
// rows, teachers and classes it touched.
std::int64_t QualityPieces::RowPiece(int planRow) const {
    Tally c{};
    RowCounts(planRow, c);
    return Weighted(c);
}

// Unlike Counts, both directions are counted, so moving one row changes only its own piece and
// those of its parallel rows.
std::int64_t QualityPieces::ProgressPiece(int planRow) const {
    Tally c{};
    ProgressCounts(planRow, true, c);
    return Weighted(c);
}

std::int64_t QualityPieces::TeacherPiece(int teacher) const {
    Tally c{};
    TeacherCounts(teacher, c);
    return Weighted(c);
}

std::int64_t QualityPieces::ClassPiece(int klass) const {
    Tally c{};
    ClassCounts(klass, c);
    return Weighted(c);
}

std::array<std::int64_t, kImproveMeasureCount> QualityPieces::Counts() const {
    Tally c{};
    for (int r = 1; r <= static_cast<int>(m_ws.plan.size()); ++r) {
        RowCounts(r, c);
        // One way only here: every row of a pair is visited, so each direction is counted once.
        ProgressCounts(r, false, c);
    }
    for (int t = 1; t <= static_cast<int>(m_ws.teachers.size()); ++t) TeacherCounts(t, c);
    for (int k = 1; k <= m_ws.grid.Classes(); ++k) ClassCounts(k, c);
    // Lessons that no plan row holds still count where their marks ask for "√".
    std::map<std::tuple<int, int, int>, int> rowOf;
    for (std::size_t i = 0; i < m_ws.plan.size(); ++i)
        rowOf.emplace(std::tuple{m_ws.plan[i].klass, m_ws.plan[i].subject, m_ws.plan[i].teacher}, 1);
    const KBGrid& g = m_ws.grid;
    for (int k = 1; k <= g.Classes(); ++k)
        for (int d = 2; d <= g.Days() + 1; ++d)
            for (int p = 1; p <= g.Periods(); ++p)
                for (const LessonEntry& e : g.Cell(d, p, k)) {
                    // Only starts with no plan row go through here; the rest were counted by
                    // RowCounts.
                    if (e.blockPos != 1 || rowOf.contains(std::tuple{k, e.subject, e.teacher})) continue;
                    const Lesson l{d, p, std::max(1, e.blockLength), m_ws.format.SegmentOf(p), e.venue};
                    int units = OffPreferred(k - 1, l);
                    if (e.subject > 0 && e.subject <= static_cast<int>(m_ws.subjects.size()))
                        units += OffPreferred(m_subjectBase + e.subject - 1, l);
                    if (e.teacher > 0 && e.teacher <= static_cast<int>(m_ws.teachers.size()))
                        units += OffPreferred(m_teacherBase + e.teacher - 1, l);
                    if (e.venue > 0 && e.venue <= static_cast<int>(m_ws.venues.size()))
                        units += OffPreferred(m_venueBase + e.venue - 1, l);
                    Add(c, kOffPreferred, units);
                }
    return c;
}

// Full recount over the whole grid; the search uses the pieces for steps and this for the start
// and end totals.
std::int64_t QualityPieces::Total() const { return Weighted(Counts()); }

}  // namespace kelvora
