/*
 * Checks UTF-8 repair and validity, and the byte length of the white-space character found at a
 * given offset.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave::utf8 {
namespace {

TEST(Utf8, RepairsEachMaximalSubpartWithOneReplacement)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string input;
        std::string expected;
    };
    // Each maximal ill-formed subpart becomes one U+FFFD, so a truncated sequence costs one
    // replacement. An overlong form, a surrogate or a value above U+10FFFF costs one per byte, and
    // the NUL byte, kept by the explicit length, passes through.
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\xFFz", "a" + fffd + "z"},
        {"\xC3(", fffd + "("},                           // lead byte without its continuation
        {"\xE2\x82", fffd},                              // truncated at the end: one replacement
        {"\xE2\x82x", fffd + "x"},                       // truncated in the middle
        {"\xC0\xAF", fffd + fffd},                       // overlong: both bytes invalid
        {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\x80\x80", fffd + fffd},                       // stray continuations
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(repaired(c.input), c.expected);
        EXPECT_TRUE(isValid(repaired(c.input)));
        // Input counts as valid exactly when repair leaves it unchanged, and every repaired case
        // is valid.
        EXPECT_EQ(isValid(c.input), c.input == c.expected);
    }
}

TEST(Utf8, WhitespaceIsExactlyTheScriptSet)
{
    const char* const white[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",
                                 "\u00A0", "\u1680", "\u2000", "\u2005", "\u200A", "\u2028",
                                 "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF"};
    for (const char* w : white) {
        SCOPED_TRACE(w);
        // whitespaceLength returns the byte length of the white-space character at the offset, or
        // 0 when there is none.
        EXPECT_EQ(whitespaceLength(w, 0), std::string(w).size());
    }
    // Neighbours of the set and other invisible characters are not white space.
    const char* const notWhite[] = {"a",      "\x1F",   "\u0085", "\u180E", "\u200B", "\u200C",
                                    "\u2027", "\u202A", "\u205E", "\u3001", "\uFEFE", "\xC2\xA1"};
    for (const char* w : notWhite) {
        SCOPED_TRACE(w);
        EXPECT_EQ(whitespaceLength(w, 0), 0U);
    }
}

} // namespace
} // namespace tellwave::utf8
