#include "engine/search/improve.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/audit/audit.h"
#include "engine/rules/primitives.h"
#include "engine/search/candidates.h"
#include "engine/search/judgement.h"
#include "engine/search/segment_placer.h"

namespace kelvora {

namespace {

// One lesson (or block) the phase may move, where it stands now.
struct Movable {
    WorkItem item;
    int klass = 0;
    int teacher = 0;
    int segment = kSegMain;
    int day = 0;
    int period = 0;
    bool oddEven = false;  // odd- or even-week lesson: the class's pair measure follows it
    bool ordered = false;  // strict "课程进度" binds it to its parallel classes' lessons
};

struct Position {
    int day = 0;
    int period = 0;
    bool operator==(const Position&) const = default;
};

bool MayMove(const WorkingSet& ws, const RankingLookups& lookups, int planRow, const LessonEntry& e) {
    if (planRow < 1) return false;
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    const RankingLookups::RowFacts& facts = lookups.Row(planRow);
    // Rules that follow other lessons: moving such a lesson changes what is legal for others.
    if (facts.group.found || facts.partner || facts.venue.Alternating()) return false;
    // Only lessons the run itself would put there, so that taking out and putting back is exact.
    const int venue = facts.venue.found ? facts.venue.venue : 0;
    return e.venue == venue && e.weekValidity == row.weekValidity && e.blockLength >= 1;
}

class Improver {
public:
    Improver(WorkingSet& ws, const ImproveOptions& options)
        : m_ws(ws),
          m_options(options),
          m_lookups(ws),
          m_pieces(ws, options.settings, options.weights, options.mainSubjects),
          m_start(std::chrono::steady_clock::now()) {
        for (int seg = kSegEarly; seg <= kSegEvening; ++seg) m_placers.emplace_back(ws, m_lookups, seg);
        m_unordered = options.settings;
        m_unordered.subjectProgress = 0;
        m_rowCache.resize(ws.plan.size() + 1);
        m_progressCache.resize(ws.plan.size() + 1);
        m_teacherCache.resize(ws.teachers.size() + 1);
        m_classCache.resize(ws.classes.size() + 1);
    }

    ImproveResult Run() {
        EnsureTallies();
        Collect();
        m_result.movable = static_cast<int>(m_items.size());
        m_result.before = m_result.after = m_pieces.Total();
        if (m_items.empty()) {
            m_result.end = ImproveEnd::Nothing;
            return m_result;
        }
        std::vector<Finding> baseline;
        std::optional<WorkingSet> snapshot;
        if (m_options.audit) {
            baseline = AuditTimetable(m_ws, m_options.settings, AuditOptionsOfRun());
            snapshot = m_ws;
        }
        m_result.end = Search();
        if (m_options.audit &&
            !NoNewFinding(baseline, AuditTimetable(m_ws, m_options.settings, AuditOptionsOfRun()))) {
            m_ws = std::move(*snapshot);
            m_result.reverted = true;
            m_result.after = m_result.before;
            return m_result;
        }
        m_result.after = m_result.before + m_gain;
        return m_result;
    }

private:
    static AuditOptions AuditOptionsOfRun() {
        AuditOptions o;
        o.sideBySide = true;  // the run never sets two lessons of one subject and teacher side by side
        return o;
    }

    static bool NoNewFinding(std::vector<Finding> before, const std::vector<Finding>& after) {
        for (const Finding& f : after) {
            const auto it = std::find(before.begin(), before.end(), f);
            if (it == before.end()) return false;
            before.erase(it);
        }
        return true;
    }

    // The counters SegmentPlacer keeps are the run's working values; a timetable loaded without a
    // run (or rows the run did not prepare) gets them sized.
    void EnsureTallies() {
        const auto days = static_cast<std::size_t>(m_ws.format.DayCount());
        for (PlanRow& r : m_ws.plan)
            if (r.dayTally.size() < days) r.dayTally.resize(days, SegmentCounts{});
        for (TeacherRow& t : m_ws.teachers)
            if (t.dayTally.size() < days) t.dayTally.resize(days, SegmentCounts{});
    }

    void Collect() {
        std::vector<int> classes;
        for (int c : m_options.classes)
            if (c >= 1 && c <= m_ws.grid.Classes() &&
                std::find(classes.begin(), classes.end(), c) == classes.end())
                classes.push_back(c);
        for (int c : classes)
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
                if (!m_options.segments[static_cast<std::size_t>(seg)]) continue;
                const PeriodRange r = SearchRange(m_ws.format, seg);
                for (int d = r.firstDay; d <= r.lastDay; ++d)
                    for (int p = r.firstPeriod; p <= r.lastPeriod; ++p)
                        for (const LessonEntry& e : m_ws.grid.Cell(d, p, c)) {
                            if (e.manual != 0 || e.blockPos != 1) continue;
                            const int row = PlanRowOfLesson(m_ws, c, e);
                            if (!MayMove(m_ws, m_lookups, row, e)) continue;
                            Movable m;
                            m.item = WorkItem{row, std::max(1, e.blockLength)};
                            m.klass = c;
                            m.teacher = e.teacher;
                            m.segment = seg;
                            m.day = d;
                            m.period = p;
                            m.oddEven = e.weekValidity != kEveryWeek;
                            const auto& facts = m_lookups.Row(row);
                            m.ordered = m_options.settings.subjectProgress == 1 && facts.Parallel() &&
                                        seg == kSegMain && m.item.length == 1 && m.teacher != 0 &&
                                        !facts.consecutive.found;
                            m_items.push_back(m);
                        }
            }
        // Items of one class and segment side by side: swaps and chains look within a class.
        for (std::size_t i = 0; i < m_items.size();) {
            std::size_t j = i;
            while (j < m_items.size() && m_items[j].klass == m_items[i].klass &&
                   m_items[j].segment == m_items[i].segment)
                ++j;
            m_groups.emplace_back(i, j);
            i = j;
        }
    }

    bool Stopped() {
        if (m_stopped) return true;
        if (m_options.cancel && m_options.cancel->load(std::memory_order_relaxed)) {
            m_stopped = true;
            m_end = ImproveEnd::Cancelled;
        } else if (m_options.budgetSeconds && (++m_checks & 15u) == 0) {
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - m_start;
            if (spent.count() >= *m_options.budgetSeconds) {
                m_stopped = true;
                m_end = ImproveEnd::TimeUp;
            }
        }
        return m_stopped;
    }

    ImproveEnd Search() {
        ImproveProgress progress;
        progress.start = m_result.before;
        for (;;) {
            ++m_result.passes;
            progress.pass = m_result.passes;
            int kept = 0;
            for (const auto& [first, last] : m_groups) {
                for (std::size_t i = first; i < last && !Stopped(); ++i) {
                    if (m_options.moves && TryMove(i)) {
                        ++kept;
                        continue;
                    }
                    if (m_options.swaps && TrySwaps(i, first, last)) ++kept;
                }
                if (m_stopped) return m_end;
                Report(progress);
            }
            if (kept == 0 && m_options.chains) {
                for (const auto& [first, last] : m_groups) {
                    while (!Stopped() && TryChains(first, last)) ++kept;
                    if (m_stopped) return m_end;
                    Report(progress);
                }
            }
            if (kept == 0) return ImproveEnd::LocalOptimum;
        }
    }

    void Report(ImproveProgress& progress) {
        if (!m_options.progress) return;
        progress.kept = m_result.moves + m_result.swaps + m_result.chains;
        progress.total = m_result.before + m_gain;
        m_options.progress(progress);
    }

    // The pieces the given items touch, each once: rows (their own and synchronised ones),
    // progress pairs of the moved rows, teachers, and the class when odd/even lessons move.
    void Touched(std::initializer_list<const Movable*> items) {
        m_rows.clear();
        m_progressRows.clear();
        m_teachers.clear();
        m_pairClass = 0;
        for (const Movable* m : items) {
            for (int r : m_pieces.RowsTouchedBy(m->item.planRow))
                if (std::find(m_rows.begin(), m_rows.end(), r) == m_rows.end()) m_rows.push_back(r);
            // Rows of one class are never parallel to each other, so their progress pairs are distinct.
            if (m_pieces.HasProgress(m->item.planRow) &&
                std::find(m_progressRows.begin(), m_progressRows.end(), m->item.planRow) ==
                    m_progressRows.end())
                m_progressRows.push_back(m->item.planRow);
            if (m->teacher > 0 &&
                std::find(m_teachers.begin(), m_teachers.end(), m->teacher) == m_teachers.end())
                m_teachers.push_back(m->teacher);
            if (m->oddEven) m_pairClass = m->klass;
        }
    }

    // A cached piece: counted once and kept until a kept step changes it.
    struct Cached {
        std::int64_t value = 0;
        bool valid = false;
    };
    template <typename Count>
    static std::int64_t Read(std::vector<Cached>& cache, int id, Count count) {
        Cached& c = cache[static_cast<std::size_t>(id)];
        if (!c.valid) c = {count(id), true};
        return c.value;
    }

    // The touched pieces as they stood before the step (from the cache).
    std::int64_t CostBefore(std::initializer_list<const Movable*> items) {
        Touched(items);
        std::int64_t cost = 0;
        for (int r : m_rows) cost += Read(m_rowCache, r, [&](int id) { return m_pieces.RowPiece(id); });
        for (int r : m_progressRows)
            cost += Read(m_progressCache, r, [&](int id) { return m_pieces.ProgressPiece(id); });
        for (int t : m_teachers)
            cost += Read(m_teacherCache, t, [&](int id) { return m_pieces.TeacherPiece(id); });
        if (m_pairClass)
            cost += Read(m_classCache, m_pairClass, [&](int id) { return m_pieces.ClassPiece(id); });
        return cost;
    }

    // The same pieces counted on the grid as it stands now (same items as the last CostBefore).
    std::int64_t CostNow() const {
        std::int64_t cost = 0;
        for (int r : m_rows) cost += m_pieces.RowPiece(r);
        for (int r : m_progressRows) cost += m_pieces.ProgressPiece(r);
        for (int t : m_teachers) cost += m_pieces.TeacherPiece(t);
        if (m_pairClass) cost += m_pieces.ClassPiece(m_pairClass);
        return cost;
    }

    // A kept step: the touched pieces are counted afresh, and the progress pieces of the moved
    // rows' parallel rows (which share pairs with them) are counted again when next asked.
    void Commit(std::initializer_list<const Movable*> items) {
        Touched(items);
        for (int r : m_rows) m_rowCache[static_cast<std::size_t>(r)] = {m_pieces.RowPiece(r), true};
        for (int r : m_progressRows) {
            m_progressCache[static_cast<std::size_t>(r)] = {m_pieces.ProgressPiece(r), true};
            for (int b : m_pieces.ParallelRows(r)) m_progressCache[static_cast<std::size_t>(b)].valid = false;
        }
        for (int t : m_teachers)
            m_teacherCache[static_cast<std::size_t>(t)] = {m_pieces.TeacherPiece(t), true};
        if (m_pairClass)
            m_classCache[static_cast<std::size_t>(m_pairClass)] = {m_pieces.ClassPiece(m_pairClass), true};
    }

    SegmentPlacer& Placer(const Movable& m) { return m_placers[static_cast<std::size_t>(m.segment)]; }
    void Take(const Movable& m, Position at) { Placer(m).Withdraw(m.item, at.day, at.period); }
    void Put(const Movable& m, Position at) { Placer(m).Place(m.item, at.day, at.period); }
    static Position At(const Movable& m) { return {m.day, m.period}; }
    static void SetAt(Movable& m, Position at) {
        m.day = at.day;
        m.period = at.period;
    }

    // Whether the item's teacher teaches another class at any period of a block starting at
    // `at`: the judgement would refuse (an every-week lesson meets any other lesson of the
    // teacher), so the position is passed over without taking anything out.
    bool TeacherElsewhere(const Movable& m, Position at) const {
        if (m.teacher <= 0 || m.oddEven) return false;
        for (int p = at.period; p < at.period + m.item.length && p <= m_ws.format.PeriodCount(); ++p)
            for (const TimeRef& r : m_ws.grid.TeacherAt(at.day, p, m.teacher))
                if (r.klass != m.klass) return true;
        return false;
    }

    // The judgement of the run, and for a lesson bound by strict progress the order rule: the
    // judgement's progress window is the one of a lesson added after all the others, while a
    // moved lesson keeps its number among its own lessons (InOrder checks the window of that
    // number instead).
    const ScheduleSettings& JudgeSettings(const Movable& m) const {
        return m.ordered ? m_unordered : m_options.settings;
    }
    Rule Judge(const Movable& m, Position from, Position at) {
        ++m_result.judged;
        if (m.ordered && !InOrder(m, from, at)) return Rule::ProgressWindow;
        const ItemJudge judge(m_ws, m_lookups, JudgeSettings(m), m.item, m.segment);
        return judge.Judge(at.day, at.period);
    }

    // Main-segment lessons of (class, subject, teacher) in week order, each as (start, end).
    void OrderedLessons(int klass, int subject, int teacher,
                        std::vector<std::pair<Position, Position>>& out) const {
        out.clear();
        const PeriodRange r = SearchRange(m_ws.format, kSegMain);
        for (int d = r.firstDay; d <= r.lastDay; ++d)
            for (int p = r.firstPeriod; p <= r.lastPeriod; ++p)
                for (const LessonEntry& e : m_ws.grid.Cell(d, p, klass)) {
                    if (e.subject != subject || e.teacher != teacher) continue;
                    if (e.blockPos > 1 && !out.empty())
                        out.back().second = {d, p};
                    else
                        out.push_back({{d, p}, {d, p}});
                    break;
                }
    }
    static bool Before(Position a, Position b) {
        return std::pair{a.day, a.period} < std::pair{b.day, b.period};
    }

    // With the lesson taken out of `from`: at `at` it keeps its number k among its own lessons
    // and lies after the (k-1)-th and before the (k+1)-th lesson of every parallel class.
    bool InOrder(const Movable& m, Position from, Position at) {
        const PlanRow& row = m_ws.plan[static_cast<std::size_t>(m.item.planRow - 1)];
        OrderedLessons(m.klass, row.subject, row.teacher, m_ordered);
        std::size_t before = 0;
        for (const auto& [start, end] : m_ordered) {
            if (Before(start, from) != Before(start, at)) return false;  // it would pass one of its own
            if (Before(start, from)) ++before;
        }
        const std::size_t k = before + 1;
        for (const int other : m_lookups.Row(m.item.planRow).parallelRows) {
            const PlanRow& b = m_ws.plan[static_cast<std::size_t>(other - 1)];
            OrderedLessons(b.klass, b.subject, b.teacher, m_ordered);
            if (k >= 2 && k - 1 <= m_ordered.size() && !Before(m_ordered[k - 2].second, at)) return false;
            if (k + 1 <= m_ordered.size() && !Before(at, m_ordered[k].first)) return false;
        }
        return true;
    }

    bool TryMove(std::size_t i) {
        Movable& m = m_items[i];
        const Position from = At(m);
        const PeriodRange r = SearchRange(m_ws.format, m.segment);
        // Positions the class has free (any lesson of the class there closes it for this one,
        // odd/even lessons excepted: the judgement decides those).
        m_free.clear();
        for (int d = r.firstDay; d <= r.lastDay; ++d)
            for (int p = r.firstPeriod; p + m.item.length - 1 <= r.lastPeriod; ++p) {
                if (Position{d, p} == from) continue;
                bool open = true;
                for (int q = p; q < p + m.item.length && open; ++q) {
                    const KBCell& cell = m_ws.grid.Cell(d, q, m.klass);
                    const bool own = d == from.day && q >= from.period && q < from.period + m.item.length;
                    open = own ? cell.size() == 1 : (cell.empty() || m.oddEven);
                }
                if (open && !TeacherElsewhere(m, {d, p})) m_free.push_back({d, p});
            }
        if (m_free.empty()) return false;
        const std::int64_t before = CostBefore({&m});
        Take(m, from);
        const ItemJudge judge(m_ws, m_lookups, JudgeSettings(m), m.item, m.segment);
        std::int64_t best = 0;
        Position bestAt;
        for (const Position at : m_free) {
            ++m_result.judged;
            if ((m.ordered && !InOrder(m, from, at)) || judge.Judge(at.day, at.period) != Rule::Ok) continue;
            Put(m, at);
            SetAt(m, at);
            const std::int64_t delta = CostNow() - before;
            Take(m, at);
            if (delta < best) {
                best = delta;
                bestAt = at;
            }
        }
        const Position to = best < 0 ? bestAt : from;
        Put(m, to);
        SetAt(m, to);
        if (best >= 0) return false;
        Commit({&m});
        m_gain += best;
        ++m_result.moves;
        return true;
    }

    bool SwapFits(const Movable& a, const Movable& b) const {
        return a.item.length == b.item.length && Distinct(a, b) && !TeacherElsewhere(a, At(b)) &&
               !TeacherElsewhere(b, At(a));
    }

    // The best improving swap of item i with another item of its class; kept when found.
    bool TrySwaps(std::size_t i, std::size_t first, std::size_t last) {
        Movable& a = m_items[i];
        std::int64_t best = 0;
        std::size_t bestJ = last;
        for (std::size_t j = first; j < last; ++j) {
            if (j == i || !SwapFits(a, m_items[j])) continue;
            if (Stopped()) break;
            Movable& b = m_items[j];
            const Position pa = At(a), pb = At(b);
            const std::int64_t before = CostBefore({&a, &b});
            if (!Rotate({&a, &b}, {pa, pb}, {pb, pa})) continue;
            const std::int64_t delta = CostNow() - before;
            Unrotate({&a, &b}, {pa, pb}, {pb, pa});
            if (delta < best) {
                best = delta;
                bestJ = j;
            }
        }
        if (bestJ == last) return false;
        Movable& b = m_items[bestJ];
        const Position pa = At(a), pb = At(b);
        Rotate({&a, &b}, {pa, pb}, {pb, pa});
        Commit({&a, &b});
        m_gain += best;
        ++m_result.swaps;
        return true;
    }

    // Three lessons of the class turn round: a to b's position, b to c's, c to a's. Judging every
    // triple would cost the cube of the class's lessons; instead each lesson is first tried alone
    // at each other lesson's position (the other still there, nothing judged), and only triples
    // whose three such changes add up to a gain are turned round for real and judged.
    bool TryChains(std::size_t first, std::size_t last) {
        const std::size_t n = last - first;
        constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max() / 4;
        m_alone.assign(n * n, kNone);
        for (std::size_t x = 0; x < n; ++x) {
            Movable& a = m_items[first + x];
            const Position from = At(a);
            std::int64_t before = 0;
            bool counted = false;
            for (std::size_t y = 0; y < n; ++y) {
                if (y == x || !Fits(a, m_items[first + y])) continue;
                if (Stopped()) return false;
                if (!counted) {
                    before = CostBefore({&a});
                    counted = true;
                }
                const Position to = At(m_items[first + y]);
                Take(a, from);
                Put(a, to);
                SetAt(a, to);
                m_alone[x * n + y] = CostNow() - before;
                Take(a, to);
                Put(a, from);
                SetAt(a, from);
            }
        }
        for (std::size_t x = 0; x < n; ++x)
            for (std::size_t y = 0; y < n; ++y) {
                const std::int64_t xy = m_alone[x * n + y];
                if (xy == kNone) continue;
                for (std::size_t z = 0; z < n; ++z) {
                    if (z == x || z == y) continue;
                    const std::int64_t yz = m_alone[y * n + z], zx = m_alone[z * n + x];
                    if (yz == kNone || zx == kNone || xy + yz + zx >= 0) continue;
                    if (Stopped()) return false;
                    Movable& a = m_items[first + x];
                    Movable& b = m_items[first + y];
                    Movable& c = m_items[first + z];
                    const Position pa = At(a), pb = At(b), pc = At(c);
                    const std::int64_t before = CostBefore({&a, &b, &c});
                    if (!Rotate({&a, &b, &c}, {pa, pb, pc}, {pb, pc, pa})) continue;
                    const std::int64_t delta = CostNow() - before;
                    if (delta < 0) {
                        Commit({&a, &b, &c});
                        m_gain += delta;
                        ++m_result.chains;
                        return true;
                    }
                    Unrotate({&a, &b, &c}, {pa, pb, pc}, {pb, pc, pa});
                }
            }
        return false;
    }

    // Whether `a` may take `b`'s position as far as can be seen without judging.
    bool Fits(const Movable& a, const Movable& b) const {
        return a.item.length == b.item.length && Distinct(a, b) && !TeacherElsewhere(a, At(b));
    }
    // Lessons of different subject or teacher: taking one out of a cell never takes the other.
    bool Distinct(const Movable& a, const Movable& b) const {
        const PlanRow& ra = m_ws.plan[static_cast<std::size_t>(a.item.planRow - 1)];
        const PlanRow& rb = m_ws.plan[static_cast<std::size_t>(b.item.planRow - 1)];
        return ra.subject != rb.subject || ra.teacher != rb.teacher;
    }

    // Takes the items out of `from` and puts each, judged in turn, at its place in `to`. On a
    // refusal everything goes back to `from` and the answer is false.
    bool Rotate(std::initializer_list<Movable*> items, std::initializer_list<Position> from,
                std::initializer_list<Position> to) {
        const std::size_t n = items.size();
        Movable* const* m = items.begin();
        const Position* f = from.begin();
        const Position* t = to.begin();
        for (std::size_t x = 0; x < n; ++x) Take(*m[x], f[x]);
        std::size_t placed = 0;
        for (; placed < n; ++placed) {
            if (Judge(*m[placed], f[placed], t[placed]) != Rule::Ok) break;
            Put(*m[placed], t[placed]);
            SetAt(*m[placed], t[placed]);
        }
        if (placed == n) return true;
        for (std::size_t x = 0; x < placed; ++x) Take(*m[x], t[x]);
        for (std::size_t x = 0; x < n; ++x) {
            Put(*m[x], f[x]);
            SetAt(*m[x], f[x]);
        }
        return false;
    }

    void Unrotate(std::initializer_list<Movable*> items, std::initializer_list<Position> from,
                  std::initializer_list<Position> to) {
        const std::size_t n = items.size();
        Movable* const* m = items.begin();
        const Position* f = from.begin();
        const Position* t = to.begin();
        for (std::size_t x = 0; x < n; ++x) Take(*m[x], t[x]);
        for (std::size_t x = 0; x < n; ++x) {
            Put(*m[x], f[x]);
            SetAt(*m[x], f[x]);
        }
    }

    WorkingSet& m_ws;
    const ImproveOptions& m_options;
    RankingLookups m_lookups;
    QualityPieces m_pieces;
    std::vector<SegmentPlacer> m_placers;
    std::chrono::steady_clock::time_point m_start;
    std::vector<Movable> m_items;
    std::vector<std::pair<std::size_t, std::size_t>> m_groups;  // [first, last) of one class and segment
    std::vector<Position> m_free;
    std::vector<std::pair<Position, Position>> m_ordered;
    ScheduleSettings m_unordered;       // the run's settings with progress left to InOrder
    std::vector<std::int64_t> m_alone;  // chains: [x * n + y] the change of x alone at y's position
    std::vector<int> m_rows, m_progressRows, m_teachers;
    int m_pairClass = 0;
    std::vector<Cached> m_rowCache, m_progressCache, m_teacherCache, m_classCache;
    std::int64_t m_gain = 0;  // change of the total so far (negative: better)
    bool m_stopped = false;
    std::uint64_t m_checks = 0;
    ImproveEnd m_end = ImproveEnd::LocalOptimum;
    ImproveResult m_result;
};

}  // namespace

ImproveResult ImproveTimetable(WorkingSet& ws, const ImproveOptions& options) {
    if (ws.grid.IsNull() || ws.plan.empty()) return {};
    return Improver(ws, options).Run();
}

}  // namespace kelvora
