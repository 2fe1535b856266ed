/*
 * Checks parseHostOptions on argument lists and addressFromLink on tellwave: links, covering a
 * full set of options, the size minimum, each refusal message, and how a link maps to an in-app
 * address. Parsed options are compared as whole HostOptions values, and refusals by their exact
 * error text.
 */
#include "hostoptions.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

TEST(HostOptions, ReadsTheCommandLine)
{
    const ParsedHostOptions parsed =
        parseHostOptions({"--route", "/prompter?dev=1", "--size", "1024x700", "--snapshot",
                          "out.png", "--color-scheme", "dark", "--simulate-screen-failure"});
    ASSERT_EQ(parsed.error, "");
    HostOptions expected;
    expected.route = "/prompter?dev=1";
    expected.width = 1024;
    expected.height = 700;
    expected.snapshot = "out.png";
    expected.colorScheme = "dark";
    expected.simulateScreenFailure = true;
    EXPECT_EQ(parsed.options, expected);
    // No arguments at all give a default HostOptions.
    EXPECT_EQ(parseHostOptions({}).options, HostOptions{});

    // --host-command takes two values, the command name and its JSON arguments text, both kept
    // verbatim.
    const HostOptions command =
        parseHostOptions({"--host-command", "reveal_pack", R"({"path":"/x"})"}).options;
    EXPECT_EQ(command.hostCommand, "reveal_pack");
    EXPECT_EQ(command.hostCommandArguments, R"({"path":"/x"})");
}

TEST(HostOptions, SizeBelowTheMinimumIsRaisedToIt)
{
    // 640x480 is below the 900x600 minimum, so each side is raised to its own minimum.
    const HostOptions options = parseHostOptions({"--size", "640x480"}).options;
    EXPECT_EQ(options.width, 900);
    EXPECT_EQ(options.height, 600);
}

TEST(HostOptions, RefusesWhatItCannotUse)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // Sizes are refused when malformed, zero or too large, as 99999 is; a bare --route or
    // --snapshot lacks its value.
    const Case cases[] = {
        {{"--route"}, "--route needs a value"},
        {{"--route", "app"}, "--route takes a path starting with /"},
        {{"--size", "1280"}, "--size takes WIDTHxHEIGHT, for example 1280x820"},
        {{"--size", "0x600"}, "--size takes WIDTHxHEIGHT, for example 1280x820"},
        {{"--size", "12x34x5"}, "--size takes WIDTHxHEIGHT, for example 1280x820"},
        {{"--size", "99999x600"}, "--size takes WIDTHxHEIGHT, for example 1280x820"},
        {{"--color-scheme", "blue"}, "--color-scheme takes light or dark"},
        {{"--snapshot"}, "--snapshot needs a value"},
        {{"--host-command", "save_pack"},
         "--host-command needs a command name and its JSON arguments"},
        {{"--fullscreen"}, "unknown option --fullscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(parseHostOptions(c.arguments).error, c.error);
    }
}

TEST(HostOptions, TellwaveLinksOpenTheirAddress)
{
    struct Case {
        std::string link;
        std::optional<std::string> address;
    };
    // The scheme matches in any case, fragments are dropped, a third slash is allowed, and the
    // query is re-encoded, so %20 comes back as +. Only the handoff path keeps its address; any
    // other tellwave link falls back to /. Other schemes, control characters and very long links
    // give nullopt.
    const Case cases[] = {
        {"tellwave://handoff?code=a1b2", "/handoff?code=a1b2"},
        {"TELLWAVE://handoff?code=x#top", "/handoff?code=x"},
        {"tellwave:///handoff?code=a%20b&dev=1", "/handoff?code=a+b"},
        {"tellwave://handoff", "/handoff"},
        // A web page's link leads nowhere but the hand-over.
        {"tellwave://app?demo=1", "/"},
        {"tellwave:///prompter/settings", "/"},
        {"tellwave:", "/"},
        {"https://tellwave.app/handoff", std::nullopt},
        {"tellwave://handoff\ncode=1", std::nullopt},
        {"tellwave://" + std::string(5000, 'a'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.substr(0, 40));
        EXPECT_EQ(addressFromLink(c.link), c.address);
    }

    // A bare link on the command line becomes the route and sets fromLink; text that is not a
    // tellwave link stays an unknown option.
    const HostOptions options = parseHostOptions({"tellwave://handoff?code=abc"}).options;
    EXPECT_EQ(options.route, "/handoff?code=abc");
    EXPECT_TRUE(options.fromLink);
    EXPECT_EQ(parseHostOptions({"mailto:jo@example.com"}).error,
              "unknown option mailto:jo@example.com");
}

} // namespace
} // namespace tellwave
