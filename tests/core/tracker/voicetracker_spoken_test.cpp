/*
 * VoiceTracker matches script tokens such as numbers, prices, times, ordinals and letter runs when
 * they are spoken as several words. While heard words could still be part of a reading of a nearby
 * token, they are held back and the cursor waits. Once a reading ends, the whole run counts as
 * that one token, both for the cursor and in history. Words that turn out not to form a reading
 * are given back as ordinary words. A move made by setCursor drops whatever was held.
 */
#include "text/scripttext.h"
#include "tracker/voicetracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave {
namespace {

VoiceTracker trackerOn(const std::string& body, std::size_t start = 0)
{
    return VoiceTracker(tokenizeScript(body).tokens, start);
}

// One scripted reading, with each heard word fed as its own batch.
struct Reading {
    std::string name;
    std::string script;
    std::vector<std::string> heard;   // one batch each
    std::vector<std::size_t> cursors; // after each
    std::string expected;             // the expected word afterwards; empty when done
};

// Feeding one word per batch lets each intermediate cursor be checked. The next word is compared
// in its normalized form, as words()[expected()].w.
void checkReadings(const std::vector<Reading>& readings)
{
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.name);
        VoiceTracker tracker = trackerOn(reading.script);
        std::vector<std::size_t> cursors;
        for (const std::string& word : reading.heard) {
            cursors.push_back(tracker.feed({word}));
        }
        EXPECT_EQ(cursors, reading.cursors);
        if (reading.expected.empty()) {
            EXPECT_TRUE(tracker.done());
        } else {
            ASSERT_FALSE(tracker.done());
            EXPECT_EQ(tracker.words()[tracker.expected()].w, reading.expected);
        }
    }
}

TEST(VoiceTrackerSpokenForms, HearsANumberSaidInWordsAsTheScriptsToken)
{
    // Without the mapping, AND proposes the "and" after "degrees" and TWENTY confirms it: the
    // cursor ran two words ahead of the speaker.
    const std::string oven = "Bake it at 220 degrees and twenty minutes later";
    // Tokens: Bake 0, it 1, at 2, 220 3, degrees 4, and 5. In the British reading, TWO, HUNDRED
    // and AND are held with the cursor on 220 at 3. TWENTY ends the reading and moves the cursor
    // to 4, and DEGREES moves it to 5, leaving the script's and as the next word.
    checkReadings({
        {"British",
         oven,
         {"BAKE", "IT", "AT", "TWO", "HUNDRED", "AND", "TWENTY", "DEGREES"},
         {1, 2, 3, 3, 3, 3, 4, 5},
         "and"},
        {"American",
         oven,
         {"BAKE", "IT", "AT", "TWO", "HUNDRED", "TWENTY", "DEGREES"},
         {1, 2, 3, 3, 3, 4, 5},
         "and"},
        {"paired", "at 220 degrees", {"AT", "TWO", "TWENTY", "DEGREES"}, {1, 1, 2, 3}, ""},
        {"a filler inside the number",
         "at 220 degrees",
         {"AT", "TWO", "HUNDRED", "UM", "AND", "TWENTY", "DEGREES"},
         {1, 1, 1, 1, 1, 2, 3},
         ""},
        {"a year",
         "back in 2026 we",
         {"BACK", "IN", "TWENTY", "TWENTY", "SIX", "WE"},
         {1, 2, 2, 2, 3, 4},
         ""},
        {"a time", "at 7:30 sharp", {"AT", "HALF", "PAST", "SEVEN", "SHARP"}, {1, 1, 1, 2, 3}, ""},
        {"an ordinal", "the 21st time", {"THE", "TWENTY", "FIRST", "TIME"}, {1, 1, 2, 3}, ""},
        {"a mixed token", "a 3D printer", {"A", "THREE", "D", "PRINTER"}, {1, 1, 2, 3}, ""},
        {"an abbreviation", "my DIY kit", {"MY", "D", "I", "Y", "KIT"}, {1, 1, 1, 2, 3}, ""},
        {"a percentage",
         "up 5% today",
         {"UP", "FIVE", "PER", "CENT", "TODAY"},
         {1, 2, 2, 2, 3},
         ""},
        {"a number reached by a confirmed skip",
         "bake it at 220 degrees",
         {"BAKE", "TWO", "HUNDRED", "AND", "TWENTY", "DEGREES"},
         {1, 1, 1, 1, 1, 5},
         ""},
    });
}

TEST(VoiceTrackerSpokenForms, PassesTheTokenAsSoonAsAReadingEnds)
{
    // FIFTEEN is already a whole reading of £15 and moves the cursor; POUNDS only extends that
    // reading and moves nothing. For $2.50, FIFTY ends two dollars fifty and moves the cursor to
    // 4, and CENTS belongs to a longer reading. When the script itself has o'clock next, O'CLOCK
    // matches that word instead.
    checkReadings({
        {"a price said without its unit is already the token",
         "It costs £15 each",
         {"IT", "COSTS", "FIFTEEN", "POUNDS", "EACH"},
         {1, 2, 3, 3, 4},
         ""},
        {"the unit may be left out",
         "It costs £15 each",
         {"IT", "COSTS", "FIFTEEN", "EACH"},
         {1, 2, 3, 4},
         ""},
        {"the rest of a longer reading is not a new word",
         "a coffee is $2.50 now",
         {"A", "COFFEE", "IS", "TWO", "DOLLARS", "FIFTY", "CENTS", "NOW"},
         {1, 2, 3, 3, 3, 4, 4, 5},
         ""},
        {"o'clock after the hour",
         "at 7:00 sharp",
         {"AT", "SEVEN", "O'CLOCK", "SHARP"},
         {1, 2, 2, 3},
         ""},
        {"the next script word is not taken for the rest of a reading",
         "at 7:00 o'clock sharp",
         {"AT", "SEVEN", "O'CLOCK", "SHARP"},
         {1, 2, 3, 4},
         ""},
    });
}

TEST(VoiceTrackerSpokenForms, TakesANumberTheRecogniserHalfHeard)
{
    // TWENTY SIX ends a reading of 2026, so SIX moves the cursor past it even after a stray TWO. A
    // lone FIFTEEN moves nothing, and LOAVES, the word after 1,500, moves the cursor to 4. TWENTY
    // FIVE SIX forms no reading, so 2026 stays expected.
    checkReadings({
        {"its first word misheard: two words that end a reading",
         "in 2026 we sold",
         {"IN", "TWO", "TWENTY", "SIX", "WE"},
         {1, 1, 1, 2, 3},
         "sold"},
        {"its last word dropped: the next script word confirms it",
         "we sold 1,500 loaves at",
         {"WE", "SOLD", "FIFTEEN", "LOAVES", "AT"},
         {1, 2, 2, 4, 5},
         ""},
        {"a dropped word reached through a proposed skip",
         "we sold 1,500 loaves at",
         {"WE", "FIFTEEN", "LOAVES", "AT"},
         {1, 1, 4, 5},
         ""},
        {"one word that ends a reading is not enough",
         "in 2026 we sold",
         {"IN", "TWENTY", "FIVE", "SIX", "WE"},
         {1, 1, 1, 1, 1},
         "2026"},
    });
}

TEST(VoiceTrackerSpokenForms, GivesBackWordsThatWereNotTheNumber)
{
    // "one" begins "one hundred": held, then taken as an ordinary word once "of" follows.
    VoiceTracker tracker = trackerOn("we sold 100 bags of them");
    // ONE could begin a reading of 100, so it is held: the cursor stays at 2 and history lacks it.
    // OF continues no reading, so ONE is given back and enters history before OF and THEM.
    EXPECT_EQ(tracker.feed({"WE", "SOLD", "ONE"}), 2U);
    EXPECT_EQ(tracker.history(), (std::vector<std::string>{"we", "sold"}));
    EXPECT_EQ(tracker.feed({"OF", "THEM"}), 2U);
    EXPECT_EQ(tracker.history(), (std::vector<std::string>{"we", "sold", "one", "of", "them"}));
    // ONE HUNDRED then reads as 100, and BAGS moves the cursor past token 3 to 4.
    EXPECT_EQ(tracker.feed({"ONE", "HUNDRED", "BAGS"}), 4U);

    // A script that has the word "one" where the number is not: it is matched at once.
    VoiceTracker plain = trackerOn("one of the 100 best");
    // Here ONE is the expected script word itself, so it matches at once instead of being held.
    EXPECT_EQ(plain.feed({"ONE"}), 1U);
    EXPECT_EQ(plain.feed({"OF", "THE", "A", "HUNDRED", "BEST"}), 5U);

    // No number near: the words of one are ordinary words, and the rules see all of them.
    VoiceTracker far = trackerOn("one two three four five six seven eight nine 100");
    // The 100 is word 9, beyond the look-ahead from word 0, so nothing is held and history gets
    // every word.
    EXPECT_EQ(far.feed({"ONE", "TWO", "THREE"}), 3U);
    EXPECT_EQ(far.history(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(VoiceTrackerSpokenForms, WaitsOnARunStillBeingSpoken)
{
    VoiceTracker tracker = trackerOn("Bake it at 220 degrees");
    // While HUNDRED keeps the run open, TWO and HUNDRED stay out of history and the cursor waits
    // at 3. AND TWENTY ends the run, and history records the token's own normalized word, 220.
    EXPECT_EQ(tracker.feed({"BAKE", "IT", "AT", "TWO", "HUNDRED"}), 3U);
    EXPECT_EQ(tracker.history(), (std::vector<std::string>{"bake", "it", "at"}));
    EXPECT_EQ(tracker.feed({"AND", "TWENTY"}), 4U);
    EXPECT_EQ(tracker.history(), (std::vector<std::string>{"bake", "it", "at", "220"}));
    EXPECT_EQ(tracker.feed({"DEGREES"}), 5U);

    // A move by other means drops the held words.
    VoiceTracker moved = trackerOn("Bake it at 220 degrees");
    EXPECT_EQ(moved.feed({"BAKE", "IT", "AT", "TWO", "HUNDRED"}), 3U);
    // setCursor(0) drops the held TWO HUNDRED, so AND and TWENTY are taken as ordinary words and
    // neither one moves the cursor.
    moved.setCursor(0);
    EXPECT_EQ(moved.feed({"AND", "TWENTY"}), 0U);
    EXPECT_EQ(moved.history(), (std::vector<std::string>{"and", "twenty"}));
}

} // namespace
} // namespace tellwave
