/*
 * SeenMids tells new message ids from repeats: insert returns true only for an id it does not
 * hold, and when a 2001st id arrives it drops the oldest 1001, so the size falls back to 1000. The
 * tests check that cut, that memory stays fixed over 100,000 ids, and that ids longer than
 * kMaxMidLength are refused.
 */
#include "link/seenmids.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

std::string mid(std::size_t k)
{
    // Longer than any small-string buffer, as the bus's own ids are.
    return "m" + std::to_string(k) + "-0123456789abcdefghij";
}

TEST(SeenMids, AboveTwoThousandKeepsTheNewestThousand)
{
    SeenMids seen;
    // keepAtMost is 2000 here, as the size check shows, so this loop fills the set just to its
    // limit with no cut.
    for (std::size_t k = 0; k < SeenMids::keepAtMost; ++k) {
        ASSERT_TRUE(seen.insert(mid(k)));
    }
    EXPECT_EQ(seen.size(), 2000U);
    EXPECT_TRUE(seen.contains(mid(0)));
    EXPECT_FALSE(seen.insert(mid(1999))) << "an id already there";

    ASSERT_TRUE(seen.insert(mid(2000)));
    EXPECT_EQ(seen.size(), 1000U);
    EXPECT_FALSE(seen.contains(mid(0)));
    EXPECT_FALSE(seen.contains(mid(1000))) << "the oldest 1001 of 2001 go";
    EXPECT_TRUE(seen.contains(mid(1001)));
    EXPECT_TRUE(seen.contains(mid(2000)));
    EXPECT_TRUE(seen.insert(mid(0))) << "a forgotten id counts as new again";
}

TEST(SeenMids, HoldsTheSameMemoryHoweverManyIdsPass)
{
    SeenMids seen;
    const std::size_t bytes = seen.memoryBytes();
    for (std::size_t k = 0; k < 100'000; ++k) {
        ASSERT_TRUE(seen.insert(mid(k)));
        ASSERT_LE(seen.size(), SeenMids::keepAtMost);
    }
    EXPECT_EQ(seen.memoryBytes(), bytes);
    // A cut at the 2001st, then one every 1001: the last left 99,097 back to 98,098.
    EXPECT_EQ(seen.size(), 1902U);
    EXPECT_TRUE(seen.contains(mid(98'098)));
    EXPECT_FALSE(seen.contains(mid(98'097)));
}

TEST(SeenMids, RefusesIdsTooLongToKeep)
{
    SeenMids seen;
    const std::string longest(kMaxMidLength, 'a');
    EXPECT_TRUE(seen.insert(longest));
    EXPECT_FALSE(seen.insert(longest + "a"));
    EXPECT_FALSE(seen.contains(longest + "a"));
    // The empty id is held like any other, so the count is the longest id plus the empty one.
    EXPECT_TRUE(seen.insert("")) << "an empty id is an id";
    EXPECT_EQ(seen.size(), 2U);
}

} // namespace
} // namespace tellwave
