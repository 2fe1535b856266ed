/*
 * SpeakerPause reports a pause at most once per silence: begins(now) turns true when
 * speakerPauseMs have passed since the latest wordsHeard time. It never does so before any word
 * has been heard, and later words push the next pause back to their own time.
 */
#include "tracker/speakerpause.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

TEST(SpeakerPause, BeginsOnceASilenceAfterWordsAndNeverBeforeTheFirst)
{
    SpeakerPause pause;
    EXPECT_FALSE(pause.begins(10 * speakerPauseMs)) << "no word heard yet";

    pause.wordsHeard(5000);
    EXPECT_FALSE(pause.begins(5000 + speakerPauseMs - 1));
    EXPECT_TRUE(pause.begins(5000 + speakerPauseMs));
    EXPECT_FALSE(pause.begins(5000 + 3 * speakerPauseMs)) << "once a pause";

    // Words again put off the next one.
    pause.wordsHeard(9000);
    pause.wordsHeard(9500);
    EXPECT_FALSE(pause.begins(9000 + speakerPauseMs));
    EXPECT_TRUE(pause.begins(9500 + speakerPauseMs));
}

} // namespace
} // namespace tellwave
