#include "tracker/wordnormalization.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

TEST(NormalizeWord, FoldsCaseKeepsLettersAndNumbersAndSpellsSmallNumbers)
{
    struct Case {
        std::string word;
        std::string normalized;
    };
    const Case cases[] = {
        {"Glass,", "glass"},
        {"UPGRADE", "upgrade"},
        {"I've", "ive"},
        {"I’ve", "ive"},
        {"don't—", "dont"}, // ASCII letters beside a character that takes the Unicode path
        {"3", "three"},
        {"15", "fifteen"},
        {"£15", "fifteen"},
        {"(20)", "twenty"},
        {"0", "zero"},
        {"1st", "first"},
        {"3RD", "third"},
        {"3D", "3d"},
        {"21", "21"},
        {"#38.", "38"},
        {"100", "100"},
        {"—", ""},
        {"...", ""},
        {"", ""},
        {"Café", "café"},
        {"ÉCOLE", "école"},
        {"ΟΔΟΣ", "οδος"},         // final sigma in context
        {"İstanbul", "istanbul"}, // no Turkish mapping; the combining dot is not a letter
        {"ＡＢＣ", "ａｂｃ"},
        {"x²", "x²"}, // a number of category No
        {"٣", "٣"},   // only ASCII digits are spelt out
        {"a\xFF\xC3"
         "b",
         "ab"},
        {"UM", "um"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(normalizeWord(c.word), c.normalized);
    }
}

TEST(NormalizeWord, ReusesTheOutputBuffer)
{
    std::string out = "left over from before";
    normalizeWordInto("Ünïcödé!", out);
    EXPECT_EQ(out, "ünïcödé");
    normalizeWordInto("12", out);
    EXPECT_EQ(out, "twelve");
    normalizeWordInto("?", out);
    EXPECT_EQ(out, "");
}

TEST(NormalizeWord, KnowsTheHesitationSounds)
{
    for (const std::string_view filler : hesitationWords) {
        EXPECT_TRUE(isHesitationWord(normalizeWord(std::string(filler) + ",")));
    }
    EXPECT_FALSE(isHesitationWord("umbrella"));
    EXPECT_FALSE(isHesitationWord(""));
}

} // namespace
} // namespace tellwave
