/*
 * Checks the editor's pure rules over UTF-16 text, with every offset counted in UTF-16 units. The
 * rules covered are where paragraphs start and which one holds the caret, how typed brackets are
 * paired or stepped over, and how pasted titles are kept to one line. It also covers where
 * bracketed directions are highlighted and how the save status and counts are worded. The starts
 * that paragraphStarts returns are the sorted list that currentParagraph searches.
 */
#include "library/editorrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave {
namespace {

TEST(EditorRules, FindsParagraphStarts)
{
    struct Case {
        const char* name;
        std::u16string body;
        std::vector<std::size_t> starts;
    };
    // A paragraph starts at the body's start, or where text begins after a blank line. A blank
    // line may hold spaces, tabs or U+00A0. The offset is the start of the line, so an indent
    // belongs to the paragraph. In "One\n \t \nTwo" the blank line fills 4 to 7 and "Two" starts
    // at 8. Trailing blank lines start nothing.
    const Case cases[] = {
        {"empty", u"", {}},
        {"one paragraph with a soft break", u"One\ntwo", {0}},
        {"blank line", u"One\n\nTwo", {0, 5}},
        {"several blank lines: after the last", u"One\n\n\n\nTwo", {0, 7}},
        {"blank line of spaces and tabs", u"One\n \t \nTwo", {0, 8}},
        {"indent belongs to the paragraph", u"One\n\n  Two", {0, 5}},
        {"leading blank lines", u"\n\nOne", {2}},
        {"a single leading line feed is no blank line", u"\nOne", {}},
        {"leading spaces on the first line", u"  One", {0}},
        {"trailing blank lines start nothing", u"One\n\n  \n", {0}},
        {"a line of no-break space is not text", u"One\n\n\u00A0\n\nTwo", {0, 8}},
        {"surrogate pairs count two units", u"\U0001F600\n\nTwo", {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paragraphStarts(c.body), c.starts);
    }
}

TEST(EditorRules, CurrentParagraphIsTheLastStartAtOrBeforeTheCaret)
{
    const std::vector<std::size_t> starts = {2, 10, 20};
    struct Case {
        std::size_t caret;
        std::size_t paragraph;
    };
    // With starts {2, 10, 20}, a caret before the first start (0) still maps to paragraph 0. A
    // caret at 9 stays in paragraph 0, 10 moves to 1, and 25, past the last start, is in 2. An
    // empty list gives 0.
    for (const Case c : {Case{0, 0}, Case{2, 0}, Case{9, 0}, Case{10, 1}, Case{25, 2}}) {
        SCOPED_TRACE(c.caret);
        EXPECT_EQ(currentParagraph(starts, c.caret), c.paragraph);
    }
    EXPECT_EQ(currentParagraph({}, 5), 0U);
}

TEST(EditorRules, TypesBrackets)
{
    struct Case {
        const char* name;
        std::u16string body;
        char16_t typed;
        std::size_t selStart;
        std::size_t selEnd;
        std::optional<TextEdit> edit;
    };
    // A '[' with no selection inserts "[]" and leaves the caret between the brackets. Over a
    // selection it wraps the text and puts the caret after the ']': wrapping 4..13 inserts 11
    // units, so the caret lands at 15. A ']' typed just before an existing ']' inserts nothing and
    // steps the caret past it. Every other case returns no edit, so the key types normally.
    // Offsets past the end are clamped to the body length, which is 2 here.
    const Case cases[] = {
        {"[ inserts a pair", u"ab", u'[', 1, 1, TextEdit{1, 1, u"[]", 2}},
        {"[ wraps two selected words", u"say two words", u'[', 4, 13,
         TextEdit{4, 13, u"[two words]", 15}},
        {"[ wraps a backwards selection", u"abc", u'[', 3, 1, TextEdit{1, 3, u"[bc]", 5}},
        {"] before ] steps over", u"[x]", u']', 2, 2, TextEdit{2, 2, u"", 3}},
        {"] elsewhere types", u"[x", u']', 2, 2, std::nullopt},
        {"] at the end types", u"x", u']', 1, 1, std::nullopt},
        {"] over a selection types", u"[x]", u']', 1, 2, std::nullopt},
        {"other keys type", u"x", u'a', 0, 0, std::nullopt},
        {"offsets past the end are clamped", u"ab", u'[', 9, 9, TextEdit{2, 2, u"[]", 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is put in order before the call, so typeBracket always gets start no
        // greater than end. The backwards row checks the result of that swap.
        std::size_t start = c.selStart;
        std::size_t end = c.selEnd;
        if (start > end) {
            std::swap(start, end);
        }
        EXPECT_EQ(typeBracket(c.body, c.typed, start, end), c.edit);
    }
}

TEST(EditorRules, KeepsTitlesOnOneLine)
{
    // CR, LF and U+2028 are removed with no space put in their place, so the words run together.
    EXPECT_EQ(singleLine(u"Pasted\r\ntitle\nhere\u2028!"), u"Pastedtitlehere!");
    EXPECT_EQ(singleLine(u"Plain"), u"Plain");
}

TEST(EditorRules, HighlightsDirectionsWithinALine)
{
    using Spans = std::vector<DirectionSpan>;
    // Spans are half-open and include both brackets, so "[b]" at 2 gives {2, 5}. An unclosed '['
    // runs to the end of the line (16 here), and a lone ']' marks nothing.
    EXPECT_EQ(directionSpans(u"a [b] c [d] e"), (Spans{{2, 5}, {8, 11}}));
    EXPECT_EQ(directionSpans(u"open [to the end"), (Spans{{5, 16}}));
    EXPECT_EQ(directionSpans(u"[] x"), (Spans{{0, 2}}));
    EXPECT_EQ(directionSpans(u"no ] directions"), Spans{});
}

TEST(EditorRules, WordsTheSaveStatus)
{
    struct Case {
        const char* expected;
        SaveState state;
    };
    // An unsaved change outranks every sync state. When signed in, a queued sync reads as syncing,
    // or as waiting when offline. A connected chosen device reads as synced, and a waiting device
    // is named in the text. With nothing set, the save is only local.
    const Case cases[] = {
        {"Saving…", {.changed = true, .signedIn = true}},
        {"Saved · synced", {.signedIn = true}},
        {"Saved · syncing…", {.signedIn = true, .syncQueued = true}},
        {"Saved · will sync when online",
         {.signedIn = true, .syncQueued = true, .syncOffline = true}},
        {"Saved · synced", {.chosenDeviceConnected = true}},
        {"Saved · syncs when Studio iPad is back", {.waitingDevice = "Studio iPad"}},
        {"Saved on this computer", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(saveStatus(c.state), c.expected);
    }
}

TEST(EditorRules, CountsNouns)
{
    // The noun takes an "s" for every count except 1, including 0. Counts are grouped in thousands
    // with commas.
    EXPECT_EQ(countedNoun(1, "jump point"), "1 jump point");
    EXPECT_EQ(countedNoun(0, "direction"), "0 directions");
    EXPECT_EQ(countedNoun(1200, "direction"), "1,200 directions");
}

} // namespace
} // namespace tellwave
