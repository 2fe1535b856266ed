/*
 * PrompterLook holds text sizing and insets, and prompterFrame places the reading column in a
 * window. PrompterLayout wraps a tokenized script into pieces on lines and turns a token cursor
 * into a scroll offset. The tests use a font of 10 px per character, a pitch of 50 and a paragraph
 * gap of 20, so every expected position can be worked out by hand.
 */
#include "prompter/prompterlayout.h"
#include "prompter/prompterlook.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

// A fixed font: every character 10 px wide, directions as well.
double fixedWidth(std::string_view text, bool)
{
    return 10.0 * static_cast<double>(text.size());
}

PrompterLook testLook()
{
    PrompterLook look = standardLook();
    look.lineHeight = 50;
    look.paraGap = 20;
    return look;
}

TEST(PrompterLook, ScalesPitchAndGapToTheTextSize)
{
    struct Row {
        int size;
        double desk[2];
        double phone[2];
    };
    // Pitch and gap grow with the text size and are a little larger on a phone, for example 32 and
    // 13 on desk against 34 and 14 on phone at size 24.
    const Row rows[] = {{24, {32, 13}, {34, 14}},
                        {30, {40, 16}, {42, 18}},
                        {46, {62, 24}, {64, 28}},
                        {60, {81, 31}, {84, 36}},
                        {96, {129, 50}, {134, 58}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const PrompterLook desk = scaledLook(false, row.size, 80, "dyslexic");
        const PrompterLook phone = scaledLook(true, row.size, 90, "atkinson");
        EXPECT_EQ(desk.lineHeight, row.desk[0]);
        EXPECT_EQ(desk.paraGap, row.desk[1]);
        EXPECT_EQ(phone.lineHeight, row.phone[0]);
        EXPECT_EQ(phone.paraGap, row.phone[1]);
        EXPECT_EQ(desk.insetLeft, 110);
        EXPECT_EQ(phone.insetLeft, 28);
        EXPECT_EQ(desk.font, "dyslexic");
        EXPECT_EQ(phone.widthPct, 90);
    }
    // A width of 700 still counts as a phone; 701 does not.
    EXPECT_TRUE(isPhoneLayout(700));
    EXPECT_FALSE(isPhoneLayout(701));
}

TEST(PrompterFrame, CentresTheColumnWithinTheInsets)
{
    PrompterLook look = standardLook();
    look.widthPct = 80;
    PrompterFrame frame = prompterFrame(look, 1000, 500);
    EXPECT_DOUBLE_EQ(frame.readingLineY, 170);
    EXPECT_DOUBLE_EQ(frame.columnTop, 170 - 31);
    EXPECT_DOUBLE_EQ(frame.columnLeft, 110); // 10 % would be 100, less than the inset
    EXPECT_DOUBLE_EQ(frame.columnRight, 890);
    look.widthPct = 60;
    frame = prompterFrame(look, 1000, 500);
    // At 60 % the 200 px margin exceeds the inset, so the column runs from 200 to 800.
    EXPECT_DOUBLE_EQ(frame.columnLeft, 200);
    EXPECT_DOUBLE_EQ(frame.columnWidth(), 600);
}

TEST(PrompterLayout, PlacesCursorZeroOnTheFirstLineAndTheEndOneLineAbove)
{
    const TokenizedScript script = tokenizeScript("one two three\n\nfour five");
    const PrompterLayout layout(script, testLook(), 1000, fixedWidth);
    // Tokens 0 to 2 form the first paragraph on one line, so any of them scrolls 0.
    EXPECT_EQ(layout.scrollTarget(0), 0);
    EXPECT_EQ(layout.scrollTarget(2), 0);
    // Second paragraph: one line plus the gap below the first.
    EXPECT_EQ(layout.scrollTarget(3), 70);
    // On the last token and at the end the text moves one pitch further.
    EXPECT_EQ(layout.scrollTarget(4), 120);
    EXPECT_EQ(layout.scrollTarget(5), 120);
    EXPECT_EQ(layout.scrollTarget(99), 120);
    EXPECT_EQ(PrompterLayout(tokenizeScript(""), testLook(), 1000, fixedWidth).scrollTarget(0), 0);
}

TEST(PrompterLayout, WrappedParagraphScrollsOnePitchPerVisualLine)
{
    // Each word is 40 px plus a 10 px space: two words fit a 100 px column, three do not.
    const TokenizedScript script = tokenizeScript("aaaa bbbb cccc dddd eeee ffff gggg");
    const PrompterLayout layout(script, testLook(), 100, fixedWidth);
    ASSERT_EQ(layout.lineCount(), 4u);
    // The lines hold aaaa bbbb, cccc dddd, eeee ffff and gggg, so cursors 2 and 3 sit one pitch
    // down and cursors 4 and 5 sit two.
    const double expected[] = {0, 0, 50, 50, 100, 100};
    for (std::size_t cursor = 0; cursor < 6; ++cursor) {
        SCOPED_TRACE(cursor);
        EXPECT_EQ(layout.scrollTarget(cursor), expected[cursor]);
    }
    EXPECT_EQ(layout.pieces()[3].x, 50);
    EXPECT_EQ(layout.pieces()[3].line, 1u);
}

TEST(PrompterLayout, WidthChangeRewrapsTheText)
{
    const TokenizedScript script = tokenizeScript("aaaa bbbb cccc dddd eeee ffff gggg");
    const PrompterLayout narrow(script, testLook(), 100, fixedWidth);
    const PrompterLayout wide(script, testLook(), 150, fixedWidth);
    EXPECT_EQ(narrow.scrollTarget(4), 100);
    EXPECT_EQ(wide.scrollTarget(4), 50); // three words a line now
    EXPECT_EQ(wide.lineCount(), 3u);
}

TEST(PrompterLayout, BreaksAWordTooLongForTheColumnAnywhere)
{
    const TokenizedScript script = tokenizeScript("go abcdefghijklmnopqrstuvwxy end");
    const PrompterLayout layout(script, testLook(), 100, fixedWidth);
    // "go" alone, then the 25 letters as 10 + 10 + 5, "end" after the last piece.
    ASSERT_EQ(layout.pieces().size(), 5u);
    EXPECT_EQ(layout.pieces()[1].length, 10u);
    EXPECT_EQ(layout.pieces()[3].begin, 20u);
    EXPECT_EQ(layout.pieces()[3].length, 5u);
    EXPECT_EQ(layout.pieces()[4].x, 60);
    EXPECT_EQ(layout.pieces()[4].line, 3u);
    EXPECT_EQ(layout.firstPiece(2), 4u);
    EXPECT_EQ(layout.scrollTarget(1), 50);
}

TEST(PrompterLayout, FindsTheLinesOnScreen)
{
    const TokenizedScript script = tokenizeScript("aaaa bbbb cccc\n\ndddd");
    const PrompterLayout layout(script, testLook(), 100, fixedWidth);
    ASSERT_EQ(layout.lineCount(), 3u);
    EXPECT_EQ(layout.lineTop(2), 120);
    EXPECT_EQ(layout.lineAt(0), 0u);
    EXPECT_EQ(layout.lineAt(60), 1u);
    EXPECT_EQ(layout.lineAt(110), 2u); // in the gap: the next line
    EXPECT_EQ(layout.piecesOfLines(1, 3), std::make_pair(std::size_t{2}, std::size_t{4}));
    EXPECT_EQ(layout.piecesOfLines(3, 9), std::make_pair(std::size_t{0}, std::size_t{0}));
}

} // namespace
} // namespace tellwave
