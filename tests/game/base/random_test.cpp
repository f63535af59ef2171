/*
 * Pins down the random generator, whose state is a global stack of seeds: the top seed drives
 * randomNext, and popping resumes the sequence below. Each test calls randomReset first because
 * that stack outlives a test.
 */
#include "game/base/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Random, SeedOneGivesKnownFirstValue)
{
    randomReset();
    randomSetSeed(1);
    EXPECT_EQ(randomNext(), 16838);
    EXPECT_EQ(randomNext(), 5758);
    EXPECT_EQ(randomNext(), 10113);
}

TEST(Random, PushedSequenceReturnsToMainSequence)
{
    randomReset();
    randomSetSeed(42);
    randomNext();
    const uint32_t before = randomGetSeed();
    std::vector<int> expected;
    randomPushSeed(before);  // a copy of the main state: the main sequence's next values
    for (int i = 0; i < 4; ++i) {
        expected.push_back(randomNext());
    }
    randomPopSeed();
    // Ten draws from a different seed must leave the main state alone, so the values in expected
    // still come next.
    randomPushSeed(777);
    for (int i = 0; i < 10; ++i) {
        randomNext();
    }
    randomPopSeed();
    EXPECT_EQ(randomGetSeed(), before);
    for (int v : expected) {
        EXPECT_EQ(randomNext(), v);
    }
}

TEST(Random, StackLimits)
{
    randomReset();
    testing::internal::CaptureStdout();
    EXPECT_EQ(randomPopSeed(), 0u);
    // Seeds 100 to 114 fill the 15 levels above the base one. The refused push of 999 leaves 114
    // on top.
    for (int i = 0; i < 15; ++i) {
        randomPushSeed(i + 100);
    }
    randomPushSeed(999);  // the 16th level is the last
    EXPECT_EQ(randomGetSeed(), 114u);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Warning:  Seed stack underflow.\nWarning:  Seed stack overflow.\n");
    randomReset();
}

// The limit itself is excluded, so rounding must not bring a result up to 2.5.
TEST(Random, FloatStaysBelowLimit)
{
    randomReset();
    randomSetSeed(3);
    for (int i = 0; i < 1000; ++i) {
        const float f = randomFloat(2.5f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 2.5f);
    }
}

}  // namespace
