/*
 * ScriptPosition answers cursor questions over a tokenized script: which tokens are words rather
 * than bracketed directions, and where paragraphs start, with cursors clamped to 0 to tokenCount.
 * The reading-control helpers step pace, size and width within fixed limits. ResumePoint stores a
 * place in a script as JSON that expires twelve hours after it was saved.
 */
#include "prompter/readingcontrols.h"
#include "prompter/resumepoint.h"
#include "prompter/scriptposition.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

// Paragraph 0: tokens 0-4, paragraph 1: 5-9 (a direction at 6), paragraph 2: 10-11 (ends with
// two directions).
const char* kBody = "one two three four five\n\nsix [beat] seven eight nine\n\nten [pause] [smile]";

TEST(ScriptPosition, NextWordPositionPassesDirections)
{
    const ScriptPosition position(tokenizeScript(kBody));
    // Ten words and three directions, [beat], [pause] and [smile]; cursor 13 is the end.
    ASSERT_EQ(position.tokenCount(), 13u);
    EXPECT_EQ(position.nextWordPosition(0), 0u);
    EXPECT_EQ(position.nextWordPosition(6), 7u);
    EXPECT_EQ(position.nextWordPosition(11), 13u); // only directions left: the end
    EXPECT_EQ(position.nextWordPosition(40), 13u);
    EXPECT_EQ(position.wordCount(), 10u);
    // The words before token 8 are tokens 0 to 5 and 7, since token 6 is [beat].
    EXPECT_EQ(position.wordsBefore(8), 7u);
    EXPECT_EQ(position.wordsBefore(13), 10u);
}

TEST(ScriptPosition, ParagraphJumps)
{
    const ScriptPosition position(tokenizeScript(kBody));
    struct Row {
        std::size_t cursor;
        std::size_t current, previous, next;
    };
    // previousParagraph goes back a paragraph while the cursor is on its paragraph's first word
    // (5, or 7 past [beat]), and goes to the current start from the second word on; nextParagraph
    // stays at 10 in the last paragraph.
    const Row rows[] = {
        {0, 0, 0, 5},  {3, 0, 0, 5},   {5, 1, 0, 10},   {7, 1, 0, 10},
        {8, 1, 5, 10}, {10, 2, 5, 10}, {13, 2, 10, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cursor);
        EXPECT_EQ(position.currentParagraph(row.cursor), row.current);
        EXPECT_EQ(position.previousParagraph(row.cursor), row.previous);
        EXPECT_EQ(position.nextParagraph(row.cursor), row.next);
    }
    EXPECT_EQ(position.paragraphStart(-3), 0u);
    EXPECT_EQ(position.paragraphStart(7), 10u);
    EXPECT_EQ(position.clamp(-1), 0u);
    EXPECT_EQ(position.clamp(99), 13u);

    const ScriptPosition empty(tokenizeScript(" \n "));
    EXPECT_EQ(empty.currentParagraph(0), 0u);
    EXPECT_EQ(empty.paragraphStart(2), 0u);
    EXPECT_EQ(empty.previousParagraph(0), 0u);
    EXPECT_EQ(empty.nextWordPosition(0), 0u);
}

TEST(ReadingControls, StayWithinTheirLimits)
{
    EXPECT_EQ(steppedPace(80, -10), 80);
    EXPECT_EQ(steppedPace(260, 10), 260);
    EXPECT_EQ(steppedPace(150, 10), 160);
    EXPECT_EQ(steppedSize(24, -2), 24);
    EXPECT_EQ(steppedSize(96, 2), 96);
    EXPECT_EQ(steppedSize(46, -2), 44);
    const int widths[][2] = {{60, 70}, {90, 100}, {100, 60}, {85, 60}};
    for (const auto& [from, to] : widths) {
        EXPECT_EQ(nextWidth(from), to) << from;
    }
    // The interval is 60,000 ms divided by the pace: 750 at 80 wpm and 230.77 at 260.
    EXPECT_DOUBLE_EQ(stepInterval(80), 750);
    EXPECT_NEAR(stepInterval(260), 230.77, 0.01);
    EXPECT_EQ(progressPercent(1, 3), 33);
    EXPECT_EQ(progressPercent(0, 0), 0);
    EXPECT_EQ(progressPercent(9, 3), 100);
}

TEST(ResumePoint, RoundTripsAndExpiresAfterTwelveHours)
{
    const ResumePoint point{"s1", "Title", 42, 61000, 1000};
    EXPECT_EQ(resumePointFromJson(resumePointToJson(point)), point);
    // Twelve hours are 43,200,000 ms after savedAt, and the point is valid only before that.
    EXPECT_TRUE(point.validAt(1000 + 43199999));
    EXPECT_FALSE(point.validAt(1000 + 43200000));
    EXPECT_FALSE(resumePointFromJson(nullptr));
    EXPECT_FALSE(resumePointFromJson({{"scriptId", 3}, {"savedAt", 1}}));
    // A negative cursor and an elapsed time of 1e300 both read as 0.
    const auto odd = resumePointFromJson(
        {{"scriptId", "x"}, {"savedAt", 5}, {"cursor", -4}, {"elapsedMs", 1e300}});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->cursor, 0);
    EXPECT_EQ(odd->elapsedMs, 0);
}

} // namespace
} // namespace tellwave
