/*
 * Checks the take recorder that turns heard words, audio levels and reading-position changes into
 * a timeline measured in seconds from start. Each test calls start first and feeds millisecond
 * timestamps. It then reads the result through snapshot while the take is active, or through stop
 * at the end. Pause and resume take the paused span out of every recorded time, and a second start
 * throws the earlier take away.
 */
#include "studio/timelinecollector.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

// Offsets from kStart are milliseconds, while the collector reports seconds from start, so +1000
// reads as 1.0.
constexpr std::int64_t kStart = 50'000; // the monotonic clock need not start at 0

TEST(TimelineCollector, KeepsOnlyWordsWithALetterOrDigit)
{
    struct Case {
        const char* word;
        bool kept;
    };
    // A word is kept when it holds at least one letter or digit in any script; punctuation alone,
    // an empty string and ill-formed bytes are dropped.
    const Case cases[] = {
        {"hello", true}, {"42", true}, {"—", false},        {"...", false},
        {"", false},     {"Ω", true},  {"日本", true},      {"٣", true},
        {"?!", false},   {"a-", true}, {"\xff\xfe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        TimelineCollector collector;
        collector.start(0, kStart);
        collector.heard({c.word}, {}, kStart + 1000);
        EXPECT_EQ(collector.snapshot(kStart + 1000)->words.size(), c.kept ? 1U : 0U);
    }
}

TEST(TimelineCollector, LeavesPausedTimeOutOfEveryTime)
{
    TimelineCollector collector;
    collector.start(3, kStart);
    collector.heard({"one"}, {kStart + 1000}, kStart + 1200);
    collector.pause(kStart + 2000);
    // While paused nothing is taken and the clock stands still.
    collector.heard({"lost"}, {}, kStart + 3000);
    collector.level(0.9, kStart + 3000);
    collector.cursor(9, kStart + 3000);
    // Paused since +2000, so at +6000 only the first two seconds count.
    EXPECT_DOUBLE_EQ(collector.elapsed(kStart + 6000), 2.0);
    collector.resume(kStart + 7000); // five seconds paused
    // A word without its instant counts at the moment it arrives; one with an instant at it.
    collector.heard({"two", "three"}, {std::nullopt, kStart + 7500}, kStart + 8000);
    collector.cursor(5, kStart + 8000);
    collector.pause(kStart + 9000);
    collector.resume(kStart + 10'000);
    const auto timeline = collector.stop(kStart + 12'000);

    ASSERT_TRUE(timeline);
    // Pauses total 5 s plus 1 s, so stopping at +12000 gives 12 − 6 = 6 s; "two" arriving at +8000
    // lands at 8 − 5 = 3 s and "three", given +7500, at 2.5 s, yet the list keeps arrival order.
    EXPECT_DOUBLE_EQ(timeline->duration, 6.0);
    const std::vector<TimelineWord> words{{"one", 1.0}, {"two", 3.0}, {"three", 2.5}};
    EXPECT_EQ(timeline->words, words);
    // The starting position is marked at 0 s, and the move at +8000 lands at 3 s like "two".
    const std::vector<CursorMark> cursor{{0, 3}, {3.0, 5}};
    EXPECT_EQ(timeline->cursor, cursor);
    EXPECT_FALSE(collector.active());
    EXPECT_FALSE(collector.snapshot(kStart + 13'000));
}

TEST(TimelineCollector, FillsLevelsSkippedInAStallWithThePreviousOne)
{
    TimelineCollector collector;
    collector.start(0, kStart);
    collector.level(0.2, kStart + 40);   // slot 0
    collector.level(0.3, kStart + 100);  // slot 1
    collector.level(0.35, kStart + 120); // slot 1 again: replaced
    collector.level(0.5, kStart + 480);  // slot 5 after a stall: 2..4 repeat 0.35
    const std::vector<double> rms{0.2, 0.35, 0.35, 0.35, 0.35, 0.5};
    EXPECT_EQ(collector.snapshot(kStart + 500)->rms, rms);

    TimelineCollector late;
    late.start(0, kStart);
    late.level(0.7, kStart + 300); // nothing before it: the slots before are silence
    const std::vector<double> lateRms{0, 0, 0, 0.7};
    EXPECT_EQ(late.snapshot(kStart + 300)->rms, lateRms);
}

TEST(TimelineCollector, RecordsOnlyChangesOfTheReadingPosition)
{
    TimelineCollector collector;
    collector.cursor(4, kStart); // inactive: ignored
    collector.start(2, kStart);
    collector.cursor(2, kStart + 500);
    collector.cursor(7, kStart + 1500);
    collector.cursor(7, kStart + 2500);
    collector.cursor(2, kStart + 3500);
    // The start position is marked at 0 s; the repeats at +500 and +2500 match the current
    // position and add no mark.
    const std::vector<CursorMark> cursor{{0, 2}, {1.5, 7}, {3.5, 2}};
    EXPECT_EQ(collector.snapshot(kStart + 4000)->cursor, cursor);
}

TEST(TimelineCollector, StartingAgainForgetsTheLastTake)
{
    TimelineCollector collector;
    collector.start(1, kStart);
    collector.heard({"old"}, {}, kStart + 100);
    collector.pause(kStart + 200);
    collector.start(0, kStart + 10'000);
    const auto timeline = collector.snapshot(kStart + 11'000);
    EXPECT_TRUE(timeline->words.empty());
    // Time counts from the second start, so +11000 gives 1 s, and the earlier pause is cleared.
    EXPECT_DOUBLE_EQ(timeline->duration, 1.0);
    EXPECT_FALSE(collector.paused());
}

} // namespace
} // namespace tellwave
