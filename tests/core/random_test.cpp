// The shared random generator: the classic sequence for fixed seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/random.h"

namespace scrivan {
namespace {

std::vector<int> firstValues(unsigned seed, int count) {
    // Seeding anew on each call makes the result independent of numbers drawn earlier.
    seedRandom(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(nextRandom());
    return values;
}

TEST(Random, FixedSeedsGiveTheClassicSequence) {
    // From seed 1 the state becomes 214013 + 2531011 = 2745024, and dividing by 65536 gives the
    // first value, 41.
    EXPECT_EQ(firstValues(1, 5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    EXPECT_EQ(firstValues(0, 2), (std::vector<int>{38, 7719}));
    EXPECT_EQ(firstValues(1, 5), firstValues(1, 5));
}

TEST(Random, StateWrapsAndResultsStayInRange) {
    seedRandom(0xFFFFFFFFu);
    EXPECT_EQ(nextRandom(), 35);  // (0xFFFFFFFF * 214013 + 2531011) mod 2^32 = 0x00235AC6
    int low = RandomMax;
    int high = 0;
    // The seed is fixed, so these draws are the same on every run, and reaching both ends isn't a
    // matter of luck.
    for (int i = 0; i < 100000; ++i) {
        int v = nextRandom();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, RandomMax);
}

}  // namespace
}  // namespace scrivan
