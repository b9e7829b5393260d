// The automatic run gives the same timetable for the same seed: the search's data structures may
// change for speed, the lessons it places may not. Each case creates a sample school, runs the
// schedule as kelvora-cli does (every class, grade by grade, through the audit gate) and compares a
// digest of the resulting lessons, and the run's step and backtrack counts, with the values
// recorded before the search was reworked. The sample generator and the search both feed the
// digest: a deliberate change of either must record new values here (the failure prints them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/search/auto_schedule.h"
#include "services/projects/sample_school.h"
#include "services/scheduling/audit_gate.h"
#include "services/scheduling/schedule_request.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

namespace kelvora::testing {
namespace {

using projects::SampleSize;

struct PinCase {
    const char* name;
    SampleSize size;
    bool tight;
    bool strict;  // every setting of the run at its strict value, partial results kept
    std::uint32_t seed;
    const char* digest;  // of every lesson entry after the run, 16 hex digits
    std::uint64_t steps;
    std::uint64_t backtracks;
};
void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

// FNV-1a over every cell in class, day, period order and every field of its entries; an empty
// cell still moves the hash, so a lesson moved to another cell changes it.
std::string LessonsDigest(const KBGrid& grid) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int v) {
        for (int i = 0; i < 4; ++i) {
            h ^= static_cast<std::uint8_t>(static_cast<unsigned>(v) >> (8 * i));
            h *= 1099511628211ull;
        }
    };
    for (int c = 1; c <= grid.Classes(); ++c)
        for (int d = 2; d <= grid.Days() + 1; ++d)
            for (int p = 1; p <= grid.Periods(); ++p) {
                mix(-1);
                for (const LessonEntry& e : grid.Cell(d, p, c))
                    for (int v :
                         {e.subject, e.teacher, e.venue, e.weekValidity, e.manual, e.blockLength, e.blockPos})
                        mix(v);
            }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

class SameTimetable : public StoreFixture, public ::testing::WithParamInterface<PinCase> {};

TEST_P(SameTimetable, SameSeedGivesTheRecordedTimetable) {
    const PinCase& c = GetParam();
    QString error;
    const auto summary = projects::CreateSampleSchool(Db(), {c.size, c.seed, QString(), c.tight}, &error);
    ASSERT_TRUE(summary.has_value()) << error.toStdString();
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), summary->kbid, ws), QString());

    AutoScheduleOptions options;
    const auto rows = autopk::ClassRows(ws, autopk::ClassNamesByGrade(ws));
    ASSERT_TRUE(rows.has_value());
    options.classes = *rows;
    options.seed = c.seed;
    if (c.strict) {
        for (int* v : options.settings.Values()) *v = 1;
        options.keepPartial = true;
    }
    const AutoScheduleResult result = autopk::RunAuditedSchedule(ws, options);

    const std::string digest = LessonsDigest(ws.grid);
    EXPECT_EQ(digest, c.digest) << "placed " << result.placedTotal << ", steps " << result.steps
                                << ", backtracks " << result.backtracks;
    EXPECT_EQ(result.steps, c.steps);
    EXPECT_EQ(result.backtracks, c.backtracks);
}

// Sample schools of every size and the tight one, three seeds each, with the default settings; the
// smaller ones again with every setting strict (where runs may end partial).
INSTANTIATE_TEST_SUITE_P(
    SampleSchools, SameTimetable,
    ::testing::Values(
        PinCase{"small_seed1", SampleSize::Small, false, false, 1, "262935fde901ce53", 197, 0},
        PinCase{"small_seed2", SampleSize::Small, false, false, 2, "480309da3768ab4b", 197, 0},
        PinCase{"small_seed3", SampleSize::Small, false, false, 3, "c38f471903c51743", 197, 0},
        PinCase{"medium_seed1", SampleSize::Medium, false, false, 1, "3d2b2ca10887259b", 1191, 0},
        PinCase{"medium_seed2", SampleSize::Medium, false, false, 2, "21a4e6912c5f9f13", 1399, 104},
        PinCase{"medium_seed3", SampleSize::Medium, false, false, 3, "35eb7cbab3cd9d7b", 1435, 122},
        PinCase{"large_seed1", SampleSize::Large, false, false, 1, "3720b9db58ddf02b", 3002, 10},
        PinCase{"large_seed2", SampleSize::Large, false, false, 2, "e59180bde1056713", 2982, 0},
        PinCase{"large_seed3", SampleSize::Large, false, false, 3, "441e4f64f4560afb", 2992, 5},
        PinCase{"large_tight_seed1", SampleSize::Large, true, false, 1, "76f10dd3f4487cdb", 6266, 602},
        PinCase{"large_tight_seed2", SampleSize::Large, true, false, 2, "390810a82405ba93", 5632, 480},
        PinCase{"large_tight_seed3", SampleSize::Large, true, false, 3, "29a1b020d3c25bd3", 5758, 547},
        PinCase{"small_tight_strict_seed1", SampleSize::Small, true, true, 1, "78629d7be81f8ceb", 831, 297},
        PinCase{"small_tight_strict_seed2", SampleSize::Small, true, true, 2, "6a25f0c017b399b3", 2227, 250},
        PinCase{"medium_strict_seed1", SampleSize::Medium, false, true, 1, "dfe2ee1e8a838683", 1913, 250}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::testing
