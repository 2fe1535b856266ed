/*
 * Checks formatCount's digit grouping and relativeTime's wording of a moment relative to now.
 * relativeTime takes a UtcOffsetAt function instead of reading the system time zone, so each test
 * fixes the offset, including one that changes during the day. All moments are milliseconds since
 * the epoch, in UTC.
 */
#include "util/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace tellwave {
namespace {

TEST(FormatCount, GroupsDigitsInThrees)
{
    struct Case {
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatCount(c.value), c.text);
    }
}

// Lengths of a minute, an hour and a day in milliseconds, the unit relativeTime works in.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 86'400'000;
// Wednesday 2026-03-18 00:00 UTC.
constexpr std::int64_t kWednesdayMidnightUtc = 1'773'792'000'000;

TEST(RelativeTime, CountsFromTheLocalMidnight)
{
    const UtcOffsetAt utc = [](std::int64_t) { return std::int64_t{0}; };
    const std::int64_t now = kWednesdayMidnightUtc + 14 * kHour + 30 * kMinute; // 14:30
    struct Case {
        const char* name;
        std::int64_t moment;
        const char* text;
    };
    // Future moments and anything under a minute read Just now; minutes and hours count back from
    // now. From local midnight back one full day reads Yesterday, the five days before that use
    // weekday names, and anything older shows day and month.
    const Case cases[] = {
        {"in the future", now + kDay, "Just now"},
        {"now", now, "Just now"},
        {"a minute less 1 ms", now - kMinute + 1, "Just now"},
        {"exactly a minute", now - kMinute, "1m ago"},
        {"an hour less 1 ms", now - kHour + 1, "59m ago"},
        {"an hour", now - kHour, "1h ago"},
        {"at midnight", kWednesdayMidnightUtc, "14h ago"},
        {"just before midnight", kWednesdayMidnightUtc - 1, "Yesterday"},
        {"24 h before midnight", kWednesdayMidnightUtc - kDay, "Yesterday"},
        {"just before yesterday", kWednesdayMidnightUtc - kDay - 1, "Mon"},
        {"six days back", kWednesdayMidnightUtc - 6 * kDay, "Thu"},
        {"a week back", kWednesdayMidnightUtc - 6 * kDay - 1, "11 Mar"},
        {"ten days back", now - 10 * kDay, "8 Mar"},
        {"September abbreviation", 1'757'030'400'000, "5 Sept"}, // 2025-09-05
        {"before 1970", -kDay * 365, "1 Jan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relativeTime(c.moment, now, utc), c.text);
    }
}

TEST(RelativeTime, OneHourAgoBeforeLocalMidnightIsYesterday)
{
    // 00:30 local in UTC+2 is 22:30 UTC the evening before.
    const UtcOffsetAt plusTwo = [](std::int64_t) { return 2 * kHour; };
    // now is 00:30 local, so a moment one hour earlier falls before local midnight and reads
    // Yesterday. A moment 20 minutes earlier is still in the same local day.
    const std::int64_t now = kWednesdayMidnightUtc - 2 * kHour + 30 * kMinute;
    EXPECT_EQ(relativeTime(now - kHour, now, plusTwo), "Yesterday");
    EXPECT_EQ(relativeTime(now - 20 * kMinute, now, plusTwo), "20m ago");
    EXPECT_EQ(relativeTime(now - 3 * kDay, now, plusTwo), "Sun");
}

TEST(RelativeTime, MidnightFollowsAClockChange)
{
    // Offset +1 h until 01:00 UTC on the Wednesday, +2 h after, like a spring change.
    const std::int64_t change = kWednesdayMidnightUtc + kHour;
    const UtcOffsetAt spring = [=](std::int64_t utc) { return utc < change ? kHour : 2 * kHour; };
    const std::int64_t now = kWednesdayMidnightUtc + 10 * kHour; // 12:00 local
    // Local midnight was 23:00 UTC on Tuesday, under the old offset.
    const std::int64_t localMidnight = kWednesdayMidnightUtc - kHour;
    // The offset is looked up for midnight itself, so local midnight falls at 23:00 UTC under the
    // old +1 h offset, not at 22:00 as the new +2 h would give.
    EXPECT_EQ(relativeTime(localMidnight, now, spring), "11h ago");
    EXPECT_EQ(relativeTime(localMidnight - 1, now, spring), "Yesterday");
}

} // namespace
} // namespace tellwave
