/*
 * Checks which console descriptions count as uncaught script errors, and how the failure log
 * bounds what it keeps while reporting each failure as it is recorded.
 */
#include "shell/failurelog.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

TEST(FailureLog, ScriptErrorsAreFailuresAndWarningsAreNot)
{
    struct Case {
        const char* description;
        bool uncaught;
    };
    // The last two cases show that a line merely starting with the word Errors, or a bare Error
    // with no colon and message, is not enough to count as a failure.
    const Case cases[] = {
        {"Error: boom", true},
        {"TypeError: Cannot read property 'x' of null", true},
        {"ReferenceError: missing is not defined", true},
        {"RangeError: Maximum call stack size exceeded.", true},
        {"Binding loop detected for property \"text\"", false},
        {"Unable to assign [undefined] to int", false},
        {"QML Text: Cannot anchor to an item that isn't a parent or sibling.", false},
        {"Errors in the log: none", false},
        {"Error", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(isUncaughtScriptError(c.description), c.uncaught);
    }
}

TEST(FailureLog, KeepsTheLatestOfEach)
{
    int reported = 0;
    // The clock always answers 7, so every recorded failure carries that time, as the comparison
    // of the last failure expects.
    FailureLog log([] { return std::int64_t{7}; });
    log.setReporter([&](const RecordedFailure&) { ++reported; });
    for (int i = 0; i < 60; ++i) {
        log.record("window", "failure " + std::to_string(i));
        log.warn("warning " + std::to_string(i));
    }
    // Only failures reach the reporter; the 60 warnings add nothing to this count.
    EXPECT_EQ(reported, 60);
    // All 60 failures are reported, but only the latest 50 are kept: failures 0 to 9 are dropped,
    // so the front is failure 10 and the back is failure 59.
    ASSERT_EQ(log.failures().size(), 50U);
    EXPECT_EQ(log.failures().front().message, "failure 10");
    EXPECT_EQ(log.failures().back(), (RecordedFailure{"window", "failure 59", 7}));
    ASSERT_EQ(log.warnings().size(), 50U);
    EXPECT_EQ(log.warnings().back(), "warning 59");
}

} // namespace
} // namespace tellwave
