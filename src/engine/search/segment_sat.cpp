/*
 * Encodes the placement of one segment's work items as a CaDiCaL SAT problem and turns its answer
 * into positions or a named set of rules. Items are grouped into kinds by (plan row, length), and
 * each kind gets one literal per start cell that CheckBlockFit does not reject; exactly its item
 * count of them must be true. Every clause that a scheduling rule adds is guarded by that rule's
 * gate literal, shared through Gate, so Solve assumes all gates and, on unsatisfiability, reads
 * the failed gates as the cause and shrinks that set within a short budget. Build must run once,
 * in its fixed order: kinds, then positions (which fill the start literals and the class and
 * teacher cell covers), then the pair, venue, link, progress and day rules that read them. Hint,
 * Solve, Allows and Objections then reuse that one solver.
 */
#include "engine/search/segment_sat.h"

#include <cadical.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "engine/rules/checks.h"
#include "engine/rules/primitives.h"

namespace kelvora {

namespace {

// Parts of the day: 0 early, 1 morning, 2 afternoon, 3 evening.
int PartOfDay(const ProjectFormat& f, int period) {
    // Boundaries are cumulative counts, so with early 2, morning 4 and afternoon 3, periods up to
    // 2 give 0, 3 to 6 give 1, 7 to 9 give 2 and anything later gives 3.
    if (period <= f.early) return 0;
    if (period <= f.early + f.morning) return 1;
    if (period <= f.early + f.morning + f.afternoon) return 2;
    return 3;
}

// A class, subject, teacher or venue with no matrix never forbids a cell.
bool Forbidden(const std::optional<RestrictionMatrix>& m, int day, int period) {
    return m && m->At(day, period) == kForbidden;
}

// Scans every combined row; true only when one row matches the class, subject, teacher and group
// name together.
bool InCombinedGroup(const WorkingSet& ws, const std::string& group, int klass, int subject, int teacher) {
    return std::any_of(ws.combined.begin(), ws.combined.end(), [&](const CombinedRow& r) {
        return r.klass == klass && r.subject == subject && r.teacher == teacher && r.group == group;
    });
}

// CaDiCaL polls terminate() during a solve; returning true ends the call with an unknown answer
// instead of a result.
class StopWhen : public CaDiCaL::Terminator {
public:
    explicit StopWhen(const SatLimits& limits) : m_limits(limits) {}
    bool terminate() override {
        // Only the flag's own value is read here, so a relaxed load is used.
        if (m_limits.cancel && m_limits.cancel->load(std::memory_order_relaxed)) return true;
        // With no deadline set, the solve ends only on the cancel flag or its own result.
        return m_limits.deadline && std::chrono::steady_clock::now() >= *m_limits.deadline;
    }

private:
    const SatLimits& m_limits;
};

}  // namespace

// Owns the solver and everything the clause builders share: the variable counter, the constant
// literal, the gate per rule instance, the kinds and the per-cell covers.
struct SegmentEncoding::Impl {
    struct Kind {
        // `count` is the number of items of this kind, and always equals the size of `items` once
        // BuildKinds is done.
        int planRow = 0, length = 1, count = 0;
        int klass = 0, subject = 0, teacher = 0, week = 0, grade = 0;
        std::vector<int> items;
        // Indexed by the block's start cell (CellOf); a start gets no literal when CheckBlockFit
        // returns 1 for it.
        std::vector<int> var;  // per position index; 0: the block crosses a part of the day
    };
    // A kind's start literal, recorded at every cell its block would cover, so a block of length 2
    // appears at its start cell and the one after.
    struct Cover {
        int lit = 0;
        int kind = 0;
    };

    const WorkingSet& ws;
    const RankingLookups& lookups;
    const ScheduleSettings& settings;
    const std::vector<WorkItem>& items;
    int segment;
    PeriodRange range;
    int days = 0, periods = 0;
    CaDiCaL::Solver solver;
    // Highest variable handed out; CaDiCaL numbers variables from 1 and uses 0 to end a clause.
    int vars = 0;
    // Forced true by a unit clause in the constructor; its negation serves as the constant false
    // throughout, e.g. for cells with no possible lesson.
    int trueLit = 0;
    // One assumption literal per rule instance; the ordered map fixes the order in which Solve
    // assumes, shrinks and reports gates.
    std::map<RuleInstance, int> gates;
    std::vector<Kind> kinds;
    std::vector<int> kindOfItem;
    // Keyed by (class, cell) and (teacher, cell); teacher 0 is never recorded.
    std::map<std::pair<int, int>, std::vector<Cover>> classCell, teacherCell;  // (row, cell) -> covers
    // When not empty, Solve answers Unsupported without calling the solver.
    std::string unsupported;

    Impl(const WorkingSet& w, const RankingLookups& l, const ScheduleSettings& s,
         const std::vector<WorkItem>& i, int seg)
        : ws(w), lookups(l), settings(s), items(i), segment(seg), range(SearchRange(w.format, seg)) {
        days = range.lastDay - range.firstDay + 1;
        // Clamped at 0 so an empty period range yields no cells rather than a negative count.
        periods = std::max(0, range.lastPeriod - range.firstPeriod + 1);
        // The first variable is the constant true, made before any builder runs so every later
        // -trueLit is a fixed false.
        trueLit = New();
        Add({trueLit});
    }

    // Pre-increment, so the first literal handed out is 1 and 0 stays free as the clause
    // terminator.
    int New() { return ++vars; }
    int Cells() const { return days * periods; }
    // Row-major by day: with firstDay 1, firstPeriod 3 and 6 periods, day 2 period 5 is cell 8,
    // and DayOf(8)=2, PeriodOf(8)=5 invert it.
    int CellOf(int d, int p) const { return (d - range.firstDay) * periods + (p - range.firstPeriod); }
    int DayOf(int cell) const { return range.firstDay + cell / periods; }
    int PeriodOf(int cell) const { return range.firstPeriod + cell % periods; }

    // Each call is one clause: the literals, then the terminating 0.
    void Add(std::initializer_list<int> lits) {
        for (int l : lits) solver.add(l);
        solver.add(0);
    }
    void AddAll(const std::vector<int>& lits) {
        for (int l : lits) solver.add(l);
        solver.add(0);
    }
    // Gate variables are never forced; every rule clause has the form (-gate or ...), so assuming
    // the gate switches the rule on and a failed gate names it. Equal rule instances from
    // different builders share one literal.
    int Gate(const RuleInstance& rule) {
        auto it = gates.find(rule);
        if (it != gates.end()) return it->second;
        const int g = New();
        gates.emplace(rule, g);
        return g;
    }
    // x <-> OR(lits); constants folded.
    int Or(const std::vector<int>& lits) {
        // An empty OR is the constant false and a single literal is its own OR, so neither costs a
        // variable.
        if (lits.empty()) return -trueLit;
        if (lits.size() == 1) return lits.front();
        // Tseitin definition: each `l -> x` clause makes x true when any input is, and the big
        // clause (-x or l1 or ... ) makes x false when none is.
        const int x = New();
        std::vector<int> big{-x};
        for (int l : lits) {
            Add({-l, x});
            big.push_back(l);
        }
        AddAll(big);
        return x;
    }
    // At most k of `lits` while `gate` holds (sequential counter).
    void AtMost(const std::vector<int>& lits, int k, int gate) {
        const int n = static_cast<int>(lits.size());
        // With no more literals than k the bound cannot be broken, so no clause is needed.
        if (n <= k) return;
        // Bound zero: each literal on its own is forbidden while the gate holds.
        if (k <= 0) {
            for (int l : lits) Add({-gate, -l});
            return;
        }
        // s[i][j]: at least j+1 of lits[0..i] are true (one direction suffices for an upper bound).
        std::vector<std::vector<int>> s(static_cast<std::size_t>(n),
                                        std::vector<int>(static_cast<std::size_t>(k)));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < k; ++j) s[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = New();
        auto S = [&](int i, int j) { return s[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; };
        for (int i = 0; i < n; ++i) {
            const int x = lits[static_cast<std::size_t>(i)];
            // A true literal makes the running count at least one.
            Add({-x, S(i, 0)});
            if (i > 0) {
                // Counts carry forward: at least j+1 among the first i-1 literals stays true for
                // the first i.
                for (int j = 0; j < k; ++j) Add({-S(i - 1, j), S(i, j)});
                // A true literal on top of at least j earlier ones gives at least j+1.
                for (int j = 1; j < k; ++j) Add({-x, -S(i - 1, j - 1), S(i, j)});
                // Overflow: a true literal after k earlier true ones would make k+1, so it is
                // refused under the gate. For k=1 and literals a, b this yields (-gate, -b, -s0),
                // so a and b cannot both hold.
                Add({-gate, -x, -S(i - 1, k - 1)});
            }
        }
    }
    // Exactly k of `lits` (unconditional: the plan counts). Fewer literals than k cannot be: that
    // is said through `gate`, the rule that leaves so few positions, so that the answer names it
    // (a clause false from the start would leave the solver no failed assumption to name).
    void Exactly(const std::vector<int>& lits, int k, int gate) {
        // A unit clause on the gate alone keeps the rest satisfiable without the assumption, so
        // the failed gate names the rule that left too few starts.
        if (k > static_cast<int>(lits.size())) {
            Add({-gate});
            return;
        }
        // At most k true plus at most n-k false gives exactly k: with 5 literals and k=2, at most
        // 2 true and at most 3 false.
        AtMost(lits, k, trueLit);
        std::vector<int> negated;
        for (int l : lits) negated.push_back(-l);
        AtMost(negated, static_cast<int>(lits.size()) - k, trueLit);
    }

    void Build();
    void BuildKinds();
    void BuildPositions(int k);
    void BuildPairs();
    void BuildVenues();
    std::vector<int> ParityChain(int klass, int subject, int mode);
    void BuildLinks();
    void BuildProgress();
    void BuildDayRules(int (*key)(const WorkingSet&, const Kind&, int),
                       bool (*applies)(const RankingLookups::RowFacts&),
                       int (*fixedKey)(const WorkingSet&, const TimeRef&), RuleInstanceKind rule);
    std::vector<int> Presence(int planRow, std::vector<char>& fixedHere);
};

// Groups items by (plan row, length) in the order they first appear; plan rows are 1-based, hence
// planRow-1 into ws.plan, and kindOfItem maps each item back to its kind.
void SegmentEncoding::Impl::BuildKinds() {
    std::map<std::pair<int, int>, int> index;
    kindOfItem.assign(items.size(), -1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto key = std::make_pair(items[i].planRow, items[i].length);
        auto it = index.find(key);
        if (it == index.end()) {
            Kind k;
            const PlanRow& row = ws.plan[static_cast<std::size_t>(items[i].planRow - 1)];
            k.planRow = items[i].planRow;
            k.length = items[i].length;
            k.klass = row.klass;
            k.subject = row.subject;
            k.teacher = row.teacher;
            k.week = row.weekValidity;
            k.grade = row.grade;
            it = index.emplace(key, static_cast<int>(kinds.size())).first;
            kinds.push_back(std::move(k));
        }
        Kind& k = kinds[static_cast<std::size_t>(it->second)];
        k.items.push_back(static_cast<int>(i));
        ++k.count;
        kindOfItem[i] = it->second;
    }
}

void SegmentEncoding::Impl::BuildPositions(int ki) {
    Kind& k = kinds[static_cast<std::size_t>(ki)];
    const auto& facts = lookups.Row(k.planRow);
    // A venue counts only when found and numbered within 1..venues.size(); others mark no venue
    // cells closed.
    const int venue = facts.venue.found ? facts.venue.venue : 0;
    const bool knownVenue = venue >= 1 && venue <= static_cast<int>(ws.venues.size());
    // Starts left 0 have no literal, and every later builder skips them.
    k.var.assign(static_cast<std::size_t>(Cells()), 0);
    std::vector<BlockingLesson> blockers;
    std::vector<int> all;
    for (int d = range.firstDay; d <= range.lastDay; ++d)
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
            const int fit = CheckBlockFit(ws, d, p, k.length, k.klass, k.subject, k.teacher);
            // A start refused outright (fit 1) gets no variable; fit 2 still gets one but closed
            // under SameLessonApart so the reason can be named.
            if (fit == 1) continue;
            const int x = New();
            k.var[static_cast<std::size_t>(CellOf(d, p))] = x;
            all.push_back(x);
            std::set<RuleInstance> closed;
            if (fit == 2)
                closed.insert({RuleInstanceKind::SameLessonApart, k.klass, k.subject, k.teacher, {}});
            // Each period the block covers is checked against every restriction matrix and
            // recorded in the cell covers.
            for (int q = p; q < p + k.length; ++q) {
                if (Forbidden(ws.Class(k.klass).restriction, d, q))
                    closed.insert({RuleInstanceKind::ClassMarks, k.klass, 0, 0, {}});
                if (Forbidden(ws.Subject(k.subject).restriction, d, q))
                    closed.insert({RuleInstanceKind::SubjectMarks, k.subject, 0, 0, {}});
                if (k.teacher != 0 && Forbidden(ws.Teacher(k.teacher).restriction, d, q))
                    closed.insert({RuleInstanceKind::TeacherMarks, k.teacher, 0, 0, {}});
                if (knownVenue && Forbidden(ws.Venue(venue).restriction, d, q))
                    closed.insert({RuleInstanceKind::VenueMarks, venue, 0, 0, {}});
                // Covers are recorded even for closed starts, so pair and venue rules see every
                // literal that exists.
                classCell[{k.klass, CellOf(d, q)}].push_back({x, ki});
                if (k.teacher != 0) teacherCell[{k.teacher, CellOf(d, q)}].push_back({x, ki});
            }
            // Blocks must lie inside the row's consecutive window: window 2..5 with length 2
            // allows starts 2 to 4, while start 5 would end at 6 and is closed.
            if (k.length > 1 &&
                (p < facts.consecutive.firstPeriod || p + k.length - 1 > facts.consecutive.lastPeriod))
                closed.insert({RuleInstanceKind::Consecutive, k.klass, k.subject, 0, {}});
            // Fixed lessons that keep the position closed, by the rule the checks name.
            blockers.clear();
            // Only class-busy, teacher-busy and teacher-exclusion blockers are mapped to gates;
            // other rules the call may report are not used here.
            OccupancyBlockers(ws, d, p, k.length, k.klass, k.subject, k.teacher, 0, k.week, true,
                              facts.group.found ? facts.group.group : std::string(), blockers);
            for (const BlockingLesson& b : blockers) {
                if (b.rule == Rule::ClassBusy)
                    closed.insert({RuleInstanceKind::ClassCells, k.klass, 0, 0, {}});
                else if (b.rule == Rule::TeacherBusy)
                    closed.insert({RuleInstanceKind::TeacherCells, k.teacher, 0, 0, {}});
                else if (b.rule == Rule::TeacherExcluded)
                    closed.insert({RuleInstanceKind::Exclusion,
                                   std::min(k.teacher, b.lesson.teacher),
                                   std::max(k.teacher, b.lesson.teacher),
                                   0,
                                   {}});
            }
            // With the gate assumed, (-x or -gate) forces the start false, and a failed gate
            // points at the rule that closed it.
            for (const RuleInstance& r : closed) Add({-x, -Gate(r)});
        }
    // Single lessons blame their class's busy cells for a shortfall, blocks the consecutive rule.
    Exactly(all, k.count,
            k.length > 1 ? Gate({RuleInstanceKind::Consecutive, k.klass, k.subject, 0, {}})
                         : Gate({RuleInstanceKind::ClassCells, k.klass, 0, 0, {}}));
}

namespace {

// One subject and teacher always clash; different subjects clash only when their week validities
// are not compatible; one subject with two teachers never clashes here, leaving those to the link
// rules.
bool LessonsClash(int sa, int ta, int wa, int sb, int tb, int wb) {
    if (sa == sb && ta == tb) return true;
    return sa != sb && !WeekCompatible(wa, wb);
}

}  // namespace

void SegmentEncoding::Impl::BuildPairs() {
    auto K = [&](int i) -> const Kind& { return kinds[static_cast<std::size_t>(i)]; };
    for (const auto& [key, covers] : classCell) {
        // A cell with one cover has no pair to forbid.
        if (covers.size() < 2) continue;
        const int g = Gate({RuleInstanceKind::ClassCells, key.first, 0, 0, {}});
        for (std::size_t i = 0; i < covers.size(); ++i)
            for (std::size_t j = i + 1; j < covers.size(); ++j) {
                const Kind& a = K(covers[i].kind);
                const Kind& b = K(covers[j].kind);
                // Both literals may not hold at once while the class's ClassCells gate is assumed;
                // two starts of one kind overlapping a cell also clash this way.
                if (LessonsClash(a.subject, a.teacher, a.week, b.subject, b.teacher, b.week))
                    Add({-g, -covers[i].lit, -covers[j].lit});
            }
    }
    // Teachers excluded from themselves: their combined-group lessons, otherwise allowed to share
    // a cell, are still kept apart below.
    std::set<int> selfExcluded;
    for (const ExclusionRow& x : ws.exclusions)
        if (x.teacher == x.excludedTeacher && x.teacher > 0) selfExcluded.insert(x.teacher);
    auto groupOf = [&](const Kind& k) {
        const auto& f = lookups.Row(k.planRow);
        return f.group.found ? f.group.group : std::string();
    };
    // Compatible weeks never make the teacher busy; otherwise b's lesson does, unless it is a's
    // combined-group lesson in another class taught by a's teacher.
    auto busy = [&](const Kind& a, const Kind& b) {  // b's lesson there makes a's teacher busy
        if (WeekCompatible(a.week, b.week)) return false;
        const std::string g = groupOf(a);
        return !(!g.empty() && b.klass != a.klass && InCombinedGroup(ws, g, b.klass, b.subject, a.teacher));
    };
    for (const auto& [key, covers] : teacherCell) {
        if (key.first == 0 || covers.size() < 2) continue;
        const int g = Gate({RuleInstanceKind::TeacherCells, key.first, 0, 0, {}});
        const bool self = selfExcluded.count(key.first) > 0;
        const int gx = self ? Gate({RuleInstanceKind::Exclusion, key.first, key.first, 0, {}}) : 0;
        for (std::size_t i = 0; i < covers.size(); ++i)
            for (std::size_t j = i + 1; j < covers.size(); ++j) {
                const Kind& a = K(covers[i].kind);
                const Kind& b = K(covers[j].kind);
                // Two lessons of one class meet in the class's own cell, so the teacher check
                // would only repeat it.
                if (a.klass == b.klass) continue;  // the class's own cell decides
                // Busy in either direction forbids the pair under TeacherCells; a shared combined
                // lesson is still forbidden for a self-excluded teacher, under that teacher's
                // Exclusion gate.
                if (busy(a, b) || busy(b, a))
                    Add({-g, -covers[i].lit, -covers[j].lit});
                else if (self)
                    Add({-gx, -covers[i].lit, -covers[j].lit});
            }
    }
    // Rows with a missing teacher or a teacher paired with himself are left to the checks above.
    for (const ExclusionRow& x : ws.exclusions) {
        if (x.teacher <= 0 || x.excludedTeacher <= 0 || x.teacher == x.excludedTeacher) continue;
        const int g = Gate({RuleInstanceKind::Exclusion,
                            std::min(x.teacher, x.excludedTeacher),
                            std::max(x.teacher, x.excludedTeacher),
                            0,
                            {}});
        // Every cover of one teacher at a cell is paired with every cover of the other there.
        for (int cell = 0; cell < Cells(); ++cell) {
            const auto a = teacherCell.find({x.teacher, cell});
            const auto b = teacherCell.find({x.excludedTeacher, cell});
            if (a == teacherCell.end() || b == teacherCell.end()) continue;
            for (const Cover& ca : a->second)
                for (const Cover& cb : b->second) Add({-g, -ca.lit, -cb.lit});
        }
    }
    // Lessons of one subject and teacher right after one another in a part of the day.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        for (std::size_t j = 0; j < kinds.size(); ++j) {
            // i and j run over all kinds, including a kind with itself, so two single lessons of
            // one kind back to back are caught too.
            const Kind& a = kinds[i];
            const Kind& b = kinds[j];
            if (a.klass != b.klass || a.subject != b.subject || a.teacher != b.teacher) continue;
            const int g = Gate({RuleInstanceKind::SameLessonApart, a.klass, a.subject, a.teacher, {}});
            for (int cell = 0; cell < Cells(); ++cell) {
                const int x = a.var[static_cast<std::size_t>(cell)];
                if (x == 0) continue;
                const int d = DayOf(cell), p = PeriodOf(cell);
                // For a block of length 2 at period 3 the following lesson would start at period
                // 5.
                const int next = p + a.length;
                // A follower past the range or in another part of the day is allowed: a lesson at
                // the last morning period may be followed by one at the first afternoon period.
                if (next > range.lastPeriod || PartOfDay(ws.format, next) != PartOfDay(ws.format, p))
                    continue;
                const int y = b.var[static_cast<std::size_t>(CellOf(d, next))];
                // The start at `next` exists only if that kind has a literal there.
                if (y != 0) Add({-g, -x, -y});
            }
        }
}

// The chain walks the cells in order; parity says whether an odd number of the subject's lessons
// stand up to and including the cell.
std::vector<int> SegmentEncoding::Impl::ParityChain(int klass, int subject, int mode) {
    // Lessons of the subject in the class, numbered as RenumberVenueUse does (a cell counts once);
    // the result holds per cell the literal "this cell's lesson gets the venue".
    std::vector<int> gets(static_cast<std::size_t>(Cells()), -trueLit);
    int parity = -trueLit;  // odd number of lessons so far
    for (int cell = 0; cell < Cells(); ++cell) {
        const int d = DayOf(cell), p = PeriodOf(cell);
        bool fixed = false;
        // A fixed lesson of the subject makes the cell count as a lesson (constant true); any
        // other cell needs a possible lesson or is skipped and keeps the running parity.
        for (const LessonEntry& e : ws.grid.Cell(d, p, klass)) fixed = fixed || e.subject == subject;
        std::vector<int> lits;
        if (!fixed) {
            const auto it = classCell.find({klass, cell});
            if (it != classCell.end())
                for (const Cover& c : it->second)
                    if (kinds[static_cast<std::size_t>(c.kind)].subject == subject) lits.push_back(c.lit);
            if (lits.empty()) continue;
        }
        const int h = fixed ? trueLit : Or(lits);
        const int next = New();  // next <-> parity XOR h
        // The four clauses make `next` exactly parity XOR h.
        Add({-next, parity, h});
        Add({-next, -parity, -h});
        Add({next, -parity, h});
        Add({next, parity, -h});
        parity = next;
        // Odd mode gives the venue to the 1st, 3rd, ... lessons: lessons at cells 2, 5 and 7 leave
        // parity true, false, true, so cells 2 and 7 get it.
        const int want = mode == kVenueOddLessons ? parity : -parity;
        // g is true exactly when this cell holds a lesson and the parity matches the mode.
        const int g = New();  // g <-> h AND want
        Add({-g, h});
        Add({-g, want});
        Add({g, -h, -want});
        gets[static_cast<std::size_t>(cell)] = g;
    }
    return gets;
}

void SegmentEncoding::Impl::BuildVenues() {
    // Per venue, cell and class: the literals of that class using the venue, by week validity.
    struct Use {
        // Index 0 every week, 1 odd, 2 even; `fixed` marks a hand lesson of the class there in
        // that week class.
        std::array<std::vector<int>, 3> lits;  // every, odd, even weeks
        std::array<bool, 3> fixed{};
    };
    std::map<int, std::map<int, std::map<int, Use>>> uses;  // venue -> cell -> class
    std::set<std::pair<int, int>> chained;                  // (class, subject) renumbered here
    std::set<std::tuple<int, int, int>> done;
    for (const Kind& k : kinds) {
        const auto& facts = lookups.Row(k.planRow);
        // Rows with no venue or venue 0 take no seats.
        if (!facts.venue.found || facts.venue.venue <= 0) continue;
        const int v = facts.venue.venue;
        const int w = k.week == kOddWeeks ? 1 : k.week == kEvenWeeks ? 2 : 0;
        if (facts.venue.Alternating()) {
            // One chain per (class, subject, venue), though several kinds (lengths) of the row
            // share it.
            if (!done.insert({k.klass, k.subject, v}).second) continue;
            chained.insert({k.klass, k.subject});
            const std::vector<int> gets = ParityChain(k.klass, k.subject, facts.venue.use);
            // Cells where the chain gave no literal take no seat.
            for (int cell = 0; cell < Cells(); ++cell)
                if (gets[static_cast<std::size_t>(cell)] != -trueLit)
                    uses[v][cell][k.klass].lits[static_cast<std::size_t>(w)].push_back(
                        gets[static_cast<std::size_t>(cell)]);
        } else {
            for (int cell = 0; cell < Cells(); ++cell) {
                const int x = k.var[static_cast<std::size_t>(cell)];
                if (x == 0) continue;
                // A plain venue lesson holds its venue for every period its block covers.
                for (int q = 0; q < k.length; ++q)
                    uses[v][cell + q][k.klass].lits[static_cast<std::size_t>(w)].push_back(x);
            }
        }
    }
    for (auto& [v, cells] : uses) {
        const int g = Gate({RuleInstanceKind::VenueCapacity, v, 0, 0, {}});
        // A rule naming no known venue holds nothing, as the checks count it.
        const int capacity = v <= static_cast<int>(ws.venues.size()) ? ws.Venue(v).capacity : 0;
        for (auto& [cell, byClass] : cells) {
            const int d = DayOf(cell), p = PeriodOf(cell);
            for (const TimeRef& r : ws.grid.VenueAt(d, p, v)) {
                // The chain already counts fixed lessons of its class and subject, so they are not
                // added again as fixed seats.
                if (chained.count({r.klass, r.lesson.subject})) continue;  // renumbered with the chain
                const int w = r.lesson.weekValidity == kOddWeeks    ? 1
                              : r.lesson.weekValidity == kEvenWeeks ? 2
                                                                    : 0;
                byClass[r.klass].fixed[static_cast<std::size_t>(w)] = true;
            }
            // Odd weeks see every-week and odd-week users; even weeks every-week and even-week ones.
            for (const int other : {1, 2}) {
                int room = capacity;
                std::vector<int> users;
                for (auto& [klass, use] : byClass) {
                    // A class with a fixed lesson here holds a seat for this week, and its new
                    // lessons add nothing further.
                    if (use.fixed[0] || use.fixed[static_cast<std::size_t>(other)]) {
                        --room;
                        continue;
                    }
                    // One OR per class, so a class counts once even with several possible lessons
                    // in the cell.
                    std::vector<int> lits = use.lits[0];
                    lits.insert(lits.end(), use.lits[static_cast<std::size_t>(other)].begin(),
                                use.lits[static_cast<std::size_t>(other)].end());
                    if (!lits.empty()) users.push_back(Or(lits));
                }
                // Capacity 2 with one fixed class leaves room 1: at most one of the other classes
                // may use the venue; room below zero bans all of them.
                AtMost(users, std::max(room, 0), g);
            }
        }
    }
}

void SegmentEncoding::Impl::BuildLinks() {
    // Lessons that must stand together: the members of a combined-class group (a class with the
    // subject and teacher of its group row) and a class's teachers of one subject. A member's
    // lessons stand at every cell of the lessons of a member with no larger share (its plan
    // count, or its lessons when more), whether those are this run's, hand lessons or lessons
    // of classes outside the run (fixed here).
    using Member = std::tuple<int, int, int>;  // class, subject, teacher
    // Index into each plan row's planned counts per segment.
    const auto seg = static_cast<std::size_t>(segment);
    std::map<Member, std::vector<int>> kindsOf;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        kindsOf[{kinds[i].klass, kinds[i].subject, kinds[i].teacher}].push_back(static_cast<int>(i));
    // No kinds in this run means nothing here can move, so no link clauses.
    if (kindsOf.empty()) return;
    // One row per other class in the group: the first row found for that class, with classes
    // outside 1..Classes() left out.
    auto firstRowsOf = [&](const std::string& group, int exceptClass) {
        std::vector<const CombinedRow*> rows;
        for (const CombinedRow& r : ws.combined)
            if (r.group == group && r.klass != exceptClass && r.klass >= 1 && r.klass <= ws.grid.Classes() &&
                std::none_of(rows.begin(), rows.end(),
                             [&](const CombinedRow* o) { return o->klass == r.klass; }))
                rows.push_back(&r);
        return rows;
    };
    std::set<std::tuple<Member, Member, bool>> pairs;  // (first, second, group): first's lessons at second's
    std::set<Member> seenMembers;
    for (const CombinedRow& r : ws.combined) {
        const Member a{r.klass, r.subject, r.teacher};
        // Each member is handled once even when listed in several rows.
        if (r.klass < 1 || r.klass > ws.grid.Classes() || !seenMembers.insert(a).second) continue;
        const CombinedLookup own = FindCombinedGroup(ws, r.klass, r.subject, r.teacher);
        if (!own.found) continue;
        for (const CombinedRow* o : firstRowsOf(own.group, r.klass)) {
            const Member b{o->klass, o->subject, o->teacher};
            // A pair is kept only when at least one side has lessons to place in this run; two
            // fixed members are left as they stand.
            if (kindsOf.count(a) || kindsOf.count(b)) pairs.insert({a, b, true});
        }
    }
    for (const auto& [member, list] : kindsOf) {
        (void)list;
        const auto [klass, subject, teacher] = member;
        // Whether a member has partner teachers is read from its first kind's plan row.
        if (!lookups.Row(kinds[static_cast<std::size_t>(list.front())].planRow).partner) continue;
        for (const PlanRow& other : ws.plan)
            if (other.klass == klass && other.subject == subject && other.teacher != teacher) {
                const Member b{klass, subject, other.teacher};
                // Both directions are added; the share test below keeps whichever one applies.
                pairs.insert({member, b, false});
                pairs.insert({b, member, false});
            }
    }
    // Per member: the literal "a lesson of the member covers this cell", and its share.
    std::map<Member, std::pair<std::vector<int>, int>> covers;
    // Built once per member and cached; std::map keeps the returned reference valid while later
    // calls insert.
    auto cover = [&](const Member& m) -> const std::pair<std::vector<int>, int>& {
        auto it = covers.find(m);
        if (it != covers.end()) return it->second;
        const auto [klass, subject, teacher] = m;
        std::vector<std::vector<int>> lits(static_cast<std::size_t>(Cells()));
        std::vector<int> lit(static_cast<std::size_t>(Cells()), -trueLit);
        int lessons = 0;
        for (int cell = 0; cell < Cells(); ++cell) {
            bool fixed = false;
            for (const LessonEntry& e : ws.grid.Cell(DayOf(cell), PeriodOf(cell), klass))
                fixed = fixed || (e.subject == subject && e.teacher == teacher);
            // A hand-placed or outside lesson of the member makes the cell constant true.
            if (fixed) {
                lit[static_cast<std::size_t>(cell)] = trueLit;
                ++lessons;
            }
        }
        if (const auto k = kindsOf.find(m); k != kindsOf.end())
            for (const int ki : k->second) {
                const Kind& kind = kinds[static_cast<std::size_t>(ki)];
                // Counts periods of the run's lessons: two items of length 2 add 4.
                lessons += kind.count * kind.length;
                for (int cell = 0; cell < Cells(); ++cell)
                    if (const int x = kind.var[static_cast<std::size_t>(cell)]; x != 0)
                        for (int q = 0; q < kind.length; ++q)
                            lits[static_cast<std::size_t>(cell + q)].push_back(x);
            }
        // Cells with a fixed lesson stay true; cells no lesson can cover stay false.
        for (int cell = 0; cell < Cells(); ++cell)
            if (lit[static_cast<std::size_t>(cell)] != trueLit &&
                !lits[static_cast<std::size_t>(cell)].empty())
                lit[static_cast<std::size_t>(cell)] = Or(lits[static_cast<std::size_t>(cell)]);
        int planned = 0;
        for (const PlanRow& r : ws.plan)
            if (r.klass == klass && r.subject == subject && r.teacher == teacher) planned += r.planned[seg];
        // Share is the larger of the planned count and the lessons found, so fixed extras are
        // never undercounted.
        return covers.emplace(m, std::pair{std::move(lit), std::max(planned, lessons)}).first->second;
    };
    for (const auto& [a, b, group] : pairs) {
        const auto& [mine, ownShare] = cover(a);
        const auto& [theirs, theirShare] = cover(b);
        // With shares 3 and 4, the member with 3 must stand where the other does; the reverse pair
        // has 4 > 3 and is skipped, so the larger member's extra lesson may stand alone.
        if (ownShare > theirShare) continue;  // the first member's extra lessons may stand alone
        // Group links are gated by the first member's teacher and group name, partner links by
        // class and subject.
        const int g =
            group ? Gate({RuleInstanceKind::CombinedGroup, 0, 0, std::get<2>(a),
                          FindCombinedGroup(ws, std::get<0>(a), std::get<1>(a), std::get<2>(a)).group})
                  : Gate({RuleInstanceKind::Partner, std::get<0>(a), std::get<1>(a), 0, {}});
        for (int cell = 0; cell < Cells(); ++cell) {
            const int x = mine[static_cast<std::size_t>(cell)];
            const int y = theirs[static_cast<std::size_t>(cell)];
            // Nothing to demand when the first member cannot be in the cell or the second surely
            // is.
            if (x == -trueLit || y == trueLit) continue;
            if (x == trueLit && y == -trueLit) continue;  // two fixed lessons apart: left as they are
            // x implies y under the gate: wherever the first member has a lesson, the second has
            // one too.
            Add({-g, -x, y});
        }
    }
}

// Per cell of the range: the literal "a lesson of the plan row starts here" (fixed ones as true).
std::vector<int> SegmentEncoding::Impl::Presence(int planRow, std::vector<char>& fixedHere) {
    // Plan rows are 1-based.
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    std::vector<int> out(static_cast<std::size_t>(Cells()), -trueLit);
    fixedHere.assign(static_cast<std::size_t>(Cells()), 0);
    for (int cell = 0; cell < Cells(); ++cell) {
        const int d = DayOf(cell), p = PeriodOf(cell);
        bool starts = false;  // a lesson (or a block's first period) of the row begins here
        for (const LessonEntry& e : ws.grid.Cell(d, p, row.klass))
            starts = starts || (e.subject == row.subject && e.teacher == row.teacher && e.blockPos <= 1);
        if (starts) {
            out[static_cast<std::size_t>(cell)] = trueLit;
            fixedHere[static_cast<std::size_t>(cell)] = 1;
            continue;
        }
        std::vector<int> lits;
        for (const Kind& k : kinds)
            if (k.planRow == planRow && k.var[static_cast<std::size_t>(cell)] != 0)
                lits.push_back(k.var[static_cast<std::size_t>(cell)]);
        // The OR of the row's start literals of any length; no possible start leaves the constant
        // false.
        out[static_cast<std::size_t>(cell)] = Or(lits);
    }
    return out;
}

void SegmentEncoding::Impl::BuildProgress() {
    // Only when subject progress is set to 1, and only in the main segment.
    if (settings.subjectProgress != 1 || segment != kSegMain) return;
    // Prefix counters per plan row: at[cell][j] <-> at least j+1 lessons in cells 0..cell.
    struct Counter {
        std::vector<int> presence;
        std::vector<std::vector<int>> at;
        int total = 0;
    };
    std::map<int, Counter> counters;
    auto counter = [&](int planRow) -> Counter& {
        auto it = counters.find(planRow);
        if (it != counters.end()) return it->second;
        Counter c;
        std::vector<char> fixed;
        c.presence = Presence(planRow, fixed);
        // Total lessons of the row: fixed starts plus the items of its kinds.
        for (int cell = 0; cell < Cells(); ++cell) c.total += fixed[static_cast<std::size_t>(cell)];
        for (const Kind& k : kinds)
            if (k.planRow == planRow) c.total += k.count;
        c.at.assign(static_cast<std::size_t>(Cells()),
                    std::vector<int>(static_cast<std::size_t>(c.total), 0));
        for (int cell = 0; cell < Cells(); ++cell)
            for (int j = 0; j < c.total; ++j) {
                const int x = c.presence[static_cast<std::size_t>(cell)];
                const int before = cell > 0
                                       ? c.at[static_cast<std::size_t>(cell - 1)][static_cast<std::size_t>(j)]
                                       : -trueLit;
                const int less =
                    j == 0     ? trueLit
                    : cell > 0 ? c.at[static_cast<std::size_t>(cell - 1)][static_cast<std::size_t>(j - 1)]
                               : -trueLit;
                // at[cell][j] holds when j+1 lessons came earlier, or when j came earlier and one
                // starts here; for j=0 it reduces to "some lesson up to this cell".
                const int y = New();  // y <-> before OR (less AND x)
                Add({-before, y});
                Add({-less, -x, y});
                Add({-y, before, less});
                Add({-y, before, x});
                c.at[static_cast<std::size_t>(cell)][static_cast<std::size_t>(j)] = y;
            }
        return counters.emplace(planRow, std::move(c)).first->second;
    };
    // Count "at least n lessons in cells 0..cell" as a literal (true for n <= 0).
    auto atLeast = [&](Counter& c, int cell, int n) {
        // Zero lessons are always reached; a count past the row's total, or before cell 0, never
        // is.
        if (n <= 0) return trueLit;
        if (cell < 0 || n > c.total) return -trueLit;
        return c.at[static_cast<std::size_t>(cell)][static_cast<std::size_t>(n - 1)];
    };
    std::set<int> rowsDone;
    for (const Kind& k : kinds) {
        const auto& facts = lookups.Row(k.planRow);
        // Only single-period lessons of rows with a teacher, no consecutive rule and parallel rows
        // take part.
        if (k.length != 1 || k.teacher == 0 || facts.consecutive.found || !facts.Parallel()) continue;
        // Each plan row is linked to its parallel rows once, though several kinds may share it.
        if (!rowsDone.insert(k.planRow).second) continue;
        // One gate per grade, subject and teacher covers every row pair of that group.
        const int g = Gate({RuleInstanceKind::Progress, k.grade, k.subject, k.teacher, {}});
        for (const int other : facts.parallelRows) {
            // Counters live in a std::map, so `a` stays valid when counter(other) adds b.
            Counter& a = counter(k.planRow);
            Counter& b = counter(other);
            for (int cell = 0; cell < Cells(); ++cell) {
                const int x = a.presence[static_cast<std::size_t>(cell)];
                // Cells where the row cannot start a lesson need no clause.
                if (x == -trueLit) continue;
                // The k-th lesson here: the other class's (k-1)-th lies before, its (k+1)-th after.
                for (int j = 2; j <= a.total && j - 1 <= b.total; ++j)
                    Add({-g, -x, -atLeast(a, cell, j), atLeast(b, cell - 1, j - 1)});
                // When this row starts a lesson here, the other row may not have more lessons up
                // to this cell than this row has, so neither pulls ahead by more than one.
                for (int j = 1; j <= b.total; ++j) Add({-g, -x, -atLeast(b, cell, j), atLeast(a, cell, j)});
            }
        }
    }
}

// The three function pointers pick the grouping key for a kind, the rows the rule applies to, and
// the key of a fixed lesson; one body serves the cross-grade and other-subject rules.
void SegmentEncoding::Impl::BuildDayRules(int (*key)(const WorkingSet&, const Kind&, int),
                                          bool (*applies)(const RankingLookups::RowFacts&),
                                          int (*fixedKey)(const WorkingSet&, const TimeRef&),
                                          RuleInstanceKind rule) {
    // Per teacher and day: one indicator per grade (or subject); at most one of them.
    std::map<int, std::map<int, std::map<int, std::vector<int>>>> lits;  // teacher -> day -> key -> lits
    for (const Kind& k : kinds) {
        if (k.teacher == 0 || !applies(lookups.Row(k.planRow))) continue;
        for (int cell = 0; cell < Cells(); ++cell) {
            const int x = k.var[static_cast<std::size_t>(cell)];
            // The key ignores the cell, so all of a teacher's starts on one day with one grade (or
            // subject) fall into one list.
            if (x != 0) lits[k.teacher][DayOf(cell)][key(ws, k, 0)].push_back(x);
        }
    }
    for (auto& [teacher, byDay] : lits) {
        // One gate per teacher covers all that teacher's days.
        const int g = Gate({rule, teacher, 0, 0, {}});
        for (auto& [day, byKey] : byDay) {
            std::map<int, int> indicator;
            // Fixed lessons count over the whole day, not only the search range, and make their
            // key's indicator constant true.
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                for (const TimeRef& r : ws.grid.TeacherAt(day, p, teacher))
                    indicator[fixedKey(ws, r)] = trueLit;
            for (auto& [k, list] : byKey) {
                // With a fixed lesson of this key already there, the day holds that key anyway;
                // only the clash with other keys is left to the pairs below.
                if (indicator.count(k)) {
                    // A fixed lesson of this key the same day: our lessons only meet the others.
                    continue;
                }
                indicator[k] = Or(list);
            }
            // Pairwise at most one key per teacher and day: a fixed grade 7 lesson on a Monday
            // with possible grade 8 lessons there forbids every grade 8 start that Monday.
            for (auto i = indicator.begin(); i != indicator.end(); ++i)
                for (auto j = std::next(i); j != indicator.end(); ++j)
                    if (i->second != trueLit || j->second != trueLit) Add({-g, -i->second, -j->second});
        }
    }
}

// Order matters: positions fill var, classCell and teacherCell, which every later builder reads.
void SegmentEncoding::Impl::Build() {
    BuildKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) BuildPositions(static_cast<int>(k));
    BuildPairs();
    BuildVenues();
    BuildLinks();
    BuildProgress();
    // Each day rule is built only when its setting is 1.
    if (settings.teacherCrossGrade == 1)
        BuildDayRules([](const WorkingSet&, const Kind& k, int) { return k.grade; },
                      [](const RankingLookups::RowFacts& f) { return f.otherGrade; },
                      [](const WorkingSet& w, const TimeRef& r) { return w.Class(r.klass).grade; },
                      RuleInstanceKind::CrossGrade);
    if (settings.teacherCrossSubject == 1)
        BuildDayRules([](const WorkingSet&, const Kind& k, int) { return k.subject; },
                      [](const RankingLookups::RowFacts& f) { return f.otherSubject; },
                      [](const WorkingSet&, const TimeRef& r) { return r.lesson.subject; },
                      RuleInstanceKind::OtherSubject);
}

SegmentEncoding::SegmentEncoding(const WorkingSet& ws, const RankingLookups& lookups,
                                 const ScheduleSettings& settings, const std::vector<WorkItem>& items,
                                 int segment)
    : m_impl(std::make_unique<Impl>(ws, lookups, settings, items, segment)) {
    // The whole encoding is built in the constructor, so later calls only assume and solve.
    m_impl->Build();
    m_unsupported = m_impl->unsupported;
}

SegmentEncoding::~SegmentEncoding() = default;

// Includes auxiliary variables of ORs, counters and chains, not only start positions.
int SegmentEncoding::Variables() const { return m_impl->vars; }

// Phases are only preferences for the solver's first decisions; every start is first set to prefer
// false, then the hinted ones to true.
void SegmentEncoding::Hint(const std::vector<ItemPosition>& positions) {
    Impl& m = *m_impl;
    for (const auto& k : m.kinds)
        for (int x : k.var)
            if (x != 0) m.solver.phase(-x);
    for (std::size_t i = 0; i < positions.size() && i < m.items.size(); ++i) {
        if (!positions[i].Placed()) continue;
        const auto& k = m.kinds[static_cast<std::size_t>(m.kindOfItem[i])];
        const int d = positions[i].day, p = positions[i].period;
        // Positions outside the range, or at starts without a literal, give no hint.
        if (d < m.range.firstDay || d > m.range.lastDay || p < m.range.firstPeriod || p > m.range.lastPeriod)
            continue;
        const int x = k.var[static_cast<std::size_t>(m.CellOf(d, p))];
        if (x != 0) m.solver.phase(x);
    }
}

SegmentSatResult SegmentEncoding::Solve(const SatLimits& limits) {
    Impl& m = *m_impl;
    SegmentSatResult out;
    // An encoding with an unsupported rule never reaches the solver.
    if (!m_unsupported.empty()) {
        out.answer = SatAnswer::Unsupported;
        out.unsupported = m_unsupported;
        return out;
    }
    // The terminator lives on this stack frame, so it is disconnected before the function returns.
    StopWhen stop(limits);
    m.solver.connect_terminator(&stop);
    // CaDiCaL assumptions hold for one solve call only, hence every gate is assumed again before
    // each solve.
    for (const auto& [rule, g] : m.gates) m.solver.assume(g);
    const int answer = m.solver.solve();
    // 10 and 20 are the solver's satisfiable and unsatisfiable codes; anything else is an unknown
    // answer.
    if (answer == 10) {
        out.answer = SatAnswer::Satisfiable;
        out.positions.assign(m.items.size(), ItemPosition{});
        for (const auto& k : m.kinds) {
            std::size_t next = 0;
            // A kind's true starts, in cell order, go to its items in order; items are
            // interchangeable within a kind, and starts beyond the item count are ignored.
            for (int cell = 0; cell < m.Cells(); ++cell) {
                const int x = k.var[static_cast<std::size_t>(cell)];
                if (x == 0 || m.solver.val(x) <= 0 || next >= k.items.size()) continue;
                out.positions[static_cast<std::size_t>(k.items[next++])] = {m.DayOf(cell), m.PeriodOf(cell)};
            }
        }
    } else if (answer == 20) {
        out.answer = SatAnswer::Unsatisfiable;
        // Failed gates are the assumed rules that took part in proving unsatisfiability.
        std::vector<std::pair<RuleInstance, int>> core;
        for (const auto& [rule, g] : m.gates)
            if (m.solver.failed(g)) core.emplace_back(rule, g);
        // Shrink: a member whose removal keeps the problem unsatisfiable is not needed. The
        // shrinking gets a short budget of its own; what it has not finished stays in the set.
        m.solver.disconnect_terminator();
        SatLimits shrinkLimits = limits;
        const auto budget = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        // The shrink budget is 1500 ms from now, or the caller's deadline if that comes sooner.
        if (!shrinkLimits.deadline || *shrinkLimits.deadline > budget) shrinkLimits.deadline = budget;
        StopWhen shrinkStop(shrinkLimits);
        m.solver.connect_terminator(&shrinkStop);
        bool finished = true;
        // Drops member i and solves with the rest: still unsatisfiable keeps only the members that
        // failed again, possibly several fewer, and i stays put; satisfiable proves member i is
        // needed and moves on.
        for (std::size_t i = 0; i < core.size();) {
            for (std::size_t j = 0; j < core.size(); ++j)
                if (j != i) m.solver.assume(core[j].second);
            const int again = m.solver.solve();
            if (again == 20) {
                std::vector<std::pair<RuleInstance, int>> smaller;
                for (std::size_t j = 0; j < core.size(); ++j)
                    if (j != i && m.solver.failed(core[j].second)) smaller.push_back(core[j]);
                core = std::move(smaller);
                continue;  // position i now holds the next member
            }
            // An unknown answer ends the shrink, and the set stays as reached, not proven minimal.
            if (again != 10) {
                finished = false;
                break;
            }
            ++i;
        }
        for (const auto& [rule, g] : core) out.cause.push_back(rule);
        // True only when every member was tested without running out of budget.
        out.causeMinimal = finished;
    } else {
        out.answer = SatAnswer::Unknown;
    }
    // Also ends the shrink terminator's use before it leaves scope.
    m.solver.disconnect_terminator();
    return out;
}

bool SegmentEncoding::Allows(const std::vector<ItemPosition>& positions) {
    Impl& m = *m_impl;
    // Every item must be placed, inside the range, at a start that has a literal.
    if (positions.size() != m.items.size()) return false;
    std::set<int> chosen;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const ItemPosition at = positions[i];
        if (!at.Placed() || at.day < m.range.firstDay || at.day > m.range.lastDay ||
            at.period < m.range.firstPeriod || at.period > m.range.lastPeriod)
            return false;
        const int x = m.kinds[static_cast<std::size_t>(m.kindOfItem[i])]
                          .var[static_cast<std::size_t>(m.CellOf(at.day, at.period))];
        // Two items of one kind at one start cell cannot both be honored, so the placement is
        // refused.
        if (x == 0 || !chosen.insert(x).second) return false;
    }
    // Every start literal is fixed to the given placement while the gates keep all rules on; only
    // auxiliary variables remain free.
    for (const auto& [rule, g] : m.gates) m.solver.assume(g);
    for (const auto& k : m.kinds)
        for (int x : k.var)
            if (x != 0) m.solver.assume(chosen.count(x) ? x : -x);
    // A false answer leaves the solver unsatisfiable, so Objections then names the rules this
    // placement breaks.
    return m.solver.solve() == 10;
}

// Reads the result of the last solve, from Solve or Allows; empty unless that answer was
// unsatisfiable.
std::vector<RuleInstance> SegmentEncoding::Objections() const {
    std::vector<RuleInstance> out;
    for (const auto& [rule, g] : m_impl->gates)
        if (m_impl->solver.status() == 20 && m_impl->solver.failed(g)) out.push_back(rule);
    return out;
}

// One-shot use: build, hint with the given positions, solve; the encoding and its solver end with
// the call.
SegmentSatResult SolveSegment(const WorkingSet& ws, const RankingLookups& lookups,
                              const ScheduleSettings& settings, const std::vector<WorkItem>& items,
                              int segment, const std::vector<ItemPosition>& hints, const SatLimits& limits) {
    SegmentEncoding encoding(ws, lookups, settings, items, segment);
    encoding.Hint(hints);
    return encoding.Solve(limits);
}

}  // namespace kelvora
