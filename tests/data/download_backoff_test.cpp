/*
 * Checks the wait after failed downloads: its length for a given number of failures, and that each
 * sector has its own count. The time is passed in, so no test has to sleep.
 */
#include "data/download_backoff.h"

#include <gtest/gtest.h>

namespace planet {
namespace {

TEST(DownloadBackoff, TheWaitDoublesFromOneSecondUpToAMinute) {
    // Doubling gives 32 after six failures; the seventh would give 64 and is capped at 60. The
    // huge count must reach the cap without overflowing.
    const std::pair<int, double> cases[] = {{0, 0.0},  {1, 1.0},  {2, 2.0},   {3, 4.0},       {6, 32.0},
                                            {7, 60.0}, {8, 60.0}, {40, 60.0}, {1 << 30, 60.0}};
    for (const auto& [failures, delay] : cases) {
        EXPECT_DOUBLE_EQ(DownloadBackoff::Delay(failures), delay) << failures;
    }
}

TEST(DownloadBackoff, EachSectorWaitsOnItsOwnAndASuccessForgetsIt) {
    DownloadBackoff backoff;
    const SectorKey a{2, 5, 17, 9};
    const SectorKey b{2, 5, 9, 17};  // column and row swapped: another sector
    EXPECT_TRUE(backoff.Due(a, 100.0));
    backoff.Failed(a, 100.0);
    // The second failure waits 2 seconds from its own time: 101 + 2 = 103.
    backoff.Failed(a, 101.0);
    EXPECT_EQ(backoff.Failures(a), 2);
    EXPECT_FALSE(backoff.Due(a, 102.9));
    EXPECT_TRUE(backoff.Due(a, 103.0));
    EXPECT_TRUE(backoff.Due(b, 101.0));
    EXPECT_EQ(backoff.Failures(b), 0);
    EXPECT_TRUE(backoff.Due(SectorKey{3, 5, 17, 9}, 101.0));
    EXPECT_TRUE(backoff.Due(SectorKey{2, 6, 17, 9}, 101.0));
    backoff.Succeeded(a);
    EXPECT_EQ(backoff.Failures(a), 0);
    // Before 103, so the success has dropped the pending wait as well as the count.
    EXPECT_TRUE(backoff.Due(a, 101.5));
}

}  // namespace
}  // namespace planet
