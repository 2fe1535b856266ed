/*
 * Drives a speech-health monitor through scripted timelines of audio levels, recognized words,
 * engine errors and a lost microphone, and checks the state it reports at ticks. live() replays
 * each stretch in 50 ms steps, delivering every happening whose time has come before ticking every
 * 250 ms, and counts the expectations it meets, so one placed off that grid fails. Further tests
 * push times to the int64 limits, check that a state and its start change only when health or
 * reason does, and check the block RMS helper.
 */
#include "speech/audiolevel.h"
#include "speech/speechhealth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tellwave {
namespace {

// A stretch of voice following in virtual time: what happens when, with a tick every 250 ms.
struct Happening {
    // Word and Level are passed their own time; EngineError and MicLost are delivered at the step
    // their t is reached, but without a time.
    enum Kind { Word, Level, EngineError, MicLost };
    Kind kind;
    std::int64_t t = 0;
    // v is read only for Level, as the level handed to level().
    double v = 0;
};

struct Expectation {
    std::int64_t tick;
    HealthState state;
};

struct Stretch {
    std::string name;
    std::vector<Happening> happenings; // in time order
    std::vector<Expectation> expected; // at these ticks
    // The last virtual millisecond replayed, inclusive.
    std::int64_t until = 0;
};

// Blocks of level `v` every 100 ms over [from, to).
std::vector<Happening> levels(std::int64_t from, std::int64_t to, double v)
{
    std::vector<Happening> blocks;
    // One block each 100 ms, so levels(0, 9000, v) gives 90 blocks, at 0 through 8900.
    for (std::int64_t t = from; t < to; t += 100) {
        blocks.push_back({Happening::Level, t, v});
    }
    return blocks;
}

// Talking with pauses: loud for `loud` ms, then quiet for `quiet` ms, over [from, to).
std::vector<Happening> talking(std::int64_t from, std::int64_t to, std::int64_t loud,
                               std::int64_t quiet)
{
    std::vector<Happening> blocks;
    for (std::int64_t t = from; t < to; t += 100) {
        // For talking(0, 9000, 300, 700), each 1000 ms cycle has 0.05 at offsets 0, 100 and 200
        // and 0.01 at the other seven.
        blocks.push_back({Happening::Level, t, (t - from) % (loud + quiet) < loud ? 0.05 : 0.01});
    }
    return blocks;
}

std::vector<Happening> with(std::vector<Happening> blocks, std::vector<Happening> more)
{
    blocks.insert(blocks.end(), more.begin(), more.end());
    // The stable sort keeps happenings with the same time in list order, the blocks before the
    // added ones, so a level and a word at one time arrive level first.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Happening& a, const Happening& b) { return a.t < b.t; });
    return blocks;
}

constexpr HealthState ok(std::int64_t since)
{
    return {Health::ok, HealthReason::none, since};
}
constexpr HealthState assist(HealthReason reason, std::int64_t since)
{
    return {Health::assist, reason, since};
}

void live(const Stretch& stretch)
{
    SCOPED_TRACE(stretch.name);
    SpeechHealth health(0);
    std::size_t next = 0;
    std::size_t checked = 0;
    for (std::int64_t now = 0; now <= stretch.until; now += 50) {
        // The index only moves forward, so a happening listed after a later one is held back until
        // that one is delivered.
        for (; next < stretch.happenings.size() && stretch.happenings[next].t <= now; ++next) {
            const Happening& h = stretch.happenings[next];
            switch (h.kind) {
            case Happening::Word:
                health.word(h.t);
                break;
            case Happening::Level:
                health.level(h.v, h.t);
                break;
            case Happening::EngineError:
                health.engineError();
                break;
            case Happening::MicLost:
                health.micLost();
                break;
            }
        }
        // Ticks fall at 250, 500 and so on; time 0 gets no tick.
        if (now % 250 == 0 && now > 0) {
            const HealthState state = health.tick(now);
            // tick() returns the same state that current() then reports.
            EXPECT_EQ(state, health.current());
            for (const Expectation& e : stretch.expected) {
                if (e.tick == now) {
                    SCOPED_TRACE("tick " + std::to_string(now));
                    EXPECT_EQ(state, e.state);
                    ++checked;
                }
            }
        }
    }
    // An expectation at a time off the 250 ms grid, or past until, is never met, and this count
    // catches it.
    EXPECT_EQ(checked, stretch.expected.size()) << "an expectation is not at a tick";
}

TEST(SpeechHealth, AssistsWhenVoiceFollowingFailsInVirtualTime)
{
    // Assist states carry the tick at which they were first reported; an ok after an assist
    // carries the time of the word or level that ended it. In the dead-input case, 0.01 at 2950
    // moves the 3 s wait to 5950, first seen at tick 6000. The last two stretches put the
    // microphone before the engine and the engine before a stall.
    const Stretch stretches[] = {
        {"talking with no words stalls once both 4 s limits pass",
         levels(0, 9000, 0.05),
         {{3750, ok(0)},
          {4000, assist(HealthReason::stall, 4000)},
          {8000, assist(HealthReason::stall, 4000)}},
         8000},
        {"pauses up to 700 ms keep the talking going",
         talking(0, 9000, 300, 700),
         {{3750, ok(0)}, {4000, assist(HealthReason::stall, 4000)}},
         4000},
        {"pauses over 700 ms end the talking, so it never stalls",
         talking(0, 12000, 300, 800),
         {{4000, ok(0)}, {12000, ok(0)}},
         12000},
        {"quiet input never stalls", levels(0, 20000, 0.0199), {{20000, ok(0)}}, 20000},
        {"a stall ends only with a word, and the talking starts afresh after it",
         with(levels(0, 20000, 0.05), {{Happening::Word, 5100}}),
         {{5000, assist(HealthReason::stall, 4000)},
          {5250, ok(5100)},
          {9000, ok(5100)},
          {9250, assist(HealthReason::stall, 9250)}},
         9250},
        {"a word heard within 4 s of the talking keeps it ok",
         with(levels(0, 9000, 0.05), {{Happening::Word, 3000}}),
         {{4000, ok(0)}, {6750, ok(0)}, {7250, assist(HealthReason::stall, 7250)}},
         7250},
        {"3 s of digital silence is a lost microphone until any level returns",
         with(levels(0, 3500, 0.0), levels(3500, 5000, 0.001)),
         {{2750, ok(0)},
          {3000, assist(HealthReason::mic, 3000)},
          {3250, assist(HealthReason::mic, 3000)},
          {3500, ok(3500)}},
         5000},
        {"a non-zero level restarts the wait for dead input",
         with(levels(0, 6000, 0.0), {{Happening::Level, 2950, 0.01}}),
         {{5750, ok(0)}, {6000, assist(HealthReason::mic, 6000)}},
         6000},
        {"an engine error assists until a word",
         {{Happening::EngineError, 1000}, {Happening::Word, 6000}},
         {{1000, assist(HealthReason::engine, 1000)},
          {5750, assist(HealthReason::engine, 1000)},
          {6000, ok(6000)},
          {8000, ok(6000)}},
         8000},
        {"a lost track assists for good; a word gives ok only until the next tick",
         {{Happening::MicLost, 500}, {Happening::Word, 1100}},
         {{500, assist(HealthReason::mic, 500)},
          {1250, assist(HealthReason::mic, 1250)},
          {30000, assist(HealthReason::mic, 1250)}},
         30000},
        {"the microphone comes before the engine",
         with(levels(0, 4000, 0.0), {{Happening::EngineError, 100}}),
         {{250, assist(HealthReason::engine, 250)}, {3000, assist(HealthReason::mic, 3000)}},
         3000},
        {"the engine comes before a stall",
         with(levels(0, 6000, 0.05), {{Happening::EngineError, 4500}}),
         {{4250, assist(HealthReason::stall, 4000)}, {4500, assist(HealthReason::engine, 4500)}},
         4500},
    };
    for (const Stretch& stretch : stretches) {
        live(stretch);
    }
}

TEST(SpeechHealth, TimesAtTheEndsOfTheirRangeStillCount)
{
    constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::int64_t start;
        std::vector<std::pair<double, std::int64_t>> levels;
        std::int64_t tick;
        Health expected;
    };
    // From the earliest to the latest time is more than an int64 can hold, yet the first three
    // cases expect that span to be read as a long wait, and the last, with time run backwards, as
    // none.
    const Case cases[] = {
        {"digital silence from the earliest time is a lost microphone at the latest",
         earliest,
         {{0.0, earliest}},
         latest,
         Health::assist},
        {"talking without words from the earliest to the latest time stalls",
         earliest,
         {{0.05, earliest}, {0.05, latest}},
         latest,
         Health::assist},
        {"a quiet spell from the earliest to the latest time ends the talking",
         0,
         {{0.05, earliest}, {0.01, latest}},
         latest,
         Health::ok},
        {"time running backwards across the range is no wait at all",
         latest,
         {{0.0, latest}},
         earliest,
         Health::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeechHealth health(c.start);
        for (const auto& [level, at] : c.levels) {
            health.level(level, at);
        }
        EXPECT_EQ(health.tick(c.tick).health, c.expected);
    }
}

TEST(SpeechHealth, StartsOkAndKeepsTheStateUntilHealthOrReasonChanges)
{
    SpeechHealth health(1000);
    EXPECT_EQ(health.current(), ok(1000));
    EXPECT_EQ(health.tick(5000), ok(1000));
    health.word(6000); // still ok: the state and its start stay
    EXPECT_EQ(health.current(), ok(1000));
    health.engineError();
    // The change of reason gives a new start, the tick's own time, 6250.
    EXPECT_EQ(health.tick(6250), assist(HealthReason::engine, 6250));
    health.engineError();
    // The repeated error leaves the reason unchanged, so the start stays 6250.
    EXPECT_EQ(health.tick(6500), assist(HealthReason::engine, 6250));
    health.word(6600);
    // The word clears the error at once: current() gives ok(6600) with no tick between.
    EXPECT_EQ(health.current(), ok(6600));
}

TEST(AudioLevel, RootMeanSquareOfABlock)
{
    const std::vector<float> silence;
    const std::vector<float> square = {0.5F, -0.5F, 0.5F, -0.5F};
    const std::vector<float> click = {1.0F, 0.0F, 0.0F, 0.0F};
    EXPECT_EQ(rootMeanSquare(silence), 0.0) << "an empty block is silence, not a division by zero";
    // Square wave of plus and minus 0.5: the mean square is 0.25, and its root 0.5.
    EXPECT_DOUBLE_EQ(rootMeanSquare(square), 0.5);
    // One sample of 1 among four: the mean square is again 0.25, and its root 0.5.
    EXPECT_DOUBLE_EQ(rootMeanSquare(click), 0.5);
}

} // namespace
} // namespace tellwave
