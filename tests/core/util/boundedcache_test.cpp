/*
 * Exercises BoundedCache, which holds at most the capacity given to its constructor. Inserting
 * past that limit evicts older entries, find returns a pointer or nullptr, and an entry that is
 * looked up counts as in use, so it outlives entries that are not.
 */
#include "util/boundedcache.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

TEST(BoundedCache, KeepsAtMostItsCapacity)
{
    BoundedCache<int, int> cache(100);
    for (int i = 0; i < 10'000; ++i) {
        cache.insert(i, i * 2);
        ASSERT_LE(cache.size(), 100U);
    }
    // The newest entries are all there; the oldest are gone.
    for (int i = 9'950; i < 10'000; ++i) {
        ASSERT_NE(cache.find(i), nullptr);
        EXPECT_EQ(*cache.find(i), i * 2);
    }
    EXPECT_EQ(cache.find(0), nullptr);
}

TEST(BoundedCache, AnEntryInUseOutlivesTheOnesThatAreNot)
{
    BoundedCache<std::string, bool> cache(4);
    cache.insert("kept", true);
    for (int i = 0; i < 50; ++i) {
        cache.insert("word" + std::to_string(i), false);
        // The find on "kept" in every round is what keeps it in use. With capacity 4, word0 is
        // evicted while kept survives all 50 inserts.
        ASSERT_NE(cache.find("kept"), nullptr) << i;
        EXPECT_TRUE(*cache.find("kept"));
    }
    EXPECT_EQ(cache.find("word0"), nullptr);
}

TEST(BoundedCache, InsertReplacesAndClearForgets)
{
    BoundedCache<std::string, int> cache(10);
    cache.insert("a", 1);
    cache.insert("a", 2);
    EXPECT_EQ(cache.size(), 1U);
    EXPECT_EQ(*cache.find("a"), 2);
    cache.clear();
    EXPECT_EQ(cache.find("a"), nullptr);
    EXPECT_EQ(cache.size(), 0U);
}

} // namespace
} // namespace tellwave
