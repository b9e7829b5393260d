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
        PinCase{"small_seed1", SampleSize::Small, false, false, 1, "8b542899c8e1e143", 197, 0},
        PinCase{"small_seed2", SampleSize::Small, false, false, 2, "f265e2277abc3a73", 197, 0},
        PinCase{"small_seed3", SampleSize::Small, false, false, 3, "ad9fe3c6a4a0d75b", 197, 0},
        PinCase{"medium_seed1", SampleSize::Medium, false, false, 1, "458e749806cef91b", 1191, 0},
        PinCase{"medium_seed2", SampleSize::Medium, false, false, 2, "3c8917a92109507b", 1427, 118},
        PinCase{"medium_seed3", SampleSize::Medium, false, false, 3, "56768526ccdf75c3", 1211, 10},
        PinCase{"large_seed1", SampleSize::Large, false, false, 1, "3dafb5da91ffc1b3", 2986, 2},
        PinCase{"large_seed2", SampleSize::Large, false, false, 2, "9b1e02029294678b", 2982, 0},
        PinCase{"large_seed3", SampleSize::Large, false, false, 3, "fab6bafcf3b26e2b", 2988, 3},
        PinCase{"large_tight_seed1", SampleSize::Large, true, false, 1, "1596b75c0bf7a02b", 5482, 379},
        PinCase{"large_tight_seed2", SampleSize::Large, true, false, 2, "0de33aa54c2b2c2b", 6043, 493},
        PinCase{"large_tight_seed3", SampleSize::Large, true, false, 3, "6a6a3060d7cf0c83", 6770, 809},
        PinCase{"small_tight_strict_seed1", SampleSize::Small, true, true, 1, "f51908ebeab3f01b", 2362, 269},
        PinCase{"small_tight_strict_seed2", SampleSize::Small, true, true, 2, "ece476ae41749063", 2171, 253},
        PinCase{"medium_strict_seed1", SampleSize::Medium, false, true, 1, "7d4d132df52b794b", 7601, 250}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::testing
