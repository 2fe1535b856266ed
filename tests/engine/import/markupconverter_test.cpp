#include "import/markupconverter.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

TEST(MarkupConverter, MakesOneParagraphPerInnermostBlock)
{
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convertPastedMarkup(c.html), c.text);
    }
}

TEST(MarkupConverter, SurvivesDeepNesting)
{
    // With the parser's error log on, this depth alone took over a gigabyte.
    std::string html;
    for (int k = 0; k < 5000; ++k) {
        html += "<div><span>";
    }
    html += "deep";
    EXPECT_EQ(convertPastedMarkup(html), "deep");
}

} // namespace
} // namespace tellwave
