/*
 * Checks that parseStoredJson reads valid JSON and returns nothing for text that is not JSON or
 * that nests arrays or objects deeper than kMaxStoredDepth.
 */
#include "util/storedjson.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

// Builds depth opening brackets, then inside, then as many closing brackets; for example
// nested('[', ']', 2, "0") gives [[0]].
std::string nested(char open, char close, std::size_t depth, const std::string& inside = "")
{
    return std::string(depth, open) + inside + std::string(depth, close);
}

TEST(StoredJson, ReadsValuesAndRefusesWhatIsNotJsonOrNestsTooDeep)
{
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    };
    // Wraps 0 in kMaxStoredDepth objects of the form {"a": ...}, the deepest object nesting that
    // must still parse. Putting it inside one array makes it one level too deep.
    const std::string deepestObject = [] {
        std::string text = "0";
        for (std::size_t k = 0; k < kMaxStoredDepth; ++k) {
            text = "{\"a\":" + text + "}";
        }
        return text;
    }();
    const Case cases[] = {
        {"script list", R"([{"id":"a","title":"T","tags":["x"]}])", true},
        {"number", "42", true},
        {"not JSON", "{panel: true", false},
        {"empty", "", false},
        {"arrays at the limit", nested('[', ']', kMaxStoredDepth), true},
        {"objects at the limit", deepestObject, true},
        {"one array too deep", nested('[', ']', kMaxStoredDepth + 1), false},
        {"object one too deep", "[" + deepestObject + "]", false},
        {"100,000 arrays deep", nested('[', ']', 100'000), false},
        {"100,000 arrays deep, never closed", std::string(100'000, '['), false},
        {"brackets inside strings do not count",
         "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", true},
        {"closing brackets inside strings do not hide depth",
         nested('[', ']', kMaxStoredDepth, "\"]]]]\",[0]"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseStoredJson(c.text).has_value(), c.readable);
    }
    EXPECT_EQ(parseStoredJson(R"({"panel":true})"), (nlohmann::json{{"panel", true}}));
}

} // namespace
} // namespace tellwave
