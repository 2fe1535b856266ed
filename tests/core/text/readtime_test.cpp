/*
 * Pins the rounding and formatting of the reading-time helpers: seconds from a word count and a
 * words-per-minute pace, and minutes-and-seconds text for durations and millisecond clocks, with
 * nonsensical input reading as zero.
 */
#include "text/readtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tellwave {
namespace {

TEST(ReadTime, ReadSecondsRoundsHalfUp)
{
    struct Case {
        std::int64_t words;
        double wpm;
        std::int64_t seconds;
    };
    // Seconds are words × 60 / pace, rounded half up: 2000 × 60 / 130 is 923.08, giving 923. A
    // zero or negative pace or word count gives 0.
    const Case cases[] = {
        {500, 150, 200},  {0, 150, 0}, {1, 120, 1}, // 0.5 s rounds up
        {1, 150, 0},                                // 0.4 s rounds down
        {3, 360, 1},                                // 0.5 s again, from a non-dividing pace
        {2000, 130, 923}, {7, 0, 0},   {7, -150, 0}, {-5, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.words) + " words at " + std::to_string(c.wpm));
        EXPECT_EQ(readSeconds(c.words, c.wpm), c.seconds);
    }
    EXPECT_EQ(readSeconds(7, std::nan("")), 0);
}

TEST(ReadTime, FormatReadTimeWritesMinutesUncapped)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds round half up before being split, so 59.5 reads as 1:00, and minutes are not wrapped
    // into hours: 4000 s is 66:40.
    const Case cases[] = {
        {0, "0:00"},  {59.5, "1:00"}, {59.49, "0:59"}, {754, "12:34"},  {4000, "66:40"},
        {-3, "0:00"}, {-0.4, "0:00"}, {200, "3:20"},   {3600, "60:00"}, {std::nan(""), "0:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatReadTime(c.seconds), c.text);
    }
    // Absurd values stay well-formed instead of overflowing.
    EXPECT_EQ(formatReadTime(std::numeric_limits<double>::infinity()).find('-'), std::string::npos);
}

TEST(ReadTime, FormatClockPadsMinutesToTwoDigits)
{
    struct Case {
        std::int64_t ms;
        const char* text;
    };
    // Milliseconds are truncated to whole seconds, so 61999 gives 01:01, and negatives clamp to
    // 00:00.
    const Case cases[] = {
        {0, "00:00"},      {999, "00:00"},
        {61999, "01:01"},  {6000000, "100:00"},
        {-1, "00:00"},     {599999, "09:59"},
        {600000, "10:00"}, {std::numeric_limits<std::int64_t>::min(), "00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(formatClock(c.ms), c.text);
    }
}

} // namespace
} // namespace tellwave
