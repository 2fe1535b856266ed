/*
 * Checks how addresses become screens. It covers matching a path to its screen, shell and one
 * named parameter, and splitting a location into a tidied path and a query map. It also covers
 * choosing the start route from the remembered mode or the pointer, and the back and forward
 * history that Router keeps on top of that. Router takes its start context from a callback, and
 * `/` and unknown paths resolve through it to a start screen instead of staying in history as
 * typed.
 */
#include "shell/router.h"
#include "shell/screenmap.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

TEST(ScreenMap, MatchesEveryPathToItsScreenAndShell)
{
    struct Case {
        const char* path;
        Screen screen;
        Shell shell;
        const char* paramName;
        const char* param;
    };
    // Parameters arrive percent-decoded, so a%2Fb yields the id a/b, while a raw slash in the same
    // place fails to match.
    const Case cases[] = {
        {"/handoff", Screen::Handoff, Shell::None, nullptr, nullptr},
        {"/app", Screen::DeskLibrary, Shell::Desk, nullptr, nullptr},
        {"/app/script/s1", Screen::ScriptEditor, Shell::Desk, "id", "s1"},
        {"/app/script/a%2Fb", Screen::ScriptEditor, Shell::Desk, "id", "a/b"},
        {"/app/live", Screen::LiveControl, Shell::Desk, nullptr, nullptr},
        {"/prompter", Screen::PrompterHome, Shell::Prompter, nullptr, nullptr},
        {"/prompter/play/tablet-sample", Screen::PrompterPlay, Shell::Prompter, "id",
         "tablet-sample"},
        {"/prompter/settings", Screen::PrompterSettings, Shell::Prompter, nullptr, nullptr},
        {"/prompter/pair", Screen::PrompterPair, Shell::Prompter, nullptr, nullptr},
        {"/prompter/new", Screen::PrompterNew, Shell::Prompter, nullptr, nullptr},
        {"/studio", Screen::StudioHome, Shell::Studio, nullptr, nullptr},
        {"/studio/new/t9", Screen::OpenTake, Shell::Studio, "takeId", "t9"},
        {"/studio/p4", Screen::TakeEditor, Shell::Studio, "id", "p4"},
        {"/machine", Screen::MachineHome, Shell::Machine, nullptr, nullptr},
        {"/machine/brief", Screen::BriefPage, Shell::Machine, nullptr, nullptr},
        {"/machine/discover", Screen::DiscoverPage, Shell::Machine, nullptr, nullptr},
        {"/machine/plan", Screen::PlanPage, Shell::Machine, nullptr, nullptr},
        {"/machine/packs", Screen::PacksPage, Shell::Machine, nullptr, nullptr},
        {"/machine/pack/k2", Screen::PackPage, Shell::Machine, "id", "k2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<RouteMatch> match = matchPath(c.path);
        ASSERT_TRUE(match);
        EXPECT_EQ(match->screen, c.screen);
        EXPECT_EQ(match->shell, c.shell);
        if (c.paramName) {
            EXPECT_EQ(match->params.at(c.paramName), c.param);
        } else {
            EXPECT_TRUE(match->params.empty());
        }
    }
}

TEST(ScreenMap, PathsNoScreenAnswers)
{
    // Matching is exact and case-sensitive: a missing leading slash, an uppercase segment, a
    // missing id or an extra segment all fail, and `/` has no screen of its own.
    for (const char* path : {"/", "", "app", "/nowhere", "/app/script", "/app/script/a/b",
                             "/prompter/play", "/APP", "/machine/pack", "/studio/new/a/b"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(matchPath(path));
    }
}

TEST(ScreenMap, ReadsQueryKeysAndTidiesThePath)
{
    // The trailing slash is dropped from the path, %20 decodes to a space, the repeated dev key
    // keeps its first value 1, a key with no = maps to an empty value, and the fragment is
    // discarded.
    const Location location = parseLocation("/app/live/?device=d%201&dev=1&dev=0&pair#frag");
    EXPECT_EQ(location.path, "/app/live");
    EXPECT_EQ(location.query.at("device"), "d 1");
    EXPECT_EQ(location.query.at("dev"), "1") << "the first occurrence wins";
    EXPECT_EQ(location.query.at("pair"), "");
    // A plus decodes to a space, and a lone % with nothing after it is kept as it is.
    EXPECT_EQ(parseLocation("/prompter/play/x?golive=1&code=a+b%").query.at("code"), "a b%");
    // Formatting writes a space in a value back as a plus, the reverse of what parsing reads.
    EXPECT_EQ(formatLocation(parseLocation("/app?demo=1&x=a b")), "/app?demo=1&x=a+b");
}

TEST(StartRoute, FollowsTheRememberedModeElseThePointer)
{
    struct Case {
        const char* name;
        std::optional<std::string> lastMode;
        bool coarse;
        const char* path;
    };
    // A remembered mode counts only when it is app or prompter; otherwise a coarse (touch) pointer
    // picks /prompter and anything else picks /app.
    const Case cases[] = {
        {"nothing remembered, mouse", std::nullopt, false, "/app"},
        {"nothing remembered, touch tablet", std::nullopt, true, "/prompter"},
        {"app remembered on a tablet", "app", true, "/app"},
        {"prompter remembered on a desktop", "prompter", false, "/prompter"},
        {"a mode no build writes", "studio", false, "/app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResolvedRoute route = resolveRoute("/", StartContext{c.lastMode, c.coarse});
        EXPECT_EQ(route.location.path, c.path);
        // Resolving / is always marked replaced, so the start page never becomes a history entry
        // of its own.
        EXPECT_TRUE(route.replaced);
    }
}

TEST(StartRoute, UnknownPathGoesWhereTheStartLeads)
{
    // The unknown path's query is dropped along with it, leaving the bare start location.
    const ResolvedRoute route = resolveRoute("/no/such/screen?dev=1", {"prompter", false});
    EXPECT_EQ(route.location, (Location{"/prompter", {}}));
    EXPECT_EQ(route.match.screen, Screen::PrompterHome);
    EXPECT_TRUE(route.replaced);
    // A path that has a screen keeps its address and is not marked replaced.
    EXPECT_FALSE(resolveRoute("/app?demo=1", {}).replaced);
}

TEST(Router, StartAndUnknownAddressesNeverStayInTheHistory)
{
    StartContext context;
    // A default StartContext remembers no mode and has a fine pointer, so / resolves to /app.
    Router router([&] { return context; });
    router.replace("/");
    EXPECT_EQ(router.currentAddress(), "/app");
    router.navigate("/app/live?device=d1");
    // /lost has no screen, so it resolves to /app and is pushed as the third entry. The depth of 3
    // counts /app, the live screen and that resolved entry.
    router.navigate("/lost");
    EXPECT_EQ(router.currentAddress(), "/app");
    EXPECT_EQ(router.depth(), 3u);

    ASSERT_TRUE(router.back());
    EXPECT_EQ(router.currentAddress(), "/app/live?device=d1");
    ASSERT_TRUE(router.back());
    EXPECT_EQ(router.currentAddress(), "/app");
    EXPECT_FALSE(router.back()) << "there is no `/` to go back to";
}

TEST(Router, ForwardReturnsWhereBackLeftUntilANewAddressIsOpened)
{
    Router router([] { return StartContext{}; });
    router.replace("/app");
    router.navigate("/app/script/a");
    // History is now /app, the script and live, with the current position on live.
    router.navigate("/app/live");
    EXPECT_FALSE(router.forward()) << "nothing ahead yet";
    ASSERT_TRUE(router.back());
    ASSERT_TRUE(router.back());
    ASSERT_TRUE(router.forward());
    EXPECT_EQ(router.currentAddress(), "/app/script/a");
    ASSERT_TRUE(router.forward());
    EXPECT_EQ(router.currentAddress(), "/app/live");
    EXPECT_FALSE(router.forward());

    ASSERT_TRUE(router.back());
    // Navigating from the middle (the script) drops what lay ahead, so the stack becomes /app,
    // script, prompter, which is depth 3 again.
    router.navigate("/prompter");
    EXPECT_FALSE(router.forward()) << "a new address drops what was ahead";
    EXPECT_EQ(router.depth(), 3u);
}

TEST(DocumentTitle, EachShellSetsItsOwn)
{
    // The studio and machine titles put the shell name before a middle dot and the product name;
    // the desk title is the bare name.
    EXPECT_EQ(documentTitle(Shell::Desk), "Tellwave");
    EXPECT_EQ(documentTitle(Shell::Prompter), "Tellwave prompter");
    EXPECT_EQ(documentTitle(Shell::Studio), "Studio · Tellwave");
    EXPECT_EQ(documentTitle(Shell::Machine), "Content Machine · Tellwave");
}

} // namespace
} // namespace tellwave
