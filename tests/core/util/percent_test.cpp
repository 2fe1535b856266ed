/*
 * Checks two percent decoders: a strict one that returns nothing on a malformed escape, and a
 * lenient one that keeps such text as written. Also checks that encoding escapes every character
 * except the unreserved ones.
 */
#include "util/percent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tellwave {
namespace {

TEST(Percent, DecodesStrictlyOrLeniently)
{
    struct Case {
        const char* text;
        bool plusIsSpace;
        std::optional<std::string> strict;
        std::string lenient;
    };
    // Hex digits match in either case. A lone %, a % with one digit, or a % followed by non-hex
    // characters makes the strict decode fail, and %00 decodes to a real NUL byte.
    const Case cases[] = {
        {"a%20b", false, "a b", "a b"},
        {"a+b", true, "a b", "a b"},
        {"a+b", false, "a+b", "a+b"},
        {"%e2%80%a6", false, "\u2026", "\u2026"},
        {"%41%4a%4A", false, "AJJ", "AJJ"},
        {"50%", false, std::nullopt, "50%"},
        {"%4", false, std::nullopt, "%4"},
        {"%zz1", false, std::nullopt, "%zz1"},
        {"%00", false, std::string(1, '\0'), std::string(1, '\0')},
        {"", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentDecoded(c.text, c.plusIsSpace), c.strict);
        EXPECT_EQ(percentDecodedLeniently(c.text, c.plusIsSpace), c.lenient);
    }
}

TEST(Percent, EncodesAllButUnreservedAndRoundTrips)
{
    EXPECT_EQ(percentEncoded("a-b_c.d~e", false), "a-b_c.d~e");
    EXPECT_EQ(percentEncoded("a b/c?d", false), "a%20b%2Fc%3Fd");
    EXPECT_EQ(percentEncoded("a b+c", true), "a+b%2Bc");
    EXPECT_EQ(percentEncoded("\u00e9", false), "%C3%A9");
    const std::string every = [] {
        std::string all;
        for (int byte = 0; byte < 256; ++byte) {
            all.push_back(static_cast<char>(byte));
        }
        return all;
    }();
    // All 256 byte values, encoded and then decoded, must come back unchanged, with and without
    // plus standing for space.
    for (const bool plus : {false, true}) {
        EXPECT_EQ(percentDecoded(percentEncoded(every, plus), plus), every);
    }
}

} // namespace
} // namespace tellwave
