#include "studio/captiontiming.h"
#include "studio/wordpaging.h"

#include <gtest/gtest.h>

#include <limits>

namespace tellwave {
namespace {

using Times = std::vector<std::optional<double>>;

// Captions of a script whose k-th token is timed at times[k] (nothing when absent).
std::vector<Caption> captionsOf(const std::string& body, const Times& times, double duration)
{
    const TokenizedScript script = tokenizeScript(body);
    return buildCaptions(script.tokens, times, duration);
}

Times evenly(std::size_t count, double step, double from = 0)
{
    Times times;
    for (std::size_t k = 0; k < count; ++k) {
        times.emplace_back(from + static_cast<double>(k) * step);
    }
    return times;
}

TEST(TokenTimes, AWordIsTimedWhenTheReadingMovesPastIt)
{
    const TokenizedScript script = tokenizeScript("one two [pause] three four five six");
    // Forward to 3, then 6, back to 4 (a retake), then on to 7.
    const std::vector<CursorMark> cursor = {{0, 0}, {1, 3}, {2.5, 6}, {3, 4}, {4, 7}};
    const Times times = tokenTimes(script.tokens, cursor);
    ASSERT_EQ(times.size(), 7U);
    const Times expected = {0.7, 0.7, std::nullopt, 2.7, 3.7, 3.7, 3.7};
    EXPECT_EQ(times, expected);

    // The first pair's position only sets where reading started; nothing before it is timed.
    const Times late = tokenTimes(script.tokens, std::vector<CursorMark>{{0, 3}, {1, 5}});
    EXPECT_EQ(late, (Times{std::nullopt, std::nullopt, std::nullopt, 0.7, 0.7, std::nullopt,
                           std::nullopt}));
    EXPECT_EQ(tokenTimes(script.tokens, {}), Times(7));
}

TEST(TokenTimes, PositionsOutsideTheScriptAndLongJumpsCostNothingExtra)
{
    const TokenizedScript script = tokenizeScript("a b c d");
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::vector<CursorMark> cursor = {{0, std::numeric_limits<std::int64_t>::min()}, {1, kMax}};
    for (int k = 0; k < 100'000; ++k) {
        cursor.push_back({2.0 + k, (k % 2) != 0 ? kMax : 2});
    }
    const Times times = tokenTimes(script.tokens, cursor);
    ASSERT_EQ(times.size(), 4U);
    EXPECT_DOUBLE_EQ(*times[0], 0.7);
    EXPECT_TRUE(times[1].has_value());
    EXPECT_DOUBLE_EQ(*times[2], 100'001 - 0.3);
}

TEST(Captions, LinesBreakAtLengthParagraphsSentencesAndGaps)
{
    struct Case {
        const char* name;
        std::string body;
        Times times;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"32 characters at most",
         "aaaaaaaaa bbbbbbbbb ccccccccc ddddd eeeee",
         evenly(5, 0.3),
         {"aaaaaaaaa bbbbbbbbb ccccccccc", "ddddd eeeee"}},
        {"exactly 32 fit",
         "aaaaaaaaaa bbbbbbbbbb cccccccccc x",
         evenly(4, 0.3),
         {"aaaaaaaaaa bbbbbbbbbb cccccccccc", "x"}},
        {"a paragraph starts a line",
         "one two\n\nthree four",
         evenly(4, 0.3),
         {"one two", "three four"}},
        {"a sentence ends a line",
         "Yes. No! Why? Fine",
         evenly(4, 0.3),
         {"Yes.", "No!", "Why?", "Fine"}},
        {"more than 1.5 s between words", "one two three", {0.0, 1.5, 3.01}, {"one two", "three"}},
        {"a comma ends a line past 0.6 of it",
         "aaaaaaaaaa bbbbbbbb, cc, dd",
         evenly(4, 0.3),
         {"aaaaaaaaaa bbbbbbbb,", "cc, dd"}},
        {"a comma early on does not",
         "aaaa, bbbbbbbbb, cc",
         evenly(3, 0.3),
         {"aaaa, bbbbbbbbb, cc"}},
        {"untimed words and directions are skipped",
         "one [cam 2] two three",
         {0.0, std::nullopt, std::nullopt, 0.4},
         {"one three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        for (const Caption& caption : captionsOf(c.body, c.times, 100)) {
            lines.push_back(caption.text);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(Captions, ShowEachLineBetween0Point8And6Seconds)
{
    // A one-word line ends 0.6 s after its word, but is shown at least 0.8 s.
    std::vector<Caption> lines = captionsOf("Hi. There.", {1.0, 5.0}, 100);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_DOUBLE_EQ(lines[0].end, 1.8);
    // Never past the next line's start, nor the take's end.
    lines = captionsOf("Hi. There.", {1.0, 1.5}, 1.9);
    EXPECT_DOUBLE_EQ(lines[0].end, 1.5);
    EXPECT_DOUBLE_EQ(lines[1].end, 1.9);
    // Words spread over 10 s stay on one line (each within 1.5 s) but show at most 6 s.
    lines = captionsOf("a b c d e f g h", evenly(8, 1.4), 100);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_DOUBLE_EQ(lines[0].end, 6);
}

TEST(Captions, MoveIntoEditTimeAroundTheCuts)
{
    const KeptSegments kept({{0, 4}, {6, 10}});
    const std::vector<Caption> lines = {
        {1, 3, "inside"}, {3, 7, "across a cut"}, {4.1, 5.9, "in the cut"}, {9.9, 12, "brief"}};
    const std::vector<Caption> edit = captionsInEditTime(lines, kept, 100);
    ASSERT_EQ(edit.size(), 2U);
    EXPECT_EQ(edit[0], (Caption{101, 103, "inside"}));
    EXPECT_EQ(edit[1], (Caption{103, 105, "across a cut"}));
}

TEST(WordWeights, ShareTheTimeByLettersAndPauses)
{
    struct Case {
        const char* word;
        double weight;
    };
    const Case cases[] = {
        {"word", 6}, {"end.", 9},        {"end.\u201D", 9},  {"why?)", 9},
        {"so,", 6},  {"and\u2014", 7},   {"wait\u2026", 10}, {"\u00E9t\u00E9", 5},
        {"42", 4},   {"end.\u201D)", 5}, {"--", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Beside a 10-weight word, a word's share of 10 + w seconds is its weight.
        const std::string text = std::string("abcdefgh ") + c.word;
        const std::vector<TimedWord> words = timeWordsByWeight(text, 0, 10 + c.weight);
        ASSERT_EQ(words.size(), 2U);
        EXPECT_NEAR(words[0].end, 10, 1e-9);
        EXPECT_NEAR(words[1].end - words[1].start, c.weight, 1e-9);
    }
    EXPECT_TRUE(timeWordsByWeight("  \n ", 0, 5).empty());
    EXPECT_TRUE(timeWordsByWeight("hello", 5, 5).empty());
    EXPECT_TRUE(timeWordsByWeight("hello", 5, 4).empty());
    // Stored lines near the largest number: no word may be timed with something not a number.
    EXPECT_TRUE(timeWordsByWeight("hello there", 1e308, 1e308 + 1e308).empty());
    const std::vector<TimedWord> spaced = timeWordsByWeight("a\u00A0b\tc", 0, 3);
    EXPECT_EQ(spaced.size(), 3U);
}

TEST(CaptionPages, HoldAFewWordsAndEndWithTheSentence)
{
    const auto pagesOf = [](const char* text, std::size_t words, std::size_t characters) {
        std::vector<std::string> pages;
        for (const auto& page : pageWords(timeWordsByWeight(text, 0, 10), words, characters)) {
            std::string joined;
            for (const TimedWord& word : page) {
                joined += (joined.empty() ? "" : " ") + word.text;
            }
            pages.push_back(joined);
        }
        return pages;
    };
    EXPECT_EQ(pagesOf("one two three four five six seven eight nine", 7, 42),
              (std::vector<std::string>{"one two three four five six seven", "eight nine"}));
    EXPECT_EQ(pagesOf("Done. And then “more.” Yes", 7, 42),
              (std::vector<std::string>{"Done.", "And then “more.”", "Yes"}));
    // 10 + 1 + 10 + 1 + 10 = 32 characters; the next word would pass 35.
    EXPECT_EQ(pagesOf("aaaaaaaaaa bbbbbbbbbb cccccccccc dddd", 7, 35),
              (std::vector<std::string>{"aaaaaaaaaa bbbbbbbbbb cccccccccc", "dddd"}));
}

TEST(VoiceCaptions, PageEachLineOverItsOwnTimeInOrderOfStarts)
{
    const std::vector<VoiceOver> lines = {
        {"b", "", "Later words.", "me", 1, 10, 2, {}},
        {"a", "", "one two three four five six seven eight", "me", 1, 0, 8, {}},
        {"c", "", "   ", "me", 1, 20, 2, {}},
    };
    const std::vector<Caption> captions = voiceCaptions(lines);
    ASSERT_EQ(captions.size(), 3U);
    EXPECT_EQ(captions[0].text, "one two three four five six seven");
    EXPECT_DOUBLE_EQ(captions[0].start, 0);
    EXPECT_EQ(captions[1].text, "eight");
    EXPECT_DOUBLE_EQ(captions[1].end, 8);
    EXPECT_EQ(captions[2], (Caption{10, 12, "Later words."}));

    // A line too short to be told from its start at this size of number gives no caption.
    const std::vector<VoiceOver> tiny = {{"t", "", "a b", "me", 1, 1e17, 1e-3, {}}};
    EXPECT_TRUE(voiceCaptions(tiny).empty());
}

} // namespace
} // namespace tellwave
