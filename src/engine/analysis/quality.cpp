/*
 * Measures a finished timetable on twelve quality measures, each weighted into a single total.
 * Counter::Collect reads the grid once into block-start lessons, per-row lesson lists, and each
 * teacher's busy slots and first class per slot. Every measure that follows reads those tables, so
 * Collect must run first and a Counter serves one Run. Each measure charges units through Charge,
 * which adds to the total, to per-class, per-teacher and per-plan-row counts and, when a list is
 * given, to a CostMark at a cell. A QualityScope restricts the measures to the named classes and
 * teachers and their related rows, and trims the marks.
 */
#include "engine/analysis/quality.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

// The measures read the grid and the plan directly and share nothing with the ranking of the
// automatic run: they judge its result, so a fault there must not hide itself here.

namespace kelvora {

namespace {

// Each entry is a key, a display name and a default weight. The array is indexed by the measure's
// number, both in InfoOf and in the QualityOptions constructor.
constexpr std::array<QualityMeasureInfo, kQualityMeasureCount> kInfos{{
    {"spread", "课程分布", 1},
    {"progress", "课程进度", 2},
    {"teacherWeek", "教师周课时", 1},
    {"teacherDay", "教师日课时", 1},
    {"crossGrade", "跨年级课程", 2},
    {"crossSubject", "不同学科课", 2},
    {"preferred", "“√”未用", 1},
    {"sync", "同步课分离", 2},
    {"pair", "单双周拆开", 2},
    {"gaps", "教师空堂", 3},
    {"stacked", "课程堆积", 3},
    {"afternoon", "主课下午", 2},
}};

// One placed lesson: the first period of a block and its length.
struct Placed {
    int klass = 0;
    int day = 0;
    int period = 0;
    int length = 1;
    int segment = 0;
    int planRow = 0;  // 0 when no plan row has the lesson's class, subject and teacher
    LessonEntry entry;
};

// Rounds up, and gives 0 for a divisor of zero or less: CeilDiv(7, 5) = 2.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

// Where a unit lies and whom it is charged to.
struct At {
    int day = 0;
    int period = 0;
    int klass = 0;
    int teacher = 0;
};

class Counter {
public:
    Counter(const WorkingSet& ws, const ScheduleSettings& settings, const QualityOptions& options,
            std::vector<CostMark>* marks = nullptr, const QualityScope* scope = nullptr)
        : m_ws(ws),
          m_settings(settings),
          m_options(options),
          m_f(ws.format),
          m_days(ws.format.DayCount()),
          m_marks(marks),
          m_scope(scope) {
        // Per-row counts are indexed row - 1, unlike the scope flags, which are indexed by the row
        // number itself.
        for (auto& m : m_report.measures) {
            m.byClass.assign(ws.classes.size(), 0);
            m.byTeacher.assign(ws.teachers.size(), 0);
            m.byPlanRow.assign(ws.plan.size(), 0);
        }
        m_report.weights = options.weights;
        // Periods run early, then morning, then afternoon. With early 1, morning 4 and afternoon
        // 3, the morning is 2..5 and the afternoon 6..8.
        m_firstMorning = m_f.early + 1;
        m_lastMorning = m_f.early + m_f.morning;
        m_firstAfternoon = m_lastMorning + 1;
        m_lastAfternoon = m_lastMorning + m_f.afternoon;
    }

    QualityReport Run() {
        // Collect fills the tables every measure reads, so it must come first. Gaps is charged
        // inside TeacherTime.
        Collect();
        Spread();
        Progress();
        TeacherTime();
        CrossDays();
        Preferred();
        Sync();
        Pair();
        Stacked();
        Afternoon();
        // weightedTotal is the sum, over all measures, of weight times total.
        for (int i = 0; i < kQualityMeasureCount; ++i)
            m_report.weightedTotal += m_report.weights[static_cast<std::size_t>(i)] *
                                      m_report.measures[static_cast<std::size_t>(i)].total;
        // With a scope, a mark is removed when neither its class nor its teacher is named by the
        // scope itself. Rows that are only wanted through a relation do not keep a mark.
        if (m_marks && m_scope)
            std::erase_if(*m_marks, [&](const CostMark& c) {
                return !InScope(m_inClasses, c.klass) && !InScope(m_inTeachers, c.teacher);
            });
        return m_report;
    }

private:
    static bool InScope(const std::vector<bool>& rows, int row) {
        // Rows are numbered from 1 and the flags are indexed by row, so row 0 and rows beyond the
        // list count as outside.
        return row > 0 && row < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(row)];
    }

    void Charge(QualityMeasure m, int units, int klass, int teacher, int planRow, const At& at) {
        // Zero or negative units charge nothing, which lets Pair pass a raw difference.
        if (units <= 0) return;
        MeasureCount& c = m_report.measures[static_cast<std::size_t>(m)];
        c.total += units;
        // Out-of-range rows, such as teacher 0, skip their breakdown but still add to the total.
        if (klass > 0 && klass <= static_cast<int>(c.byClass.size()))
            c.byClass[static_cast<std::size_t>(klass - 1)] += units;
        if (teacher > 0 && teacher <= static_cast<int>(c.byTeacher.size()))
            c.byTeacher[static_cast<std::size_t>(teacher - 1)] += units;
        if (planRow > 0 && planRow <= static_cast<int>(c.byPlanRow.size()))
            c.byPlanRow[static_cast<std::size_t>(planRow - 1)] += units;
        if (m_marks)
            m_marks->push_back(
                CostMark{m, units, at.day, at.period, at.klass, at.teacher, klass, teacher, planRow});
    }
    At AtLesson(const Placed& l) const { return At{l.day, l.period, l.klass, l.entry.teacher}; }
    void ChargeRow(QualityMeasure m, int units, int planRow, const Placed& at) {
        // Charged to the plan row's own class and teacher, with the mark at the lesson's cell.
        const PlanRow& r = m_ws.plan[static_cast<std::size_t>(planRow - 1)];
        Charge(m, units, r.klass, r.teacher, planRow, AtLesson(at));
    }
    // A teacher-side unit at a period the teacher teaches: the cell of the class taught then.
    void ChargeTeacherAt(QualityMeasure m, int units, int teacher, int day, int period) {
        // The class stored for the slot is the first one found in Collect, and 0 when the teacher
        // is free then.
        const int klass = m_teacherClass[static_cast<std::size_t>(teacher)][Slot(day, period)];
        Charge(m, units, 0, teacher, 0, At{day, period, klass, teacher});
    }

    // Whether the scope wants the measures of a class, a teacher or a plan row.
    bool ClassWanted(int c) const { return !m_scope || m_classWanted[static_cast<std::size_t>(c)]; }
    bool TeacherWanted(int t) const {
        return !m_scope || (t > 0 && t < static_cast<int>(m_teacherWanted.size()) &&
                            m_teacherWanted[static_cast<std::size_t>(t)]);
    }
    // A plan row is wanted when its class or its teacher is named directly by the scope.
    bool RowWanted(int r) const {
        if (!m_scope) return true;
        const PlanRow& row = m_ws.plan[static_cast<std::size_t>(r - 1)];
        return InScope(m_inClasses, row.klass) || InScope(m_inTeachers, row.teacher);
    }

    void Collect() {
        // Maps (class, subject, teacher) to a 1-based plan row; emplace keeps the first row when
        // two rows share a key.
        std::map<std::tuple<int, int, int>, int> rowOf;
        for (std::size_t i = 0; i < m_ws.plan.size(); ++i) {
            const PlanRow& r = m_ws.plan[i];
            rowOf.emplace(std::tuple{r.klass, r.subject, r.teacher}, static_cast<int>(i) + 1);
        }
        // Indexed by plan row, with index 0 unused.
        m_byRow.assign(m_ws.plan.size() + 1, {});
        const KBGrid& g = m_ws.grid;
        const std::size_t teachers = m_ws.teachers.size();
        m_teacherBusy.assign(teachers + 1, std::vector<std::uint8_t>(Slots(), 0));
        m_teacherClass.assign(teachers + 1, std::vector<int>(Slots(), 0));
        m_classWanted.assign(static_cast<std::size_t>(g.Classes()) + 1, false);
        m_teacherWanted.assign(teachers + 1, false);
        m_inClasses.assign(m_classWanted.size(), false);
        m_inTeachers.assign(m_teacherWanted.size(), false);
        if (m_scope) {
            for (int c : m_scope->classes)
                if (c > 0 && c <= g.Classes()) m_classWanted[static_cast<std::size_t>(c)] = true;
            // A copy of the named classes, taken before the wanted flags are widened in the loop
            // below, so named and wanted rows stay apart.
            m_inClasses = m_classWanted;
            for (int t : m_scope->teachers)
                if (t > 0 && t <= static_cast<int>(teachers))
                    m_teacherWanted[static_cast<std::size_t>(t)] = true;
            m_inTeachers = m_teacherWanted;
        }
        for (int c = 1; c <= g.Classes(); ++c)
            for (int d = 2; d <= g.Days() + 1; ++d)
                for (int p = 1; p <= g.Periods(); ++p)
                    for (const LessonEntry& e : g.Cell(d, p, c)) {
                        if (e.teacher > 0 && e.teacher <= static_cast<int>(teachers)) {
                            // A block's later periods mark continuations so that "both taught"
                            // neighbours inside one block are not counted as two lessons.
                            auto& slot = m_teacherBusy[static_cast<std::size_t>(e.teacher)][Slot(d, p)];
                            // Bit 1 marks a lesson start or a single period, bit 2 a later period
                            // of a block. A teacher with both at one time in two classes holds 3.
                            slot |= e.blockPos > 1 ? 2 : 1;
                            int& klass = m_teacherClass[static_cast<std::size_t>(e.teacher)][Slot(d, p)];
                            // When the teacher is in several classes at once, the first class in
                            // class order is kept for the mark.
                            if (klass == 0) klass = c;
                            // The teachers of the scope's classes and the classes of its teachers
                            // have cells in the scope's views.
                            if (m_scope && InScope(m_inClasses, c))
                                m_teacherWanted[static_cast<std::size_t>(e.teacher)] = true;
                            if (m_scope && InScope(m_inTeachers, e.teacher))
                                m_classWanted[static_cast<std::size_t>(c)] = true;
                        }
                        // Only entries with blockPos exactly 1 become lessons; the rest of a block
                        // is covered by its length.
                        if (e.blockPos != 1) continue;
                        Placed l;
                        l.klass = c;
                        l.day = d;
                        l.period = p;
                        l.length = std::max(1, e.blockLength);
                        l.segment = m_f.SegmentOf(p);
                        l.entry = e;
                        const auto it = rowOf.find(std::tuple{c, e.subject, e.teacher});
                        l.planRow = it == rowOf.end() ? 0 : it->second;
                        m_lessons.push_back(l);
                        // Lessons without a plan row stay in m_lessons for CrossDays, Preferred
                        // and Sync, but belong to no row's list.
                        if (l.planRow > 0)
                            m_byRow[static_cast<std::size_t>(l.planRow)].push_back(m_lessons.size() - 1);
                    }
    }

    std::size_t Slots() const {
        return static_cast<std::size_t>(m_days) * static_cast<std::size_t>(m_f.PeriodCount());
    }
    std::size_t Slot(int day, int period) const {
        // Day-major, starting at day 2: with 8 periods, day 3 period 2 is slot 9.
        return static_cast<std::size_t>(day - 2) * static_cast<std::size_t>(m_f.PeriodCount()) +
               static_cast<std::size_t>(period - 1);
    }
    const Placed& L(std::size_t i) const { return m_lessons[i]; }

    // Lessons of the plan row per day (index day - 2) in one segment.
    std::vector<int> DayCounts(int planRow, int segment) const {
        // Counts block starts, not periods, so a double lesson counts once on its day.
        std::vector<int> n(static_cast<std::size_t>(m_days), 0);
        for (std::size_t i : m_byRow[static_cast<std::size_t>(planRow)])
            if (L(i).segment == segment) ++n[static_cast<std::size_t>(L(i).day - 2)];
        return n;
    }
    // Lessons of the plan row on one day of one segment, by period.
    std::vector<std::size_t> DayLessons(int planRow, int segment, int day) const {
        std::vector<std::size_t> out;
        for (std::size_t i : m_byRow[static_cast<std::size_t>(planRow)])
            if (L(i).segment == segment && L(i).day == day) out.push_back(i);
        std::sort(out.begin(), out.end(),
                  [&](std::size_t a, std::size_t b) { return L(a).period < L(b).period; });
        return out;
    }

    void Spread() {
        for (int r = 1; r <= static_cast<int>(m_ws.plan.size()); ++r) {
            if (!RowWanted(r)) continue;
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
                const std::vector<int> n = DayCounts(r, seg);
                // subjectSpread 0 charges lessons on neighbouring days. Each lesson of the later
                // day carries the earlier day's count, so n = [2, 1, ...] charges the second day's
                // single lesson 2 units.
                if (m_settings.subjectSpread == 0) {
                    // n x m pairs of neighbouring days: each lesson of the later day carries the
                    // earlier day's count.
                    for (std::size_t d = 0; d + 1 < n.size(); ++d)
                        if (n[d] > 0)
                            for (std::size_t i : DayLessons(r, seg, static_cast<int>(d) + 3))
                                ChargeRow(QualityMeasure::Spread, n[d], r, L(i));
                    continue;
                }
                // Otherwise, once the row uses at least two days, each lesson on a day with no
                // used neighbour costs 1. n = [1, 0, 1, 1, 0] charges only the first day's lesson.
                const auto usedDays = std::count_if(n.begin(), n.end(), [](int v) { return v > 0; });
                if (usedDays < 2) continue;
                for (std::size_t d = 0; d < n.size(); ++d) {
                    const bool before = d > 0 && n[d - 1] > 0;
                    const bool after = d + 1 < n.size() && n[d + 1] > 0;
                    if (n[d] > 0 && !before && !after)
                        for (std::size_t i : DayLessons(r, seg, static_cast<int>(d) + 2))
                            ChargeRow(QualityMeasure::Spread, 1, r, L(i));
                }
            }
        }
    }

    bool HasConsecutiveRule(int klass, int subject) const {
        // Rules match by class and subject only, whatever the teacher.
        return std::any_of(m_ws.consecutive.begin(), m_ws.consecutive.end(), [&](const ConsecutiveRule& c) {
            return c.klass == klass && c.subject == subject;
        });
    }

    // The plan row's main-segment lessons, in week order.
    std::vector<std::size_t> MainLessons(int planRow) const {
        std::vector<std::size_t> out;
        for (std::size_t i : m_byRow[static_cast<std::size_t>(planRow)])
            if (L(i).segment == kSegMain) out.push_back(i);
        std::sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
            return std::pair{L(a).day, L(a).period} < std::pair{L(b).day, L(b).period};
        });
        return out;
    }
    std::pair<int, int> WeekPos(std::size_t i) const { return {L(i).day, L(i).period}; }

    void Progress() {
        MeasureCount& m = m_report.measures[static_cast<std::size_t>(QualityMeasure::Progress)];
        // Active only when subjectProgress is 0.
        if (m_settings.subjectProgress != 0) {
            m.active = false;
            return;
        }
        const auto& plan = m_ws.plan;
        for (std::size_t a = 0; a < plan.size(); ++a) {
            const PlanRow& ra = plan[a];
            if (!RowWanted(static_cast<int>(a) + 1)) continue;
            // Rows without a teacher or under a consecutive rule are left out, on either side of a
            // comparison.
            if (ra.teacher == 0 || HasConsecutiveRule(ra.klass, ra.subject)) continue;
            const auto mine = MainLessons(static_cast<int>(a) + 1);
            for (std::size_t b = 0; b < plan.size(); ++b) {
                const PlanRow& rb = plan[b];
                // Compared only with rows of another class in the same grade with the same subject
                // and teacher.
                if (b == a || rb.klass == ra.klass || rb.grade != ra.grade || rb.subject != ra.subject ||
                    rb.teacher != ra.teacher || HasConsecutiveRule(rb.klass, rb.subject))
                    continue;
                const auto theirs = MainLessons(static_cast<int>(b) + 1);
                // Charged once per compared row, so with three parallel classes one lesson can
                // carry two units.
                for (std::size_t k = 0; k < mine.size(); ++k) {
                    // Lesson k (0-based) belongs after their lesson k-1 and before their lesson k+1.
                    const bool early =
                        k >= 1 && k - 1 < theirs.size() && WeekPos(mine[k]) <= WeekPos(theirs[k - 1]);
                    const bool late = k + 1 < theirs.size() && WeekPos(mine[k]) >= WeekPos(theirs[k + 1]);
                    if (early || late)
                        ChargeRow(QualityMeasure::Progress, 1, static_cast<int>(a) + 1, L(mine[k]));
                }
            }
        }
    }

    // Teacher-side measures over the teacher's taught (day, period) slots of the main segment.
    void TeacherTime() {
        // The most periods a day's main segment can hold; it sets the fewest days the week needs.
        const int mainPeriods = m_f.morning + m_f.afternoon;
        for (int t = 1; t <= static_cast<int>(m_ws.teachers.size()); ++t) {
            if (!TeacherWanted(t)) continue;
            const auto& busy = m_teacherBusy[static_cast<std::size_t>(t)];
            auto taught = [&](int d, int p) { return busy[Slot(d, p)] != 0; };
            int week = 0;
            int days = 0;
            std::vector<int> perDay(static_cast<std::size_t>(m_days), 0);
            for (int d = 2; d <= m_days + 1; ++d) {
                // perDay counts taught main-segment periods, with block continuations included.
                for (int p = m_firstMorning; p <= m_lastAfternoon; ++p)
                    if (taught(d, p)) ++perDay[static_cast<std::size_t>(d - 2)];
                week += perDay[static_cast<std::size_t>(d - 2)];
                if (perDay[static_cast<std::size_t>(d - 2)] > 0) ++days;
                // Morning and afternoon are walked apart, so the break between them is never a
                // gap.
                for (const auto& [first, last] : {std::pair{m_firstMorning, m_lastMorning},
                                                  std::pair{m_firstAfternoon, m_lastAfternoon}}) {
                    int lastTaught = 0;
                    for (int p = first; p <= last; ++p) {
                        if (!taught(d, p)) continue;
                        // Each untaught period between two taught ones of the same half is one
                        // gap: periods 2 and 5 taught give gaps at 3 and 4.
                        if (lastTaught > 0)
                            for (int q = lastTaught + 1; q < p; ++q)
                                Charge(QualityMeasure::Gaps, 1, 0, t, 0, At{d, q, 0, t});
                        // With teacherDay 0, each run of periods after the first in a half costs 1
                        // at its start: periods 2, 3 and 5 charge period 5.
                        if (m_settings.teacherDay == 0) {
                            // Runs beyond the first, each at its first period.
                            if (lastTaught > 0 && lastTaught < p - 1)
                                ChargeTeacherAt(QualityMeasure::TeacherDay, 1, t, d, p);
                        } else {
                            // A neighbour that only continues a block is the same lesson.
                            const bool continuation = (busy[Slot(d, p)] & 1) == 0;
                            // Otherwise two adjacent periods cost 1 at the later one, unless the
                            // later only continues a block. Two separate lessons at 2 and 3 charge
                            // period 3; a double lesson charges nothing.
                            if (lastTaught == p - 1 && !continuation)
                                ChargeTeacherAt(QualityMeasure::TeacherDay, 1, t, d, p);
                        }
                        lastTaught = p;
                    }
                }
            }
            // A teacher with no main-segment period is skipped by both week measures.
            if (week == 0) continue;
            auto taughtPeriods = [&](int d) {
                std::vector<int> out;
                for (int p = m_firstMorning; p <= m_lastAfternoon; ++p)
                    if (taught(d, p)) out.push_back(p);
                return out;
            };
            if (m_settings.teacherWeek == 0) {
                // The days beyond the fewest that could hold the week: the least-used days, each
                // marked at its first lesson (later days first among equals).
                int excess = days - CeilDiv(week, mainPeriods);
                std::vector<int> used;
                for (int d = 2; d <= m_days + 1; ++d)
                    if (perDay[static_cast<std::size_t>(d - 2)] > 0) used.push_back(d);
                std::stable_sort(used.begin(), used.end(), [&](int a, int b) {
                    const int na = perDay[static_cast<std::size_t>(a - 2)];
                    const int nb = perDay[static_cast<std::size_t>(b - 2)];
                    return na != nb ? na < nb : a > b;
                });
                // used holds only days with taught periods, and taughtPeriods walks the same range
                // with the same test, so front() always has a value.
                for (std::size_t i = 0; excess > 0 && i < used.size(); ++i, --excess)
                    ChargeTeacherAt(QualityMeasure::TeacherWeek, 1, t, used[i],
                                    taughtPeriods(used[i]).front());
            } else {
                // Periods beyond the day's share, at the day's last lessons.
                const int share = CeilDiv(week, m_days);
                for (int d = 2; d <= m_days + 1; ++d) {
                    const std::vector<int> periods = taughtPeriods(d);
                    for (int i = share; i < static_cast<int>(periods.size()); ++i)
                        ChargeTeacherAt(QualityMeasure::TeacherWeek, 1, t, d,
                                        periods[static_cast<std::size_t>(i)]);
                }
            }
        }
    }

    void CrossDays() {
        auto& grade = m_report.measures[static_cast<std::size_t>(QualityMeasure::CrossGrade)];
        auto& subject = m_report.measures[static_cast<std::size_t>(QualityMeasure::CrossSubject)];
        // Each measure is active when its setting is 0; when both are off, nothing is done.
        grade.active = m_settings.teacherCrossGrade == 0;
        subject.active = m_settings.teacherCrossSubject == 0;
        if (!grade.active && !subject.active) return;
        // (teacher, day) -> its lessons; each grade or subject beyond the day's first is marked at
        // its first lesson of the day.
        std::map<std::pair<int, int>, std::vector<std::size_t>> days;
        // Only teachers in range and wanted count. Lessons here are block starts of all segments.
        for (std::size_t i = 0; i < m_lessons.size(); ++i) {
            const Placed& l = L(i);
            if (l.entry.teacher <= 0 || !TeacherWanted(l.entry.teacher)) continue;
            days[{l.entry.teacher, l.day}].push_back(i);
        }
        for (auto& [key, lessons] : days) {
            std::stable_sort(lessons.begin(), lessons.end(),
                             [&](std::size_t a, std::size_t b) { return L(a).period < L(b).period; });
            std::set<int> grades, subjects;
            for (std::size_t i : lessons) {
                const Placed& l = L(i);
                // The day's first grade and first subject are free, and each new one costs 1 at
                // its first lesson that day. Grade 7 at period 1, grade 8 at period 3 and grade 7
                // at period 5 cost one unit, at period 3.
                const bool newGrade = grades.insert(m_ws.Class(l.klass).grade).second;
                const bool newSubject = subjects.insert(l.entry.subject).second;
                if (grade.active && newGrade && grades.size() > 1)
                    Charge(QualityMeasure::CrossGrade, 1, 0, key.first, 0, AtLesson(l));
                if (subject.active && newSubject && subjects.size() > 1)
                    Charge(QualityMeasure::CrossSubject, 1, 0, key.first, 0, AtLesson(l));
            }
        }
    }

    // Whether the matrix has a "√" in the segment's periods on any day.
    bool HasPreferredIn(const RestrictionMatrix& m, int segment) const {
        // A matrix with no "√" in the lesson's segment makes no demand.
        for (int d = 2; d <= m_days + 1; ++d)
            for (int p = 1; p <= m_f.PeriodCount(); ++p)
                if (m_f.SegmentOf(p) == segment && m.At(d, p) == kPreferred) return true;
        return false;
    }
    int OffPreferred(const std::optional<RestrictionMatrix>& m, const Placed& l) const {
        // A lesson costs 1 for each matrix that has a "√" in its segment but not on every period
        // of the lesson. With the class, subject, teacher and venue matrices, that is at most 4
        // units.
        if (!m || !HasPreferredIn(*m, l.segment)) return 0;
        for (int p = l.period; p < l.period + l.length; ++p)
            if (m->At(l.day, p) != kPreferred) return 1;
        return 0;
    }
    bool LessonWanted(const Placed& l) const {
        return !m_scope || InScope(m_inClasses, l.klass) || InScope(m_inTeachers, l.entry.teacher);
    }

    void Preferred() {
        for (const Placed& l : m_lessons) {
            if (!LessonWanted(l)) continue;
            const LessonEntry& e = l.entry;
            int units = OffPreferred(m_ws.Class(l.klass).restriction, l);
            if (e.subject > 0 && e.subject <= static_cast<int>(m_ws.subjects.size()))
                units += OffPreferred(m_ws.Subject(e.subject).restriction, l);
            if (e.teacher > 0 && e.teacher <= static_cast<int>(m_ws.teachers.size()))
                units += OffPreferred(m_ws.Teacher(e.teacher).restriction, l);
            if (e.venue > 0 && e.venue <= static_cast<int>(m_ws.venues.size()))
                units += OffPreferred(m_ws.Venue(e.venue).restriction, l);
            Charge(QualityMeasure::Preferred, units, l.klass, e.teacher, l.planRow, AtLesson(l));
        }
    }

    bool HasSubjectAt(int klass, int day, int period, int subject) const {
        // Periods outside the day return false, so the neighbours of a lesson at either end of the
        // day need no separate check.
        if (period < 1 || period > m_f.PeriodCount()) return false;
        const KBCell& cell = m_ws.grid.Cell(day, period, klass);
        return std::any_of(cell.begin(), cell.end(),
                           [&](const LessonEntry& e) { return e.subject == subject; });
    }

    void Sync() {
        for (int r = 1; r <= static_cast<int>(m_ws.plan.size()); ++r) {
            const PlanRow& row = m_ws.plan[static_cast<std::size_t>(r - 1)];
            // Only rows whose synchronised subject differs from their own subject are measured.
            if (row.syncSubject == 0 || row.syncSubject == row.subject || !RowWanted(r)) continue;
            int syncLessons = 0;
            // The class's lessons of the synchronised subject, counted as block starts.
            for (const Placed& l : m_lessons)
                if (l.klass == row.klass && l.entry.subject == row.syncSubject) ++syncLessons;
            const auto& mine = m_byRow[static_cast<std::size_t>(r)];
            std::vector<std::size_t> apart;
            for (std::size_t i : mine) {
                const Placed& l = L(i);
                const int part = PartOf(l.period);
                auto near = [&](int p) {
                    return PartOf(p) == part && HasSubjectAt(l.klass, l.day, p, row.syncSubject);
                };
                // A lesson is together when the synchronised subject sits right before it, right
                // after it or within its periods, in the same part of the day.
                bool found = near(l.period - 1) || near(l.period + l.length);
                for (int p = l.period; p < l.period + l.length && !found; ++p) found = near(p);
                if (!found) apart.push_back(i);
            }
            const int together = static_cast<int>(mine.size() - apart.size());
            // Units are expected - together, which never exceeds apart.size() because expected is
            // at most mine.size(). 3 lessons of the row, 2 synchronised lessons and 1 together
            // give 1 unit, on the first lesson apart.
            const int expected = std::min(static_cast<int>(mine.size()), syncLessons);
            // At most `apart` units: the first lessons away from the synchronised subject carry them.
            for (int k = 0; k < expected - together; ++k)
                ChargeRow(QualityMeasure::Sync, 1, r, L(apart[static_cast<std::size_t>(k)]));
        }
    }

    // Part of the day: 0 early, 1 morning, 2 afternoon, 3 evening, -1 outside the day.
    int PartOf(int p) const {
        if (p < 1 || p > m_f.PeriodCount()) return -1;
        if (p <= m_f.early) return 0;
        if (p <= m_lastMorning) return 1;
        if (p <= m_lastAfternoon) return 2;
        return 3;
    }

    void Pair() {
        // The class's odd-week and even-week entries are counted per segment; entries valid in
        // every week are ignored.
        for (int c = 1; c <= m_ws.grid.Classes(); ++c) {
            if (!ClassWanted(c)) continue;
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
                int odd = 0;
                int even = 0;
                for (int d = 2; d <= m_days + 1; ++d)
                    for (int p = 1; p <= m_f.PeriodCount(); ++p) {
                        if (m_f.SegmentOf(p) != seg) continue;
                        for (const LessonEntry& x : m_ws.grid.Cell(d, p, c)) {
                            if (x.weekValidity == kOddWeeks) ++odd;
                            if (x.weekValidity == kEvenWeeks) ++even;
                        }
                    }
                // min(odd, even) - shared: the cells where the smaller side has lessons without a
                // partner of the other week.
                const int alone = odd <= even ? kOddWeeks : kEvenWeeks;
                for (int d = 2; d <= m_days + 1; ++d)
                    for (int p = 1; p <= m_f.PeriodCount(); ++p) {
                        if (m_f.SegmentOf(p) != seg) continue;
                        int mine = 0;
                        int other = 0;
                        int teacher = 0;
                        for (const LessonEntry& x : m_ws.grid.Cell(d, p, c)) {
                            if (x.weekValidity == alone) {
                                // The mark takes the teacher of the first lone-side entry in the
                                // cell.
                                if (mine++ == 0) teacher = x.teacher;
                            } else if (x.weekValidity == kOddWeeks || x.weekValidity == kEvenWeeks) {
                                ++other;
                            }
                        }
                        // A cell holding 2 lone-side entries and 1 of the other week costs 1; a
                        // cell where the other week has as many or more costs nothing.
                        Charge(QualityMeasure::Pair, mine - other, c, 0, 0, At{d, p, c, teacher});
                    }
            }
        }
    }

    void Stacked() {
        for (int r = 1; r <= static_cast<int>(m_ws.plan.size()); ++r) {
            if (!RowWanted(r)) continue;
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
                const std::vector<int> n = DayCounts(r, seg);
                int total = 0;
                for (int v : n) total += v;
                // Share of a day, rounded up: 5 lessons over 5 days give 1, so a day with 2
                // charges its later lesson. A segment with no lessons has an all-zero n and
                // charges nothing.
                const int share = CeilDiv(total, m_days);
                for (std::size_t d = 0; d < n.size(); ++d) {
                    if (n[d] <= share) continue;
                    // The day's lessons beyond its share, latest first.
                    const auto lessons = DayLessons(r, seg, static_cast<int>(d) + 2);
                    // DayLessons is sorted by period, so the lessons beyond the share are the
                    // latest of the day.
                    for (std::size_t k = static_cast<std::size_t>(share); k < lessons.size(); ++k)
                        ChargeRow(QualityMeasure::Stacked, 1, r, L(lessons[k]));
                }
            }
        }
    }

    bool IsMain(const PlanRow& r) const {
        // A row is main when its own level is highest, when its subject's level is highest, or
        // when its subject is listed in mainSubjects.
        if (r.level == kLevelHighest) return true;
        if (r.subject > 0 && r.subject <= static_cast<int>(m_ws.subjects.size()) &&
            m_ws.Subject(r.subject).level == kLevelHighest)
            return true;
        return std::find(m_options.mainSubjects.begin(), m_options.mainSubjects.end(), r.subject) !=
               m_options.mainSubjects.end();
    }

    void Afternoon() {
        const int mainPeriods = m_f.morning + m_f.afternoon;
        if (mainPeriods <= 0) return;
        for (int r = 1; r <= static_cast<int>(m_ws.plan.size()); ++r) {
            if (!RowWanted(r) || !IsMain(m_ws.plan[static_cast<std::size_t>(r - 1)])) continue;
            int periods = 0;
            // (period, day) of the afternoon periods taught, with the lesson they belong to.
            std::vector<std::tuple<int, int, std::size_t>> afternoon;
            for (std::size_t i : m_byRow[static_cast<std::size_t>(r)]) {
                const Placed& l = L(i);
                if (l.segment != kSegMain) continue;
                // Main-segment periods of the row, block periods included.
                for (int p = l.period; p < l.period + l.length; ++p) {
                    ++periods;
                    if (p >= m_firstAfternoon) afternoon.emplace_back(p, l.day, i);
                }
            }
            // Afternoon periods taught beyond the proportional share, rounded down. Morning 4 and
            // afternoon 3, with 7 periods taught and 4 of them in the afternoon, give 4 - 7 * 3 /
            // 7 = 1.
            const int units = static_cast<int>(afternoon.size()) - periods * m_f.afternoon / mainPeriods;
            if (units <= 0) continue;
            // The latest periods of the afternoon carry the units.
            std::sort(afternoon.begin(), afternoon.end(), std::greater<>());
            const PlanRow& row = m_ws.plan[static_cast<std::size_t>(r - 1)];
            for (int k = 0; k < units; ++k) {
                const auto& [p, d, i] = afternoon[static_cast<std::size_t>(k)];
                // Charged to the plan row's class and teacher; the mark sits at the lesson's own
                // cell.
                Charge(QualityMeasure::Afternoon, 1, row.klass, row.teacher, r,
                       At{d, p, L(i).klass, L(i).entry.teacher});
            }
        }
    }

    const WorkingSet& m_ws;
    const ScheduleSettings& m_settings;
    const QualityOptions& m_options;
    const ProjectFormat& m_f;
    int m_days = 0;
    // Period numbers of the main segment's two halves, set in the constructor.
    int m_firstMorning = 0, m_lastMorning = 0, m_firstAfternoon = 0, m_lastAfternoon = 0;
    std::vector<CostMark>* m_marks = nullptr;  // the per-cell breakdown, when asked for
    const QualityScope* m_scope = nullptr;     // nullptr: the whole school
    std::vector<bool> m_classWanted;           // [class row]: measures of the class are taken
    std::vector<bool> m_teacherWanted;         // [teacher row]
    std::vector<bool> m_inClasses;             // [class row]: named by the scope
    std::vector<bool> m_inTeachers;            // [teacher row]: named by the scope
    // One entry per block start in the grid, in class, day and period order.
    std::vector<Placed> m_lessons;
    std::vector<std::vector<std::size_t>> m_byRow;         // [plan row] -> lesson indexes
    std::vector<std::vector<std::uint8_t>> m_teacherBusy;  // [teacher][slot]: 1 lesson start, 2 continuation
    std::vector<std::vector<int>> m_teacherClass;          // [teacher][slot]: first class taught then
    QualityReport m_report;
};

}  // namespace

// Indexed by the measure's number; the value must be below kQualityMeasureCount.
const QualityMeasureInfo& InfoOf(QualityMeasure m) { return kInfos[static_cast<std::size_t>(m)]; }

QualityOptions::QualityOptions() {
    // The weights start from each measure's default weight.
    for (int i = 0; i < kQualityMeasureCount; ++i)
        weights[static_cast<std::size_t>(i)] = kInfos[static_cast<std::size_t>(i)].defaultWeight;
}

QualityReport MeasureQuality(const WorkingSet& ws, const ScheduleSettings& settings,
                             const QualityOptions& options) {
    // No marks and no scope: the report of the whole school.
    return Counter(ws, settings, options).Run();
}

QualityBreakdown MeasureQualityCells(const WorkingSet& ws, const ScheduleSettings& settings,
                                     const QualityOptions& options) {
    QualityBreakdown out;
    // Without a scope, no mark is erased in Run.
    out.report = Counter(ws, settings, options, &out.marks).Run();
    return out;
}

std::vector<CostMark> CostMarksOf(const WorkingSet& ws, const ScheduleSettings& settings,
                                  const QualityScope& scope, const QualityOptions& options) {
    std::vector<CostMark> marks;
    // Only the marks are kept; the report is dropped.
    Counter(ws, settings, options, &marks, &scope).Run();
    return marks;
}

std::vector<std::pair<int, int>> WorstRows(const std::vector<int>& counts, int limit) {
    // Returns (row, count) pairs for the positive counts, where row is the 1-based index.
    std::vector<std::pair<int, int>> rows;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0) rows.emplace_back(static_cast<int>(i) + 1, counts[i]);
    // Highest count first. The stable sort keeps row order on ties, so rows 2 and 5 with 3 units
    // each stay in that order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // A negative limit keeps every row; a limit of 0 returns nothing.
    if (limit >= 0 && static_cast<int>(rows.size()) > limit) rows.resize(static_cast<std::size_t>(limit));
    return rows;
}

}  // namespace kelvora
