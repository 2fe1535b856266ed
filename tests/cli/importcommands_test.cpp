#include "clirunner.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave::cli {
namespace {

using testing::run;

const std::string kFixtures = std::string(TELLWAVE_FIXTURES_DIR) + "/import/";

TEST(ImportCommands, ImportAnswersWithTitleAndBody)
{
    const auto outcome = run({"import", kFixtures + "notes.v2.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, R"({"title":"notes.v2","body":"Word"})"
                           "\n");
}

TEST(ImportCommands, ImportFailsWithTheImportMessage)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"import", kFixtures + "old.doc"}, "Tellwave can import .txt and .docx files."},
        {{"import"}, "import needs a FILE."},
        {{"import", "/no/such.txt"}, "Couldn’t read /no/such.txt: No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testing::expectRefused(run(c.args), c.message);
    }
}

TEST(ImportCommands, PasteHtmlConvertsStandardInput)
{
    const auto outcome = run({"paste-html"}, "<h1>Title</h1><ul><li>One</li><li>Two</li></ul>");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, R"({"text":"Title\n\nOne\n\nTwo"})"
                           "\n");
}

} // namespace
} // namespace tellwave::cli
