/*
 * Checks which parts of a line the spell checker is given and which dictionary it uses. spellWords
 * returns half-open spans in UTF-16 units over one line, and wordsOf turns them into substrings so
 * a row can list the words it expects. The rows show that directions, numbers, words holding
 * digits, all-capital abbreviations, single letters, addresses and handles are left out.
 * Apostrophes and hyphens between letters keep a word whole. A language tag picks the dictionary
 * first and the system locale second.
 */
#include "library/spellwords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave {
namespace {

std::vector<std::u16string> wordsOf(std::u16string_view line)
{
    std::vector<std::u16string> words;
    for (const SpellWord& word : spellWords(line)) {
        // Each span is a start and an end, so its length is end - start.
        words.emplace_back(line.substr(word.start, word.end - word.start));
    }
    return words;
}

TEST(SpellWords, ChecksWordsButNotDirectionsNamesOrNumbers)
{
    struct Case {
        const char* name;
        std::u16string line;
        std::vector<std::u16string> words;
    };
    const Case cases[] = {
        {"empty", u"", {}},
        {"plain words and punctuation", u"Hello, wrld! (yes)", {u"Hello", u"wrld", u"yes"}},
        {"directions are never checked", u"Say [lok up] this [pase]", {u"Say", u"this"}},
        {"an unclosed direction runs to the end", u"Go [on and on", {u"Go"}},
        {"a direction inside a run splits it", u"befor[beat]after", {u"befor", u"after"}},
        {"apostrophes between letters join", u"don't isn\u2019t", {u"don't", u"isn\u2019t"}},
        {"apostrophes at the edges do not", u"'quoted' students'", {u"quoted", u"students"}},
        {"hyphens between letters join", u"well-known x-ray", {u"well-known", u"x-ray"}},
        {"dashes and double hyphens separate",
         u"this--that so\u2014then",
         {u"this", u"that", u"so", u"then"}},
        {"numbers and words with digits",
         u"In 2026 the 3D mp3 cost 1,50 pounds",
         {u"In", u"the", u"cost", u"pounds"}},
        {"abbreviations in capitals", u"The NASA UK CDs NASA's URLs", {u"The"}},
        {"capitalised and mixed-case words",
         u"Tellwave iPhone McDonald Is",
         {u"Tellwave", u"iPhone", u"McDonald", u"Is"}},
        {"single letters", u"I am a x", {u"am"}},
        {"web addresses",
         u"see https://exmple.com/pth and www.exmple.org, (tellwave.app/help).",
         {u"see", u"and"}},
        {"e-mail addresses and handles", u"mail hi@exmple.com or @tellwve", {u"mail", u"or"}},
        {"abbreviations with stops stay single letters", u"e.g. i.e. Ph.D", {u"Ph"}},
        {"a sentence run on after its full stop", u"end.Next", {u"end", u"Next"}},
        {"letters of other scripts and accents",
         u"caf\u00E9 na\u0308ive \u00FCber",
         {u"caf\u00E9", u"na\u0308ive", u"\u00FCber"}},
        {"no-break and other spaces separate",
         u"one\u00A0two\u2009three",
         {u"one", u"two", u"three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wordsOf(c.line), c.words);
    }
}

TEST(SpellWords, OffsetsAreUtf16Units)
{
    // The emoji is two units; the word after it starts past both.
    EXPECT_EQ(spellWords(u"\U0001F600 word [x] more"), (std::vector<SpellWord>{{3, 7}, {12, 16}}));
}

TEST(SpellWords, DictionaryFollowsTheLanguageThenTheSystem)
{
    struct Case {
        const char* language;
        const char* locale;
        const char* dictionary;
    };
    // An English language tag, with a hyphen or underscore and in any letter case, picks en_GB or
    // en_US. Otherwise the locale decides once its encoding and modifier are removed, and only an
    // exact en_US or en_GB counts. Everything else falls back to en_GB: "C", an empty locale,
    // "en_USA", and en-AU with a German locale. fr-FR is not English, so it defers to an en_US
    // locale.
    const Case cases[] = {
        {"en-GB", "en_US.UTF-8", "en_GB"},
        {"en-US", "en_GB", "en_US"},
        {"en_us", "C", "en_US"},
        {"", "en_US", "en_US"},
        {"", "en_US.UTF-8", "en_US"},
        {"", "en_US@euro", "en_US"},
        {"", "en_GB", "en_GB"},
        {"", "C", "en_GB"},
        {"", "", "en_GB"},
        {"fr-FR", "en_US", "en_US"},
        {"en-AU", "de_DE", "en_GB"},
        {"", "en_USA", "en_GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " / " + c.locale);
        EXPECT_EQ(spellDictionary(c.language, c.locale), c.dictionary);
    }
}

} // namespace
} // namespace tellwave
