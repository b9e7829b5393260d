// The map of where a lesson may go must say what the engine's judgement says, cell by cell, and
// placing a lesson after moving the lessons in its way must leave a timetable that breaks no hard
// rule and comes back whole in one undo step.

#include "engine/analysis/lesson_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "autopk/planted_school.h"
#include "engine/audit/audit.h"
#include "engine/search/auto_schedule.h"
#include "engine/edits/hand_edits.h"
#include "engine/search/judgement.h"
#include "engine/rules/primitives.h"
#include "engine/random_school.h"
#include "engine/school_builder.h"

namespace kelvora {
namespace {

// This strict set makes three settings strict and leaves the rest at their defaults. It is
// narrower than the all-strict settings of the improvement tests.
ScheduleSettings StrictSettings() {
    ScheduleSettings s;
    s.subjectProgress = 1;
    s.teacherCrossGrade = 1;
    s.teacherCrossSubject = 1;
    return s;
}

// Two blockers are taken as the same when class, cell, subject, teacher and week validity match.
// Other fields of the entry, such as its venue, are not compared.
bool SameLesson(const BlockingLesson& a, const BlockingLesson& b) {
    return a.klass == b.klass && a.day == b.day && a.period == b.period &&
           a.lesson.subject == b.lesson.subject && a.lesson.teacher == b.lesson.teacher &&
           a.lesson.weekValidity == b.lesson.weekValidity;
}

// Every cell of the map against ItemJudge asked directly.
void ExpectMapAgreesWithJudge(const WorkingSet& ws, const ScheduleSettings& settings, WorkItem item,
                              const std::string& where) {
    // One set of lookups is shared by the map and the judge, so both work from the same view of
    // the school.
    const RankingLookups lookups(ws);
    const LessonMap map = BuildLessonMap(ws, lookups, settings, item);
    // Plan rows are numbered from 1, so row r is at index r - 1.
    const PlanRow& row = ws.plan[static_cast<std::size_t>(item.planRow - 1)];
    ASSERT_EQ(map.klass, row.klass);
    // The map has one cell for every day and period. Days run from 2 to LastDay; for example, 5
    // days of 9 periods give 45 cells.
    ASSERT_EQ(static_cast<int>(map.cells.size()), ws.format.DayCount() * ws.format.PeriodCount());
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
            const MapCell& cell = map.At(d, p);
            const std::string at = where + " row " + std::to_string(item.planRow) + " length " +
                                   std::to_string(item.length) + " at " + std::to_string(d) + "," +
                                   std::to_string(p);
            ASSERT_EQ(cell.day, d) << at;
            ASSERT_EQ(cell.period, p) << at;
            // The segment of the period chooses which planned and executed counts of the row
            // apply.
            const int seg = SegmentOfPeriod(ws, p).segment;
            const auto s = static_cast<std::size_t>(seg);
            // A segment where the row plans nothing, or has placed everything it planned, is
            // closed as Segment before the judge is asked. With counts {0, 5, 0}, every period of
            // the first and last segments is closed this way.
            if (row.planned[s] <= 0 || row.executed[s] >= row.planned[s]) {
                EXPECT_EQ(cell.state, MapState::Closed) << at;
                EXPECT_EQ(cell.kind, ClosedKind::Segment) << at;
                continue;
            }
            // The judge is built per segment because its verdict depends on the segment being
            // placed into.
            const ItemJudge judge(ws, lookups, settings, item, seg);
            const Rule verdict = judge.Judge(d, p);
            // Only an Ok verdict makes a free cell, and a free cell lists no blockers.
            if (verdict == Rule::Ok) {
                EXPECT_EQ(cell.state, MapState::Free) << at;
                EXPECT_TRUE(cell.blockers.empty()) << at;
                continue;
            }
            // From here the verdict is not Ok, so the cell must not be free. An assertion stops
            // this call at the first wrong cell.
            ASSERT_NE(cell.state, MapState::Free) << at << ": " << RuleText(verdict);
            std::vector<BlockingLesson> named;
            // Collect gives the rule again, this time with the lessons responsible for it listed
            // in named.
            const Rule collected = judge.Collect(d, p, named);
            // Every lesson the judgement names is on the map, once.
            for (const BlockingLesson& b : named)
                EXPECT_EQ(std::count_if(cell.blockers.begin(), cell.blockers.end(),
                                        [&](const BlockingLesson& c) { return SameLesson(b, c); }),
                          1)
                    << at;
            // The loop above requires every named lesson to appear exactly once. Together with
            // this size check, the blockers are exactly the named lessons.
            EXPECT_EQ(cell.blockers.size() <= named.size(), true) << at;
            // A fixed rule closes the cell whatever is moved. The map must carry the same rule and
            // the kind KindOfRule derives from it.
            if (RuleIsFixed(collected)) {
                EXPECT_EQ(cell.state, MapState::Closed) << at;
                EXPECT_EQ(cell.rule, collected) << at;
                EXPECT_EQ(cell.kind, KindOfRule(collected)) << at;
                continue;
            }
            // A blocking rule: amber exactly when every named lesson is a single lesson of a plan row.
            const bool allMovable =
                !named.empty() && std::all_of(named.begin(), named.end(), [&](const BlockingLesson& b) {
                    return b.lesson.blockLength <= 1 && PlanRowOfLesson(ws, b.klass, b.lesson) != 0;
                });
            EXPECT_EQ(cell.state, allMovable ? MapState::AfterMoving : MapState::Closed)
                << at << ": " << RuleText(collected);
            if (allMovable) {
                EXPECT_EQ(cell.rule, collected) << at;
                // A cell placeable after moving has at least one lesson to move.
                EXPECT_GE(cell.Moves(), 1) << at;
            } else {
                // A cell closed by a blocking rule still names a kind, and its rule is not a fixed
                // one.
                EXPECT_NE(cell.kind, ClosedKind::None) << at;
                EXPECT_FALSE(RuleIsFixed(cell.rule)) << at;
            }
            // Every cell, whatever its state, has a text to show.
            EXPECT_FALSE(MapCellText(ws, cell).empty()) << at;
        }
}

// Maps each plan row for a single lesson. When a consecutive rule longer than 1 exists for its
// class and subject, the row is mapped again at that block length.
void MapEveryRow(const WorkingSet& ws, const ScheduleSettings& settings, const std::string& where) {
    for (int r = 1; r <= static_cast<int>(ws.plan.size()); ++r) {
        ExpectMapAgreesWithJudge(ws, settings, WorkItem{r, 1}, where);
        const PlanRow& row = ws.plan[static_cast<std::size_t>(r - 1)];
        const ConsecutiveLookup rule = FindConsecutiveRule(ws, row.klass, row.subject);
        if (rule.found && rule.length > 1)
            ExpectMapAgreesWithJudge(ws, settings, WorkItem{r, rule.length}, where);
        // An assertion inside the helper returns only from the helper, so the fatal flag is
        // checked here to stop after the first broken map.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Random schools with random, unchecked cells: rules broken anywhere, counters as the generator
// left them; default and strict settings.
TEST(LessonMap, VerdictsEqualTheJudgementOnRandomSchools) {
    // Forty random schools. A seed whose school has no plan rows gives nothing to map and is
    // skipped.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        WorkingSet ws = test::RandomSchool(rng, true);
        if (ws.plan.empty()) continue;
        // Each school is mapped under both the default and the narrower strict settings.
        for (const ScheduleSettings& settings : {ScheduleSettings{}, StrictSettings()}) {
            MapEveryRow(ws, settings, "random seed " + std::to_string(seed));
            if (HasFatalFailure()) return;
        }
    }
}

// Partial timetables of the automatic run (kept partial), strict settings, with lessons taken
// out again by hand so that every row has lessons left.
TEST(LessonMap, VerdictsEqualTheJudgementOnPartialTimetables) {
    int schools = 0;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        WorkingSet ws;
        if (!testing::BuildPlantedSchool(testing::PlantedOptions{seed, 6, 2, 36, 0.3, true, 1}, ws)) continue;
        // One venue, venue rules for every class and one exclusion are added, so venue and
        // exclusion verdicts can appear on these maps.
        ws.venues.push_back(VenueRow{1, "实验室", 1, "", std::nullopt, 0});
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) {
            ws.venueRules.push_back({c, 4, 1, c % 3});
            ws.venueRules.push_back({c, 5, 1, kVenueEveryLesson});
        }
        ws.exclusions.push_back({1, 2});
        AutoScheduleOptions o;
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) o.classes.push_back(c);
        o.seed = seed;
        // keepPartial keeps whatever the run placed even when it cannot finish, so these
        // timetables are partial by design.
        o.keepPartial = true;
        o.settings = StrictSettings();
        RunAutoSchedule(ws, o);
        std::mt19937 rng(seed);
        const PeriodRange range = SearchRange(ws.format, kSegMain);
        // Twelve random deletions inside the main segment. The rng is seeded from the seed, so
        // each seed deletes the same cells every time. A pick may land on an empty cell or repeat
        // one.
        for (int k = 0; k < 12; ++k)
            DeleteCellLessons(ws, test::Uniform(rng, range.firstDay, range.lastDay),
                              test::Uniform(rng, range.firstPeriod, range.lastPeriod),
                              test::Uniform(rng, 1, static_cast<int>(ws.classes.size())));
        ++schools;
        MapEveryRow(ws, o.settings, "planted seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(schools, 0);
}

// A lesson already placed is mapped as if it were out of its cell: its own cell is free for it.
TEST(LessonMap, PlacedLessonDoesNotBlockItself) {
    // Row 1 here has class 1, subject 1 and teacher 1, with five lessons in the main segment only.
    WorkingSet ws = test::MakeSchool(2, 2, 2, {});
    const int row = test::AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 5, 0});
    // The lesson is placed by hand at day 3, period 4, so the row's executed count becomes 1.
    PlaceHandLesson(ws, row, 3, 4);
    // The lesson is mapped as if lifted from its cell. Its own cell must then come out free, not
    // busy.
    const auto map = BuildLessonMapOfPlaced(ws, ScheduleSettings{}, 1, 3, 4);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->At(3, 4).state, MapState::Free);
    EXPECT_EQ(ws.plan[0].executed[kSegMain], 1);  // the original is untouched
    // Day 2, period 4 holds no lesson of class 1, so there is nothing to map.
    EXPECT_FALSE(BuildLessonMapOfPlaced(ws, ScheduleSettings{}, 1, 2, 4).has_value());
}

// ---- Each kind of closed cell on a small school -------------------------------------------------

struct KindCase {
    // Used as the test name.
    const char* name;
    // Sets the school up around the picked row (class 1, subject 1, teacher 1, main segment only)
    // and returns the cell to look at.
    std::function<std::pair<int, int>(WorkingSet&)> setUp;
    // The expected state of the returned cell.
    MapState state;
    ClosedKind kind;
    // The expected number of lessons the cell would move, as given by Moves().
    int moves;
};

class LessonMapKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(LessonMapKinds, CellShowsItsRule) {
    const KindCase& c = GetParam();
    // Row 1 is always class 1, subject 1, teacher 1, with counts {0, 5, 0}. Each case adds its
    // obstacle around that row.
    WorkingSet ws = test::MakeSchool(3, 4, 3, {1});
    test::AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 5, 0});
    // setUp may add rows and lessons to ws. The lookups and the map are built only after it
    // returns, so they see those changes.
    const auto [day, period] = c.setUp(ws);
    const RankingLookups lookups(ws);
    const LessonMap map = BuildLessonMap(ws, lookups, ScheduleSettings{}, WorkItem{1, 1});
    const MapCell& cell = map.At(day, period);
    EXPECT_EQ(cell.state, c.state) << MapCellText(ws, cell);
    EXPECT_EQ(cell.kind, c.kind) << MapCellText(ws, cell);
    // Moves() is compared even for closed cells, where it counts the lessons in the way.
    EXPECT_EQ(cell.Moves(), c.moves) << MapCellText(ws, cell);
    // The fixture closes only the one cell (a segment without lessons is closed all week).
    EXPECT_EQ(map.At(day + 1, period).state,
              c.kind == ClosedKind::Segment ? MapState::Closed : MapState::Free);
}

// Day 2 = Monday; period 1 is early self-study, 2..9 the main segment.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LessonMapKinds,
    ::testing::Values(KindCase{"free",
                               [](WorkingSet&) {
                                   // Monday, period 3, with nothing put there: the control case.
                                   return std::pair{2, 3};
                               },
                               MapState::Free, ClosedKind::None, 0},
                      KindCase{"classCross",
                               [](WorkingSet& ws) {
                                   // A forbidden mark on class 1 closes the cell as a restriction,
                                   // with nothing to move.
                                   test::Mark(ws, ws.Class(1).restriction, 2, 3, kForbidden);
                                   return std::pair{2, 3};
                               },
                               MapState::Closed, ClosedKind::Restriction, 0},
                      KindCase{"teacherCross",
                               [](WorkingSet& ws) {
                                   // The same mark on teacher 1 closes the cell the same way.
                                   test::Mark(ws, ws.Teacher(1).restriction, 2, 3, kForbidden);
                                   return std::pair{2, 3};
                               },
                               MapState::Closed, ClosedKind::Restriction, 0},
                      KindCase{"earlyNotPlanned",
                               [](WorkingSet&) {
                                   // Period 1 is in a segment where row 1 plans no lessons.
                                   return std::pair{2, 1};
                               },
                               MapState::Closed, ClosedKind::Segment, 0},
                      KindCase{"teacherBusyMovable",
                               [](WorkingSet& ws) {
                                   // Class 2's row shares teacher 1, and its single hand-placed
                                   // lesson is the one lesson to move.
                                   const int r = test::AddPlan(ws, 2, 1, 1, kEveryWeek, {0, 5, 0});
                                   PlaceHandLesson(ws, r, 2, 3);
                                   return std::pair{2, 3};
                               },
                               MapState::AfterMoving, ClosedKind::None, 1},
                      KindCase{"classBusyMovable",
                               [](WorkingSet& ws) {
                                   // A second row of class 1, with another subject and teacher,
                                   // fills the cell of the class itself.
                                   const int r = test::AddPlan(ws, 1, 2, 2, kEveryWeek, {0, 5, 0});
                                   PlaceHandLesson(ws, r, 2, 3);
                                   return std::pair{2, 3};
                               },
                               MapState::AfterMoving, ClosedKind::None, 1},
                      KindCase{"teacherBusyInABlock",
                               [](WorkingSet& ws) {
                                   test::AddPlan(ws, 2, 1, 1, kEveryWeek, {0, 5, 0});
                                   // Teacher 1 is taken by a two-period block. A block is never
                                   // movable, so the cell is closed with one lesson in the way.
                                   PutLesson(ws, 2, 3, 2, 1, 1, 0, kEveryWeek, 1, 2, 1, PutMode::Block);
                                   ws.plan[1].executed[kSegMain] += 2;
                                   // The row's executed and manual counts are raised by the
                                   // block's two lessons, to match what was put into the grid.
                                   ws.plan[1].manual[kSegMain] += 2;
                                   return std::pair{2, 3};
                               },
                               MapState::Closed, ClosedKind::Teacher, 1},
                      KindCase{"teacherBusyOffPlan",
                               [](WorkingSet& ws) {
                                   // The lesson in the way belongs to no plan row, so it cannot be
                                   // moved and the cell is closed as Teacher.
                                   PutLesson(ws, 2, 3, 3, 3, 1, 0, kEveryWeek, 1, 1, 1, PutMode::Single);
                                   return std::pair{2, 3};
                               },
                               MapState::Closed, ClosedKind::Teacher, 1},
                      KindCase{"exclusionOffPlan",
                               [](WorkingSet& ws) {
                                   // With this exclusion, a lesson of class 3 that belongs to no
                                   // plan row closes the cell as Exclusion.
                                   ws.exclusions.push_back({1, 2});
                                   PutLesson(ws, 2, 3, 3, 3, 2, 0, kEveryWeek, 1, 1, 1, PutMode::Single);
                                   return std::pair{2, 3};
                               },
                               MapState::Closed, ClosedKind::Exclusion, 1},
                      KindCase{"exclusionMovable",
                               [](WorkingSet& ws) {
                                   // The same exclusion, but the lesson in the way belongs to a
                                   // plan row of class 2 and is single, so the cell only needs one
                                   // move.
                                   ws.exclusions.push_back({1, 2});
                                   const int r = test::AddPlan(ws, 2, 2, 2, kEveryWeek, {0, 5, 0});
                                   PlaceHandLesson(ws, r, 2, 3);
                                   return std::pair{2, 3};
                               },
                               MapState::AfterMoving, ClosedKind::None, 1},
                      KindCase{"venueFullOffPlan",
                               [](WorkingSet& ws) {
                                   // A venue rule for class 1 meets a lesson off every plan row
                                   // that already uses the venue in that cell.
                                   ws.venueRules.push_back({1, 1, 1, kVenueEveryLesson});
                                   PutLesson(ws, 2, 3, 2, 3, 3, 1, kEveryWeek, 1, 1, 1, PutMode::Single);
                                   return std::pair{2, 3};
                               },
                               MapState::Closed, ClosedKind::Venue, 1}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(LessonMap, TwoPeriodBlockCannotCrossLunch) {
    WorkingSet ws = test::MakeSchool(1, 1, 1, {});
    test::AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 4, 0});
    // A consecutive rule gives class 1's subject 1 blocks of length 2, mapped below as an item of
    // length 2.
    ws.consecutive.push_back({1, 1, 2, 2, "自动"});
    const RankingLookups lookups(ws);
    const LessonMap map = BuildLessonMap(ws, lookups, ScheduleSettings{}, WorkItem{1, 2});
    // Periods 2..5 morning, 6..9 afternoon: a block starting at 5 would end after lunch.
    EXPECT_EQ(map.At(2, 5).state, MapState::Closed);
    EXPECT_EQ(map.At(2, 5).kind, ClosedKind::Block);
    // A block starting at period 4 ends at 5, still before lunch.
    EXPECT_EQ(map.At(2, 4).state, MapState::Free);
}

// ---- Placing after moving the blockers ---------------------------------------------------------

using CellSnapshot = std::vector<std::vector<LessonEntry>>;

// Snapshots every cell of every class, in class, day and period order.
CellSnapshot Snapshot(const WorkingSet& ws) {
    CellSnapshot cells;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                KBCell cell = ws.grid.Cell(d, p, c);
                // Undo puts lessons back at the end of their cells: compare contents, not order.
                std::sort(cell.begin(), cell.end(), [](const LessonEntry& a, const LessonEntry& b) {
                    return std::tie(a.subject, a.teacher, a.weekValidity, a.venue) <
                           std::tie(b.subject, b.teacher, b.weekValidity, b.venue);
                });
                cells.push_back(std::move(cell));
            }
    return cells;
}

// Flattens each row's executed and manual counts, so a refusal or an undo can be checked against
// every counter at once.
std::vector<SegmentCounts> Counts(const WorkingSet& ws) {
    std::vector<SegmentCounts> counts;
    for (const PlanRow& r : ws.plan) {
        counts.push_back(r.executed);
        counts.push_back(r.manual);
    }
    return counts;
}

TEST(LessonMap, MovingBlockersIsAuditCleanAndUndoneInOneStep) {
    int moved = 0, refused = 0;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        WorkingSet ws;
        if (!testing::BuildPlantedSchool(testing::PlantedOptions{seed, 6, 2, 34, 0.2, true, 1}, ws)) continue;
        ws.venues.push_back(VenueRow{1, "实验室", 1, "", std::nullopt, 0});
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
            ws.venueRules.push_back({c, 5, 1, kVenueEveryLesson});
        AutoScheduleOptions o;
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) o.classes.push_back(c);
        o.seed = seed;
        o.keepPartial = true;
        // Odd seeds use the narrower strict settings and even seeds the defaults.
        o.settings = seed % 2 ? StrictSettings() : ScheduleSettings{};
        RunAutoSchedule(ws, o);
        // Free a few lessons so that some rows have one left to place.
        std::mt19937 rng(seed);
        const PeriodRange range = SearchRange(ws.format, kSegMain);
        for (int k = 0; k < 6; ++k)
            DeleteCellLessons(ws, test::Uniform(rng, range.firstDay, range.lastDay),
                              test::Uniform(rng, range.firstPeriod, range.lastPeriod),
                              test::Uniform(rng, 1, static_cast<int>(ws.classes.size())));
        // Deletions only free cells, so a clean run stays clean. Every finding after a move can
        // then be traced to the move.
        ASSERT_TRUE(AuditTimetable(ws).empty()) << "seed " << seed << ": the start must be clean";
        const RankingLookups lookups(ws);
        // At most 12 cells placeable after moving are tried per seed, counted across all rows.
        int tried = 0;
        for (int r = 1; r <= static_cast<int>(ws.plan.size()) && tried < 12; ++r) {
            const PlanRow& row = ws.plan[static_cast<std::size_t>(r - 1)];
            // Only rows with a main-segment lesson still to place can be placed.
            if (row.executed[kSegMain] >= row.planned[kSegMain]) continue;
            const LessonMap map = BuildLessonMap(ws, lookups, o.settings, WorkItem{r, 1});
            for (const MapCell& cell : map.cells) {
                if (cell.state != MapState::AfterMoving) continue;
                ++tried;
                const std::string at = "seed " + std::to_string(seed) + " row " + std::to_string(r) + " at " +
                                       std::to_string(cell.day) + "," + std::to_string(cell.period);
                // Each attempt works on a copy, so every cell is tried against the same starting
                // timetable. The lookups built from ws are reused on the copy.
                WorkingSet work = ws;
                const CellSnapshot before = Snapshot(work);
                const auto countsBefore = Counts(work);
                MovePlacement result =
                    PlaceMovingBlockers(work, lookups, o.settings, r, cell.day, cell.period);
                // A refusal must give a reason and change neither the cells nor any counter.
                if (!result.ok) {
                    ++refused;
                    EXPECT_FALSE(result.reason.empty()) << at;
                    EXPECT_EQ(Snapshot(work), before) << at << ": a refusal changes nothing";
                    EXPECT_EQ(Counts(work), countsBefore) << at;
                    continue;
                }
                ++moved;
                const auto findings = AuditTimetable(work);
                // Each finding is reported on its own, so every breach the move made is shown.
                for (const Finding& f : findings) ADD_FAILURE() << at << ": " << f.Describe();
                // The lesson is where it was asked for, and no blocker stayed where it was.
                const KBCell& target = work.grid.Cell(cell.day, cell.period, map.klass);
                EXPECT_TRUE(std::any_of(target.begin(), target.end(), [&](const LessonEntry& e) {
                    return e.subject == row.subject && e.teacher == row.teacher;
                })) << at;
                // The placed row counts exactly one more main-segment lesson.
                EXPECT_EQ(work.plan[static_cast<std::size_t>(r - 1)].executed[kSegMain],
                          row.executed[kSegMain] + 1)
                    << at;
                // The record lists every moved blocker, and places each of them plus the new
                // lesson. For example, 2 blockers give 2 lessons and 3 placements.
                EXPECT_EQ(result.record.lessons.size(), static_cast<std::size_t>(cell.Moves())) << at;
                EXPECT_EQ(result.record.placed.size(), static_cast<std::size_t>(cell.Moves()) + 1) << at;
                const CellSnapshot after = Snapshot(work);
                UndoStack undo;
                undo.Push(std::move(result.record));
                // A single Undo must bring back every cell and counter, however many lessons
                // moved.
                ASSERT_TRUE(undo.Undo(work));
                EXPECT_EQ(Snapshot(work), before) << at << ": one undo restores every cell";
                EXPECT_EQ(Counts(work), countsBefore) << at;
                // Restore then reapplies the same record. The result must be the state after the
                // move, and it must still pass the audit.
                ASSERT_TRUE(undo.Restore(work));
                EXPECT_EQ(Snapshot(work), after) << at << ": restore applies the move again";
                EXPECT_TRUE(AuditTimetable(work).empty()) << at;
                // This leaves the cell loop, and the row loop's condition ends the seed.
                if (tried >= 12) break;
            }
        }
    }
    EXPECT_GT(moved, 0) << "no move was tried: the fixture shows nothing";
    // Refusals are recorded, not asserted, because how often a blocker has nowhere to go depends
    // on the seed.
    RecordProperty("refused", refused);
}

TEST(LessonMap, MoveRefusesWhenABlockerHasNowhereToGo) {
    // One class, one teacher, two subjects; the teacher's other class fills every other main cell,
    // so the lesson in the way cannot go anywhere else.
    WorkingSet ws = test::MakeSchool(2, 2, 2, {});
    // Row 1 has class 1, subject 1, teacher 1. Row 2 has class 2, subject 2 and the same teacher,
    // each with one main lesson.
    const int mine = test::AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 1, 0});
    const int theirs = test::AddPlan(ws, 2, 2, 1, kEveryWeek, {0, 1, 0});
    // Class 2's lesson sits at Monday, period 3, where teacher 1 is then busy for class 1.
    PlaceHandLesson(ws, theirs, 2, 3);
    // Class 2 is closed everywhere else, so its lesson has no other place.
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p)
            if (!(d == 2 && p == 3)) test::Mark(ws, ws.Class(2).restriction, d, p, kForbidden);
    const RankingLookups lookups(ws);
    const LessonMap map = BuildLessonMap(ws, lookups, ScheduleSettings{}, WorkItem{mine, 1});
    // The map still shows the cell as placeable after moving, since the lesson in the way is a
    // single plan-row lesson. Only the placement finds it has nowhere to go.
    ASSERT_EQ(map.At(2, 3).state, MapState::AfterMoving);
    const CellSnapshot before = Snapshot(ws);
    const MovePlacement result = PlaceMovingBlockers(ws, lookups, ScheduleSettings{}, mine, 2, 3);
    EXPECT_FALSE(result.ok);
    // The reason must contain the "没有别的位置" text.
    EXPECT_NE(result.reason.find("没有别的位置"), std::string::npos) << result.reason;
    EXPECT_EQ(Snapshot(ws), before);
    // Both counters are as before the attempt: row 1 still has nothing placed, and row 2 keeps its
    // one lesson.
    EXPECT_EQ(ws.plan[0].executed[kSegMain], 0);
    EXPECT_EQ(ws.plan[1].executed[kSegMain], 1);
}

}  // namespace
}  // namespace kelvora
