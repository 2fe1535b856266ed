/*
 * replayHeardWords feeds timed heard words to the tracker it is given and returns one CursorEvent
 * for each word that moved the cursor, leaving the tracker where the last word put it. In the
 * expected events the fields are the word's time, the new cursor and the word's index in the heard
 * list. Fillers, repeats and proposed skips add no event, and a confirmed skip is stamped with the
 * time of the word that confirmed it.
 */
#include "text/scripttext.h"
#include "tracker/cursorreplay.h"
#include "tracker/voicetracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace tellwave {
namespace {

TEST(CursorReplay, RecordsEachMoveAtTheTimeOfTheWordThatMadeIt)
{
    const TokenizedScript script =
        tokenizeScript("Upgrade one: a glass bed. [hold up the part] This sheet cost me");
    VoiceTracker tracker(script.tokens, 0);
    const std::vector<HeardWord> heard = {
        {"upgrade", 0.4}, {"um", 0.9},  {"one", 1.2},   {"a", 1.5},    {"glass", 1.7},
        {"bed", 2.0},     {"bed", 2.4}, {"sheet", 3.1}, {"cost", 3.4},
    };
    EXPECT_EQ(replayHeardWords(tracker, heard), (std::vector<CursorEvent>{
                                                    {0.4, 1, 0},
                                                    {1.2, 2, 2},
                                                    {1.5, 3, 3},
                                                    {1.7, 4, 4},
                                                    {2.0, 6, 5},
                                                    {3.4, 9, 8},
                                                }));
    EXPECT_EQ(tracker.cursor(), 9u);
}

TEST(CursorReplay, StartsFromTheTrackersCursor)
{
    const TokenizedScript script = tokenizeScript("one two three");
    VoiceTracker tracker(script.tokens, 3);
    // Cursor 3 is past the last word, so nothing ahead can match, and two words are too few for a
    // phrase.
    EXPECT_TRUE(replayHeardWords(tracker, std::vector<HeardWord>{{"one", 1}, {"two", 2}}).empty());
    const std::vector<HeardWord> again = {{"one", 1}, {"two", 2}, {"three", 3}};
    tracker.setCursor(1);
    EXPECT_EQ(replayHeardWords(tracker, again), (std::vector<CursorEvent>{{2, 2, 1}, {3, 3, 2}}));
}

} // namespace
} // namespace tellwave
