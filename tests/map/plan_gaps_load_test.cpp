// The lists behind the unplaced-lessons window and the load charts, against counts taken
// directly from the plan and the cells.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "engine/analysis/lesson_load.h"
#include "engine/rules/primitives.h"
#include "engine/random_school.h"
#include "engine/school_builder.h"
#include "engine/analysis/unplaced_lessons.h"

namespace kelvora {
namespace {

// Runs over 30 random schools, checking that FindPlanGaps reports each plan row and segment that
// falls short exactly once, and that each gap's cell counts add up to the whole segment.
TEST(PlanGaps, EveryShortRowAndSegmentOnceWithReasonsThatAddUp) {
    // Fixed seeds make every school reproducible, and each failure message carries the seed.
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        const WorkingSet ws = test::RandomSchool(rng, true);
        ScheduleSettings strict;
        // Chained assignment sets all three settings to 1 before the gaps are searched.
        strict.subjectProgress = strict.teacherCrossGrade = strict.teacherCrossSubject = 1;
        // The third argument true asks for reasons; the same call with false is compared at the
        // end of the loop.
        const std::vector<PlanGap> gaps = FindPlanGaps(ws, strict, true);
        std::size_t expected = 0;
        // Each row adds one per segment whose executed count is below its planned count, because a
        // bool adds as 0 or 1. For example, planned {2,1,0} against executed {2,0,0} adds 1.
        for (const PlanRow& r : ws.plan)
            for (int s = 0; s < 3; ++s) expected += r.executed[s] < r.planned[s];
        ASSERT_EQ(gaps.size(), expected) << "seed " << seed;
        int segmentPeriods[3] = {0, 0, 0};
        // Each period adds one to its segment's tally, so a segment's cells over the week are its
        // period count times DayCount. SegmentOf must return 0 to 2, or the array overflows.
        for (int p = 1; p <= ws.format.PeriodCount(); ++p) ++segmentPeriods[ws.format.SegmentOf(p)];
        for (const PlanGap& g : gaps) {
            // planRow is 1-based, hence the minus one.
            const PlanRow& r = ws.plan[static_cast<std::size_t>(g.planRow - 1)];
            const auto s = static_cast<std::size_t>(g.segment);
            EXPECT_EQ(g.missing, r.planned[s] - r.executed[s]);
            int closed = 0;
            // closedBy pairs a rule with the number of cells it closes. Rule::Ok or a zero count
            // would be a reason that closes nothing.
            for (const auto& [rule, count] : g.closedBy) {
                EXPECT_NE(rule, Rule::Ok);
                EXPECT_GT(count, 0);
                closed += count;
            }
            // Every cell of the segment is counted once: free, after moving, or closed by a rule.
            EXPECT_EQ(g.free + g.afterMoving + closed, segmentPeriods[s] * ws.format.DayCount())
                << "seed " << seed << " row " << g.planRow << " segment " << g.segment;
            // The comparator is strictly greater, so the rules must run from most cells closed to
            // fewest, and ties may come in any order.
            EXPECT_TRUE(std::is_sorted(g.closedBy.begin(), g.closedBy.end(),
                                       [](const auto& a, const auto& b) { return a.second > b.second; }));
            // Every gap, even one whose whole segment is free, must yield some reason text.
            EXPECT_FALSE(PlanGapReason(g).empty());
        }
        // Without reasons the same gaps, cheaply.
        const std::vector<PlanGap> bare = FindPlanGaps(ws, strict, false);
        // The run without reasons must find the same gaps in the same order, which is checked
        // pairwise by index.
        ASSERT_EQ(bare.size(), gaps.size());
        for (std::size_t i = 0; i < bare.size(); ++i) {
            EXPECT_EQ(bare[i].planRow, gaps[i].planRow);
            EXPECT_EQ(bare[i].segment, gaps[i].segment);
            // Without reasons, free and afterMoving are not filled in, so they must sum to zero.
            EXPECT_EQ(bare[i].free + bare[i].afterMoving, 0);
        }
    }
}

// Lessons per day: a teacher's periods with at least one entry anywhere; a class's periods with a
// lesson, and per subject the periods that hold it (odd and even lessons of one subject in one cell
// count once).
TEST(LessonLoad, CountsEqualADirectWalkOverTheCells) {
    // Walks every day, teacher and class of 30 random schools and recounts lessons straight from
    // the grid.
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        const WorkingSet ws = test::RandomSchool(rng, true);
        // Both lists are indexed by id minus one, so their sizes must match the teacher and class
        // counts.
        const auto teachers = TeacherLoads(ws);
        const auto classes = ClassLoads(ws);
        ASSERT_EQ(teachers.size(), ws.teachers.size());
        ASSERT_EQ(classes.size(), ws.classes.size());
        // Days are numbered from 2 to LastDay, so d - 2 indexes perDay. Day 2 is index 0.
        for (int d = 2; d <= ws.format.LastDay(); ++d) {
            const auto di = static_cast<std::size_t>(d - 2);
            for (int t = 1; t <= static_cast<int>(ws.teachers.size()); ++t) {
                int periods = 0;
                for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                    bool busy = false;
                    // A teacher counts as busy in a period when any class's cell holds a real
                    // lesson (subject > 0) of theirs. Two classes in one period still count as one
                    // period.
                    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
                        for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                            busy |= e.subject > 0 && e.teacher == t;
                    periods += busy;
                }
                EXPECT_EQ(teachers[static_cast<std::size_t>(t - 1)].perDay[di], periods)
                    << "seed " << seed << " teacher " << t << " day " << d;
            }
            for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) {
                const DayLoad& load = classes[static_cast<std::size_t>(c - 1)];
                int periods = 0;
                // Maps each subject to the periods it occupies this day, as a sorted map so it can
                // be compared with load.subjects.
                std::map<int, int> perSubject;
                for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                    // A set per cell counts a subject once per period, even when one cell holds
                    // two entries of it.
                    std::set<int> subjects;
                    for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                        if (e.subject > 0) subjects.insert(e.subject);
                    periods += !subjects.empty();
                    for (int s : subjects) ++perSubject[s];
                }
                EXPECT_EQ(load.perDay[di], periods) << "seed " << seed << " class " << c << " day " << d;
                // Equal sizes plus equal counts per subject mean the two maps hold the same
                // subjects.
                ASSERT_EQ(load.subjects[di].size(), perSubject.size());
                for (const auto& [subject, count] : load.subjects[di]) EXPECT_EQ(perSubject[subject], count);
                // most is the largest number of periods any one subject takes this day.
                int most = 0;
                for (const auto& [subject, count] : perSubject) most = std::max(most, count);
                const auto over = DaysWithSubjectOver(load, 1);
                // Day d must appear exactly once in DaysWithSubjectOver(load, 1) when some subject
                // fills two or more periods that day, and not at all otherwise.
                EXPECT_EQ(std::count(over.begin(), over.end(), d), most > 1 ? 1 : 0);
            }
        }
    }
}

TEST(LessonLoad, DaysOverTheMaximum) {
    DayLoad load;
    // Five days, indexed 0 to 4.
    load.perDay = {4, 5, 0, 6, 4};
    // Indexes 1 (value 5) and 3 (value 6) exceed 4, and they come back as day numbers 3 and 5,
    // since days start at 2.
    EXPECT_EQ(DaysOver(load, 4), (std::vector<int>{3, 5}));
    // No day exceeds 6, because the comparison is strictly greater.
    EXPECT_EQ(DaysOver(load, 6), std::vector<int>{});
    // 4 + 5 + 0 + 6 + 4 = 19.
    EXPECT_EQ(load.Total(), 19);
    // Peak is the largest single day, 6.
    EXPECT_EQ(load.Peak(), 6);
}

}  // namespace
}  // namespace kelvora
