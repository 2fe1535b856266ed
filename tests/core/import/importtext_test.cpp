/*
 * Table-driven checks for the text import helpers. normaliseText cleans line ends, trailing white
 * space, no-break spaces and runs of blank lines. splitTitle decides whether the cleaned text
 * opens with a heading it can use as the title. titleFromFileName and importKindOf read a title
 * and an import kind from a file name and MIME type. Each row carries a name that SCOPED_TRACE
 * attaches to a failure, so the failing row can be told apart.
 */
#include "import/importtext.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

TEST(ImportText, NormalisesLineEndsSpacesAndBlankLines)
{
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Both "\r\n" and a lone "\r" become "\n", spaces and tabs at line ends go, and U+00A0 becomes
    // a plain space. More than one blank line collapses to one, so six line feeds between two
    // words leave two. Spaces that open a line stay, the whole text is trimmed, and other white
    // space such as U+2003 is kept inside a line. The ill-formed ending comes back as U+FFFD.
    const Case cases[] = {
        {"windows line ends", "One\r\nTwo\r\n\r\nThree", "One\nTwo\n\nThree"},
        {"lone carriage returns", "One\rTwo", "One\nTwo"},
        {"trailing spaces and tabs", "One \t \nTwo  ", "One\nTwo"},
        {"no-break spaces", "a\u00A0b\u00A0\nc", "a b\nc"},
        {"five blank lines become one", "One\n\n\n\n\n\nTwo", "One\n\nTwo"},
        {"blank lines holding spaces", "One\n  \n\t\n \nTwo", "One\n\nTwo"},
        {"spaces after a line feed stay", "One\n  Two", "One\n  Two"},
        {"trimmed", "\n\n  Body  \n\n", "Body"},
        {"white space only", " \r\n\t\u00A0 ", ""},
        {"other white space is kept inside", "a\u2003b", "a\u2003b"},
        {"ill-formed UTF-8", "caf\xC3", "caf\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normaliseText(c.input), c.expected);
    }
}

TEST(ImportText, TakesAShortHeadingAsTitle)
{
    // Ninety characters is the longest heading that still becomes the title, and 91 falls back.
    // The accented string is 90 characters but 180 bytes, so its row shows that the limit counts
    // characters, not bytes.
    const std::string ninety(90, 'x');
    const std::string ninetyOne(91, 'x');
    const std::string ninetyAccented = [] {
        std::string s;
        for (int k = 0; k < 90; ++k) {
            s += "\u00E9"; // two bytes, one character
        }
        return s;
    }();
    struct Case {
        const char* name;
        std::string text;
        ImportResult expected;
    };
    // A heading counts only when a blank line follows it (even one holding spaces) and it does not
    // open with a '[' direction. Otherwise the fallback "file" becomes the title and the text is
    // kept whole. A heading with nothing after it leaves an empty body, and empty text takes the
    // fallback.
    const Case cases[] = {
        {"heading and blank line",
         "My title\n\nFirst.\n\nSecond.",
         {"My title", "First.\n\nSecond."}},
        {"90 characters", ninety + "\n\nBody", {ninety, "Body"}},
        {"91 characters", ninetyOne + "\n\nBody", {"file", ninetyOne + "\n\nBody"}},
        {"90 two-byte characters", ninetyAccented + "\n\nBody", {ninetyAccented, "Body"}},
        {"direction first", "[beat]\n\nBody", {"file", "[beat]\n\nBody"}},
        {"no blank line after", "Title\nBody", {"file", "Title\nBody"}},
        {"single line", "Word", {"file", "Word"}},
        {"heading only", "Title\n", {"Title", ""}},
        {"empty", "", {"file", ""}},
        {"blank line with spaces", "Title\n   \nBody", {"Title", "Body"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitTitle(c.text, "file"), c.expected);
    }
}

TEST(ImportText, ReadsKindAndTitleFromTheFileName)
{
    // Only the last extension is stripped, so "notes.v2.txt" keeps ".v2", and a name that is all
    // extension leaves an empty title.
    EXPECT_EQ(titleFromFileName("notes.v2.txt"), "notes.v2");
    EXPECT_EQ(titleFromFileName("README"), "README");
    EXPECT_EQ(titleFromFileName(".hidden"), "");

    struct Case {
        const char* name;
        const char* type;
        ImportKind kind;
    };
    // The extension decides, in any letter case, and it outranks the MIME type: docx is a document
    // even when the type says plain text. txt, md, text and csv are text. Anything else, or a bare
    // "docx" with no dot, is unsupported.
    const Case cases[] = {
        {"a.DOCX", "", ImportKind::Document},
        {"a.docx", "text/plain", ImportKind::Document},
        {"a.txt", "", ImportKind::Text},
        {"a.Md", "", ImportKind::Text},
        {"a.TEXT", "", ImportKind::Text},
        {"a.csv", "text/csv", ImportKind::Text},
        {"a.doc", "application/msword", ImportKind::Unsupported},
        {"a.pdf", "", ImportKind::Unsupported},
        {"docx", "", ImportKind::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importKindOf(c.name, c.type), c.kind);
    }
}

} // namespace
} // namespace tellwave
