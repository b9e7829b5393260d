// Forming teaching classes: proofs first (forming_proof.cpp), then a local search over
// combinations, then naming students, teachers and rooms.
#include "engine/zouban/forming.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <random>

#include "engine/zouban/forming_model.h"

namespace kelvora::zouban {

namespace {

// Move budget of one Run when the input gives none; later the polishing stages get a twentieth and
// a third of the budget for each of their searches.
constexpr long long kDefaultEffort = 400000;
// Moves without progress after which a stage that only polishes a legal layout gives up.
constexpr long long kPatience = 40000;
// Marks a block's seat count in the search's list of broken places.
constexpr int kSeatBase = -1000000;

// The aggregated state: how many students of each combination take each block pattern, and how
// many classes of each course lie in each block. The cost counts students outside their cells'
// size limits, plus a class's worth for each class beyond a block's rooms or a subject's teachers.
class LayoutSearch {
public:
    // Builds every counter empty: classes, load and used per course and block, the seat levels,
    // the per-subject teacher pools, and each combination's block patterns with zero students.
    // cost is 0 until Start lays out classes and students and recounts it, so Start must come
    // before Run.
    LayoutSearch(const FormingModel& m, std::uint32_t seed) : m(m), in(*m.in), B(m.blocks), rng(seed) {
        const size_t n = in.courses.size();
        classes.assign(n * size_t(B), 0);
        load.assign(n * size_t(B), 0);
        used.assign(size_t(B), 0);
        // One class beyond a limit costs as much as a class's minimum size (at least 1), so an
        // over-full block weighs about like a class worth of students outside their limits.
        weight = std::max(1, in.minSize);
        // Rooms of different sizes: for each smaller seat count v, the classes of more than v
        // students in a block may not outnumber the rooms of more than v seats.
        for (const FormingRoom& r : in.rooms)
            if (r.seats >= in.minSize && r.seats < m.maxSize) seatLevels.push_back(r.seats);
        // Sorted and deduplicated, so rooms sharing a seat count give one level; only seat counts
        // from minSize up to below maxSize become levels.
        std::sort(seatLevels.begin(), seatLevels.end());
        seatLevels.erase(std::unique(seatLevels.begin(), seatLevels.end()), seatLevels.end());
        for (int v : seatLevels) {
            int above = 0;
            // roomsAbove[l] counts rooms strictly larger than level l; e.g. rooms of 30, 40, 40,
            // 50 with maxSize 50 give levels 30 and 40 with 3 and 1 rooms above.
            for (const FormingRoom& r : in.rooms) above += r.seats > v;
            roomsAbove.push_back(above);
        }
        seatCount.assign(size_t(B) * seatLevels.size(), 0);
        // The size windows start at the full legal range; only Even narrows them.
        low.assign(n, in.minSize);
        high.assign(n, m.maxSize);
        std::map<std::string, int> subjects;
        subjectOf.assign(n, 0);
        for (size_t c = 0; c < n; ++c) {
            // Subjects get dense ids in the order their courses first appear; emplace keeps the
            // first id when a subject repeats.
            auto [it, added] = subjects.emplace(in.courses[c].subject, int(subjects.size()));
            subjectOf[c] = it->second;
        }
        subjectTeachers.assign(subjects.size(), 0);
        {
            std::vector<std::vector<int>> teachers(subjects.size());
            for (size_t c = 0; c < n; ++c)
                teachers[size_t(subjectOf[c])].insert(teachers[size_t(subjectOf[c])].end(),
                                                      m.teachersOf[c].begin(), m.teachersOf[c].end());
            for (size_t s = 0; s < teachers.size(); ++s) {
                std::sort(teachers[s].begin(), teachers[s].end());
                // A subject's teacher limit is the number of distinct teachers over all its
                // courses, so a teacher shared by two courses counts once.
                subjectTeachers[s] =
                    int(std::unique(teachers[s].begin(), teachers[s].end()) - teachers[s].begin());
            }
        }
        subjectUsed.assign(subjects.size() * size_t(B), 0);
        patterns.resize(m.combinations.size());
        x.resize(m.combinations.size());
        combosOf.assign(n, {});
        for (size_t k = 0; k < m.combinations.size(); ++k) {
            // Each pattern lists one block per course of the combination, indexed like the
            // combination's courses.
            patterns[k] = BlockPatterns(int(m.combinations[k].courses.size()), B);
            x[k].assign(patterns[k].size(), 0);
            for (size_t i = 0; i < m.combinations[k].courses.size(); ++i)
                combosOf[size_t(m.combinations[k].courses[i])].push_back({int(k), int(i)});
        }
    }

    // The first layout: each course's fewest classes spread over the blocks with the fewest
    // classes, then each combination's students one by one onto their best pattern.
    void Start() {
        std::vector<size_t> order(in.courses.size());
        std::iota(order.begin(), order.end(), 0);
        // Courses needing the most classes go first; the stable sort keeps equal ones in index
        // order.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return m.least[a] > m.least[b]; });
        for (size_t c : order)
            for (int i = 0; i < m.least[c]; ++i) {
                int best = 0;
                for (int b = 1; b < B; ++b) {
                    // A block is better with fewer classes overall, then fewer classes of this
                    // course; on ties the lower block stays.
                    const auto key = [&](int blk) {
                        return std::pair(used[size_t(blk)], classes[Cell(int(c), blk)]);
                    };
                    if (key(b) < key(best)) best = b;
                }
                // AddClass moves the counters without touching cost, hence the full recount after
                // all classes are laid.
                AddClass(int(c), best, +1);
            }
        cost = TotalCost();
        for (size_t k = 0; k < m.combinations.size(); ++k)
            for (size_t s = 0; s < m.combinations[k].students.size(); ++s) {
                // Each student goes onto the pattern with the smallest cell-cost change, the first
                // pattern on ties. PlaceDelta leaves out seat penalties, which the recount
                // afterwards includes.
                long long bestDelta = 0;
                int best = -1;
                for (size_t p = 0; p < patterns[k].size(); ++p) {
                    const long long d = PlaceDelta(int(k), int(p), 1);
                    if (best < 0 || d < bestDelta) best = int(p), bestDelta = d;
                }
                Place(int(k), best, 1);
            }
        cost = TotalCost();
    }

    // Moves until the cost is 0 or the effort is spent; true on cost 0.
    // `patience`: moves without a new best cost after which the search gives up early.
    bool Run(long long effort, bool mayAddClasses,
             long long patience = std::numeric_limits<long long>::max()) {
        long long sinceBest = 0;
        long long best = cost;
        // Ends at the effort, at cost 0, or after patience moves without a new best cost.
        for (long long it = 0; it < effort && cost > 0 && sinceBest < patience; ++it) {
            // The cancel flag is read every 1024 moves; a cancel returns false, the same as not
            // found.
            if ((it & 1023) == 0 && in.cancel && in.cancel->load(std::memory_order_relaxed)) return false;
            // New classes are allowed only after 3000 moves without a new best, so the search
            // first tries to mend the layout with the classes it has.
            Step(mayAddClasses && sinceBest > 3000);
            if (cost < best) {
                best = cost;
                sinceBest = 0;
            } else {
                ++sinceBest;
            }
        }
        return cost == 0;
    }

    // Fewer classes where the layout stays legal without them.
    void Tighten(long long effort) {
        for (size_t c = 0; c < in.courses.size(); ++c) {
            // Removes one class at a time down to the course's least. A removal is kept only if a
            // short search without additions reaches cost 0 again; otherwise every counter is
            // restored and the loop moves on to the next course.
            while (CourseClasses(int(c)) > m.least[c]) {
                const auto saveX = x;
                const auto saveClasses = classes, saveLoad = load, saveUsed = used, saveSubject = subjectUsed,
                           saveSeats = seatCount;
                int from = -1;
                // The class is taken from the block where the course has the fewest students.
                for (int b = 0; b < B; ++b)
                    if (classes[Cell(int(c), b)] > 0 &&
                        (from < 0 || load[Cell(int(c), b)] < load[Cell(int(c), from)]))
                        from = b;
                AddClass(int(c), from, -1);
                cost = TotalCost();
                if (Run(effort, false, kPatience)) continue;
                // A failed search has also moved students, so x is restored with the class
                // counters and the cost is recounted.
                x = saveX;
                classes = saveClasses, load = saveLoad, used = saveUsed, subjectUsed = saveSubject,
                seatCount = saveSeats;
                cost = TotalCost();
                break;
            }
        }
    }

    // Even sizes: the sizes of each course's classes kept in a window around its mean size,
    // narrowed step by step while the layout can follow (each step a short search from the last
    // legal layout). A window is either centred on the mean or pressed against the largest size
    // (a block whose classes are all full forces some classes of every course to the top).
    void Even(long long effort) {
        // Widths go from 12 down to 2. The first width that neither window shape can reach ends
        // the stage, keeping the last legal layout and its windows.
        for (int width : {12, 10, 9, 8, 7, 6, 5, 4, 3, 2}) {
            bool narrowed = false;
            for (bool pressed : {true, false}) {
                const auto saveX = x;
                const auto saveClasses = classes, saveLoad = load, saveUsed = used, saveSubject = subjectUsed,
                           saveSeats = seatCount;
                const auto saveLow = low, saveHigh = high;
                for (size_t c = 0; c < in.courses.size(); ++c) {
                    const int n = CourseClasses(int(c));
                    if (n == 0) continue;
                    // E.g. demand 95 over 3 classes: floorMean 31, ceilMean 32; width 4 centred
                    // gives sizes 29..34, pressed gives 32..36 (high capped at maxSize, then low =
                    // high − width).
                    const int floorMean = m.demand[c] / n, ceilMean = CeilDiv(m.demand[c], n);
                    if (pressed) {
                        // The pressed shape is tried first: its top is width above the rounded-up
                        // mean, or maxSize, and it spans width below that.
                        high[c] = std::min(m.maxSize, ceilMean + width);
                        low[c] = std::max(in.minSize, high[c] - width);
                    } else {
                        low[c] = std::max(in.minSize, floorMean - width / 2);
                        high[c] = std::min(m.maxSize, ceilMean + width / 2);
                    }
                }
                cost = TotalCost();
                if (Run(effort, false, kPatience)) {
                    narrowed = true;
                    break;
                }
                x = saveX;
                classes = saveClasses, load = saveLoad, used = saveUsed, subjectUsed = saveSubject,
                seatCount = saveSeats;
                // The windows are restored with the layout, so the centred try and the next width
                // start from the last legal state.
                low = saveLow, high = saveHigh;
                cost = TotalCost();
            }
            if (!narrowed) return;
        }
    }

    const FormingModel& m;
    const FormingInput& in;
    // Number of blocks; every per-course-and-block vector is indexed course × B + block through
    // Cell.
    const int B;
    std::mt19937 rng;
    int weight = 1;
    // subjectOf maps course to subject id, subjectTeachers holds each subject's distinct teacher
    // count, and subjectUsed counts a subject's classes per block (subject × B + block).
    std::vector<int> subjectOf, subjectTeachers, subjectUsed;
    std::vector<std::vector<std::vector<int>>> patterns;     // [combination][pattern] = block per course
    std::vector<std::vector<int>> x;                         // [combination][pattern] = students
    std::vector<std::vector<std::pair<int, int>>> combosOf;  // course -> (combination, position)
    // classes and load are per course and block: the number of classes and the number of students;
    // used counts the classes of all courses in a block.
    std::vector<int> classes, load, used;
    std::vector<int> low, high;               // the sizes a class of each course may have in this stage
    std::vector<int> seatLevels, roomsAbove;  // smaller seat counts, and the rooms with more seats
    std::vector<int> seatCount;               // [block][level]: classes with more students than the level
    // Kept in step with the counters by the deltas applied in Move and Step; the stages recount it
    // with TotalCost after bulk changes.
    long long cost = 0;

    size_t Cell(int c, int b) const { return size_t(c) * size_t(B) + size_t(b); }
    int CourseClasses(int c) const {
        int n = 0;
        for (int b = 0; b < B; ++b) n += classes[Cell(c, b)];
        return n;
    }

private:
    // Students outside the range n·low..n·high cost one each; e.g. 2 classes with limits 20..30
    // and 65 students cost 5. A cell with no classes has range 0..0, so every student there
    // counts.
    long long CellCost(int c, int nClasses, int students) const {
        const long long hi = 1LL * nClasses * high[size_t(c)], lo = 1LL * nClasses * low[size_t(c)];
        if (students > hi) return students - hi;
        if (students < lo) return lo - students;
        return 0;
    }
    // Each class past the limit costs weight.
    long long OverCost(int usedCount, int limit) const {
        return usedCount > limit ? 1LL * weight * (usedCount - limit) : 0;
    }

    // Classes of a cell (n classes of even sizes for `students`) with more than v students.
    static int OverSeats(int nClasses, int students, int v) {
        // Sizes follow the even split used when naming students, where extra classes get base+1.
        // E.g. 100 students in 3 classes: base 33, extra 1; level 33 gives 1, level 32 gives 3,
        // level 34 gives 0.
        if (nClasses <= 0) return 0;
        const int base = students / nClasses, extra = students % nClasses;
        if (base > v) return nClasses;
        return base + 1 > v ? extra : 0;
    }
    long long SeatPenalty(int count, size_t level) const {
        // More classes above a level than rooms above it cost weight for each one in excess.
        return count > roomsAbove[level] ? 1LL * weight * (count - roomsAbove[level]) : 0;
    }
    struct SeatChange {
        int block, level, diff;
    };
    // Records how a cell's change from (n, students) to (n2, students2) moves the seat counts.
    void NoteSeats(std::vector<SeatChange>& changes, int b, int n, int students, int n2,
                   int students2) const {
        // Changes of the same block and level are merged, so SeatDelta applies each level's
        // non-linear penalty once to the combined change; two courses of one move can touch the
        // same block.
        for (size_t l = 0; l < seatLevels.size(); ++l) {
            const int diff = OverSeats(n2, students2, seatLevels[l]) - OverSeats(n, students, seatLevels[l]);
            if (diff == 0) continue;
            bool merged = false;
            for (SeatChange& c : changes)
                if (c.block == b && c.level == int(l)) c.diff += diff, merged = true;
            if (!merged) changes.push_back({b, int(l), diff});
        }
    }
    long long SeatDelta(const std::vector<SeatChange>& changes) const {
        long long d = 0;
        for (const SeatChange& c : changes) {
            // seatCount is block-major: block × levels + level.
            const int now = seatCount[size_t(c.block) * seatLevels.size() + size_t(c.level)];
            d += SeatPenalty(now + c.diff, size_t(c.level)) - SeatPenalty(now, size_t(c.level));
        }
        return d;
    }
    void ApplySeats(int b, int n, int students, int n2, int students2) {
        for (size_t l = 0; l < seatLevels.size(); ++l)
            seatCount[size_t(b) * seatLevels.size() + l] +=
                OverSeats(n2, students2, seatLevels[l]) - OverSeats(n, students, seatLevels[l]);
    }

    long long TotalCost() const {
        long long total = 0;
        // i % levels recovers the level from the block-major index.
        for (size_t i = 0; i < seatCount.size(); ++i)
            total += SeatPenalty(seatCount[i], i % seatLevels.size());
        for (size_t c = 0; c < in.courses.size(); ++c)
            for (int b = 0; b < B; ++b)
                total += CellCost(int(c), classes[Cell(int(c), b)], load[Cell(int(c), b)]);
        for (int b = 0; b < B; ++b) total += OverCost(used[size_t(b)], m.rooms);
        for (size_t s = 0; s < subjectTeachers.size(); ++s)
            for (int b = 0; b < B; ++b)
                total += OverCost(subjectUsed[s * size_t(B) + size_t(b)], subjectTeachers[s]);
        return total;
    }

    // Only the cell-cost change of adding a students of combination k on pattern p; seat and block
    // terms are left out.
    long long PlaceDelta(int k, int p, int a) const {
        long long d = 0;
        const auto& courses = m.combinations[size_t(k)].courses;
        for (size_t i = 0; i < courses.size(); ++i) {
            const size_t cell = Cell(courses[i], patterns[size_t(k)][size_t(p)][i]);
            d += CellCost(courses[i], classes[cell], load[cell] + a) -
                 CellCost(courses[i], classes[cell], load[cell]);
        }
        return d;
    }
    void Place(int k, int p, int a) {
        const auto& courses = m.combinations[size_t(k)].courses;
        for (size_t i = 0; i < courses.size(); ++i) {
            const int b = patterns[size_t(k)][size_t(p)][i];
            const size_t cell = Cell(courses[i], b);
            // Seat counts follow the load, but cost is not changed here; callers account for it
            // (Move adds MoveDelta before placing).
            if (!seatLevels.empty()) ApplySeats(b, classes[cell], load[cell], classes[cell], load[cell] + a);
            load[cell] += a;
        }
        x[size_t(k)][size_t(p)] += a;
    }

    long long MoveDelta(int k, int p, int q, int a) const {
        long long d = 0;
        const auto& courses = m.combinations[size_t(k)].courses;
        const auto& from = patterns[size_t(k)][size_t(p)];
        const auto& to = patterns[size_t(k)][size_t(q)];
        for (size_t i = 0; i < courses.size(); ++i) {
            // A course whose block is the same in both patterns keeps its cells unchanged and is
            // skipped.
            if (from[i] == to[i]) continue;
            const size_t f = Cell(courses[i], from[i]), t = Cell(courses[i], to[i]);
            d += CellCost(courses[i], classes[f], load[f] - a) - CellCost(courses[i], classes[f], load[f]);
            d += CellCost(courses[i], classes[t], load[t] + a) - CellCost(courses[i], classes[t], load[t]);
        }
        if (!seatLevels.empty()) {
            // The buffer persists across calls on a thread and is cleared before each use.
            thread_local std::vector<SeatChange> changes;
            changes.clear();
            for (size_t i = 0; i < courses.size(); ++i) {
                if (from[i] == to[i]) continue;
                const size_t f = Cell(courses[i], from[i]), t = Cell(courses[i], to[i]);
                NoteSeats(changes, from[i], classes[f], load[f], classes[f], load[f] - a);
                NoteSeats(changes, to[i], classes[t], load[t], classes[t], load[t] + a);
            }
            d += SeatDelta(changes);
        }
        return d;
    }
    void Move(int k, int p, int q, int a) {
        // The delta is taken before the students are moved, because it reads the counters of the
        // old state.
        cost += MoveDelta(k, p, q, a);
        Place(k, p, -a);
        Place(k, q, a);
    }

    // Cost change of adding (+1) or removing (−1) a class of course c in block b with its students
    // left in place: the cell's size range, the block's rooms, the subject's teachers and the seat
    // levels.
    long long ClassDelta(int c, int b, int change) const {
        const size_t cell = Cell(c, b);
        long long d =
            CellCost(c, classes[cell] + change, load[cell]) - CellCost(c, classes[cell], load[cell]);
        d += OverCost(used[size_t(b)] + change, m.rooms) - OverCost(used[size_t(b)], m.rooms);
        const size_t s = size_t(subjectOf[size_t(c)]) * size_t(B) + size_t(b);
        d += OverCost(subjectUsed[s] + change, subjectTeachers[size_t(subjectOf[size_t(c)])]) -
             OverCost(subjectUsed[s], subjectTeachers[size_t(subjectOf[size_t(c)])]);
        if (!seatLevels.empty()) {
            std::vector<SeatChange> changes;
            NoteSeats(changes, b, classes[cell], load[cell], classes[cell] + change, load[cell]);
            d += SeatDelta(changes);
        }
        return d;
    }
    void AddClass(int c, int b, int change) {
        const size_t cell = Cell(c, b);
        if (!seatLevels.empty()) ApplySeats(b, classes[cell], load[cell], classes[cell] + change, load[cell]);
        classes[Cell(c, b)] += change;
        used[size_t(b)] += change;
        subjectUsed[size_t(subjectOf[size_t(c)]) * size_t(B) + size_t(b)] += change;
    }

    struct Candidate {
        enum Kind { Students, ClassMove, ClassAdd, ClassRemove } kind;
        int k = 0, p = 0, q = 0, a = 0;  // students: combination, from, to, how many
        int c = 0, b = 0, b2 = 0;        // classes: course, block, other block
        long long delta = 0;
    };

    // One move: a random broken place is picked, candidate moves acting on it are gathered, and
    // the best is taken with random tie-breaking, or a random one in 5% of steps. With no broken
    // place the step does nothing.
    void Step(bool stuck) {
        // The broken places: cells outside their limits, blocks over their rooms or teachers.
        thread_local std::vector<std::pair<int, int>> bad;
        bad.clear();
        for (size_t c = 0; c < in.courses.size(); ++c)
            for (int b = 0; b < B; ++b)
                if (CellCost(int(c), classes[Cell(int(c), b)], load[Cell(int(c), b)]) > 0)
                    bad.push_back({int(c), b});
        for (int b = 0; b < B; ++b)
            if (used[size_t(b)] > m.rooms) bad.push_back({-1, b});
        for (size_t s = 0; s < subjectTeachers.size(); ++s)
            for (int b = 0; b < B; ++b)
                if (subjectUsed[s * size_t(B) + size_t(b)] > subjectTeachers[s])
                    bad.push_back({-2 - int(s), b});
        for (int b = 0; b < B; ++b)
            for (size_t l = 0; l < seatLevels.size(); ++l)
                if (seatCount[size_t(b) * seatLevels.size() + l] > roomsAbove[l])
                    bad.push_back({kSeatBase - int(l), b});
        if (bad.empty()) return;
        // Each broken place is equally likely, whatever its cost.
        auto [what, b] = bad[rng() % bad.size()];
        // Too many classes larger than the smaller rooms: one such cell is treated as too full.
        bool tooLarge = false;
        // For a seat level, a random cell of that block with a class above the level replaces the
        // place and is handled as over-full, so students move out of it or classes come in.
        if (what <= kSeatBase) {
            const int v = seatLevels[size_t(kSeatBase - what)];
            std::vector<int> cells;
            for (size_t c = 0; c < in.courses.size(); ++c)
                if (OverSeats(classes[Cell(int(c), b)], load[Cell(int(c), b)], v) > 0)
                    cells.push_back(int(c));
            if (cells.empty()) return;
            what = cells[rng() % cells.size()];
            tooLarge = true;
        }
        thread_local std::vector<Candidate> candidates;
        candidates.clear();
        // The addition's delta is measured with the removal applied, and then the removal is
        // undone, so the candidate's delta is that of the whole move.
        auto classMovesFrom = [&](int c, int from) {
            for (int to = 0; to < B; ++to)
                if (to != from && classes[Cell(c, from)] > 0) {
                    Candidate cand{Candidate::ClassMove};
                    cand.c = c, cand.b = from, cand.b2 = to;
                    cand.delta = ClassDelta(c, from, -1);
                    AddClass(c, from, -1);
                    cand.delta += ClassDelta(c, to, +1);
                    AddClass(c, from, +1);
                    candidates.push_back(cand);
                }
        };
        // −1 takes every course with a class in the block; −2−s takes only courses of subject s.
        if (what < 0) {
            // A block with too many classes (or too many of one subject): move one away.
            for (size_t c = 0; c < in.courses.size(); ++c)
                if (classes[Cell(int(c), b)] > 0 && (what == -1 || subjectOf[c] == -2 - what))
                    classMovesFrom(int(c), b);
        } else {
            const int c = what;
            const size_t cell = Cell(c, b);
            // over: the cell holds more students than its classes allow, or was picked for a seat
            // level; otherwise it holds too few.
            const bool over = tooLarge || load[cell] > classes[cell] * high[size_t(c)];
            // The cell's cost, at least 1 since a seat-level cell may have none, sets the size of
            // the larger batch of students moved.
            const int excess = int(std::max<long long>(1, CellCost(c, classes[cell], load[cell])));
            // A few of the course's combinations, from a random start: enough choice for a good
            // move, few enough that a move stays cheap with many combinations and blocks.
            const auto& combos = combosOf[size_t(c)];
            const size_t sampled = std::min<size_t>(combos.size(), 4);
            const size_t start = combos.empty() ? 0 : rng() % combos.size();
            for (size_t n = 0; n < sampled; ++n) {
                const auto& [k, i] = combos[(start + n) % combos.size()];
                const auto& pats = patterns[size_t(k)];
                for (size_t p = 0; p < pats.size(); ++p) {
                    // When over, only patterns putting this course in block b may give students
                    // and targets must put it elsewhere; when under, the reverse pulls students
                    // into b.
                    if (x[size_t(k)][p] == 0 || (pats[p][size_t(i)] == b) != over) continue;
                    for (size_t q = 0; q < pats.size(); ++q) {
                        if ((pats[q][size_t(i)] == b) == over) continue;
                        // Tries one student and a batch of up to excess; with excess 1 the single
                        // try is not repeated.
                        for (int a : {1, std::min(x[size_t(k)][p], excess)}) {
                            Candidate cand{Candidate::Students};
                            cand.k = k, cand.p = int(p), cand.q = int(q), cand.a = a;
                            cand.delta = MoveDelta(k, int(p), int(q), a);
                            candidates.push_back(cand);
                            if (a == 1 && excess == 1) break;
                        }
                    }
                }
            }
            // An over-full cell can also pull a class of the same course from another block or,
            // once stuck and below the course's most, get a new class.
            if (over) {
                for (int from = 0; from < B; ++from)
                    if (from != b && classes[Cell(c, from)] > 0) {
                        Candidate cand{Candidate::ClassMove};
                        cand.c = c, cand.b = from, cand.b2 = b;
                        cand.delta = ClassDelta(c, from, -1);
                        AddClass(c, from, -1);
                        cand.delta += ClassDelta(c, b, +1);
                        AddClass(c, from, +1);
                        candidates.push_back(cand);
                    }
                if (stuck && CourseClasses(c) < m.most[size_t(c)]) {
                    Candidate cand{Candidate::ClassAdd};
                    cand.c = c, cand.b = b;
                    cand.delta = ClassDelta(c, b, +1);
                    candidates.push_back(cand);
                }
            } else if (classes[cell] > 0) {
                classMovesFrom(c, b);
                if (CourseClasses(c) > m.least[size_t(c)]) {
                    Candidate cand{Candidate::ClassRemove};
                    cand.c = c, cand.b = b;
                    cand.delta = ClassDelta(c, b, -1);
                    candidates.push_back(cand);
                }
            }
        }
        if (candidates.empty()) return;
        const Candidate* chosen = nullptr;
        // In 5% of steps a random candidate is taken whatever its delta.
        if (rng() % 100 < 5) {
            chosen = &candidates[rng() % candidates.size()];
        } else {
            int ties = 0;
            for (const Candidate& cand : candidates) {
                if (chosen && cand.delta > chosen->delta) continue;
                if (chosen && cand.delta == chosen->delta) {
                    // Reservoir choice among equal deltas: the n-th tie replaces the current
                    // choice with probability 1/n, so every tied candidate is equally likely.
                    if (rng() % unsigned(++ties + 1) == 0) chosen = &cand;
                    continue;
                }
                chosen = &cand;
                ties = 0;
            }
            // A best move that raises the cost is made only 30% of the time; otherwise the step
            // does nothing.
            if (chosen->delta > 0 && rng() % 100 >= 30) return;
        }
        const Candidate cand = *chosen;
        switch (cand.kind) {
            case Candidate::Students:
                // Move adds its own delta to cost; the class candidates add their stored delta
                // here.
                Move(cand.k, cand.p, cand.q, cand.a);
                break;
            case Candidate::ClassMove:
                cost += cand.delta;
                AddClass(cand.c, cand.b, -1);
                AddClass(cand.c, cand.b2, +1);
                break;
            case Candidate::ClassAdd:
                cost += cand.delta;
                AddClass(cand.c, cand.b, +1);
                break;
            case Candidate::ClassRemove:
                cost += cand.delta;
                AddClass(cand.c, cand.b, -1);
                break;
        }
    }
};

// Teachers for the classes: one class per teacher and block, within the weekly limits; the least
// loaded qualified teacher first. False when none is found within the node limit.
bool AssignTeachers(const FormingModel& m, std::vector<FormedClass>& classes) {
    const FormingInput& in = *m.in;
    std::vector<size_t> order(classes.size());
    std::iota(order.begin(), order.end(), 0);
    // Classes whose course has the fewest qualified teachers go first, so the tightest choices are
    // made early.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return m.teachersOf[size_t(classes[a].course)].size() <
               m.teachersOf[size_t(classes[b].course)].size();
    });
    std::vector<int> hours(in.teachers.size(), 0);
    std::vector<std::vector<bool>> busy(in.teachers.size(), std::vector<bool>(size_t(m.blocks), false));
    long long nodes = 0;
    std::function<bool(size_t)> assign = [&](size_t i) {
        if (i == order.size()) return true;
        // The node counter spans the whole search, so past 200000 calls the assignment fails even
        // where an answer might exist.
        if (++nodes > 200000) return false;
        FormedClass& cls = classes[order[i]];
        const int h = in.courses[size_t(cls.course)].hours;
        std::vector<int> options;
        for (int t : m.teachersOf[size_t(cls.course)]) {
            const FormingTeacher& teacher = in.teachers[size_t(t)];
            if (busy[size_t(t)][size_t(cls.block)]) continue;
            // A weekly limit of 0 or less means no limit; each class adds its course's weekly
            // hours.
            if (teacher.weeklyLimit > 0 && hours[size_t(t)] + h > teacher.weeklyLimit) continue;
            options.push_back(t);
        }
        // The least-loaded candidates are tried first; the stable sort keeps list order for equal
        // loads.
        std::stable_sort(options.begin(), options.end(),
                         [&](int a, int b) { return hours[size_t(a)] < hours[size_t(b)]; });
        for (int t : options) {
            busy[size_t(t)][size_t(cls.block)] = true;
            hours[size_t(t)] += h;
            cls.teacher = t;
            if (assign(i + 1)) return true;
            // Undoes the choice before trying the next; cls.teacher is overwritten by later tries.
            busy[size_t(t)][size_t(cls.block)] = false;
            hours[size_t(t)] -= h;
        }
        return false;
    };
    return assign(0);
}

// Rooms: in each block the largest class into the largest room (which fits whenever any
// assignment does).
bool AssignRooms(const FormingModel& m, std::vector<FormedClass>& classes) {
    const FormingInput& in = *m.in;
    std::vector<int> rooms(in.rooms.size());
    std::iota(rooms.begin(), rooms.end(), 0);
    // Rooms largest first; class i of a block (largest class first) takes room i, and a block with
    // more classes than rooms, or any class larger than its room, fails.
    std::stable_sort(rooms.begin(), rooms.end(),
                     [&](int a, int b) { return in.rooms[size_t(a)].seats > in.rooms[size_t(b)].seats; });
    // Rooms are assigned afresh in each block, so one room can hold a class in every block.
    for (int b = 0; b < m.blocks; ++b) {
        std::vector<size_t> inBlock;
        for (size_t i = 0; i < classes.size(); ++i)
            if (classes[i].block == b) inBlock.push_back(i);
        std::stable_sort(inBlock.begin(), inBlock.end(), [&](size_t a, size_t c) {
            return classes[a].students.size() > classes[c].students.size();
        });
        if (inBlock.size() > rooms.size()) return false;
        for (size_t i = 0; i < inBlock.size(); ++i) {
            if (in.rooms[size_t(rooms[i])].seats < int(classes[inBlock[i]].students.size())) return false;
            classes[inBlock[i]].room = rooms[i];
        }
    }
    return true;
}

// Students named from the counts: each combination's students take its patterns in the numbers
// the layout gives; students of one combination and different 行政班 then swap patterns while that
// gathers more of each 行政班 into the same cells (the sum over cells of the squared number of each
// 行政班's students grows). Each cell's students, in 行政班 order, are cut into classes of even
// sizes.
std::vector<FormedClass> NameStudents(LayoutSearch& s) {
    const FormingModel& m = s.m;
    const FormingInput& in = *m.in;
    const int B = m.blocks;
    // At least one administrative-class bucket; a student whose class id falls outside the list
    // counts in bucket 0.
    const size_t admins = std::max<size_t>(1, in.adminClasses.size());
    auto adminOf = [&](int student) {
        const int a = in.students[size_t(student)].adminClass;
        return a >= 0 && size_t(a) < admins ? size_t(a) : 0;
    };
    // together holds, for each course cell and administrative class, how many of that class's
    // students sit in the cell.
    std::vector<int> together(in.courses.size() * size_t(B) * admins, 0);
    std::vector<std::vector<int>> students(m.combinations.size()), patternOf(m.combinations.size());
    for (size_t k = 0; k < m.combinations.size(); ++k) {
        students[k] = m.combinations[k].students;
        std::stable_sort(students[k].begin(), students[k].end(),
                         [&](int a, int b) { return adminOf(a) < adminOf(b); });
        for (size_t p = 0; p < s.patterns[k].size(); ++p)
            for (int i = 0; i < s.x[k][p]; ++i) patternOf[k].push_back(int(p));
        for (size_t i = 0; i < students[k].size(); ++i)
            for (size_t j = 0; j < m.combinations[k].courses.size(); ++j)
                ++together[s.Cell(m.combinations[k].courses[j], s.patterns[k][size_t(patternOf[k][i])][j]) *
                               admins +
                           adminOf(students[k][i])];
    }
    auto shift = [&](size_t k, size_t i, int pattern, int by) {
        for (size_t j = 0; j < m.combinations[k].courses.size(); ++j)
            together[s.Cell(m.combinations[k].courses[j], s.patterns[k][size_t(pattern)][j]) * admins +
                     adminOf(students[k][i])] += by;
    };
    // Adding one student to a cell holding t of their class raises t² by 2t+1; gain sums that over
    // the student's cells.
    auto gain = [&](size_t k, size_t i, int pattern) {  // squares gained by adding student i there
        long long g = 0;
        for (size_t j = 0; j < m.combinations[k].courses.size(); ++j)
            g += 2LL * together[s.Cell(m.combinations[k].courses[j], s.patterns[k][size_t(pattern)][j]) *
                                    admins +
                                adminOf(students[k][i])] +
                 1;
        return g;
    };
    // 40 random swap attempts per student.
    const long long rounds = 40LL * long(in.students.size());
    for (long long it = 0; it < rounds && !m.combinations.empty(); ++it) {
        const size_t k = s.rng() % m.combinations.size();
        const size_t n = students[k].size();
        if (n < 2) continue;
        const size_t i = s.rng() % n, j = s.rng() % n;
        const int p = patternOf[k][i], q = patternOf[k][j];
        // Only students of different administrative classes on different patterns are worth
        // swapping; a swap keeps each pattern's count, so the layout stays as the search left it.
        if (p == q || adminOf(students[k][i]) == adminOf(students[k][j])) continue;
        // Both students are taken out, then the gain of putting them back as they were (j measured
        // with i already back) is set against the gain of swapping them; equal gains keep the
        // current patterns.
        shift(k, i, p, -1);
        shift(k, j, q, -1);
        const long long before = gain(k, i, p) + [&] {
            shift(k, i, p, +1);
            const long long g = gain(k, j, q);
            shift(k, i, p, -1);
            return g;
        }();
        const long long after = gain(k, i, q) + [&] {
            shift(k, i, q, +1);
            const long long g = gain(k, j, p);
            shift(k, i, q, -1);
            return g;
        }();
        if (after > before) {
            std::swap(patternOf[k][i], patternOf[k][j]);
        }
        // Both are put back on their possibly swapped patterns, so together stays exact.
        shift(k, i, patternOf[k][i], +1);
        shift(k, j, patternOf[k][j], +1);
    }
    std::vector<std::vector<int>> cellStudents(in.courses.size() * size_t(B));
    for (size_t k = 0; k < m.combinations.size(); ++k)
        for (size_t i = 0; i < students[k].size(); ++i)
            for (size_t j = 0; j < m.combinations[k].courses.size(); ++j)
                cellStudents[s.Cell(m.combinations[k].courses[j], s.patterns[k][size_t(patternOf[k][i])][j])]
                    .push_back(students[k][i]);
    std::vector<FormedClass> out;
    for (size_t c = 0; c < in.courses.size(); ++c) {
        int number = 0;
        for (int b = 0; b < B; ++b) {
            std::vector<int>& list = cellStudents[s.Cell(int(c), b)];
            const int n = s.classes[s.Cell(int(c), b)];
            if (n == 0) continue;
            // Sorted by administrative class, then student id, so the contiguous cuts below keep
            // classmates together.
            std::stable_sort(list.begin(), list.end(), [&](int a, int d) {
                const int ca = in.students[size_t(a)].adminClass, cd = in.students[size_t(d)].adminClass;
                return ca != cd ? ca < cd : a < d;
            });
            // Even split where the first extra classes take one more: 100 students in 3 classes
            // give 34, 33, 33, matching OverSeats.
            const size_t base = list.size() / size_t(n), extra = list.size() % size_t(n);
            size_t at = 0;
            for (int i = 0; i < n; ++i) {
                FormedClass cls;
                cls.course = int(c);
                // Numbers run across all blocks of the course, starting at 1.
                cls.number = ++number;
                cls.block = b;
                const size_t size = base + (size_t(i) < extra ? 1 : 0);
                cls.students.assign(list.begin() + long(at), list.begin() + long(at + size));
                std::sort(cls.students.begin(), cls.students.end());
                at += size;
                out.push_back(std::move(cls));
            }
        }
    }
    return out;
}

}  // namespace

// Tries block counts from the given one, or from the largest number of courses any student takes
// up to two more. Each count is first checked for proofs of impossibility, then searched up to
// three times; the first count that yields a layout with rooms and teachers wins.
FormingResult FormTeachingClasses(const FormingInput& in) {
    FormingResult result;
    for (const FormingStudent& st : in.students)
        for (int c : st.courses)
            if (c < 0 || size_t(c) >= in.courses.size()) {
                result.status = FormingStatus::Impossible;
                result.causes.push_back("学生的选科中有未设为走班的科目");
                return result;
            }
    int most = 0;
    for (const FormingStudent& st : in.students) {
        std::vector<int> c = st.courses;
        std::sort(c.begin(), c.end());
        // A student's duplicate courses count once.
        most = std::max(most, int(std::unique(c.begin(), c.end()) - c.begin()));
    }
    // When no student takes any course, the result is formed with no classes.
    if (most == 0) {
        result.status = FormingStatus::Formed;
        result.blocks = in.blocks;
        return result;
    }
    const int first = in.blocks > 0 ? in.blocks : most;
    const int last = in.blocks > 0 ? in.blocks : most + 2;
    const long long effort = in.effort > 0 ? in.effort : kDefaultEffort;
    std::vector<std::string> firstCauses;
    bool allProven = true;
    for (int blocks = first; blocks <= last; ++blocks) {
        // Progress is the share of block counts already tried, from 0 up to below 100 percent.
        if (in.progress) in.progress(100 * (blocks - first) / (last - first + 1));
        const FormingModel model = BuildFormingModel(in, blocks);
        std::vector<std::string> causes = CountCauses(model);
        // LayoutCauses runs only when the counts raise no objection, and it reports a cancellation
        // through the flag.
        if (causes.empty()) {
            bool cancelled = false;
            causes = LayoutCauses(model, &cancelled);
            if (cancelled) {
                result.status = FormingStatus::Cancelled;
                return result;
            }
        }
        if (!causes.empty()) {
            // Causes are kept from the first block count that had any.
            if (firstCauses.empty()) firstCauses = causes;
            continue;
        }
        // A few attempts with different random streams before giving up on this number of blocks.
        for (int attempt = 0; attempt < 3; ++attempt) {
            LayoutSearch search(model,
                                in.seed * 7919u + std::uint32_t(attempt) * 104729u + std::uint32_t(blocks));
            search.Start();
            const bool found = search.Run(effort, true);
            if (in.cancel && in.cancel->load()) {
                result.status = FormingStatus::Cancelled;
                return result;
            }
            if (!found) continue;
            // Tighten and Even restore the last layout of cost 0 whenever a step fails, so naming
            // starts from the layout the search found or a tighter one that is still legal.
            search.Tighten(effort / 20);
            search.Even(effort / 3);
            std::vector<FormedClass> classes = NameStudents(search);
            // Rooms are checked before teachers; a failure of either moves on to the next attempt.
            if (!AssignRooms(model, classes) || !AssignTeachers(model, classes)) continue;
            result.status = FormingStatus::Formed;
            result.blocks = blocks;
            result.classes = std::move(classes);
            return result;
        }
        // A count that no proof ruled out but no search solved makes the final status NotFound
        // instead of Impossible.
        allProven = false;
        // The fallback message is added only when no earlier count gave causes.
        if (firstCauses.empty())
            firstCauses.push_back(
                "在" + std::to_string(blocks) +
                "个时段中未找到分班方案（也未能证明无解），可放宽人数限制或增加教师、教室后重试");
    }
    result.status = allProven ? FormingStatus::Impossible : FormingStatus::NotFound;
    result.causes = firstCauses;
    // When more than one count was tried, a note adds that even the last count failed.
    if (last > first) result.causes.push_back("增加到" + std::to_string(last) + "个时段也无法分班");
    return result;
}

}  // namespace kelvora::zouban
