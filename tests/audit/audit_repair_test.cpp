// The seeded runs of the gate's tests with the repair phase that follows a stalled depth-first
// search. A withdrawal must keep every rule; one that leaves a parallel class's lesson out of step
// under strict "课程进度" (the repair withdraws lessons in any order) fails here.
#include <gtest/gtest.h>

#include "audit/seeded_runs.h"
#include "store/store_fixture.h"

namespace kelvora::testing {
namespace {

// 8 blocks of 25 rule schools: 200 runs.
class RepairRuns : public ::testing::TestWithParam<int> {};
TEST_P(RepairRuns, NoResultBreaksARule) { RunBlock(GetParam(), true); }
INSTANTIATE_TEST_SUITE_P(Blocks, RepairRuns, ::testing::Range(0, 8));

class SampleRepairRuns : public StoreFixture, public ::testing::WithParamInterface<bool> {};
TEST_P(SampleRepairRuns, SmallSampleSchoolsStrictAndPartial) { RunSamples(Db(), GetParam(), true); }
INSTANTIATE_TEST_SUITE_P(TightAndNot, SampleRepairRuns, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tight" : "roomy"); });

}  // namespace
}  // namespace kelvora::testing
