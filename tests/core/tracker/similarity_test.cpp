/*
 * Checks the two helpers used to match heard words against script words. boundedEditDistance must
 * give the exact edit distance whenever it is within the limit, and only some value above the
 * limit otherwise, in either argument order. similarWords must accept near misses whose allowance
 * grows with word length, and must give the same answer both ways round.
 */
#include "tracker/similarity.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

TEST(BoundedEditDistance, IsExactWithinTheLimitAndAboveItOtherwise)
{
    struct Case {
        std::u32string a;
        std::u32string b;
        std::size_t limit;
        std::size_t exact; // the true distance
    };
    // Worked cases: kitten to sitting takes three edits, so a limit of 3 must return 3, while a
    // limit of 2 only needs a result above 2. The 200-character pair differs by one substitution
    // at its end, so the answer is 1.
    const Case cases[] = {
        {U"", U"", 0, 0},
        {U"", U"ab", 2, 2},
        {U"glass", U"class", 1, 1},
        {U"kitten", U"sitting", 3, 3},
        {U"kitten", U"sitting", 2, 3},
        {U"flaw", U"lawn", 2, 2},
        {U"abc", U"abcdef", 2, 3},    // lengths alone rule it out
        {U"abcdef", U"uvwxyz", 2, 6}, // every row over the limit
        {U"abcdef", U"abcxyz", 1, 3},
        {U"printers", U"printed", 2, 2},
        {U"café", U"cafe", 1, 1},
        {std::u32string(200, U'a'), std::u32string(199, U'a') + U"b", 2, 1}, // longer than a row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.size()) + "/" + std::to_string(c.b.size()) + " limit " +
                     std::to_string(c.limit));
        const std::size_t distance = boundedEditDistance(c.a, c.b, c.limit);
        const std::size_t swapped = boundedEditDistance(c.b, c.a, c.limit);
        // Above the limit the returned value is unspecified, so only the comparison is checked.
        if (c.exact <= c.limit) {
            EXPECT_EQ(distance, c.exact);
            EXPECT_EQ(swapped, c.exact);
        } else {
            EXPECT_GT(distance, c.limit);
            EXPECT_GT(swapped, c.limit);
        }
    }
}

TEST(SimilarWords, AllowsMoreEditsForLongerWords)
{
    struct Case {
        std::string a;
        std::string b;
        bool similar;
    };
    // The table fixes the length rule by example. With a three-letter shorter word, one edit
    // already fails (cat/cot, the/then, bed/beds). At five letters, one edit passes and two fail
    // (pound/pounds, glass/grams). At seven letters, two pass and three fail (printers/printed,
    // upgrade/upgrading). An empty pair is not similar even though the two are equal.
    const Case cases[] = {
        {"", "", false},
        {"", "a", false},
        {"a", "a", true},
        {"cat", "cat", true},
        {"cat", "cot", false},  // short words must be equal
        {"the", "then", false}, // shorter has 3 letters
        {"glass", "class", true},
        {"glass", "grams", false},
        {"four", "five", false},
        {"nine", "five", false},
        {"bed", "beds", false},
        {"pound", "pounds", true},
        {"printers", "printed", true}, // plural against a misheard ending
        {"colours", "colors", true},
        {"silicone", "silicon", true},
        {"upgrade", "upgraded", true},
        {"upgrade", "upgrading", false},
        {"spacers", "spacing", false},
        {"café", "cafe", true}, // one character, however many bytes
        {"thirty", "three", false},
    };
    // Both orders are checked because the cases are stated in terms of the shorter word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(similarWords(c.a, c.b), c.similar);
        EXPECT_EQ(similarWords(c.b, c.a), c.similar);
    }
}

} // namespace
} // namespace tellwave
