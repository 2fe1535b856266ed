#include "clirunner.h"
#include "command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave::cli {
namespace {

using testing::Outcome;
using testing::run;

const std::string kFixture = std::string(TELLWAVE_FIXTURES_DIR) + "/scripts/short.txt";

TEST(Cli, AnswersWithJson)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string json;
    };
    const Case cases[] = {
        {{"stats"},
         "",
         R"({"words":0,"directions":0,"paragraphs":0,"readSeconds":0,"readTime":"0:00"})"},
        {{"stats", kFixture},
         "",
         R"({"words":9,"directions":2,"paragraphs":2,"readSeconds":4,"readTime":"0:04"})"},
        {{"stats", "-", "--wpm", "130"},
         "[pause] one two",
         R"({"words":2,"directions":1,"paragraphs":1,"readSeconds":1,"readTime":"0:01"})"},
        {{"tokens"},
         "Hi [beat] you\n\nthere",
         R"({"paragraphs":[[0,1,2],[3]],"tokens":[{"i":0,"text":"Hi","isDir":false,"p":0},)"
         R"({"i":1,"text":"[beat]","isDir":true,"p":0},{"i":2,"text":"you","isDir":false,"p":0},)"
         R"({"i":3,"text":"there","isDir":false,"p":1}]})"},
        {{"tokens"}, "", R"({"paragraphs":[],"tokens":[]})"},
        {{"excerpt"},
         "[hold up the part] This sheet cost me eight pounds.",
         R"({"text":"This sheet cost me…"})"},
        {{"excerpt", "--n", "7"}, "a b c d e f g h", R"({"text":"a b c d e f g…"})"},
        {{"plain", kFixture},
         "",
         R"({"text":"Upgrade one: a glass bed. This Second paragraph here."})"},
        {{"plain"}, "bad \xFF byte", R"({"text":"bad � byte"})"},
        {{"format", "--clock", "61999"}, "", R"({"text":"01:01"})"},
        {{"format", "--read-time", "59.5"}, "", R"({"text":"1:00"})"},
        {{"format", "--count", "1234567"}, "", R"({"text":"1,234,567"})"},
        {{"format", "--relative", "1000", "--now", "31000"}, "", R"({"text":"Just now"})"},
        {{"format", "--relative", "0", "--now", "300000"}, "", R"({"text":"5m ago"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.input);
        const Outcome outcome = run(c.args, c.input);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.json + "\n");
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(Cli, FailsWithOneMessage)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"stats", "/no/such/file"}, "Couldn’t read /no/such/file: No such file or directory."},
        {{"stats", "--wpm", "0"}, "--wpm needs a pace above 0 words per minute."},
        {{"stats", "--wpm", "fast"}, "--wpm needs a number, not “fast”."},
        {{"stats", "--wpm"}, "Option --wpm needs a value."},
        {{"stats", "a.txt", "b.txt"}, "Unexpected argument “b.txt”."},
        {{"tokens", "--wpm", "150"}, "Unknown option --wpm."},
        {{"excerpt", "--n", "-1"}, "--n needs a whole number from 0 to 1000000, not “-1”."},
        {{"format"}, "format needs exactly one of --relative, --clock, --read-time or --count."},
        {{"format", "--clock", "1", "--count", "2"},
         "format needs exactly one of --relative, --clock, --read-time or --count."},
        {{"format", "--clock", "1", "--now", "2"}, "--now goes with --relative."},
        {{"format", "--count", "1e3"},
         "--count needs a whole number from -9223372036854775808 to "
         "9223372036854775807, not “1e3”."},
        {{"frobnicate"}, "Unknown command “frobnicate”. Try tellwave-cli --help."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.message + "\n");
    }
}

TEST(Cli, HelpListsEveryCommand)
{
    const Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    for (const Command& command : commands()) {
        EXPECT_NE(outcome.out.find(std::string(command.usage)), std::string::npos) << command.name;
    }
    EXPECT_EQ(run({}).status, 1);
}

} // namespace
} // namespace tellwave::cli
