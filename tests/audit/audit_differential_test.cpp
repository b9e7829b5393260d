// The audit against the engine's judgement: valid timetables from real runs (random rule schools
// and sample schools, every setting strict) are changed by one lesson at a time - moved, added
// back after another lesson was taken out, or swapped with another cell - and the judgement of the
// change (ItemJudge, what the automatic run asks; CheckSwap for a swap) must agree with the audit:
// the change is allowed exactly when it brings no new breach. Every disagreement fails with the
// case printed (the change, the verdict, the new breaches and the school).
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

struct Tally {
    int compared = 0;
    int agreed = 0;
    std::vector<std::string> failures;
};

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
    std::cout << "compared " << tally.compared << ", agreed " << tally.agreed << std::endl;
    EXPECT_GT(tally.compared, 0);
    for (std::size_t i = 0; i < tally.failures.size() && i < 3; ++i) ADD_FAILURE() << tally.failures[i];
    EXPECT_EQ(tally.agreed, tally.compared) << tally.failures.size() << " disagreements";
}

class RandomSchoolDifferential : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomSchoolDifferential, JudgementAndAuditAgreeOnEveryChange) {
    WorkingSet ws = RuleSchool(GetParam());
    const ScheduleSettings strict = StrictSettings();
    RunEveryClass(ws, strict, GetParam(), 0.5);  // the gate's tests look at what it mended
    Tally tally;
    Mutate(ws, strict, GetParam() * 7919u, 100, "rule school " + std::to_string(GetParam()), tally);
    Report(tally);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSchoolDifferential, ::testing::Range(1u, 25u));

// Every `every`-th single automatic lesson of the timetable becomes a hand lesson (its plan row's
// hand count follows), as an office fixes part of a timetable before the next run.
void HandOver(WorkingSet& ws, int every) {
    int n = 0;
    for (const PlacedLesson& x : AutomaticLessons(ws)) {
        if (x.Length() > 1 || ++n % every != 0 || x.planRow == 0) continue;
        KBCell cell = ws.grid.Cell(x.day, x.first, x.klass);
        for (LessonEntry& e : cell)
            if (e == x.lesson) e.manual = 1;
        ws.grid.SetCell(x.day, x.first, x.klass, std::move(cell));
        ++ws.plan[static_cast<std::size_t>(x.planRow - 1)].manual[static_cast<std::size_t>(x.segment)];
    }
}

// The same with a quarter and a tenth of the lessons placed by hand: the linked rules count hand
// lessons like the others, and judgement and audit still agree on every change.
class HandLessonDifferential : public ::testing::TestWithParam<std::tuple<std::uint32_t, int>> {};

TEST_P(HandLessonDifferential, JudgementAndAuditAgreeOnEveryChange) {
    const auto [seed, every] = GetParam();
    WorkingSet ws = RuleSchool(seed);
    const ScheduleSettings strict = StrictSettings();
    RunEveryClass(ws, strict, seed, 0.5);
    HandOver(ws, every);
    Tally tally;
    Mutate(ws, strict, seed * 6151u + static_cast<std::uint32_t>(every), 100,
           "rule school " + std::to_string(seed) + ", every " + std::to_string(every) + "th by hand", tally);
    Report(tally);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HandLessonDifferential,
                         ::testing::Combine(::testing::Range(1u, 13u), ::testing::Values(4, 10)));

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
    Mutate(ws, strict, c.seed * 104729u, 80, "sample school " + std::to_string(c.seed), tally);
    Report(tally);
}

INSTANTIATE_TEST_SUITE_P(Small, SampleSchoolDifferential,
                         ::testing::Values(SampleCase{projects::SampleSize::Small, false, 1},
                                           SampleCase{projects::SampleSize::Small, false, 2},
                                           SampleCase{projects::SampleSize::Small, true, 3},
                                           SampleCase{projects::SampleSize::Small, true, 4}));

}  // namespace
}  // namespace kelvora::testing
