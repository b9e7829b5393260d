// The audit against the engine's judgement: valid timetables from real runs (random rule schools
// and sample schools, every setting strict) are changed by one lesson at a time - moved, added
// back after another lesson was taken out, or swapped with another cell - and the judgement of the
// change (ItemJudge, what the automatic run asks; CheckSwap for a swap) must agree with the audit:
// the change is allowed exactly when it brings no new breach. Disagreements of a known kind are checked for
// what makes them known (each says why the two may differ); any other fails with the case printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "audit/rule_school.h"
#include "audit/timetable_lab.h"
#include "engine/search/candidates.h"
#include "engine/rules/checks.h"
#include "engine/edits/hand_edits.h"
#include "engine/search/judgement.h"
#include "engine/rules/primitives.h"
#include "services/projects/sample_school.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

namespace kelvora::testing {
namespace {

AuditOptions RunRules() {
    AuditOptions o;
    o.sideBySide = true;
    return o;
}

enum class Known {
    None,
    // The checks count every class whose venue use conflicts in weeks with an every-week lesson;
    // per week the venue still has room (the same timetable passes when that lesson goes first).
    EveryWeekBesideOddAndEven,
    // The teacher's other lesson belongs to a combined group (its first group) that holds this one;
    // the checks look at the placed lesson's group only (passes when the other lesson goes last).
    GroupOfTheOtherLesson,
    // Windows that follow other classes (progress, combined group, second teacher) are found for
    // the lesson as the row's next one by count (k = lessons placed + 1); the audit numbers the
    // lessons in week order. They differ when the lesson does not end up with that number.
    WindowNumbering,
    // The change left a lesson other than the judged one outside its window (progress, group,
    // second teacher): the checks judge only the lesson placed, never the ones that followed it.
    OtherLessonLeftItsWindow,
    // The progress window was closed by a parallel class whose subject comes in blocks. The checks
    // keep a class in step with such a class, but never that class with the others, so no order
    // of placing can promise it; the audit leaves such pairs out of the progress rule.
    ParallelClassWithBlocks,
};

const char* KnownName(Known k) {
    switch (k) {
        case Known::None:
            return "none";
        case Known::EveryWeekBesideOddAndEven:
            return "every-week lesson beside odd and even users";
        case Known::GroupOfTheOtherLesson:
            return "group of the other lesson";
        case Known::WindowNumbering:
            return "window numbering";
        case Known::OtherLessonLeftItsWindow:
            return "another lesson left its window";
        case Known::ParallelClassWithBlocks:
            return "parallel class with blocks";
    }
    return "?";
}

struct Tally {
    int compared = 0;
    int agreed = 0;
    std::map<std::string, int> known;
    std::vector<std::string> failures;
};

bool IsWindowBreach(Breach b) {
    return b == Breach::ProgressBehind || b == Breach::GroupApart || b == Breach::PartnerApart;
}
bool IsWindowRule(Rule r) {
    return r == Rule::ProgressWindow || r == Rule::GroupWindow || r == Rule::PartnerWindow;
}

bool AboutLesson(const Finding& f, const PlacedLesson& x, int day, int first) {
    return f.klass == x.klass && f.day == day && f.period >= first && f.period < first + x.Length() &&
           f.subject == x.lesson.subject && f.teacher == x.lesson.teacher;
}

// The venue would hold no more classes than its capacity in odd weeks and in even weeks with the
// lesson there, although more classes than that use it in some week.
bool FitsPerWeek(const WorkingSet& ws, const PlacedLesson& x, int day, int first) {
    const VenueLookup rule = FindVenueRule(ws, x.klass, x.lesson.subject);
    if (!rule.found || x.lesson.weekValidity != kEveryWeek) return false;
    for (int p = first; p < first + x.Length(); ++p)
        for (const int week : {kOddWeeks, kEvenWeeks}) {
            std::set<int> classes{x.klass};
            for (int c = 1; c <= ws.grid.Classes(); ++c)
                for (const LessonEntry& e : ws.grid.Cell(day, p, c))
                    if (e.venue == rule.venue && (e.weekValidity == kEveryWeek || e.weekValidity == week))
                        classes.insert(c);
            if (static_cast<int>(classes.size()) > rule.capacity) return false;
        }
    return true;
}

bool OtherLessonsGroupHoldsThis(const WorkingSet& ws, const PlacedLesson& x, int day, int first) {
    for (int p = first; p < first + x.Length(); ++p)
        for (int c = 1; c <= ws.grid.Classes(); ++c) {
            if (c == x.klass) continue;
            for (const LessonEntry& e : ws.grid.Cell(day, p, c)) {
                if (e.teacher != x.lesson.teacher || e.teacher == 0) continue;
                const CombinedLookup group = FindCombinedGroup(ws, c, e.subject, e.teacher);
                if (!group.found) continue;
                for (const CombinedRow& r : ws.combined)
                    if (r.group == group.group && r.klass == x.klass && r.subject == x.lesson.subject &&
                        r.teacher == x.lesson.teacher)
                        return true;
            }
        }
    return false;
}

// The number of the lesson at (day, first) among the lessons of its class, subject and teacher in
// the segment, in week order, a lesson in the next period of a day continuing the one before (as
// the windows number them).
int NumberInWeekOrder(const WorkingSet& ws, const PlacedLesson& x, int day, int first) {
    const PeriodRange range = SearchRange(ws.format, x.segment);
    int number = 0, lastDay = 0, lastPeriod = 0;
    for (int d = range.firstDay; d <= range.lastDay; ++d)
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
            const KBCell& cell = ws.grid.Cell(d, p, x.klass);
            if (std::none_of(cell.begin(), cell.end(), [&](const LessonEntry& e) {
                    return e.subject == x.lesson.subject && e.teacher == x.lesson.teacher;
                }))
                continue;
            if (!(d == lastDay && p == lastPeriod + 1)) ++number;
            lastDay = d;
            lastPeriod = p;
            if (d == day && p == first) return number;
        }
    return number;
}

// Whether the position lies in the progress window of the parallel classes without blocks.
bool InStepWithoutBlockClasses(const WorkingSet& ws, const PlacedLesson& x, int k, int day, int first) {
    const PlanRow& own = ws.plan[static_cast<std::size_t>(x.planRow - 1)];
    std::vector<int> rows;
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& r = ws.plan[i];
        if (r.grade == own.grade && r.klass != own.klass && r.subject == own.subject &&
            r.teacher == own.teacher && !FindConsecutiveRule(ws, r.klass, r.subject).found)
            rows.push_back(static_cast<int>(i) + 1);
    }
    const PeriodRange range = SearchRange(ws.format, x.segment);
    const Window w = FindProgressWindowOf(ws, rows, own.subject, own.teacher, k, range);
    return InWindow(day, first, x.Length(), w, range.firstPeriod, range.lastPeriod);
}

// Takes out `x` (and `extra` when given), judges `x` at (day, first) and puts it there; the
// judgement and the audit's new breaches must agree.
void CompareOne(const WorkingSet& valid, const ScheduleSettings& settings, const PlacedLesson& x,
                const PlacedLesson* extra, int day, int first, const std::string& where, Tally& tally) {
    WorkingSet ws = valid;
    TakeOutLesson(ws, x);
    if (extra) TakeOutLesson(ws, *extra);
    const std::vector<Finding> before = AuditTimetable(ws, settings, RunRules());
    const RankingLookups lookups(ws);
    const ItemJudge judge(ws, lookups, settings, WorkItem{x.planRow, x.Length()}, x.segment);
    const Rule rule = judge.Judge(day, first);
    WorkingSet placed = ws;
    PutLessonAt(placed, x, day, first);
    const std::vector<Finding> fresh = NewFindings(before, AuditTimetable(placed, settings, RunRules()));
    ++tally.compared;
    if ((rule == Rule::Ok) == fresh.empty()) {
        ++tally.agreed;
        return;
    }
    Known known = Known::None;
    // The windows take the lesson as the row's next one; the audit numbers it in week order.
    const bool renumbered = NumberInWeekOrder(placed, x, day, first) != judge.LessonNumber();
    if (rule == Rule::Ok) {
        const bool othersOnly = std::all_of(fresh.begin(), fresh.end(), [&](const Finding& f) {
            return IsWindowBreach(f.breach) && !AboutLesson(f, x, day, first);
        });
        const bool numbering = std::all_of(fresh.begin(), fresh.end(), [&](const Finding& f) {
            return IsWindowBreach(f.breach) && (!AboutLesson(f, x, day, first) || renumbered);
        });
        known = othersOnly  ? Known::OtherLessonLeftItsWindow
                : numbering ? Known::WindowNumbering
                            : Known::None;
    } else if ((rule == Rule::VenueFull || rule == Rule::VenueAdjustConflict) &&
               FitsPerWeek(ws, x, day, first)) {
        known = Known::EveryWeekBesideOddAndEven;
    } else if (rule == Rule::TeacherBusy && OtherLessonsGroupHoldsThis(ws, x, day, first)) {
        known = Known::GroupOfTheOtherLesson;
    } else if (IsWindowRule(rule) && renumbered) {
        known = Known::WindowNumbering;
    } else if (rule == Rule::ProgressWindow &&
               InStepWithoutBlockClasses(ws, x, judge.LessonNumber(), day, first)) {
        known = Known::ParallelClassWithBlocks;
    }
    if (known != Known::None) {
        ++tally.known[KnownName(known)];
        return;
    }
    std::string s = where + ": class " + std::to_string(x.klass) + " subject " +
                    std::to_string(x.lesson.subject) + " teacher " + std::to_string(x.lesson.teacher) +
                    " (plan row " + std::to_string(x.planRow) + ", length " + std::to_string(x.Length()) +
                    ") from day " + std::to_string(x.day) + " period " + std::to_string(x.first) +
                    " to day " + std::to_string(day) + " period " + std::to_string(first);
    if (extra)
        s += " after taking out class " + std::to_string(extra->klass) + " day " +
             std::to_string(extra->day) + " period " + std::to_string(extra->first);
    s += "\n judgement: " + RuleText(rule) + "\n new breaches:\n" + Describe(fresh) + DumpSchool(valid);
    tally.failures.push_back(s);
}

// The rules a swap of two cells is judged by (CheckSwap): restrictions, occupancy and the venue.
bool JudgedBySwap(Breach b) {
    switch (b) {
        case Breach::ClassSharing:
        case Breach::TeacherDoubleBooked:
        case Breach::TeacherExcluded:
        case Breach::VenueOverCapacity:
        case Breach::ClassRestricted:
        case Breach::SubjectRestricted:
        case Breach::TeacherRestricted:
        case Breach::VenueRestricted:
        case Breach::VenueNumbering:
            return true;
        default:
            return false;
    }
}

// Exchanges two cells of one class as the workspace does; CheckSwap's verdict and the audit's new
// breaches of the rules it judges must agree.
void CompareSwap(const WorkingSet& valid, const ScheduleSettings& settings, int klass, int dayA, int periodA,
                 int dayB, int periodB, const std::string& where, Tally& tally) {
    WorkingSet ws = valid;
    const PeriodRange range = SegmentOfPeriod(ws, periodA).range;
    const SwapVerdict verdict = CheckSwap(ws, klass, dayA, periodA, dayB, periodB, range);
    const std::vector<Finding> before = AuditTimetable(ws, settings, RunRules());
    WorkingSet swapped = ws;
    ExchangeCells(swapped, {klass}, dayA, periodA, dayB, periodB);
    std::vector<Finding> fresh = NewFindings(before, AuditTimetable(swapped, settings, RunRules()));
    std::erase_if(fresh, [](const Finding& f) { return !JudgedBySwap(f.breach); });
    ++tally.compared;
    if (verdict.Allowed() == fresh.empty()) {
        ++tally.agreed;
        return;
    }
    // The same known difference of the capacity count as for one lesson, for either cell's lessons.
    const bool venue = verdict.verdict == PlacementVerdict::VenueFull ||
                       verdict.verdict == PlacementVerdict::VenueAdjustConflict;
    if (venue && fresh.empty()) {
        bool mixedWeeks = false;
        for (const auto& [d, p] : {std::pair{dayA, periodA}, std::pair{dayB, periodB}})
            for (int c = 1; c <= ws.grid.Classes(); ++c)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                    mixedWeeks = mixedWeeks || e.weekValidity != 0;
        if (mixedWeeks) {
            ++tally.known[KnownName(Known::EveryWeekBesideOddAndEven)];
            return;
        }
    }
    tally.failures.push_back(where + ": swap class " + std::to_string(klass) + " day " +
                             std::to_string(dayA) + " period " + std::to_string(periodA) + " with day " +
                             std::to_string(dayB) + " period " + std::to_string(periodB) + "\n swap code " +
                             std::to_string(verdict.code) + "\n new breaches:\n" + Describe(fresh) +
                             DumpSchool(valid));
}

// Mutations of one valid timetable: `moves` random moves and as many additions after another
// lesson was taken out.
void Mutate(const WorkingSet& valid, const ScheduleSettings& settings, std::uint32_t seed, int moves,
            const std::string& where, Tally& tally) {
    const std::vector<Finding> findings = AuditTimetable(valid, settings, RunRules());
    ASSERT_TRUE(findings.empty()) << where << ": the run's timetable is not clean\n" << Describe(findings);
    const std::vector<PlacedLesson> lessons = AutomaticLessons(valid);
    if (lessons.size() < 2) return;
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int m = 0; m < 2 * moves; ++m) {
        const PlacedLesson& x =
            lessons[static_cast<std::size_t>(pick(0, static_cast<int>(lessons.size()) - 1))];
        if (x.planRow == 0 || x.segment < 0) continue;
        const PeriodRange range = SearchRange(valid.format, x.segment);
        if (range.lastPeriod - x.Length() + 1 < range.firstPeriod) continue;
        const int day = pick(range.firstDay, range.lastDay);
        const int first = pick(range.firstPeriod, range.lastPeriod - x.Length() + 1);
        const PlacedLesson* extra = nullptr;
        if (m % 2 == 1) {
            extra = &lessons[static_cast<std::size_t>(pick(0, static_cast<int>(lessons.size()) - 1))];
            if (extra->klass == x.klass && extra->day == x.day && extra->first == x.first) continue;
        }
        CompareOne(valid, settings, x, extra, day, first, where, tally);
    }
    for (int m = 0; m < moves; ++m) {
        const PlacedLesson& x =
            lessons[static_cast<std::size_t>(pick(0, static_cast<int>(lessons.size()) - 1))];
        if (x.Length() > 1) continue;
        const PeriodRange range = SegmentOfPeriod(valid, x.first).range;
        const int day = pick(range.firstDay, range.lastDay);
        const int period = pick(range.firstPeriod, range.lastPeriod);
        const bool blockThere = std::any_of(valid.grid.Cell(day, period, x.klass).begin(),
                                            valid.grid.Cell(day, period, x.klass).end(),
                                            [](const LessonEntry& e) { return e.blockLength > 1; });
        if (blockThere || (day == x.day && period == x.first)) continue;
        CompareSwap(valid, settings, x.klass, x.day, x.first, day, period, where, tally);
    }
}

void Report(const Tally& tally) {
    std::string known;
    for (const auto& [name, n] : tally.known) known += " " + name + ": " + std::to_string(n) + ";";
    std::cout << "compared " << tally.compared << ", agreed " << tally.agreed
              << ", known differences:" << known << std::endl;
    EXPECT_GT(tally.agreed, tally.compared / 2);
    for (std::size_t i = 0; i < tally.failures.size() && i < 3; ++i) ADD_FAILURE() << tally.failures[i];
    EXPECT_TRUE(tally.failures.empty()) << tally.failures.size() << " disagreements of no known kind";
}

class RandomSchoolDifferential : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomSchoolDifferential, JudgementAndAuditAgreeOnEveryChange) {
    WorkingSet ws = RuleSchool(GetParam());
    const ScheduleSettings strict = StrictSettings();
    RunEveryClass(ws, strict, GetParam(), 0.5);  // the gate's tests look at what it mended
    Tally tally;
    Mutate(ws, strict, GetParam() * 7919u, 60, "rule school " + std::to_string(GetParam()), tally);
    Report(tally);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSchoolDifferential, ::testing::Range(1u, 13u));

struct SampleCase {
    projects::SampleSize size;
    bool tight;
    std::uint32_t seed;
};

class SampleSchoolDifferential : public StoreFixture, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SampleSchoolDifferential, JudgementAndAuditAgreeOnEveryChange) {
    const SampleCase c = GetParam();
    QString error;
    const auto summary = projects::CreateSampleSchool(Db(), {c.size, c.seed, {}, c.tight}, &error);
    ASSERT_TRUE(summary.has_value()) << error.toStdString();
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), summary->kbid, ws), QString());
    const ScheduleSettings strict = StrictSettings();
    RunEveryClass(ws, strict, c.seed, 1.0);
    Tally tally;
    Mutate(ws, strict, c.seed * 104729u, 40, "sample school " + std::to_string(c.seed), tally);
    Report(tally);
}

INSTANTIATE_TEST_SUITE_P(Small, SampleSchoolDifferential,
                         ::testing::Values(SampleCase{projects::SampleSize::Small, false, 1},
                                           SampleCase{projects::SampleSize::Small, false, 2},
                                           SampleCase{projects::SampleSize::Small, true, 3},
                                           SampleCase{projects::SampleSize::Small, true, 4}));

}  // namespace
}  // namespace kelvora::testing
