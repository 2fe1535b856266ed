/*
 * Covers the script text helpers: splitting a body into paragraphs, tokenizing words and bracketed
 * stage directions with their positions, and counting words, directions and paragraphs. It also
 * covers deriving plain text and short excerpts without directions. Paragraphs end at lines
 * holding only white space, while a single line break joins lines with one space. The tokenizer
 * lets a direction cross such a break but not a blank line, and ill-formed UTF-8 shows up as
 * replacement characters in every output.
 */
#include "text/scripttext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave {
namespace {

using Texts = std::vector<std::string>;

// Collects token texts in order so that each case compares against a plain list.
Texts tokenTexts(const TokenizedScript& script)
{
    Texts texts;
    for (const ScriptToken& token : script.tokens) {
        texts.push_back(token.text);
    }
    return texts;
}

TEST(ScriptText, SplitsParagraphsAtBlankLines)
{
    struct Case {
        const char* name;
        std::string body;
        Texts paragraphs;
    };
    // A lone CR ends a line like LF, and white space next to a soft break collapses into the one
    // joining space, while spacing inside a line is kept. Form feed is white space, yet it does
    // not break a line.
    const Case cases[] = {
        {"empty", "", {}},
        {"white space only", " \t\n\r\n \u3000 \n", {}},
        {"CR LF blank line", "Hello\r\n\r\nWorld", {"Hello", "World"}},
        {"lone CRs", "Hello\r\rWorld\ragain", {"Hello", "World again"}},
        {"soft break joins with one space", "one\ntwo", {"one two"}},
        {"white space around a soft break", "one  \t\n   two", {"one two"}},
        {"line of spaces is blank", "Line one\n   \nLine two", {"Line one", "Line two"}},
        {"unicode spaces make a line blank", "a\n\u00A0\u2028\uFEFF\nb", {"a", "b"}},
        {"many blank lines are one break", "a\n\n\n\n \n\nb", {"a", "b"}},
        {"inner spacing kept", "  two  spaces here  \n", {"two  spaces here"}},
        {"leading and trailing breaks", "\n\n\nonly\n\n\n", {"only"}},
        {"form feed is not a line break", "a\fb", {"a\fb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitParagraphs(c.body), c.paragraphs);
    }
}

TEST(ScriptText, TokenizesWordsAndDirections)
{
    struct Case {
        const char* name;
        std::string body;
        Texts tokens;
        ScriptStats stats;
    };
    // Stats are words, directions and paragraphs. A token starting with [ counts as a direction
    // whether or not it closes, and runs to the first ]. [beat]Now splits after the bracket yet
    // []word stays one token, and Now[beat] is a single word.
    const Case cases[] = {
        {"sentence with a direction",
         "Upgrade one: a glass bed. [hold up the part] This",
         {"Upgrade", "one:", "a", "glass", "bed.", "[hold up the part]", "This"},
         {6, 1, 1}},
        {"direction alone", "[pause]", {"[pause]"}, {0, 1, 1}},
        {"full stop after a direction is a word",
         "[look to camera].",
         {"[look to camera]", "."},
         {1, 1, 1}},
        {"direction before a word splits", "[beat]Now", {"[beat]", "Now"}, {1, 1, 1}},
        {"word before a direction does not split", "Now[beat] go", {"Now[beat]", "go"}, {2, 0, 1}},
        {"punctuation alone is a word", "wait — what", {"wait", "—", "what"}, {3, 0, 1}},
        {"empty brackets are a direction run", "[] next", {"[]", "next"}, {1, 1, 1}},
        {"empty brackets glued to a word", "[]word", {"[]word"}, {0, 1, 1}},
        {"unclosed bracket runs to white space",
         "say [this and that",
         {"say", "[this", "and", "that"},
         {3, 1, 1}},
        {"direction across a soft break",
         "[hold up\nthe part] ok",
         {"[hold up the part]", "ok"},
         {1, 1, 1}},
        {"direction never spans paragraphs",
         "[open\n\nclose] x",
         {"[open", "close]", "x"},
         {2, 1, 2}},
        {"first ] closes", "[a]b] c", {"[a]", "b]", "c"}, {2, 1, 1}},
        {"nested opening bracket", "[a [b] c", {"[a [b]", "c"}, {1, 1, 1}},
        {"unicode spaces cut words",
         "one\u00A0two\u3000three\u2009four",
         {"one", "two", "three", "four"},
         {4, 0, 1}},
        {"zero-width space is not white space", "one\u200Btwo", {"one\u200Btwo"}, {1, 0, 1}},
        {"empty body", "", {}, {0, 0, 0}},
        {"white space only", "\n \t \n", {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TokenizedScript script = tokenizeScript(c.body);
        EXPECT_EQ(tokenTexts(script), c.tokens);
        EXPECT_EQ(scriptStats(c.body), c.stats);
    }
}

TEST(ScriptText, TokensKnowTheirPositionAndParagraph)
{
    // Paragraphs are half-open token ranges. Tokens 0 to 2 form the first and 3 to 4 the second,
    // where three and four are joined by a soft break; token 5 forms the third.
    const TokenizedScript script = tokenizeScript("One [pause] two\n\nthree\nfour\n\n\n[end]");
    ASSERT_EQ(script.tokens.size(), 6U);
    const std::vector<TokenRange> expectedParagraphs = {{0, 3}, {3, 5}, {5, 6}};
    EXPECT_EQ(script.paragraphs, expectedParagraphs);
    const std::size_t expectedP[] = {0, 0, 0, 1, 1, 2};
    const bool expectedDir[] = {false, true, false, false, false, true};
    for (std::size_t k = 0; k < script.tokens.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(script.tokens[k].i, k);
        EXPECT_EQ(script.tokens[k].p, expectedP[k]);
        EXPECT_EQ(script.tokens[k].isDir, expectedDir[k]);
    }
    ASSERT_EQ(script.paragraph(1).size(), 2U);
    // paragraph returns a view into tokens rather than copies.
    EXPECT_EQ(&script.paragraph(1)[0], &script.tokens[3]); // the same token objects
}

TEST(ScriptText, ReadsIllFormedUtf8WithReplacementCharacters)
{
    // Each ill-formed stretch becomes one replacement character in every output, so the bracket
    // still closes and counts as a direction.
    const std::string body = "caf\xC3 ok\xFF\n\n\xE2\x80 [cue\xC0]";
    const TokenizedScript script = tokenizeScript(body);
    const Texts expected = {"caf\uFFFD", "ok\uFFFD", "\uFFFD", "[cue\uFFFD]"};
    EXPECT_EQ(tokenTexts(script), expected);
    EXPECT_EQ(scriptStats(body), (ScriptStats{3, 1, 2}));
    EXPECT_EQ(plainText(body), "caf\uFFFD ok\uFFFD \uFFFD");
    EXPECT_EQ(excerpt(body, 2), "caf\uFFFD ok\uFFFD\u2026");
}

TEST(ScriptText, ExcerptKeepsTheFirstWordsWithoutDirections)
{
    struct Case {
        std::string text;
        std::size_t n;
        std::string expected;
    };
    // Directions are removed together with at most one following white-space character. A text of
    // at most n words comes back trimmed with its spacing, while a longer one gives its first n
    // words joined by single spaces plus an ellipsis; an unclosed bracket stays as text.
    const Case cases[] = {
        {"[hold up the part] This sheet cost me eight pounds.", 4, "This sheet cost me\u2026"},
        {"Short one", 4, "Short one"},
        {"  keep   inner  spacing ", 4, "keep   inner  spacing"},
        {"one two three four", 4, "one two three four"},
        {"one  two\nthree four five", 4, "one two three four\u2026"},
        {"a[x]b c", 4, "ab c"},     // no white space after the direction
        {"a [x]  b", 4, "a  b"},    // only one white space removed
        {"a [x]\u3000b", 4, "a b"}, // one character, however many bytes
        {"[]empty brackets go too", 2, "empty brackets\u2026"},
        {"[spans\nlines] here", 4, "here"},
        {"[unclosed bracket stays", 4, "[unclosed bracket stays"},
        {"[a] [b] [c]", 4, ""},
        {"", 4, ""},
        {"one two three four five six seven eight", 7, "one two three four five six seven\u2026"},
        {"one two", 0, "\u2026"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(excerpt(c.text, c.n), c.expected);
    }
    // Without a count, the excerpt keeps four words.
    EXPECT_EQ(excerpt("one two three four five"), "one two three four\u2026");
}

TEST(ScriptText, PlainTextJoinsParagraphsWithoutDirections)
{
    struct Case {
        std::string body;
        std::string expected;
    };
    // Paragraphs join with one space, directions go together with the white space beside them, and
    // a tab inside a line stays.
    const Case cases[] = {
        {"Hello there.\n\n[beat] Second\nline.", "Hello there. Second line."},
        {"[pause]", ""},
        {"", ""},
        {"  \n\n ", ""},
        {"End [beat]\n\nNext", "End Next"},
        {"Tab\tinside [cue]", "Tab\tinside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(plainText(c.body), c.expected);
    }
}

TEST(ScriptText, UnclosedBracketsAreEachTheirOwnToken)
{
    // Every "[" here starts a token and none has a "]" after it; the scanner must remember that
    // rather than search again for each (the benchmark watches the time, this the result).
    std::string body;
    for (int k = 0; k < 20000; ++k) {
        body += "[ ";
    }
    const TokenizedScript script = tokenizeScript(body);
    ASSERT_EQ(script.tokens.size(), 20000U);
    EXPECT_EQ(script.tokens.back().text, "[");
    EXPECT_EQ(scriptStats(body), (ScriptStats{0, 20000, 1}));
    // Unclosed brackets count as directions in the stats yet stay in the plain text, which is the
    // body less its trailing space.
    EXPECT_EQ(plainText(body), body.substr(0, body.size() - 1));
    EXPECT_EQ(excerpt(body, 1), "[\u2026");
}

} // namespace
} // namespace tellwave
