/*
 * Checks that a pace estimator, fed word counts with millisecond times, reports words per minute
 * from the forward progress it has kept, and falls back to the rate it was built with when it has
 * too little to go on. Each case is replayed into a fresh estimator and read once at the end; the
 * second test shows reset() returning to that fallback.
 */
#include "speech/paceestimator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tellwave {
namespace {

TEST(PaceEstimator, MeasuresForwardProgressWithinBounds)
{
    struct Record {
        std::int64_t word;
        std::int64_t t;
    };
    struct Case {
        std::string name;
        std::vector<Record> records;
        int wpm;
    };
    // Worked rates: 10 words over 4000 ms is 150; 13 words over 8000 ms is 97.5, rounded up to 98;
    // 100 words over 20000 ms would be 300 but is held to 220.
    const Case cases[] = {
        {"no samples", {}, 130},
        {"one sample", {{5, 0}}, 130},
        {"under 4 s of progress", {{0, 0}, {20, 3999}}, 130},
        {"exactly 4 s", {{0, 0}, {10, 4000}}, 150},
        {"100 words in 20 s is clamped to 220", {{0, 0}, {50, 10000}, {100, 20000}}, 220},
        {"10 words in 10 s is clamped to 90", {{0, 0}, {10, 10000}}, 90},
        {"halves round up", {{0, 0}, {13, 8000}}, 98},
        {"going back records nothing until the count passes the last",
         {{10, 0}, {5, 1000}, {10, 2000}, {4, 3000}, {30, 8000}},
         150},
        {"samples older than 20 s are dropped", {{0, 0}, {50, 10000}, {80, 25000}}, 120},
        {"a sample exactly 20 s old stays", {{0, 0}, {50, 10000}, {80, 20000}}, 220},
        {"but never below two samples", {{0, 0}, {100, 60000}}, 100},
        {"the window slides with the reader",
         {{0, 0}, {10, 5000}, {60, 25000}, {110, 45000}},
         // at 45000 only 25000 and 45000 remain: 50 words in 20 s
         150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaceEstimator pace(130);
        for (const Record& r : c.records) {
            pace.record(r.word, r.t);
        }
        EXPECT_EQ(pace.wpm(), c.wpm);
    }
}

TEST(PaceEstimator, ResetForgetsTheSamples)
{
    PaceEstimator pace(170);
    pace.record(0, 0);
    pace.record(40, 12000);
    // 40 words over 12000 ms is 200 per minute.
    EXPECT_EQ(pace.wpm(), 200);
    pace.reset();
    EXPECT_EQ(pace.wpm(), 170);
    pace.record(3, 13000); // a smaller count than before is recorded after a reset
    EXPECT_EQ(pace.samples().size(), 1u);
}

} // namespace
} // namespace tellwave
