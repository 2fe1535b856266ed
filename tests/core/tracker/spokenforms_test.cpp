/*
 * spokenReadings turns one script token into every word sequence a speaker might say for it, in a
 * fixed order, and returns nothing for ordinary words and for tokens it cannot read alone. The
 * tests join each reading into a string and cover cardinals, years, money, percentages, times,
 * ordinals, letter runs and symbols. They also check that surrounding punctuation is ignored. A
 * last test bounds the number of readings and the shape of every word for awkward and malformed
 * input.
 */
#include "tracker/spokenforms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave {
namespace {

// Joins each reading's words with single spaces, so that a whole list of readings compares as
// plain strings.
std::vector<std::string> said(const std::vector<SpokenReading>& readings)
{
    std::vector<std::string> out;
    for (const SpokenReading& reading : readings) {
        std::string text;
        for (const std::string& word : reading) {
            text += (text.empty() ? "" : " ") + word;
        }
        out.push_back(text);
    }
    return out;
}

// One token and the full list of readings it must produce, compared in order.
struct ReadingCase {
    const char* token;
    std::vector<std::string> readings; // every reading, in order
};

TEST(SpokenForms, ReadsEachKindOfTokenTheWaysItIsSaid)
{
    // Order matters because the vectors are compared element by element. For 2026 the year form
    // comes before the cardinal forms, while 2,026 with a thousands comma has no year form at all.
    const std::vector<ReadingCase> cases = {
        // cardinals, American and British, and the paired form of prices and room numbers
        {"220", {"two hundred twenty", "two hundred and twenty", "two twenty"}},
        {"205", {"two hundred five", "two hundred and five", "two oh five"}},
        {"100", {"one hundred", "a hundred"}},
        {"1,000,000", {"one million", "a million"}},
        {"1,500", {"one thousand five hundred", "fifteen hundred"}},
        {"21", {"twenty one"}},
        {"3", {"three"}},
        {"007", {"oh oh seven"}},
        // years first when a four-digit number may be one
        {"2026", {"twenty twenty six", "two thousand twenty six", "two thousand and twenty six"}},
        {"2005", {"twenty oh five", "two thousand five", "two thousand and five"}},
        {"1999",
         {"nineteen ninety nine", "one thousand nine hundred ninety nine",
          "one thousand nine hundred and ninety nine"}},
        {"2,026", {"two thousand twenty six", "two thousand and twenty six"}},
        {"1990s", {"nineteen nineties"}},
        {"80s", {"eighties"}},
        // money
        {"£15", {"fifteen pounds", "fifteen"}},
        {"$1", {"one dollar", "a dollar", "one"}},
        {"$2,000", {"two thousand dollars", "two thousand"}},
        {"$2.50",
         {"two dollars fifty", "two fifty", "two dollars fifty cents",
          "two dollars and fifty cents"}},
        {"£2.50",
         {"two pounds fifty", "two fifty", "two pounds fifty p", "two pounds and fifty pence"}},
        {"£0.50", {"fifty p", "fifty pence"}},
        {"€3", {"three euros", "three"}},
        {"$5m", {"five million dollars", "five million"}},
        {"£3bn", {"three billion pounds", "three billion"}},
        // percentages and decimals
        {"5%", {"five percent", "five per cent"}},
        {"2.5%", {"two point five percent", "two point five per cent"}},
        {"2.5", {"two point five"}},
        // times
        {"7:30", {"seven thirty", "half past seven"}},
        {"7:00", {"seven o'clock", "seven"}},
        {"7:15", {"seven fifteen", "quarter past seven"}},
        {"7:45", {"seven forty five", "quarter to eight"}},
        {"7:05", {"seven oh five", "five past seven"}},
        {"19:20", {"seven twenty", "twenty past seven", "nineteen twenty"}},
        {"7:30pm", {"seven thirty p m", "seven thirty", "half past seven"}},
        // ordinals
        {"3rd", {"third"}},
        {"21st", {"twenty first"}},
        // abbreviations and mixed tokens
        {"3D", {"three d"}},
        {"A1", {"a one"}},
        {"MP3", {"m p three"}},
        {"COVID-19", {"covid nineteen"}},
        {"DIY", {"d i y", "diy"}},
        {"NASA", {"nasa", "n a s a"}},
        // symbols; "#38" keeps its bare number to the tracker's own rules
        {"&", {"and"}},
        {"#38", {"number thirty eight"}},
        // punctuation around the token is not part of it
        {"(220),", {"two hundred twenty", "two hundred and twenty", "two twenty"}},
        {"“£15”.", {"fifteen pounds", "fifteen"}},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(said(spokenReadings(c.token)), c.readings);
    }
}

TEST(SpokenForms, LeavesWordsAndWhatItCannotSayAlone)
{
    // Plain words, lone letters, contractions, a dash and the empty token yield nothing. So do
    // number-like tokens such as 1,00, 12,34,567, 7:75, 25:00, a 13-digit run, and a currency sign
    // with nothing readable after it.
    for (const char* token :
         {"hello", "I", "A", "I've", "Glass,", "—", "", "1,00", "12,34,567", "1234567890123",
          "7:75", "25:00", "$", "$abc", "£1.5.2", "Hello-World"}) {
        SCOPED_TRACE(token);
        EXPECT_TRUE(spokenReadings(token).empty());
    }
}

TEST(SpokenForms, KeepsToTheLimitOfReadings)
{
    // Ordinary tokens with many readings, and hostile ones that must neither overflow nor throw.
    for (const char* token : {"1999",
                              "$2.50",
                              "19:20",
                              "7:30pm",
                              "220%",
                              "$101",
                              "999,999,999,999",
                              "$999,999,999,999.99",
                              "0:00",
                              "23:59pm",
                              "£0.01",
                              "0th",
                              "00s",
                              "#0",
                              "%%",
                              "99999999999999999999",
                              "1:",
                              "::",
                              "£",
                              "#",
                              "€.",
                              "A1B2C3D4E5",
                              "-",
                              "1-2-3"}) {
        SCOPED_TRACE(token);
        // Each call must return normally; a throw would fail the test.
        const std::vector<SpokenReading> readings = spokenReadings(token);
        // Besides the count, every word must be non-empty and contain no space, hyphen or digit,
        // so a reading is always a list of single spelled-out words.
        EXPECT_LE(readings.size(), maxSpokenReadings);
        for (const SpokenReading& reading : readings) {
            for (const std::string& word : reading) {
                EXPECT_FALSE(word.empty());
                EXPECT_EQ(word.find_first_of(" -0123456789"), std::string::npos) << word;
            }
        }
    }
}

} // namespace
} // namespace tellwave
