/*
 * Tests VoiceTracker on scripted readings, where each case fixes the script, the start cursor, the
 * heard words and the cursor after every word. The cases cover fillers, proposed and confirmed
 * skips, the look-ahead, phrase re-anchoring from 40 words behind to 60 ahead, asides, and the
 * limits on unsure words. filler words build long scripts whose distances are easy to count.
 * Further tests cover ending at a speaker pause, clamping of the start cursor, what setCursor
 * forgets, the eight-word history and batch feeding.
 */
#include "text/scripttext.h"
#include "tracker/voicetracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave {
namespace {

// Distinct three-letter words that resemble nothing else in these scripts: "qaa", "qab", …
std::string filler(std::size_t k)
{
    // filler(k) is q followed by two letters that write k in base 26: k=0 gives qaa and k=27 gives
    // qbb. Names repeat after 676.
    return std::string{'q', static_cast<char>('a' + k / 26 % 26), static_cast<char>('a' + k % 26)};
}

// Joins filler(from) through filler(from+count-1) with single spaces.
std::string fillers(std::size_t count, std::size_t from = 0)
{
    std::string text;
    for (std::size_t k = from; k < from + count; ++k) {
        text += (text.empty() ? "" : " ") + filler(k);
    }
    return text;
}

VoiceTracker trackerOn(const std::string& body, std::size_t start = 0)
{
    return VoiceTracker(tokenizeScript(body).tokens, start);
}

// A scripted reading with a start token, where each heard word is fed as its own batch.
struct Reading {
    std::string name;
    std::string script;
    std::size_t start = 0;
    std::vector<std::string> heard;   // one batch each
    std::vector<std::size_t> cursors; // after each
    std::string expected;             // the expected word afterwards; empty when done
};

void checkReadings(const std::vector<Reading>& readings)
{
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.name);
        VoiceTracker tracker = trackerOn(reading.script, reading.start);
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

TEST(VoiceTracker, FollowsTheReaderThroughTheDocumentedEdges)
{
    // sample words: layer 0, three 1, fillers 2 to 59, upgrade 60, two 61, silicone 62. After
    // LAYER THREE the expected word is 2, and the phrase ending at 62 is exactly 60 words past it.
    // tooFar puts silicone at 63, one beyond reach.
    const std::string sample = "Layer three " + fillers(58) + " Upgrade two: silicone bed spacers.";
    const std::string tooFar = "Layer three " + fillers(59) + " Upgrade two: silicone bed spacers.";
    // aside words: upgrade 0 to bed 4, fillers 5 to 24, then the 25, big 26, fan 27, of 28,
    // printers 29, today 30; token and word indices are equal here. After BED the expected word is
    // 5, and SO HONESTLY BIG FAN OF finds the phrase ending at 28. The words before it never moved
    // the cursor, so it waits for PRINTERS, and ANYWAY drops it. A hesitation among the last three
    // accepted words also makes it wait.
    const std::string aside =
        "Upgrade one: a glass bed. " + fillers(20) + " the big fan of printers today.";
    // twice has we go again at words 10 to 12 and at 44 to 46. From 30, the two again words sit at
    // distances 13 and 47 against 30, both 17 away, so the earlier one wins. In the variant, the
    // second again is word 45, so 46 is only 16 away and wins.
    const std::string twice =
        fillers(10) + " we go again " + fillers(31, 10) + " we go again " + fillers(13, 41);
    // Worked traces: in the two-letter case, IT is one past the expected once and proposes it; in
    // the next case it is two past and proposes nothing, so COOLS proposes instead. SEVEN, five
    // past two, is inside the look-ahead, while EIGHT, six past, needs NINE TEN as a phrase. Going
    // back from word 50, filler(10) ends a phrase exactly 40 behind, and filler(9) would be 41. In
    // one [a] two, ONE lands at 2 past the direction, and FOUR confirms THREE's proposal and lands
    // at 7.
    checkReadings({
        {"a filler is ignored and a word pulls the cursor past the direction after it",
         "Upgrade one: a glass bed. [hold up the part] This sheet cost me eight pounds.",
         0,
         {"UPGRADE", "UM", "ONE", "A", "GLASS", "BED"},
         {1, 1, 2, 3, 4, 6},
         "this"},
        {"a filler the script expects is matched",
         "So, um, here we go.",
         0,
         {"SO", "UM", "HERE"},
         {1, 2, 3},
         "we"},
        {"another filler is ignored; a skip is proposed and confirmed",
         "So, um, here we go.",
         0,
         {"SO", "UH", "HERE", "WE"},
         {1, 1, 1, 4},
         "go"},
        {"a repeated word moves nothing",
         "And the fix costs less",
         0,
         {"AND", "THE", "THE", "FIX"},
         {1, 2, 2, 3},
         "costs"},
        {"digits and spoken numbers are the same word",
         "Today I've got 3 upgrades, all under 15 pounds.",
         0,
         {"TODAY", "I'VE", "GOT", "THREE", "UPGRADES", "ALL", "UNDER", "FIFTEEN", "POUNDS"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         ""},
        {"a large number is skipped by a confirmed proposal",
         "Weekly shop update #38. Three new colours",
         0,
         {"WEEKLY", "SHOP", "UPDATE", "THIRTY", "EIGHT", "THREE", "NEW"},
         {1, 2, 3, 3, 3, 3, 6},
         "colours"},
        {"a one-letter word never proposes a skip",
         "I am a big fan of this",
         0,
         {"I", "A", "BIG", "FAN"},
         {1, 1, 1, 5},
         "of"},
        {"a two-letter word proposes a skip of one word",
         "parts pop off once it cools. Upgrade two",
         0,
         {"PARTS", "POP", "OFF", "IT", "COOLS"},
         {1, 2, 3, 3, 6},
         "upgrade"},
        {"but not a longer one",
         "parts pop off once it cools. Upgrade two",
         0,
         {"PARTS", "POP", "IT", "COOLS"},
         {1, 2, 2, 2},
         "off"},
        {"a misheard word close enough is matched",
         "Upgrade one: a glass bed.",
         0,
         {"UPGRADE", "ONE", "A", "CLASS", "BED"},
         {1, 2, 3, 4, 5},
         ""},
        {"an unconfirmed proposal is dropped",
         "one two three four five six",
         0,
         {"ONE", "FOUR", "NINE", "TWO"},
         {1, 1, 1, 2},
         "three"},
        {"a phrase 60 words ahead re-anchors",
         sample,
         0,
         {"LAYER", "THREE", "UPGRADE", "TWO", "SILICONE"},
         {1, 2, 2, 2, 63},
         "bed"},
        {"a phrase 61 words ahead is out of reach",
         tooFar,
         0,
         {"LAYER", "THREE", "UPGRADE", "TWO", "SILICONE"},
         {1, 2, 2, 2, 2},
         filler(0)},
        {"of two places at the same distance the earlier wins",
         twice,
         30,
         {"WE", "GO", "AGAIN"},
         {30, 30, 13},
         filler(10)},
        {"the nearer place wins even when it is later",
         fillers(10) + " we go again " + fillers(30, 10) + " we go again " + fillers(14, 40),
         30,
         {"WE", "GO", "AGAIN"},
         {30, 30, 46},
         filler(40)},
        {"after the end fillers are ignored and the phrase just read re-anchors",
         "one two three",
         3,
         {"UM", "ONE", "TWO", "THREE"},
         {3, 3, 3, 3},
         ""},
        {"directions alone never move the cursor",
         "[beat] [pause]\n\n[look up]",
         0,
         {"HELLO", "BEAT", "PAUSE", "LOOK", "UP"},
         {0, 0, 0, 0, 0},
         ""},
        {"the cursor rests on punctuation alone",
         "Hello — world",
         0,
         {"HELLO", "WORLD"},
         {1, 3},
         ""},
        {"a skip of five words is proposed and confirmed",
         "one two three four five six seven eight nine",
         0,
         {"ONE", "SEVEN", "EIGHT"},
         {1, 1, 8},
         "nine"},
        {"a skip of six words needs a phrase",
         "one two three four five six seven eight nine ten",
         0,
         {"ONE", "EIGHT", "NINE", "TEN"},
         {1, 1, 1, 10},
         ""},
        {"going back 40 words re-anchors",
         fillers(60),
         50,
         {filler(8), filler(9), filler(10)},
         {50, 50, 11},
         filler(11)},
        {"going back 41 words is out of reach",
         fillers(60),
         50,
         {filler(7), filler(8), filler(9)},
         {50, 50, 50},
         filler(50)},
        {"an aside that reuses a later phrase leaves the cursor where it was",
         aside,
         0,
         {"UPGRADE", "ONE", "A", "GLASS", "BED", "SO", "HONESTLY", "BIG", "FAN", "OF", "ANYWAY",
          filler(0)},
         {1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 6},
         filler(1)},
        {"after an aside a phrase far ahead moves once the next word goes on with it",
         aside,
         0,
         {"UPGRADE", "ONE", "A", "GLASS", "BED", "SO", "HONESTLY", "BIG", "FAN", "OF", "PRINTERS"},
         {1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 30},
         "today"},
        {"one aside word that is also the script's next word is not reading",
         aside,
         0,
         {"UPGRADE", "ONE", "A", "GLASS", "BED", "SO", filler(0), "BIG", "FAN", "OF", "ANYWAY"},
         {1, 2, 3, 4, 5, 5, 6, 6, 6, 6, 6},
         filler(1)},
        {"after an aside the script's last three words move at once: no word can follow them",
         aside,
         0,
         {"UPGRADE", "ONE", "A", "GLASS", "BED", "SO", "HONESTLY", "OF", "PRINTERS", "TODAY"},
         {1, 2, 3, 4, 5, 5, 5, 5, 5, 31},
         ""},
        {"while reading a phrase far ahead moves at once",
         aside,
         0,
         {"UPGRADE", "ONE", "A", "GLASS", "BED", "BIG", "FAN", "OF"},
         {1, 2, 3, 4, 5, 5, 5, 29},
         "printers"},
        {"a hesitation in a phrase heard while reading makes it wait for the next word",
         aside,
         0,
         {"UPGRADE", "ONE", "A", "GLASS", "BED", "BIG", "UM", "FAN", "OF", "PRINTERS"},
         {1, 2, 3, 4, 5, 5, 5, 5, 5, 30},
         "today"},
        {"so does one just before it, and a next word that doesn't go on leaves the cursor",
         aside,
         0,
         {"UPGRADE", "ONE", "A", "GLASS", "BED", "ER", "BIG", "FAN", "OF", "ANYWAY"},
         {1, 2, 3, 4, 5, 5, 5, 5, 5, 5},
         filler(0)},
        {"after an aside going back moves at once",
         aside,
         10,
         {"SO", "HONESTLY", "A", "GLASS", "BED"},
         {10, 10, 10, 10, 5},
         filler(0)},
        {"far behind after other words the next word going on with the phrase moves it",
         aside,
         20,
         {filler(15), filler(16), "ONE", "A", "GLASS", "BED"},
         {21, 22, 22, 22, 22, 5},
         filler(0)},
        {"far behind after other words a next word that doesn't go on leaves the cursor",
         aside,
         20,
         {filler(15), filler(16), "ONE", "A", "GLASS", "ANYWAY"},
         {21, 22, 22, 22, 22, 22},
         filler(17)},
        {"far behind, four words in order move at once",
         aside,
         20,
         {filler(15), "UPGRADE", "ONE", "A", "GLASS"},
         {21, 21, 21, 21, 4},
         "bed"},
        {"a skip over directions lands past them",
         "one [a] two [b] [c] three four",
         0,
         {"ONE", "THREE", "FOUR"},
         {2, 2, 7},
         ""},
    });
}

TEST(VoiceTracker, UnsureWordsFollowTheReadingButNeverJumpFar)
{
    constexpr auto sure = WordConfidence::Confident;
    constexpr auto unsure = WordConfidence::Unsure;
    // Same layout as aside in the previous test: bed is word 4, the fillers are 5 to 24, of is 28,
    // printers 29 and today 30.
    const std::string script =
        "Upgrade one: a glass bed. " + fillers(20) + " the big fan of printers today.";
    struct Case {
        std::string name;
        std::size_t start;
        std::vector<std::string> heard;
        std::vector<WordConfidence> confidence;
        std::size_t cursor;
    };
    // From start 10, bed at word 4 has its next word within six of the expected word (4+1+6 = 11 >
    // 10), so one unsure word is allowed; from 20 it is not. TODAY from 29 is one past the
    // expected printers and is the last word, so a sure TODAY moves to 31 at once. From 28 it is
    // two past and only proposes. A lost reader is one for whom none of the last eight accepted
    // words moved the cursor.
    const Case cases[] = {
        {"unsure words read in order move word by word",
         0,
         {"UPGRADE", "ONE", "A"},
         {unsure, unsure, unsure},
         3},
        {"a skip within the look-ahead takes unsure words",
         0,
         {"UPGRADE", "GLASS", "BED"},
         {unsure, unsure, unsure},
         5},
        {"one unsure word in a far phrase keeps the cursor",
         0,
         {"UPGRADE", "BIG", "FAN", "OF"},
         {sure, sure, unsure, sure},
         1},
        {"the same phrase heard surely jumps",
         0,
         {"UPGRADE", "BIG", "FAN", "OF"},
         {sure, sure, sure, sure},
         29},
        {"a phrase behind with one unsure word re-anchors",
         10,
         {"A", "GLASS", "BED"},
         {sure, unsure, sure},
         5},
        {"but beyond the look-ahead's reach, it keeps the cursor like a far phrase ahead",
         20,
         {"A", "GLASS", "BED"},
         {sure, unsure, sure},
         20},
        {"a sure one there re-anchors", 20, {"A", "GLASS", "BED"}, {sure, sure, sure}, 5},
        {"a phrase behind with two unsure words keeps the cursor",
         10,
         {"A", "GLASS", "BED"},
         {unsure, sure, unsure},
         10},
        {"after an aside an unsure next word doesn't go on with a sure far phrase",
         0,
         {"UPGRADE", "SO", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, sure, sure, sure, unsure},
         1},
        {"a sure one does",
         0,
         {"UPGRADE", "SO", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, sure, sure, sure, sure},
         30},
        {"nor does an unsure one when the cursor is lost",
         0,
         {"UPGRADE", "SO", "WELL", "YES", "RIGHT", "NOW", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, sure, sure, sure, sure, sure, sure, sure, unsure},
         1},
        {"four words in order with one unsure keep the cursor",
         0,
         {"UPGRADE", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, sure, unsure, sure},
         1},
        {"an unsure word before a far phrase doesn't make four in order",
         0,
         {"UPGRADE", "SO", "THE", "BIG", "FAN", "OF"},
         {sure, sure, unsure, sure, sure, sure},
         1},
        {"a sure one does: it went on with the phrase before it",
         0,
         {"UPGRADE", "SO", "THE", "BIG", "FAN", "OF"},
         {sure, sure, sure, sure, sure, sure},
         29},
        {"an unsure word before a far phrase, with the word before it in order too, waits",
         0,
         {"UPGRADE", "SO", "QAT", "THE", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, sure, unsure, sure, sure, sure, sure},
         30},
        {"after an unsure word before it, the phrase waits for the next word",
         0,
         {"UPGRADE", "SO", "THE", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, unsure, sure, sure, sure, sure},
         30},
        {"five words in order with one unsure wait for the next word",
         0,
         {"UPGRADE", "THE", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, sure, unsure, sure, sure},
         1},
        {"and then jump",
         0,
         {"UPGRADE", "THE", "BIG", "FAN", "OF", "PRINTERS", "TODAY"},
         {sure, sure, sure, unsure, sure, sure, sure},
         31},
        {"a sure skip of one word to the last ends the reading: no word can confirm it",
         29,
         {"TODAY"},
         {sure},
         31},
        {"an unsure one waits", 29, {"TODAY"}, {unsure}, 29},
        {"so does a longer skip to it", 28, {"TODAY"}, {sure}, 28},
        {"five words in order with two unsure keep the cursor",
         0,
         {"UPGRADE", "THE", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, unsure, sure, unsure, sure, sure},
         1},
        {"a reader lost for eight words goes on with a far phrase of one unsure word",
         0,
         {"UPGRADE", "SO", "WELL", "YES", "RIGHT", "THE", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, sure, sure, sure, sure, sure, unsure, sure, sure},
         30},
        {"not while a word among the last eight moved the cursor",
         0,
         {"UPGRADE", "SO", "WELL", "YES", "THE", "BIG", "FAN", "OF"},
         {sure, sure, sure, sure, sure, sure, unsure, sure},
         1},
        {"nor with two unsure words",
         0,
         {"UPGRADE", "SO", "WELL", "YES", "RIGHT", "THE", "BIG", "FAN", "OF"},
         {sure, sure, sure, sure, sure, sure, unsure, unsure, sure},
         1},
        {"after an aside the lost reader's phrase waits for the next word",
         0,
         {"UPGRADE", "SO", "WELL", "YES", "RIGHT", "NOW", "BIG", "FAN", "OF", "PRINTERS"},
         {sure, sure, sure, sure, sure, sure, sure, unsure, sure, sure},
         30},
        {"a lost reader's sure far phrase waits too",
         0,
         {"UPGRADE", "SO", "WELL", "YES", "RIGHT", "NOW", "BIG", "FAN", "OF"},
         {sure, sure, sure, sure, sure, sure, sure, sure, sure},
         1},
        {"and is dropped when it doesn't go on",
         0,
         {"UPGRADE", "SO", "WELL", "YES", "RIGHT", "NOW", "BIG", "FAN", "OF", "TODAY"},
         {sure, sure, sure, sure, sure, sure, sure, unsure, sure, sure},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceTracker tracker = trackerOn(script, c.start);
        // The whole list goes in as one batch together with its confidences.
        EXPECT_EQ(tracker.feed(c.heard, c.confidence), c.cursor);
    }
}

TEST(VoiceTracker, AtAPauseTheScriptsLastTwoWordsHeardSurelyEndTheReading)
{
    constexpr auto sure = WordConfidence::Confident;
    constexpr auto unsure = WordConfidence::Unsure;
    // Ends "... then level the bed."; "level the bed" is said once before, at the start.
    const std::string script = "Level the bed first. " + fillers(12) + " then level the bed.";
    // In earlier, the bed also sits at words 8 and 9, ahead of a reader at 0.
    const std::string earlier = fillers(8) + " the bed " + fillers(10) + " then level the bed.";
    struct Case {
        std::string name;
        std::string script;
        std::size_t start;
        std::vector<std::string> heard;
        std::vector<WordConfidence> confidence;
        std::size_t heardCursor; ///< where the words alone put the cursor
        bool ends;
    };
    const Case cases[] = {
        {"the last two words heard through noise end it",
         script,
         4,
         {"SO", "THE", "BED"},
         {sure, sure, sure},
         4,
         true},
        {"not when one of them is unsure",
         script,
         4,
         {"SO", "THE", "BED"},
         {sure, unsure, sure},
         4,
         false},
        {"nor when a word came after them",
         script,
         4,
         {"THE", "BED", "SO"},
         {sure, sure, sure},
         4,
         false},
        {"nor when they are also said further on from the reader",
         earlier,
         0,
         {"SO", "THE", "BED"},
         {sure, sure, sure},
         0,
         false},
        {"nor when they took the cursor back to where the script said them before",
         script,
         4,
         {"LEVEL", "THE", "BED"},
         {sure, sure, sure},
         3,
         false},
        {"nor when the reader is more than 60 words from the end",
         fillers(70) + " level the bed.",
         0,
         {"SO", "THE", "BED"},
         {sure, sure, sure},
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceTracker tracker = trackerOn(c.script, c.start);
        EXPECT_EQ(tracker.feed(c.heard, c.confidence), c.heardCursor);
        // speakerPaused returns the token count when the pause ends the reading, and otherwise the
        // cursor the words left; done must agree with it.
        EXPECT_EQ(tracker.speakerPaused(), c.ends ? tracker.tokenCount() : c.heardCursor);
        EXPECT_EQ(tracker.done(), c.ends);
    }
}

TEST(VoiceTracker, StartsAtTheGivenCursor)
{
    struct Case {
        std::string script;
        std::size_t start;
        std::size_t cursor;
        std::string expected; // empty when done
    };
    // A start past the end clamps to the token count: 4 here, and 0 for an empty script. A
    // direction at the start is not skipped, so Hi [beat] there you from 1 rests on [beat] with
    // there expected.
    const Case cases[] = {
        {"Hi [beat] there you", 1, 1, "there"},
        {"Hi [beat] there you", 0, 0, "hi"},
        {"[beat] Hi", 0, 0, "hi"},
        {"Hi [beat] there you", 4, 4, ""},
        {"Hi [beat] there you", 99, 4, ""},
        {"Hello — world", 1, 1, "world"},
        {"", 5, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " @" + std::to_string(c.start));
        const VoiceTracker tracker = trackerOn(c.script, c.start);
        EXPECT_EQ(tracker.cursor(), c.cursor);
        EXPECT_EQ(tracker.done(), c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(tracker.words()[tracker.expected()].w, c.expected);
        }
    }
}

TEST(VoiceTracker, SetCursorForgetsWhatWasHeard)
{
    const std::string script = fillers(20);

    VoiceTracker anchored = trackerOn(script);
    // filler(12) to filler(14) are words 12 to 14, a phrase heard from a fresh start, so it
    // re-anchors past filler(14) at 15.
    EXPECT_EQ(anchored.feed({filler(12), filler(13), filler(14)}), 15u);

    VoiceTracker moved = trackerOn(script);
    moved.feed({filler(12), filler(13)});
    // Once the first two words are forgotten, filler(14) stands alone, far past the look-ahead,
    // and moves nothing.
    moved.setCursor(0);
    EXPECT_TRUE(moved.history().empty());
    EXPECT_EQ(moved.feed({filler(14)}), 0u);

    VoiceTracker proposed = trackerOn(script);
    // filler(3) is three words past the expected qaa, so it proposes a skip to word 3.
    proposed.feed({filler(3)});
    ASSERT_EQ(proposed.pending(), 3u);
    proposed.setCursor(0);
    EXPECT_EQ(proposed.pending(), std::nullopt);
    EXPECT_EQ(proposed.feed({filler(4)}), 0u); // proposes again rather than confirming

    // A cursor past the end clamps to the script's 20 tokens.
    moved.setCursor(1000);
    EXPECT_EQ(moved.cursor(), 20u);
    EXPECT_TRUE(moved.done());
}

TEST(VoiceTracker, KeepsTheLastEightAcceptedWords)
{
    VoiceTracker tracker = trackerOn("nothing here matches");
    const std::vector<std::string> heard = {"Zero", "One",  "um",  "2",     "three", "—",
                                            "four", "five", "six", "seven", "eight", "nine"};
    // Of the twelve words, um is a hesitation and the dash normalizes to nothing. The other ten
    // are accepted, with One and 2 normalized to one and two, and only the last eight are kept,
    // two through nine. None of them is in the script, so the cursor stays at 0.
    EXPECT_EQ(tracker.feed(heard), 0u);
    EXPECT_EQ(tracker.history(), (std::vector<std::string>{"two", "three", "four", "five", "six",
                                                           "seven", "eight", "nine"}));
}

TEST(VoiceTracker, FeedsABatchInOrder)
{
    VoiceTracker tracker = trackerOn("So, um, here we go. [beat] Next");
    // An empty batch returns the cursor unchanged.
    EXPECT_EQ(tracker.feed(std::vector<std::string>{}), 0u);
    // Tokens: So, 0, um, 1, here 2, we 3. The um the script expects is matched, so the batch ends
    // just past we, at 4.
    EXPECT_EQ(tracker.feed({"so", "um", "here", "we"}), 4u);
    // GO! matches token 4, and the cursor moves past it and past [beat] to 6.
    EXPECT_EQ(tracker.feed(std::vector<std::string>{"GO!"}), 6u);
}

} // namespace
} // namespace tellwave
