#include "engine/analysis/quality.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

// The measures read the grid and the plan directly and share nothing with the ranking of the
// automatic run: they judge its result, so a fault there must not hide itself here.

namespace kelvora {

namespace {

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

int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

class Counter {
public:
    Counter(const WorkingSet& ws, const ScheduleSettings& settings, const QualityOptions& options)
        : m_ws(ws), m_settings(settings), m_options(options), m_f(ws.format), m_days(ws.format.DayCount()) {
        for (auto& m : m_report.measures) {
            m.byClass.assign(ws.classes.size(), 0);
            m.byTeacher.assign(ws.teachers.size(), 0);
            m.byPlanRow.assign(ws.plan.size(), 0);
        }
        m_report.weights = options.weights;
        m_firstMorning = m_f.early + 1;
        m_lastMorning = m_f.early + m_f.morning;
        m_firstAfternoon = m_lastMorning + 1;
        m_lastAfternoon = m_lastMorning + m_f.afternoon;
    }

    QualityReport Run() {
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
        for (int i = 0; i < kQualityMeasureCount; ++i)
            m_report.weightedTotal += m_report.weights[static_cast<std::size_t>(i)] *
                                      m_report.measures[static_cast<std::size_t>(i)].total;
        return m_report;
    }

private:
    void Charge(QualityMeasure m, int units, int klass, int teacher, int planRow) {
        if (units <= 0) return;
        MeasureCount& c = m_report.measures[static_cast<std::size_t>(m)];
        c.total += units;
        if (klass > 0 && klass <= static_cast<int>(c.byClass.size()))
            c.byClass[static_cast<std::size_t>(klass - 1)] += units;
        if (teacher > 0 && teacher <= static_cast<int>(c.byTeacher.size()))
            c.byTeacher[static_cast<std::size_t>(teacher - 1)] += units;
        if (planRow > 0 && planRow <= static_cast<int>(c.byPlanRow.size()))
            c.byPlanRow[static_cast<std::size_t>(planRow - 1)] += units;
    }
    void ChargeRow(QualityMeasure m, int units, int planRow) {
        const PlanRow& r = m_ws.plan[static_cast<std::size_t>(planRow - 1)];
        Charge(m, units, r.klass, r.teacher, planRow);
    }

    void Collect() {
        std::map<std::tuple<int, int, int>, int> rowOf;
        for (std::size_t i = 0; i < m_ws.plan.size(); ++i) {
            const PlanRow& r = m_ws.plan[i];
            rowOf.emplace(std::tuple{r.klass, r.subject, r.teacher}, static_cast<int>(i) + 1);
        }
        m_byRow.assign(m_ws.plan.size() + 1, {});
        const KBGrid& g = m_ws.grid;
        m_teacherBusy.assign(m_ws.teachers.size() + 1, std::vector<std::uint8_t>(Slots(), 0));
        for (int c = 1; c <= g.Classes(); ++c)
            for (int d = 2; d <= g.Days() + 1; ++d)
                for (int p = 1; p <= g.Periods(); ++p)
                    for (const LessonEntry& e : g.Cell(d, p, c)) {
                        if (e.teacher > 0 && e.teacher <= static_cast<int>(m_ws.teachers.size())) {
                            // A block's later periods mark continuations so that "both taught"
                            // neighbours inside one block are not counted as two lessons.
                            auto& slot = m_teacherBusy[static_cast<std::size_t>(e.teacher)][Slot(d, p)];
                            slot |= e.blockPos > 1 ? 2 : 1;
                        }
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
                        if (l.planRow > 0)
                            m_byRow[static_cast<std::size_t>(l.planRow)].push_back(m_lessons.size() - 1);
                    }
    }

    std::size_t Slots() const {
        return static_cast<std::size_t>(m_days) * static_cast<std::size_t>(m_f.PeriodCount());
    }
    std::size_t Slot(int day, int period) const {
        return static_cast<std::size_t>(day - 2) * static_cast<std::size_t>(m_f.PeriodCount()) +
               static_cast<std::size_t>(period - 1);
    }
    const Placed& L(std::size_t i) const { return m_lessons[i]; }

    // Lessons of the plan row per day (index day - 2) in one segment.
    std::vector<int> DayCounts(int planRow, int segment) const {
        std::vector<int> n(static_cast<std::size_t>(m_days), 0);
        for (std::size_t i : m_byRow[static_cast<std::size_t>(planRow)])
            if (L(i).segment == segment) ++n[static_cast<std::size_t>(L(i).day - 2)];
        return n;
    }

    void Spread() {
        for (int r = 1; r <= static_cast<int>(m_ws.plan.size()); ++r)
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
                const std::vector<int> n = DayCounts(r, seg);
                if (m_settings.subjectSpread == 0) {
                    int pairs = 0;
                    for (std::size_t d = 0; d + 1 < n.size(); ++d) pairs += n[d] * n[d + 1];
                    ChargeRow(QualityMeasure::Spread, pairs, r);
                    continue;
                }
                const auto usedDays = std::count_if(n.begin(), n.end(), [](int v) { return v > 0; });
                if (usedDays < 2) continue;
                int alone = 0;
                for (std::size_t d = 0; d < n.size(); ++d) {
                    const bool before = d > 0 && n[d - 1] > 0;
                    const bool after = d + 1 < n.size() && n[d + 1] > 0;
                    if (n[d] > 0 && !before && !after) alone += n[d];
                }
                ChargeRow(QualityMeasure::Spread, alone, r);
            }
    }

    bool HasConsecutiveRule(int klass, int subject) const {
        return std::any_of(m_ws.consecutive.begin(), m_ws.consecutive.end(), [&](const ConsecutiveRule& c) {
            return c.klass == klass && c.subject == subject;
        });
    }

    // Week positions (day, period) of the plan row's main-segment lessons, in week order.
    std::vector<std::pair<int, int>> MainPositions(int planRow) const {
        std::vector<std::pair<int, int>> out;
        for (std::size_t i : m_byRow[static_cast<std::size_t>(planRow)])
            if (L(i).segment == kSegMain) out.emplace_back(L(i).day, L(i).period);
        std::sort(out.begin(), out.end());
        return out;
    }

    void Progress() {
        MeasureCount& m = m_report.measures[static_cast<std::size_t>(QualityMeasure::Progress)];
        if (m_settings.subjectProgress != 0) {
            m.active = false;
            return;
        }
        const auto& plan = m_ws.plan;
        for (std::size_t a = 0; a < plan.size(); ++a) {
            const PlanRow& ra = plan[a];
            if (ra.teacher == 0 || HasConsecutiveRule(ra.klass, ra.subject)) continue;
            const auto mine = MainPositions(static_cast<int>(a) + 1);
            for (std::size_t b = 0; b < plan.size(); ++b) {
                const PlanRow& rb = plan[b];
                if (b == a || rb.klass == ra.klass || rb.grade != ra.grade || rb.subject != ra.subject ||
                    rb.teacher != ra.teacher || HasConsecutiveRule(rb.klass, rb.subject))
                    continue;
                const auto theirs = MainPositions(static_cast<int>(b) + 1);
                int out = 0;
                for (std::size_t k = 0; k < mine.size(); ++k) {
                    // Lesson k (0-based) belongs after their lesson k-1 and before their lesson k+1.
                    const bool early = k >= 1 && k - 1 < theirs.size() && mine[k] <= theirs[k - 1];
                    const bool late = k + 1 < theirs.size() && mine[k] >= theirs[k + 1];
                    if (early || late) ++out;
                }
                ChargeRow(QualityMeasure::Progress, out, static_cast<int>(a) + 1);
            }
        }
    }

    // Teacher-side measures over the teacher's taught (day, period) slots of the main segment.
    void TeacherTime() {
        const int mainPeriods = m_f.morning + m_f.afternoon;
        for (int t = 1; t <= static_cast<int>(m_ws.teachers.size()); ++t) {
            const auto& busy = m_teacherBusy[static_cast<std::size_t>(t)];
            auto taught = [&](int d, int p) { return busy[Slot(d, p)] != 0; };
            int week = 0;
            int days = 0;
            std::vector<int> perDay(static_cast<std::size_t>(m_days), 0);
            for (int d = 2; d <= m_days + 1; ++d) {
                for (int p = m_firstMorning; p <= m_lastAfternoon; ++p)
                    if (taught(d, p)) ++perDay[static_cast<std::size_t>(d - 2)];
                week += perDay[static_cast<std::size_t>(d - 2)];
                if (perDay[static_cast<std::size_t>(d - 2)] > 0) ++days;
                for (const auto& [first, last] : {std::pair{m_firstMorning, m_lastMorning},
                                                  std::pair{m_firstAfternoon, m_lastAfternoon}}) {
                    int runs = 0;
                    int gaps = 0;
                    int neighbours = 0;
                    int lastTaught = 0;
                    for (int p = first; p <= last; ++p) {
                        if (!taught(d, p)) continue;
                        if (lastTaught == 0 || lastTaught < p - 1) ++runs;
                        if (lastTaught > 0) gaps += p - lastTaught - 1;
                        // A neighbour that only continues a block is the same lesson.
                        const bool continuation = (busy[Slot(d, p)] & 1) == 0;
                        if (lastTaught == p - 1 && !continuation) ++neighbours;
                        lastTaught = p;
                    }
                    Charge(QualityMeasure::Gaps, gaps, 0, t, 0);
                    Charge(QualityMeasure::TeacherDay,
                           m_settings.teacherDay == 0 ? std::max(0, runs - 1) : neighbours, 0, t, 0);
                }
            }
            if (week == 0) continue;
            if (m_settings.teacherWeek == 0) {
                Charge(QualityMeasure::TeacherWeek, days - CeilDiv(week, mainPeriods), 0, t, 0);
            } else {
                const int share = CeilDiv(week, m_days);
                int over = 0;
                for (int n : perDay) over += std::max(0, n - share);
                Charge(QualityMeasure::TeacherWeek, over, 0, t, 0);
            }
        }
    }

    void CrossDays() {
        auto& grade = m_report.measures[static_cast<std::size_t>(QualityMeasure::CrossGrade)];
        auto& subject = m_report.measures[static_cast<std::size_t>(QualityMeasure::CrossSubject)];
        grade.active = m_settings.teacherCrossGrade == 0;
        subject.active = m_settings.teacherCrossSubject == 0;
        // (teacher, day) -> grades / subjects taught that day.
        std::map<std::pair<int, int>, std::set<int>> grades, subjects;
        for (const Placed& l : m_lessons) {
            if (l.entry.teacher <= 0) continue;
            grades[{l.entry.teacher, l.day}].insert(m_ws.Class(l.klass).grade);
            subjects[{l.entry.teacher, l.day}].insert(l.entry.subject);
        }
        if (grade.active)
            for (const auto& [key, set] : grades)
                Charge(QualityMeasure::CrossGrade, static_cast<int>(set.size()) - 1, 0, key.first, 0);
        if (subject.active)
            for (const auto& [key, set] : subjects)
                Charge(QualityMeasure::CrossSubject, static_cast<int>(set.size()) - 1, 0, key.first, 0);
    }

    // Whether the matrix has a "√" in the segment's periods on any day.
    bool HasPreferredIn(const RestrictionMatrix& m, int segment) const {
        for (int d = 2; d <= m_days + 1; ++d)
            for (int p = 1; p <= m_f.PeriodCount(); ++p)
                if (m_f.SegmentOf(p) == segment && m.At(d, p) == kPreferred) return true;
        return false;
    }
    int OffPreferred(const std::optional<RestrictionMatrix>& m, const Placed& l) const {
        if (!m || !HasPreferredIn(*m, l.segment)) return 0;
        for (int p = l.period; p < l.period + l.length; ++p)
            if (m->At(l.day, p) != kPreferred) return 1;
        return 0;
    }

    void Preferred() {
        for (const Placed& l : m_lessons) {
            const LessonEntry& e = l.entry;
            int units = OffPreferred(m_ws.Class(l.klass).restriction, l);
            if (e.subject > 0 && e.subject <= static_cast<int>(m_ws.subjects.size()))
                units += OffPreferred(m_ws.Subject(e.subject).restriction, l);
            if (e.teacher > 0 && e.teacher <= static_cast<int>(m_ws.teachers.size()))
                units += OffPreferred(m_ws.Teacher(e.teacher).restriction, l);
            if (e.venue > 0 && e.venue <= static_cast<int>(m_ws.venues.size()))
                units += OffPreferred(m_ws.Venue(e.venue).restriction, l);
            Charge(QualityMeasure::Preferred, units, l.klass, e.teacher, l.planRow);
        }
    }

    bool HasSubjectAt(int klass, int day, int period, int subject) const {
        if (period < 1 || period > m_f.PeriodCount()) return false;
        const KBCell& cell = m_ws.grid.Cell(day, period, klass);
        return std::any_of(cell.begin(), cell.end(),
                           [&](const LessonEntry& e) { return e.subject == subject; });
    }

    void Sync() {
        for (int r = 1; r <= static_cast<int>(m_ws.plan.size()); ++r) {
            const PlanRow& row = m_ws.plan[static_cast<std::size_t>(r - 1)];
            if (row.syncSubject == 0 || row.syncSubject == row.subject) continue;
            int syncLessons = 0;
            for (const Placed& l : m_lessons)
                if (l.klass == row.klass && l.entry.subject == row.syncSubject) ++syncLessons;
            const auto& mine = m_byRow[static_cast<std::size_t>(r)];
            int together = 0;
            for (std::size_t i : mine) {
                const Placed& l = L(i);
                const int part = PartOf(l.period);
                auto near = [&](int p) {
                    return PartOf(p) == part && HasSubjectAt(l.klass, l.day, p, row.syncSubject);
                };
                bool found = near(l.period - 1) || near(l.period + l.length);
                for (int p = l.period; p < l.period + l.length && !found; ++p) found = near(p);
                if (found) ++together;
            }
            const int expected = std::min(static_cast<int>(mine.size()), syncLessons);
            ChargeRow(QualityMeasure::Sync, expected - together, r);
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
        for (int c = 1; c <= m_ws.grid.Classes(); ++c)
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
                int odd = 0;
                int even = 0;
                int shared = 0;
                for (int d = 2; d <= m_days + 1; ++d)
                    for (int p = 1; p <= m_f.PeriodCount(); ++p) {
                        if (m_f.SegmentOf(p) != seg) continue;
                        int o = 0;
                        int e = 0;
                        for (const LessonEntry& x : m_ws.grid.Cell(d, p, c)) {
                            if (x.weekValidity == kOddWeeks) ++o;
                            if (x.weekValidity == kEvenWeeks) ++e;
                        }
                        odd += o;
                        even += e;
                        shared += std::min(o, e);
                    }
                Charge(QualityMeasure::Pair, std::min(odd, even) - shared, c, 0, 0);
            }
    }

    void Stacked() {
        for (int r = 1; r <= static_cast<int>(m_ws.plan.size()); ++r)
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
                const std::vector<int> n = DayCounts(r, seg);
                int total = 0;
                for (int v : n) total += v;
                const int share = CeilDiv(total, m_days);
                int over = 0;
                for (int v : n) over += std::max(0, v - share);
                ChargeRow(QualityMeasure::Stacked, over, r);
            }
    }

    bool IsMain(const PlanRow& r) const {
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
            if (!IsMain(m_ws.plan[static_cast<std::size_t>(r - 1)])) continue;
            int periods = 0;
            int afternoon = 0;
            for (std::size_t i : m_byRow[static_cast<std::size_t>(r)]) {
                const Placed& l = L(i);
                if (l.segment != kSegMain) continue;
                for (int p = l.period; p < l.period + l.length; ++p) {
                    ++periods;
                    if (p >= m_firstAfternoon) ++afternoon;
                }
            }
            ChargeRow(QualityMeasure::Afternoon, afternoon - periods * m_f.afternoon / mainPeriods, r);
        }
    }

    const WorkingSet& m_ws;
    const ScheduleSettings& m_settings;
    const QualityOptions& m_options;
    const ProjectFormat& m_f;
    int m_days = 0;
    int m_firstMorning = 0, m_lastMorning = 0, m_firstAfternoon = 0, m_lastAfternoon = 0;
    std::vector<Placed> m_lessons;
    std::vector<std::vector<std::size_t>> m_byRow;         // [plan row] -> lesson indexes
    std::vector<std::vector<std::uint8_t>> m_teacherBusy;  // [teacher][slot]: 1 lesson start, 2 continuation
    QualityReport m_report;
};

}  // namespace

const QualityMeasureInfo& InfoOf(QualityMeasure m) { return kInfos[static_cast<std::size_t>(m)]; }

QualityOptions::QualityOptions() {
    for (int i = 0; i < kQualityMeasureCount; ++i)
        weights[static_cast<std::size_t>(i)] = kInfos[static_cast<std::size_t>(i)].defaultWeight;
}

QualityReport MeasureQuality(const WorkingSet& ws, const ScheduleSettings& settings,
                             const QualityOptions& options) {
    return Counter(ws, settings, options).Run();
}

std::vector<std::pair<int, int>> WorstRows(const std::vector<int>& counts, int limit) {
    std::vector<std::pair<int, int>> rows;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0) rows.emplace_back(static_cast<int>(i) + 1, counts[i]);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (limit >= 0 && static_cast<int>(rows.size()) > limit) rows.resize(static_cast<std::size_t>(limit));
    return rows;
}

}  // namespace kelvora
