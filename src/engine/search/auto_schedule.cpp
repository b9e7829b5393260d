#include "engine/search/auto_schedule.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

#include "engine/audit/audit.h"
#include "engine/rules/primitives.h"
#include "engine/search/candidates.h"
#include "engine/search/obstacles.h"
#include "engine/search/segment_backend.h"
#include "engine/search/segment_placer.h"
#include "engine/search/segment_repair.h"
#include "engine/search/solve_texts.h"

namespace kelvora {

namespace {

const char* SegmentName(int seg) {
    switch (seg) {
        case kSegEarly:
            return "早自习";
        case kSegMain:
            return "上下午";
        default:
            return "晚自习";
    }
}

int CountForbidden(const std::optional<RestrictionMatrix>& m) {
    if (!m) return 0;
    int n = 0;
    for (int d = 2; d <= m->Days() + 1; ++d)
        for (int p = 1; p <= m->Periods(); ++p)
            if (m->At(d, p) == kForbidden) ++n;
    return n;
}

std::vector<std::uint8_t> SelectionMask(const WorkingSet& ws, std::span<const int> classes) {
    std::vector<std::uint8_t> mask(ws.classes.size() + 1, 0);
    for (int c : classes)
        if (c >= 1 && c <= static_cast<int>(ws.classes.size())) mask[static_cast<std::size_t>(c)] = 1;
    return mask;
}

bool Selected(const std::vector<std::uint8_t>& mask, int klass) {
    return klass >= 1 && static_cast<std::size_t>(klass) < mask.size() &&
           mask[static_cast<std::size_t>(klass)];
}

}  // namespace

PeriodSpan PeriodsOfRange(const ProjectFormat& f, ScheduleRange range) {
    auto periods = [&](int seg) {
        const PeriodRange r = SegmentRange(f, seg);
        return PeriodSpan{r.firstPeriod, r.lastPeriod};
    };
    switch (range) {
        case ScheduleRange::All:
            return {1, f.PeriodCount()};
        case ScheduleRange::Early:
            return periods(kSegEarly);
        case ScheduleRange::Main:
            return periods(kSegMain);
        case ScheduleRange::Evening:
            return periods(kSegEvening);
    }
    return {1, 0};
}

bool RangeCovers(ScheduleRange range, int seg) {
    switch (range) {
        case ScheduleRange::All:
            return true;
        case ScheduleRange::Early:
            return seg == kSegEarly;
        case ScheduleRange::Main:
            return seg == kSegMain;
        case ScheduleRange::Evening:
            return seg == kSegEvening;
    }
    return false;
}

std::string SegmentSearchText(int seg) { return std::string("'") + SegmentName(seg) + "课程"; }
std::string SegmentSuccessText(int seg) { return std::string(SegmentName(seg)) + "排课成功"; }
std::string SegmentNoSolutionText(int seg) {
    return std::string("所选班级") + SegmentName(seg) + "无可行解，请适当调宽受限条件！";
}

void ClearAutomaticLessons(WorkingSet& ws, std::span<const int> classes, ScheduleRange range) {
    if (ws.grid.IsNull()) return;
    const PeriodSpan periods = PeriodsOfRange(ws.format, range);
    for (int c : classes) {
        if (c < 1 || c > ws.grid.Classes()) continue;
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = periods.first; p <= periods.last; ++p) {
                const KBCell& cell = ws.grid.Cell(d, p, c);
                if (std::none_of(cell.begin(), cell.end(),
                                 [](const LessonEntry& e) { return e.manual != 1; }))
                    continue;
                KBCell kept;
                for (const LessonEntry& e : cell)
                    if (e.manual == 1) kept.push_back(e);
                ws.grid.SetCell(d, p, c, std::move(kept));
            }
        ws.Class(c).changed = true;
    }
    // The lessons left (by hand) are numbered afresh for odd/even venue use: the first of them may
    // now be lesson 1 and get the venue.
    for (const VenueRule& rule : ws.venueRules) {
        if (std::find(classes.begin(), classes.end(), rule.klass) == classes.end()) continue;
        const VenueLookup in = FindVenueRule(ws, rule.klass, rule.subject);
        if (!in.Alternating() || in.venue != rule.venue || in.use != rule.use)
            continue;  // not the rule in force
        for (int seg = kSegEarly; seg <= kSegEvening; ++seg)
            if (RangeCovers(range, seg) && SegmentRange(ws.format, seg).IsSet())
                RenumberVenueUse(ws, rule.klass, rule.subject, in.use, SegmentRange(ws.format, seg),
                                 in.venue);
    }
}

void PrepareTeachers(WorkingSet& ws, std::span<const int> classes, ScheduleRange range) {
    const auto mask = SelectionMask(ws, classes);
    const int teacherCount = static_cast<int>(ws.teachers.size());
    for (TeacherRow& t : ws.teachers) t.autoCount = 0;
    for (const PlanRow& r : ws.plan)
        if (Selected(mask, r.klass) && r.teacher >= 1 && r.teacher <= teacherCount)
            ws.Teacher(r.teacher).autoCount = 1;

    const PeriodSpan periods = PeriodsOfRange(ws.format, range);
    const int days = ws.format.DayCount();
    std::vector<std::uint8_t> teaches(ws.classes.size() + 1);
    for (int t = 1; t <= teacherCount; ++t) {
        TeacherRow& teacher = ws.Teacher(t);
        if (teacher.autoCount != 1) continue;
        std::fill(teaches.begin(), teaches.end(), 0);
        int classCount = 0;
        for (const PlanRow& r : ws.plan)
            if (r.teacher == t && r.klass >= 1 && static_cast<std::size_t>(r.klass) < teaches.size() &&
                !teaches[static_cast<std::size_t>(r.klass)]) {
                teaches[static_cast<std::size_t>(r.klass)] = 1;
                ++classCount;
            }
        teacher.dayTally.assign(static_cast<std::size_t>(days), SegmentCounts{});
        if (!ws.grid.IsNull())
            for (int d = 2; d <= ws.format.LastDay(); ++d)
                for (int p = periods.first; p <= periods.last; ++p) {
                    const int seg = ws.format.SegmentOf(p);
                    for (const TimeRef& ref : ws.grid.TeacherAt(d, p, t))
                        if (teaches[static_cast<std::size_t>(ref.klass)])
                            ++teacher
                                  .dayTally[static_cast<std::size_t>(d - 2)][static_cast<std::size_t>(seg)];
                }
        teacher.autoCount = classCount;
    }
}

int PreparePlanRows(WorkingSet& ws, std::span<const int> classes, ScheduleRange range) {
    const auto mask = SelectionMask(ws, classes);
    const PeriodSpan periods = PeriodsOfRange(ws.format, range);
    const int days = ws.format.DayCount();
    int count = 0;
    for (PlanRow& r : ws.plan) {
        if (!Selected(mask, r.klass)) continue;
        ++count;
        for (int seg = kSegEarly; seg <= kSegEvening; ++seg)
            if (RangeCovers(range, seg))
                r.executed[static_cast<std::size_t>(seg)] = r.manual[static_cast<std::size_t>(seg)];
        r.dayTally.assign(static_cast<std::size_t>(days), SegmentCounts{});
        if (ws.grid.IsNull()) continue;
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = periods.first; p <= periods.last; ++p) {
                const int seg = ws.format.SegmentOf(p);
                for (const LessonEntry& e : ws.grid.Cell(d, p, r.klass))
                    if (e.subject == r.subject && e.teacher == r.teacher)
                        ++r.dayTally[static_cast<std::size_t>(d - 2)][static_cast<std::size_t>(seg)];
            }
    }
    return count;
}

int ComputePriorities(WorkingSet& ws, std::span<const int> classes) {
    return ComputePriorities(ws, classes, RankingLookups(ws));
}

int ComputePriorities(WorkingSet& ws, std::span<const int> classes, const RankingLookups& lookups) {
    const auto mask = SelectionMask(ws, classes);
    int top = 0;
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        PlanRow& r = ws.plan[i];
        if (!Selected(mask, r.klass)) continue;
        const RankingLookups::RowFacts& facts = lookups.Row(static_cast<int>(i) + 1);
        int score = 0;
        if (r.subject >= 1) score += CountForbidden(ws.Subject(r.subject).restriction);
        if (r.teacher >= 1)
            score += ws.Teacher(r.teacher).autoCount + CountForbidden(ws.Teacher(r.teacher).restriction);
        if (facts.consecutive.found) ++score;
        if (facts.venue.found) ++score;
        if (facts.group.found) ++score;
        if (facts.partner) ++score;
        if (r.syncSubject != 0) ++score;
        if (r.weekValidity == kOddWeeks || r.weekValidity == kEvenWeeks) ++score;
        if (facts.otherGrade) ++score;
        if (facts.otherSubject) ++score;
        score += r.level == kLevelHighest ? 2 : r.level == kLevelHigher ? 1 : 0;
        r.priority = score;
        top = std::max(top, score);
    }
    return top;
}

WorkLists BuildWorkLists(const WorkingSet& ws, std::span<const int> classes, ScheduleRange range,
                         int topScore) {
    WorkLists lists;
    // Plan rows of each class in row order, gathered once.
    std::vector<std::vector<int>> rowsOf(ws.classes.size() + 1);
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const int c = ws.plan[i].klass;
        if (c >= 1 && static_cast<std::size_t>(c) < rowsOf.size())
            rowsOf[static_cast<std::size_t>(c)].push_back(static_cast<int>(i) + 1);
    }
    for (int c : classes) {
        if (c < 1 || static_cast<std::size_t>(c) >= rowsOf.size()) continue;
        for (int score = topScore; score >= 0; --score) {
            for (const int row : rowsOf[static_cast<std::size_t>(c)]) {
                const PlanRow& r = ws.plan[static_cast<std::size_t>(row - 1)];
                if (r.priority != score) continue;
                if (RangeCovers(range, kSegEarly))
                    for (int n = r.planned[kSegEarly] - r.executed[kSegEarly]; n > 0; --n)
                        lists[kSegEarly].push_back({row, 1});
                if (RangeCovers(range, kSegMain)) {
                    const int left = r.planned[kSegMain] - r.executed[kSegMain];
                    if (left > 0) {
                        const ConsecutiveLookup rule = FindConsecutiveRule(ws, r.klass, r.subject);
                        const int blocks = std::min(left / rule.length, rule.timesPerWeek);
                        for (int n = 0; n < blocks; ++n) lists[kSegMain].push_back({row, rule.length});
                        for (int n = left - rule.length * blocks; n > 0; --n)
                            lists[kSegMain].push_back({row, 1});
                    }
                }
                if (RangeCovers(range, kSegEvening))
                    for (int n = r.planned[kSegEvening] - r.executed[kSegEvening]; n > 0; --n)
                        lists[kSegEvening].push_back({row, 1});
            }
        }
    }
    return lists;
}

namespace {

// One placed work item: what is needed to withdraw it and to continue with its next candidate.
struct PlacementRecord {
    int day = 0;
    int period = 0;
    int length = 1;
    int candidate = 0;  // index of the chosen candidate in the item's list
};

class SegmentSearch {
public:
    SegmentSearch(WorkingSet& ws, const RankingLookups& lookups, const AutoScheduleOptions& options,
                  std::mt19937& rng, AutoScheduleResult& result, std::chrono::steady_clock::time_point start)
        : m_ws(ws), m_lookups(lookups), m_options(options), m_rng(rng), m_result(result), m_start(start) {}

    enum class End { Placed, NoSolution, Partial, Cancelled, TimeLimit };

    // Whether a search that tried every position proves the segment impossible (not when lessons
    // the run keeps already break a rule: the linked rules then only keep that from growing).
    void TrustExhaustion(bool trust) { m_trustExhaustion = trust; }

    // `doomed`: the segment is known not to fit; search only for the most complete timetable.
    End Run(const std::vector<WorkItem>& items, int segment, bool doomed) {
        m_doomed = doomed;
        SegmentPlacer placer(m_ws, m_lookups, segment);
        m_placer = &placer;
        const End end = Search(items, segment);
        m_placer = nullptr;
        return end;
    }

private:
    End Search(const std::vector<WorkItem>& items, int segment) {
        Prepare(items, segment);
        // The depth-first search stops making progress when it has gone this many steps without
        // reaching a new depth; the repair phase takes over from there.
        const std::uint64_t stallSteps = std::max<std::uint64_t>(500, items.size() / 4);
        for (;;) {
            ++m_result.steps;
            if (const std::optional<End> stop = StopHere(stallSteps)) return *stop;
            const WorkItem item = items[m_depth];
            ReportProgress(item);
            if (!m_built[m_depth]) Build(m_depth, item);
            if (m_next < m_counts[m_depth]) {
                if (PlaceNextCandidate(item)) return End::Placed;
                continue;
            }
            // No position left for item k: go back to the previous item and its next candidate.
            if (static_cast<int>(m_depth) == m_deepest && m_result.stallItem[SegIndex()].planRow == 0)
                m_result.stallItem[SegIndex()] = item;
            if (m_depth == 0) {
                // Every candidate of every item was tried: nothing fits, when every rule judged
                // here closes positions only as lessons are added. Rules that number lessons by
                // their place in the week (progress, odd/even venues) may refuse a part of a
                // timetable that is fine as a whole, so their exhaustion proves nothing.
                if (m_trustExhaustion && ExhaustionProves(items)) m_result.proven[SegIndex()] = true;
                return m_options.repair ? Repair(items, 0) : Finish(items, {}, End::NoSolution);
            }
            Backtrack();
        }
    }

    std::size_t SegIndex() const { return static_cast<std::size_t>(m_segment); }

    bool ExhaustionProves(const std::vector<WorkItem>& items) const {
        for (const WorkItem& item : items) {
            const RankingLookups::RowFacts& facts = m_lookups.Row(item.planRow);
            if (facts.venue.Alternating()) return false;
            const PlanRow& row = m_ws.plan[static_cast<std::size_t>(item.planRow - 1)];
            if (m_options.settings.subjectProgress == 1 && m_segment == kSegMain && item.length == 1 &&
                row.teacher != 0 && !facts.consecutive.found && facts.Parallel())
                return false;
        }
        return true;
    }

    // Every list the stack can hold, allocated once: item k's ranked positions live at
    // [k * m_stride, k * m_stride + m_counts[k]). A position is stored as day * 256 + period.
    void Prepare(const std::vector<WorkItem>& items, int segment) {
        const std::size_t n = items.size();
        m_segment = segment;
        m_range = SearchRange(m_ws.format, segment);
        const std::size_t maxPositions =
            static_cast<std::size_t>(m_range.lastDay - m_range.firstDay + 1) *
            static_cast<std::size_t>(std::max(0, m_range.lastPeriod - m_range.firstPeriod + 1));
        m_items = &items;
        m_stride = std::max<std::size_t>(maxPositions, 1);
        if (m_pool.size() < n * m_stride) m_pool.resize(n * m_stride);
        m_counts.assign(n, 0);
        m_built.assign(n, 0);
        m_records.assign(n, PlacementRecord{});
        m_scratchList.reserve(maxPositions);
        m_progress = AutoProgress{};
        m_progress.segment = segment;
        m_progress.items = static_cast<int>(n);
        m_lastClass = -1;
        m_lastProgress = m_result.steps;
        m_depth = 0;
        m_next = 0;
        m_deepest = 0;
    }

    // Why the search ends before its next step, if it does: stopped, out of time, or stalled (then
    // the repair goes on from the items placed).
    std::optional<End> StopHere(std::uint64_t stallSteps) {
        if (Cancelled()) return Unwind(m_depth, End::Cancelled);
        if ((m_result.steps & 255u) == 0 && OutOfTime()) return Unwind(m_depth, End::TimeLimit);
        if (m_options.repair && m_result.steps - m_lastProgress > stallSteps)
            return Repair(*m_items, m_depth);
        return std::nullopt;
    }

    // On a new class and every few thousand steps: the caller may forward reports to another thread.
    void ReportProgress(WorkItem item) {
        if (!m_options.progress) return;
        const int klass = m_ws.plan[static_cast<std::size_t>(item.planRow - 1)].klass;
        if (klass == m_lastClass && (m_result.steps & 4095u) != 0) return;
        m_lastClass = klass;
        m_progress.klass = klass;
        m_progress.depth = static_cast<int>(m_depth);
        m_progress.deepest = m_deepest;
        m_progress.steps = m_result.steps;
        m_progress.backtracks = m_result.backtracks;
        m_options.progress(m_progress);
    }

    // Puts the item at its next candidate and moves one level down. True when that was the last item.
    bool PlaceNextCandidate(WorkItem item) {
        const std::uint16_t pos = m_pool[m_depth * m_stride + static_cast<std::size_t>(m_next)];
        const int day = pos >> 8, period = pos & 0xff;
        m_placer->Place(item, day, period);
        m_records[m_depth] = PlacementRecord{day, period, item.length, m_next};
        ++m_depth;
        m_next = 0;
        if (static_cast<int>(m_depth) > m_deepest) {
            m_deepest = static_cast<int>(m_depth);
            m_lastProgress = m_result.steps;
            m_result.deepest[SegIndex()] = m_deepest;
            m_result.stallItem[SegIndex()] = WorkItem{0, 0};
        }
        if (m_depth == m_items->size()) return true;
        m_built[m_depth] = 0;
        return false;
    }

    // Takes the previous item out again; its next candidate is tried next.
    void Backtrack() {
        --m_depth;
        ++m_result.backtracks;
        const PlacementRecord rec = m_records[m_depth];
        m_placer->Withdraw((*m_items)[m_depth], rec.day, rec.period);
        m_next = rec.candidate + 1;
    }

    // The stages after the depth-first search, from the `depth` items it holds placed: the repair,
    // then the complete back end; restarts of the repair where the back end does not apply.
    End Repair(const std::vector<WorkItem>& items, std::size_t depth) {
        const auto seg = static_cast<std::size_t>(m_segment);
        m_result.repaired[seg] = true;
        std::vector<ItemPosition> positions(items.size());
        for (std::size_t i = 0; i < depth; ++i) positions[i] = {m_records[i].day, m_records[i].period};
        bool stopped = false;
        int left = RepairRound(items, positions, stopped);
        if (left > 0 && !stopped && !m_doomed && CompleteAround(items, positions)) left = 0;
        if (left > 0 && !stopped && !m_doomed) {
            const BackendResult sat =
                CompleteBySat(*m_placer, m_options.settings, items, positions, Limits());
            switch (sat.end) {
                case BackendResult::End::Placed:
                    left = 0;
                    break;
                case BackendResult::End::Proven:
                    m_result.causes.push_back(sat.cause);
                    m_result.proven[seg] = true;
                    break;
                case BackendResult::End::TimeUp:
                case BackendResult::End::Cancelled:
                    stopped = true;
                    break;
                case BackendResult::End::NotApplicable:
                    left = Restarts(items, positions, stopped);
                    break;
            }
        }
        if (m_doomed) m_result.proven[seg] = true;
        int placed = 0;
        for (const ItemPosition& at : positions) placed += at.Placed() ? 1 : 0;
        m_result.deepest[seg] = std::max(m_result.deepest[seg], placed);
        if (left == 0) return End::Placed;
        if (m_options.keepPartial || !stopped) {
            // The repair's view of what blocks each unplaced lesson, on the state as it stands.
            SegmentRepair explainer(*m_placer, m_options.settings, items, m_rng);
            explainer.Run(positions, 0, {});
            std::vector<UnplacedLesson> why = explainer.Explain(positions);
            m_result.unplaced.insert(m_result.unplaced.end(), why.begin(), why.end());
        }
        const End end = !stopped ? End::NoSolution : Cancelled() ? End::Cancelled : End::TimeLimit;
        return Finish(items, positions, end);
    }

    // The solver on the neighbourhood of the unplaced lessons first: the lessons of their classes
    // and teachers, and of the rows tied to those (groups, second teachers), the rest of the
    // segment held where it stands. A few hundred lessons instead of the whole segment: an
    // answer in milliseconds where the whole takes seconds. Nothing found there proves nothing;
    // the whole segment follows. Returns whether every item is placed.
    bool CompleteAround(const std::vector<WorkItem>& items, std::vector<ItemPosition>& positions) {
        const WorkingSet& ws = m_ws;
        std::vector<std::uint8_t> classIn(ws.classes.size() + 1, 0), teacherIn(ws.teachers.size() + 1, 0);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!positions[i].Placed()) {
                const PlanRow& r = ws.plan[static_cast<std::size_t>(items[i].planRow - 1)];
                classIn[static_cast<std::size_t>(r.klass)] = 1;
                if (r.teacher > 0) teacherIn[static_cast<std::size_t>(r.teacher)] = 1;
            }
        // Rows tied to a chosen class's rows come along: their classes join.
        for (int round = 0; round < 2; ++round)
            for (const CombinedRow& c : ws.combined) {
                if (c.klass < 1 || c.klass > static_cast<int>(ws.classes.size()) ||
                    !classIn[static_cast<std::size_t>(c.klass)])
                    continue;
                for (const CombinedRow& o : ws.combined)
                    if (o.group == c.group && o.klass >= 1 && o.klass <= static_cast<int>(ws.classes.size()))
                        classIn[static_cast<std::size_t>(o.klass)] = 1;
            }
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const PlanRow& r = ws.plan[static_cast<std::size_t>(items[i].planRow - 1)];
            if (classIn[static_cast<std::size_t>(r.klass)] ||
                (r.teacher > 0 && teacherIn[static_cast<std::size_t>(r.teacher)]))
                chosen.push_back(i);
        }
        if (chosen.size() * 10 > items.size() * 6) return false;  // hardly smaller than the whole
        std::vector<WorkItem> part;
        std::vector<ItemPosition> at;
        for (const std::size_t i : chosen) {
            part.push_back(items[i]);
            at.push_back(positions[i]);
        }
        const BackendResult sat = CompleteBySat(*m_placer, m_options.settings, part, at, Limits());
        for (std::size_t k = 0; k < chosen.size(); ++k) positions[chosen[k]] = at[k];
        return sat.end == BackendResult::End::Placed;
    }

    // One run of the repair from `positions`; the state it leaves is put back in week order, so
    // it is legal as a whole. Returns the number of items left unplaced.
    int RepairRound(const std::vector<WorkItem>& items, std::vector<ItemPosition>& positions, bool& stopped) {
        const auto seg = static_cast<std::size_t>(m_segment);
        SegmentRepair repair(*m_placer, m_options.settings, items, m_rng);
        const auto stop = [&] {
            if (Cancelled() || OutOfTime()) stopped = true;
            if (m_options.progress) {
                AutoProgress p;
                p.segment = m_segment;
                p.items = static_cast<int>(items.size());
                p.klass = repair.CurrentClass();
                p.depth = repair.PlacedNow();
                p.deepest = std::max(m_result.deepest[seg], p.depth);
                p.steps = m_result.steps + repair.Steps();
                p.backtracks = m_result.backtracks;
                m_options.progress(p);
            }
            return stopped;
        };
        const std::uint64_t maxSteps = m_doomed ? 2 * items.size() + 200 : 40 * items.size() + 2000;
        repair.Run(positions, maxSteps, stop);
        m_result.steps += repair.Steps();
        return Legalize(*m_placer, m_options.settings, items, positions);
    }

    // Where no complete method applies: restart the repair from the best state with a few of its
    // lessons taken out at random, keeping the best state, while the time allows (a few rounds
    // when the run has no limit).
    int Restarts(const std::vector<WorkItem>& items, std::vector<ItemPosition>& positions, bool& stopped) {
        auto unplacedIn = [](const std::vector<ItemPosition>& p) {
            return static_cast<int>(
                std::count_if(p.begin(), p.end(), [](const ItemPosition& a) { return !a.Placed(); }));
        };
        std::vector<ItemPosition> best = positions;
        int bestLeft = unplacedIn(best);
        const int rounds = m_options.timeLimitSeconds ? 1 << 30 : 8;
        for (int round = 0; round < rounds && bestLeft > 0 && !stopped; ++round) {
            if (Cancelled() || OutOfTime()) {
                stopped = true;  // a round that has nothing to move never asks the clock itself
                break;
            }
            std::vector<ItemPosition> kicked = best;
            for (std::size_t i = 0; i < kicked.size(); ++i)
                if (kicked[i].Placed() && m_rng() % 5 == 0) {
                    m_placer->Withdraw(items[i], kicked[i].day, kicked[i].period);
                    kicked[i] = {};
                }
            const int left = RepairRound(items, kicked, stopped);
            if (left < bestLeft) {
                best = kicked;
                bestLeft = left;
            } else {
                WithdrawAll(*m_placer, items, kicked);
                PlaceInWeekOrder(*m_placer, m_options.settings, items, best);
            }
        }
        positions = best;
        return bestLeft;
    }

    bool Cancelled() const { return m_options.cancel && m_options.cancel->load(std::memory_order_relaxed); }

    SatLimits Limits() const {
        SatLimits limits;
        limits.cancel = m_options.cancel;
        if (m_options.timeLimitSeconds)
            limits.deadline = m_start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::duration<double>(*m_options.timeLimitSeconds));
        return limits;
    }

    // An incomplete segment: keep the placed items when asked to, else take every one out.
    End Finish(const std::vector<WorkItem>& items, const std::vector<ItemPosition>& positions, End end) {
        int placed = 0;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (!positions[i].Placed()) continue;
            if (m_options.keepPartial)
                ++placed;
            else
                m_placer->Withdraw(items[i], positions[i].day, positions[i].period);
        }
        m_result.placedItems[static_cast<std::size_t>(m_segment)] = placed;
        // A stopped run keeps its outcome (and, asked to, what it placed).
        if (m_options.keepPartial && placed > 0 && end == End::NoSolution) return End::Partial;
        return end;
    }

    bool OutOfTime() const {
        if (!m_options.timeLimitSeconds) return false;
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - m_start;
        return spent.count() >= *m_options.timeLimitSeconds;
    }

    void Build(std::size_t k, WorkItem item) {
        BuildCandidates(m_ws, m_lookups, m_options.settings, item, m_segment, m_rng, m_scratch,
                        m_scratchList);
        std::uint16_t* out = m_pool.data() + k * m_stride;
        for (const CandidateRow& c : m_scratchList)
            *out++ = static_cast<std::uint16_t>(c.Day() << 8 | c.Period());
        m_counts[k] = static_cast<int>(m_scratchList.size());
        m_built[k] = 1;
    }

    // A stopped search leaves the segment as a failed one (or, asked to keep what it placed, as it
    // stands).
    End Unwind(std::size_t depth, End end) {
        std::vector<ItemPosition> positions(m_items->size());
        for (std::size_t i = 0; i < depth; ++i) positions[i] = {m_records[i].day, m_records[i].period};
        return Finish(*m_items, positions, end);
    }

    WorkingSet& m_ws;
    const RankingLookups& m_lookups;
    const AutoScheduleOptions& m_options;
    std::mt19937& m_rng;
    AutoScheduleResult& m_result;
    std::chrono::steady_clock::time_point m_start;
    SegmentPlacer* m_placer = nullptr;
    bool m_doomed = false;
    bool m_trustExhaustion = true;
    const std::vector<WorkItem>* m_items = nullptr;
    int m_segment = kSegMain;
    PeriodRange m_range;
    std::size_t m_stride = 1;           // room for one candidate list in m_pool
    std::vector<std::uint16_t> m_pool;  // the candidate lists of the stack, positions only
    std::vector<int> m_counts;
    std::vector<std::uint8_t> m_built;
    std::vector<PlacementRecord> m_records;
    // The stack: depth (= the item being placed), its next candidate, the deepest depth reached.
    std::size_t m_depth = 0;
    int m_next = 0;
    int m_deepest = 0;
    std::uint64_t m_lastProgress = 0;  // step at which the deepest depth was last reached
    int m_lastClass = -1;
    AutoProgress m_progress;
    std::vector<CandidateRow> m_scratchList;
    CandidateScratch m_scratch;
};

std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

AutoScheduleResult RunAutoSchedule(WorkingSet& ws, const AutoScheduleOptions& options) {
    AutoScheduleResult result;
    result.seed = options.seed ? *options.seed : ClockSeed();
    const auto start = std::chrono::steady_clock::now();
    auto warn = [&](std::string text) { result.messages.push_back({true, std::move(text)}); };

    // Empty tables: nothing changes.
    const std::pair<bool, const char*> empties[] = {
        {ws.teachers.empty(), "教师数据表为空，不能进行排课！"},
        {ws.subjects.empty(), "课程数据表为空，不能进行排课！"},
        {ws.grades.empty(), "年级数据表为空，不能进行排课！"},
        {ws.classes.empty(), "班级数据表为空，不能进行排课！"},
        {ws.plan.empty(), "教学计划数据表为空，不能进行排课！"},
    };
    for (const auto& [empty, text] : empties)
        if (empty) {
            result.stop = AutoStop::EmptyTable;
            warn(text);
            return result;
        }

    // The selected classes, each once, in list order.
    std::vector<int> classes;
    for (int c : options.classes)
        if (c >= 1 && c <= static_cast<int>(ws.classes.size()) &&
            std::find(classes.begin(), classes.end(), c) == classes.end())
            classes.push_back(c);

    ws.grid.ReserveIndex(static_cast<int>(ws.teachers.size()), static_cast<int>(ws.venues.size()));
    ClearAutomaticLessons(ws, classes, options.range);
    PrepareTeachers(ws, classes, options.range);
    if (PreparePlanRows(ws, classes, options.range) == 0) {
        result.stop = AutoStop::EmptyPlan;
        warn("选择班级教学计划为空，不能进行排课！");
        return result;
    }
    // What the lessons the run keeps already break: said first, and no search's exhaustion is then
    // taken as a proof (the linked rules only keep such breaches from growing).
    const auto mask = SelectionMask(ws, classes);
    const bool handLessons = std::any_of(ws.plan.begin(), ws.plan.end(), [&](const PlanRow& r) {
        if (!Selected(mask, r.klass)) return false;
        for (int seg = kSegEarly; seg <= kSegEvening; ++seg)
            if (RangeCovers(options.range, seg) && r.manual[static_cast<std::size_t>(seg)] > 0) return true;
        return false;
    });
    if (handLessons)
        for (const Finding& f : AuditTimetable(ws, options.settings, {}))
            if (f.day > 0 && f.breach != Breach::VenueNumbering &&
                (Selected(mask, f.klass) || Selected(mask, f.otherClass)))
                result.handBreaches.push_back(FindingText(ws, f));
    const RankingLookups lookups(ws);
    const int top = ComputePriorities(ws, classes, lookups);
    const WorkLists lists = BuildWorkLists(ws, classes, options.range, top);
    for (int seg = kSegEarly; seg <= kSegEvening; ++seg)
        result.listSizes[static_cast<std::size_t>(seg)] =
            static_cast<int>(lists[static_cast<std::size_t>(seg)].size());

    // What cannot work, said before searching; such a segment gets a short repair phase only.
    std::array<bool, 3> doomed{};
    for (const Obstacle& o : FindObstacles(ws, classes, lists, lookups)) {
        result.obstacles.push_back(o.text);
        doomed[static_cast<std::size_t>(o.segment)] = true;
    }

    std::mt19937 rng(static_cast<std::mt19937::result_type>(result.seed ^ (result.seed >> 32)));
    SegmentSearch search(ws, lookups, options, rng, result, start);
    search.TrustExhaustion(result.handBreaches.empty());

    for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
        const auto& items = lists[static_cast<std::size_t>(seg)];
        if (items.empty()) continue;
        const auto end = search.Run(items, seg, doomed[static_cast<std::size_t>(seg)]);
        auto& outcome = result.segments[static_cast<std::size_t>(seg)];
        if (end == SegmentSearch::End::Placed) {
            outcome = SegmentOutcome::Placed;
            result.placedItems[static_cast<std::size_t>(seg)] = static_cast<int>(items.size());
            result.placedTotal += static_cast<int>(items.size());
            continue;
        }
        if (end == SegmentSearch::End::NoSolution || end == SegmentSearch::End::Partial) {
            outcome = end == SegmentSearch::End::Partial ? SegmentOutcome::Partial : SegmentOutcome::NoSolution;
            // Only a count before the search or the solver's answer proves that nothing fits.
            warn(result.proven[static_cast<std::size_t>(seg)] ? SegmentNoSolutionText(seg)
                                                              : NotFoundText(seg));
            continue;
        }
        outcome = SegmentOutcome::Stopped;
        if (end == SegmentSearch::End::Cancelled) {
            result.stop = AutoStop::Cancelled;
            warn(std::string("自动排课已被终止，所选班级") + SegmentName(seg) + "课程未排完！");
        } else {
            result.stop = AutoStop::TimeLimit;
            warn(std::string("自动排课超过时间限制，已停止，所选班级") + SegmentName(seg) + "课程未排完！");
            warn(NotFoundInTimeText(seg));
        }
        break;
    }

    const int total = result.listSizes[0] + result.listSizes[1] + result.listSizes[2];
    result.success = result.stop == AutoStop::None && total == result.placedTotal;
    if (!result.handBreaches.empty()) {
        result.messages.insert(
            result.messages.begin(),
            {true, "手动排的课已违反排课规则（" + std::to_string(result.handBreaches.size()) +
                       "处），自动排课绕开了这些课程，请调整后再排："});
        if (result.success) {
            result.success = false;
            result.finalState = "自动排课完成，手动排课仍有冲突";
            result.messages.push_back({true, "其余课程已排完，但手动排的课仍违反排课规则，请调整这些课程。"});
            return result;
        }
    }
    if (result.success) {
        result.finalState = "自动排课成功";
        result.messages.push_back({false, "恭喜您，自动排课成功！"});
    } else {
        result.finalState = "自动排课失败";
        warn("对不起，自动排课失败！");
    }
    return result;
}

}  // namespace kelvora

namespace kelvora {

namespace {

std::string DayName(int day) {
    static const char* const kDays[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    return day >= 2 && day <= 8 ? kDays[day - 2] : "第" + std::to_string(day - 1) + "天";
}

std::string LessonName(const WorkingSet& ws, int klass, int subject, int teacher) {
    std::string s;
    if (klass >= 1 && klass <= static_cast<int>(ws.classes.size())) s += ws.Class(klass).name + " ";
    if (subject >= 1 && subject <= static_cast<int>(ws.subjects.size())) s += ws.Subject(subject).name;
    if (teacher >= 1 && teacher <= static_cast<int>(ws.teachers.size())) s += "（" + ws.Teacher(teacher).name + "）";
    return s;
}

}  // namespace

std::string DescribeUnplaced(const WorkingSet& ws, const UnplacedLesson& lesson) {
    const PlanRow& row = ws.plan[static_cast<std::size_t>(lesson.planRow - 1)];
    std::string s = LessonName(ws, row.klass, row.subject, row.teacher);
    s += lesson.length > 1 ? " 连堂" + std::to_string(lesson.length) + "节" : " 1节";
    if (lesson.count > 1) s += "×" + std::to_string(lesson.count);
    s += "（" + std::string(SegmentName(lesson.segment)) + "）未排：";
    int total = 0;
    for (const UnplacedReason& r : lesson.reasons) total += r.positions;
    s += std::to_string(total + lesson.freePositions) + "个位置";
    if (lesson.openPositions > 0)
        s += "中" + std::to_string(lesson.openPositions) + "个须调开已排课程才能使用";
    if (lesson.freePositions > 0)
        s += (lesson.openPositions > 0 ? "，" : "中") + std::to_string(lesson.freePositions) +
             "个现在即可排入";
    s += "——";
    bool first = true;
    for (const UnplacedReason& r : lesson.reasons) {
        if (!first) s += "；";
        first = false;
        s += RuleText(r.rule) + " " + std::to_string(r.positions) + "处";
        if (!r.blockers.empty()) {
            s += "（";
            for (std::size_t i = 0; i < r.blockers.size(); ++i) {
                const BlockingLesson& b = r.blockers[i];
                if (i > 0) s += "、";
                s += LessonName(ws, b.klass, b.lesson.subject, b.lesson.teacher) + " " + DayName(b.day) + "第" +
                     std::to_string(b.period) + "节";
                if (b.lesson.manual == 1) s += "（手动）";
            }
            s += r.blockers.size() >= 4 ? "等）" : "）";
        }
    }
    return s;
}

}  // namespace kelvora
