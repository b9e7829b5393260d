// The map of where a placed lesson may go (what `kelvora-cli where` and the workspace draw) against
// the audit: on random rule schools with every rule strict, completed by a run and then partly
// turned into hand lessons, every cell the map marks free is a move the audit accepts - the lesson
// taken out and put there brings no breach the timetable did not have. Lessons tied to others
// (combined classes, second teachers, parallel classes) are moved as often as the rest.
#include <gtest/gtest.h>

#include <random>

#include "audit/rule_school.h"
#include "audit/timetable_lab.h"
#include "engine/analysis/lesson_map.h"
#include "engine/audit/audit.h"

namespace kelvora::testing {
namespace {

AuditOptions RunRules() {
    AuditOptions o;
    o.sideBySide = true;
    return o;
}

class MapAgainstAudit : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(MapAgainstAudit, FreeCellsAreMovesTheAuditAccepts) {
    WorkingSet ws = RuleSchool(GetParam());
    const ScheduleSettings strict = StrictSettings();
    RunEveryClass(ws, strict, GetParam(), 0.5);
    // Every 4th lesson by hand: the map judges hand lessons' partners too.
    int n = 0;
    for (const PlacedLesson& x : AutomaticLessons(ws)) {
        if (x.Length() > 1 || ++n % 4 != 0 || x.planRow == 0) continue;
        KBCell cell = ws.grid.Cell(x.day, x.first, x.klass);
        for (LessonEntry& e : cell)
            if (e == x.lesson) e.manual = 1;
        ws.grid.SetCell(x.day, x.first, x.klass, std::move(cell));
        ++ws.plan[static_cast<std::size_t>(x.planRow - 1)].manual[static_cast<std::size_t>(x.segment)];
    }
    const std::vector<Finding> before = AuditTimetable(ws, strict, RunRules());
    ASSERT_TRUE(before.empty()) << Describe(before);
    const std::vector<PlacedLesson> lessons = AutomaticLessons(ws);
    ASSERT_FALSE(lessons.empty());
    std::mt19937 rng(GetParam() * 2654435761u);
    int compared = 0;
    std::vector<std::string> failures;
    for (int pick = 0; pick < 25; ++pick) {
        const PlacedLesson& x =
            lessons[std::uniform_int_distribution<std::size_t>(0, lessons.size() - 1)(rng)];
        // The map of a cell is the map of its first lesson: cells of one lesson only.
        if (x.planRow == 0 || ws.grid.Cell(x.day, x.first, x.klass).size() != 1) continue;
        const auto map = BuildLessonMapOfPlaced(ws, strict, x.klass, x.day, x.first);
        if (!map) continue;
        for (const MapCell& cell : map->cells) {
            if (cell.state != MapState::Free || (cell.day == x.day && cell.period == x.first)) continue;
            WorkingSet moved = ws;
            TakeOutLesson(moved, x);
            PutLessonAt(moved, x, cell.day, cell.period);
            ++compared;
            const auto fresh = NewFindings(before, AuditTimetable(moved, strict, RunRules()));
            if (!fresh.empty())
                failures.push_back("class " + std::to_string(x.klass) + " subject " +
                                   std::to_string(x.lesson.subject) + " from day " + std::to_string(x.day) +
                                   " period " + std::to_string(x.first) + " to day " +
                                   std::to_string(cell.day) + " period " + std::to_string(cell.period) +
                                   ":\n" + Describe(fresh));
        }
    }
    EXPECT_GT(compared, 0);
    for (std::size_t i = 0; i < failures.size() && i < 3; ++i) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << compared << " free cells break a rule";
}

INSTANTIATE_TEST_SUITE_P(Seeds, MapAgainstAudit, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace kelvora::testing
