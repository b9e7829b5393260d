// The indexed checks against the reference checks on random timetables: same verdict every time.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/rules/checks.h"
#include "engine/random_school.h"
#include "engine/reference_checks.h"
#include "engine/verdict_print.h"

namespace kelvora {
namespace {

using test::Chance;
using test::Dump;
using test::Uniform;

// Each of the 60 seeded schools gets this many random queries. Every query compares four checks,
// and every fourth query also compares a swap check.
constexpr int kQueriesPerSchool = 400;

// Builds the group argument for occupancy checks. With no combined entries, or in 30% of draws, it
// returns an empty string or "none" with equal odds; otherwise it returns the group of a combined
// entry chosen uniformly by index 0 to size-1.
std::string RandomGroup(std::mt19937& rng, const WorkingSet& ws) {
    if (ws.combined.empty() || Chance(rng, 0.3)) return Chance(rng, 0.5) ? "" : "none";
    return ws.combined[static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(ws.combined.size()) - 1))]
        .group;
}

class DifferentialTest : public ::testing::TestWithParam<int> {};

TEST_P(DifferentialTest, IndexedChecksAgreeWithReference) {
    // Seeding from the test parameter makes a failure reproducible, and the seed is printed in
    // every failure message.
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    WorkingSet ws = test::RandomSchool(rng);
    test::MutateRandomly(ws, rng, 60);
    // The school is mutated before querying, so the index must already match the cells; otherwise
    // a disagreement could come from a stale index rather than from the checks.
    ASSERT_TRUE(ws.grid.IndexConsistent()) << Dump(ws);

    const int lastDay = ws.format.LastDay();
    const int periods = ws.format.PeriodCount();
    const int teachers = static_cast<int>(ws.teachers.size());
    for (int i = 0; i < kQueriesPerSchool; ++i) {
        // Days are drawn from 2 up, as Monday is day 2 in the hand-edit tests. The first period is
        // capped so the block fits: with 8 periods and length 3 it runs 1 to 6, so the block ends
        // by period 8.
        const int day = Uniform(rng, 2, lastDay);
        const int length = Uniform(rng, 1, 3);
        const int period = Uniform(rng, 1, periods - length + 1);
        const int klass = Uniform(rng, 1, static_cast<int>(ws.classes.size()));
        const int subject = Uniform(rng, 1, static_cast<int>(ws.subjects.size()));
        // A zero teacher (20% of queries) and a zero venue (40%) are drawn on purpose, so both
        // versions are also compared on the zero ids.
        const int teacher = Chance(rng, 0.2) ? 0 : Uniform(rng, 1, teachers);
        const int venue = Chance(rng, 0.4) ? 0 : Uniform(rng, 1, static_cast<int>(ws.venues.size()));
        const int week = Uniform(rng, 0, 2);
        const bool skip = Chance(rng, 0.2);
        const std::string group = RandomGroup(rng, ws);
        // The query is written out once, so every assertion below can report the full input next
        // to the dumped school.
        std::ostringstream q;
        q << "seed " << GetParam() << " query " << i << ": day " << day << " period " << period << " length "
          << length << " class " << klass << " subject " << subject << " teacher " << teacher << " venue "
          << venue << " weeks " << week << " skip " << skip << " group '" << group << "'\n";

        // ASSERT stops at the first disagreement, so the dump shows the school exactly as the
        // failing query saw it.
        ASSERT_EQ(CheckRestrictions(ws, day, period, length, venue, teacher, subject, klass),
                  reference::CheckRestrictions(ws, day, period, length, venue, teacher, subject, klass))
            << "CheckRestrictions " << q.str() << Dump(ws);
        ASSERT_EQ(CheckOccupancy(ws, day, period, length, klass, subject, teacher, venue, week, skip, group),
                  reference::CheckOccupancy(ws, day, period, length, klass, subject, teacher, venue, week,
                                            skip, group))
            << "CheckOccupancy " << q.str() << Dump(ws);

        // The segment of the drawn period supplies the range for the venue adjustment and for the
        // swap below.
        const SegmentInfo seg = SegmentOfPeriod(ws, period);
        const int mode = Uniform(rng, 0, 2);
        // Venue adjustment always gets a nonzero venue: a zero draw is replaced by venue 1.
        const int adjustVenue = venue == 0 ? 1 : venue;
        ASSERT_EQ(CheckVenueAdjustment(ws, day, period, klass, subject, teacher, adjustVenue, week, mode,
                                       seg.range),
                  reference::CheckVenueAdjustment(ws, day, period, klass, subject, teacher, adjustVenue, week,
                                                  mode, seg.range))
            << "CheckVenueAdjustment mode " << mode << " " << q.str() << Dump(ws);

        const int planRow = Uniform(rng, 1, static_cast<int>(ws.plan.size()));
        ASSERT_EQ(JudgePlacement(ws, planRow, day, period),
                  reference::JudgePlacement(ws, planRow, day, period))
            << "JudgePlacement plan row " << planRow << " " << q.str() << Dump(ws);

        // Every fourth query (i = 0, 4, 8, ...), 100 of the 400, also checks a swap to a random
        // day at a period inside the same segment.
        if (i % 4 == 0) {
            const int dayB = Uniform(rng, 2, lastDay);
            const int periodB = Uniform(rng, seg.range.firstPeriod, seg.range.lastPeriod);
            // CheckSwap must leave the grid as it was. Comparing against this copy proves that,
            // and the reference version then runs on the same grid.
            const KBGrid before = ws.grid;
            const int got = CheckSwap(ws, klass, day, period, dayB, periodB, seg.range).code;
            ASSERT_TRUE(ws.grid == before);
            const int want = reference::CheckSwap(ws, klass, day, period, dayB, periodB, seg.range).code;
            ASSERT_EQ(got, want) << "CheckSwap to day " << dayB << " period " << periodB << " " << q.str()
                                 << Dump(ws);
        }
    }
    // After all queries the index must still match the cells, so none of the checks disturbed it.
    EXPECT_TRUE(ws.grid.IndexConsistent());
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialTest, ::testing::Range(1, 61));

}  // namespace
}  // namespace kelvora
