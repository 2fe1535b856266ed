/*
 * Checks that convertPastedMarkup turns pasted HTML into plain text with one paragraph per
 * innermost block, paragraphs joined by a blank line. Each test runs a table of inputs against the
 * exact text expected, under SCOPED_TRACE so that a failure names its case. The nesting tests
 * build inputs thousands of levels deep from repeated pieces and check only that the text comes
 * back.
 */
#include "import/markupconverter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tellwave {
namespace {

TEST(MarkupConverter, MakesOneParagraphPerInnermostBlock)
{
    // Expected text joins paragraphs with "\n\n" and collapses runs of whitespace inside a
    // paragraph to one space, as the first case shows with its newline, two spaces and tab.
    struct Case {
        const char* name;
        std::string html;
        std::string text;
    };
    const Case cases[] = {
        {"headings and paragraphs",
         "<h1>Title</h1><p>First\n  line\tand more.</p><h2>Part</h2><p>Second.</p>",
         "Title\n\nFirst line and more.\n\nPart\n\nSecond."},
        {"bulleted list",
         "<p>Intro:</p><ul><li>One</li><li>Two <b>bold</b></li><li><p>Three</p></li></ul>",
         "Intro:\n\nOne\n\nTwo bold\n\nThree"},
        {"clipboard of a web document editor",
         "<meta charset=\"utf-8\"><b style=\"font-weight:normal;\" id=\"docs-internal-guid-1\">"
         "<p dir=\"ltr\"><span>Hello </span><span>there.</span></p><br>"
         "<p dir=\"ltr\"><span>[beat] Next</span></p></b>",
         "Hello there.\n\n[beat] Next"},
        {"nested blocks", "<div><div><p>a</p>stray text<p>b</p></div></div>", "a\n\nb"},
        {"line breaks are spaces", "<p>one<br>two</p>", "one two"},
        {"empty blocks dropped", "<p> </p><p>x</p><div></div>", "x"},
        {"entities", "<p>Fish &amp; chips&nbsp;&mdash; yes</p>", "Fish & chips — yes"},
        {"no blocks: cut at blank lines", "<span>One\nline\n \nTwo</span>", "One\nline\n\nTwo"},
        {"plain text", "Just text", "Just text"},
        {"styles and scripts are not text",
         "<style>p{color:red}</style><p>Shown</p><script>x()</script>", "Shown"},
        {"empty", "", ""},
        {"pre keeps its words", "<pre>code\n\n  here</pre>", "code here"},
    };
    // Every case goes through the same EXPECT_EQ, so the trace is what tells which case failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convertPastedMarkup(c.html), c.text);
    }
}

TEST(MarkupConverter, SurvivesDeepNesting)
{
    // With the parser's error log on, this depth alone took over a gigabyte.
    std::string html;
    // 5000 rounds give 10,000 open elements, none of them closed, with "deep" as the only text.
    for (int k = 0; k < 5000; ++k) {
        html += "<div><span>";
    }
    html += "deep";
    EXPECT_EQ(convertPastedMarkup(html), "deep");
}

// Nesting far beyond any real page keeps its text; what lies deeper than the limit loses only
// its structure. Before, 300,000 levels overflowed the stack.
TEST(MarkupConverter, KeepsTheTextOfMarkupNestedBeyondAnyPage)
{
    // Builds piece repeated the given number of times; reserve makes one allocation even for
    // 300,000 pieces.
    const auto repeat = [](std::string_view piece, std::size_t times) {
        std::string out;
        out.reserve(piece.size() * times);
        for (std::size_t k = 0; k < times; ++k) {
            out.append(piece);
        }
        return out;
    };
    struct Case {
        const char* name;
        std::string html;
        std::string text;
    };
    // In the last case, each unclosed li or p is closed by the next sibling of its kind, so 1000
    // items and 1000 paragraphs give 2000 paragraphs of "item" before "End", not 2000 levels of
    // depth.
    const Case cases[] = {
        {"300,000 nested blocks", repeat("<div>", 300'000) + "deep" + repeat("</div>", 300'000),
         "deep"},
        {"300,000 nested inline elements, never closed", repeat("<b>", 300'000) + "deep", "deep"},
        {"paragraphs beside the deep part stay apart",
         "<p>Before</p>" + repeat("<div>", 100'000) + "<p>Inside</p><p>deep</p>" +
             repeat("</div>", 100'000) + "<p>After</p>",
         "Before\n\nInside\n\ndeep\n\nAfter"},
        {"tags in comments, scripts and attribute values do not count",
         "<div title=\"a>b\"><!--" + repeat("<div>", 1000) + "--><script>" + repeat("<div>", 1000) +
             "</script>" + repeat("<p>x</p>", 1000) + "</div><p>End</p>",
         repeat("x\n\n", 1000) + "End"},
        {"text that only looks like a tag stays, even below the limit",
         repeat("<div>", 600) + "I <3 you, a < b > c" + repeat("</div>", 600),
         "I <3 you, a < b > c"},
        {"items and paragraphs the parser closes do not count as depth",
         "<div><ul>" + repeat("<li>item", 1000) + "</ul>" + repeat("<p>item", 1000) + "<p>End",
         repeat("item\n\n", 2000) + "End"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = convertPastedMarkup(c.html);
        // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch prints only the size and the first 100
        // bytes instead of megabytes of text.
        EXPECT_TRUE(text == c.text) << text.size() << " bytes: " << text.substr(0, 100);
    }
}

} // namespace
} // namespace tellwave
