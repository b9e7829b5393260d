// The one judgement of a position: the candidate builder's verdict and the blockers the repair
// phase and the explanations use must agree, and taking out the named blockers must open the
// position.

#include <gtest/gtest.h>

#include "autopk/planted_school.h"
#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/judgement.h"

namespace kelvora {
namespace {

using testing::BuildPlantedSchool;
using testing::PlantedOptions;

// Timetables of planted schools with venues (every-lesson and odd/even use) and exclusions added,
// filled by the automatic run as far as it goes; then every plan row's next lesson is judged at
// every position of the main segment.
TEST(Judgement, BlockersAgreeWithTheVerdictAndTheirRemovalOpensThePosition) {
    int judged = 0, blocked = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        WorkingSet ws;
        if (!BuildPlantedSchool(PlantedOptions{seed, 6, 2, 34, 0.2, true, 2}, ws)) continue;
        ws.venues.push_back(VenueRow{1, "实验室", 1, "", std::nullopt, 0});
        ws.venues.push_back(VenueRow{2, "操场", 2, "", std::nullopt, 0});
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) {
            ws.venueRules.push_back({c, 4, 1 + c % 2, c % 3});
            ws.venueRules.push_back({c, 5, 2, kVenueEveryLesson});
        }
        ws.exclusions.push_back({1, 2});
        ws.exclusions.push_back({3, 3});
        AutoScheduleOptions o;
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) o.classes.push_back(c);
        o.seed = seed;
        o.keepPartial = true;
        o.settings.teacherCrossSubject = seed % 2;  // the strict day rule in half of the schools
        RunAutoSchedule(ws, o);
        const RankingLookups lookups(ws);
        const PeriodRange range = SearchRange(ws.format, kSegMain);
        for (int row = 1; row <= static_cast<int>(ws.plan.size()); ++row) {
            const ItemJudge judge(ws, lookups, o.settings, WorkItem{row, 1}, kSegMain);
            for (int d = range.firstDay; d <= range.lastDay; ++d)
                for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
                    ++judged;
                    std::vector<BlockingLesson> blockers;
                    const Rule verdict = judge.Judge(d, p);
                    const Rule collected = judge.Collect(d, p, blockers);
                    ASSERT_EQ(verdict == Rule::Ok, collected == Rule::Ok)
                        << "seed " << seed << " row " << row << " at " << d << "," << p;
                    if (collected == Rule::Ok || RuleIsFixed(collected)) {
                        EXPECT_TRUE(blockers.empty());
                        continue;
                    }
                    ASSERT_FALSE(blockers.empty()) << RuleText(collected);
                    if (RuleIsFixed(verdict)) continue;  // a fixed rule stays whatever is taken out
                    ++blocked;
                    WorkingSet freed = ws;
                    const PlanRow& item = ws.plan[static_cast<std::size_t>(row - 1)];
                    bool renumbered = false;  // a lesson of the item's own class and subject went
                    for (const BlockingLesson& b : blockers) {
                        TakeOutLesson(freed, b.day, b.period, b.klass, b.lesson.subject, b.lesson.teacher);
                        const VenueLookup rule = FindVenueRule(freed, b.klass, b.lesson.subject);
                        if (rule.Alternating())
                            RenumberVenueUse(freed, b.klass, b.lesson.subject, rule.use, range, rule.venue);
                        renumbered |= b.klass == item.klass && b.lesson.subject == item.subject;
                    }
                    const RankingLookups freedLookups(freed);
                    const ItemJudge again(freed, freedLookups, o.settings, WorkItem{row, 1}, kSegMain);
                    const Rule after = again.Judge(d, p);
                    // Odd/even venue use numbers the class's lessons of the subject: taking one of
                    // them out moves the venue to other lessons, which may meet other classes.
                    if (renumbered && after == Rule::VenueAdjustConflict) continue;
                    EXPECT_TRUE(after == Rule::Ok || RuleIsFixed(after))
                        << "seed " << seed << " row " << row << " at " << d << "," << p << ": "
                        << RuleText(collected) << " -> " << RuleText(after);
                }
        }
    }
    EXPECT_GT(judged, 5000);
    EXPECT_GT(blocked, 1000);
}

}  // namespace
}  // namespace kelvora
