/*
 * Checks two helpers from the system clock header. newId must return distinct version-4 UUIDs in
 * lower-case hex. localUtcOffsetMs must follow the TZ environment variable for a given instant in
 * milliseconds.
 */
#include "system/systemclock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>

namespace tellwave {
namespace {

TEST(SystemClock, NewIdsAreDistinctVersionFourUuids)
{
    // The third group must start with the version digit 4 and the fourth with a variant digit 8,
    // 9, a or b.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int k = 0; k < 1000; ++k) {
        const std::string id = newId();
        ASSERT_TRUE(std::regex_match(id, uuid)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000U);
}

TEST(SystemClock, LocalOffsetFollowsTheTimeZone)
{
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TZ", "Europe/London", 1);
    ::tzset();
    EXPECT_EQ(localUtcOffsetMs(1'768'435'200'000), 0);         // 2026-01-15, GMT
    EXPECT_EQ(localUtcOffsetMs(1'784'073'600'000), 3'600'000); // 2026-07-15, BST
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The same summer instant under UTC gives 0, so the offset follows the zone and not the date
    // alone.
    EXPECT_EQ(localUtcOffsetMs(1'784'073'600'000), 0);
    if (previous != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

} // namespace
} // namespace tellwave
