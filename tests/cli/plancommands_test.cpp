#include "clirunner.h"
#include "studio/studiodatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

namespace tellwave::cli {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::run;

// A 10 s take with an "um" at 2 s (next word at 3 s) and a one-line script read from 0 to 3 s.
const char* const kTake =
    R"({"id":"t","scriptBody":"Hello there world.","duration":10,"status":"ready",)"
    R"("timeline":{"words":[{"w":"hello","t":1},{"w":"Um,","t":2},{"w":"there","t":3}],)"
    R"("cursor":[[0,0],[1,1],[2,2],[3,3]]}})";

nlohmann::json answer(const Outcome& outcome)
{
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return nlohmann::json::parse(outcome.out, nullptr, false);
}

TEST(CutsCommand, PrintsATakesCutsWithTheirKeys)
{
    const nlohmann::json cuts = answer(run({"cuts", "-"}, kTake));
    ASSERT_EQ(cuts["fillers"].size(), 1U);
    EXPECT_EQ(cuts["fillers"][0],
              nlohmann::json::parse(R"({"start":1.95,"end":2.6,"kind":"filler","label":"um",)"
                                    R"("key":"filler@1.95"})"));
    EXPECT_EQ(cuts["pauses"], nlohmann::json::array());
    EXPECT_EQ(cuts["retakes"], nlohmann::json::array());
}

TEST(PlanCommand, PrintsThePlanAndWhereEachMomentComesFrom)
{
    const std::string input =
        std::string(R"({"edit":{"id":"e","clips":[)") + R"({"id":"c1","takeId":"gone"},)" +
        R"({"id":"c2","takeId":"t","manualCuts":[{"start":8,"end":7}],)" +
        R"("restored":[]}]},"takes":[)" + kTake + R"(,{"no":"id"}],"at":[1,1.95,100]})";
    const nlohmann::json plan = answer(run({"plan", "-"}, input));
    ASSERT_EQ(plan["clips"].size(), 1U);
    const nlohmann::json& clip = plan["clips"][0];
    EXPECT_EQ(clip["clipId"], "c2");
    EXPECT_EQ(clip["found"][0]["on"], true);
    EXPECT_EQ(clip["cuts"].size(), 1U); // the reversed manual cut is no cut
    EXPECT_EQ(clip["segs"].size(), 2U);
    EXPECT_NEAR(plan["duration"].get<double>(), 10 - 0.65, 1e-9);
    EXPECT_NEAR(plan["removed"].get<double>(), 0.65, 1e-9);
    ASSERT_EQ(plan["captions"].size(), 1U);
    EXPECT_EQ(plan["captions"][0]["text"], "Hello there world.");

    ASSERT_EQ(plan["at"].size(), 3U);
    EXPECT_EQ(plan["at"][0]["clip"], 0);
    EXPECT_EQ(plan["at"][0]["caption"], "Hello there world.");
    EXPECT_NEAR(plan["at"][1]["source"].get<double>(), 2.6, 1e-9); // just past the cut
    EXPECT_EQ(plan["at"][1]["segment"], 1);
    EXPECT_NEAR(plan["at"][2]["source"].get<double>(), 10, 1e-9);
    EXPECT_TRUE(plan["at"][2]["caption"].is_null());

    const nlohmann::json voiceOnly = answer(run({"plan", "-"}, R"({"edit":{"id":"e"},"at":[1]})"));
    EXPECT_EQ(voiceOnly["duration"], 0.0);
    EXPECT_TRUE(voiceOnly["at"][0]["clip"].is_null());
}

TEST(PlanCommand, RefusesInputItCantRead)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {{"plan", "-"}, "not json", "plan needs JSON: {\"edit\":…,\"takes\":[…]}."},
        {{"plan", "-"}, "[1]", "plan needs JSON: {\"edit\":…,\"takes\":[…]}."},
        {{"plan", "-"}, R"({"takes":[]})", "plan needs \"edit\", an edit record with an \"id\"."},
        {{"plan", "-"},
         R"({"edit":{"id":"e"},"takes":{}})",
         "plan: \"takes\" is a list of take records."},
        {{"plan", "-"},
         R"({"edit":{"id":"e"},"at":[1,"x"]})",
         "plan: \"at\" holds times in seconds, and \"x\" isn’t one."},
        {{"cuts", "-"}, R"({"duration":3})", "cuts needs a take record with an \"id\"."},
        {{"cuts", "-"}, "", "cuts needs a take record as JSON."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testing::expectRefused(run(c.args, c.input), c.message);
    }
}

TEST(LayoutsCommand, PrintsOptionsCuesShotsAndTheLayoutAtEachMoment)
{
    const std::string input =
        R"({"take":{"id":"t","duration":20,"scriptBody":"Hi [screen] look [cam 2] back",)"
        R"("screen":{"mime":"video/webm"},"camera":true,"angles":[{"id":"a","camera":2}],)"
        R"("timeline":{"cursor":[[0,0],[4,2],[9,4]]}},)"
        R"("edit":{"id":"e","clips":[{"id":"c","takeId":"t",)"
        R"("layouts":[{"id":"l","start":1,"end":2,"layout":"camera"}]}]},"at":[1.5,5,10]})";
    const nlohmann::json layouts = answer(run({"layouts", "-"}, input));
    EXPECT_EQ(layouts["options"],
              nlohmann::json::parse(R"(["bubble","screen","camera","angle:a"])"));
    EXPECT_EQ(layouts["default"], "bubble");
    EXPECT_EQ(layouts["labels"]["angle:a"], "Camera 2");
    EXPECT_EQ(layouts["cues"],
              nlohmann::json::parse(R"([{"index":1,"shot":"screen"},{"index":3,"shot":2}])"));
    EXPECT_EQ(layouts["shotSegments"].size(), 3U);
    EXPECT_EQ(layouts["cueLayouts"].size(), 2U);
    EXPECT_EQ(layouts["at"], nlohmann::json::parse(R"([{"t":1.5,"layout":"camera"},)"
                                                   R"({"t":5,"layout":"bubble"},)"
                                                   R"({"t":10,"layout":"bubble"}])"));
    const Outcome unknown =
        run({"layouts", "-"}, R"({"take":{"id":"t"},"edit":{"id":"e"},"clipId":"x"})");
    EXPECT_EQ(unknown.err, "layouts: the edit has no clip \"x\".\n");
}

TEST(StudioPlanCommand, PlansAStoredEditFromItsStoredTakes)
{
    const fs::path root =
        fs::temp_directory_path() / ("tellwave-cli-plan-" + std::to_string(getpid()));
    fs::remove_all(root);
    {
        StudioDatabase::Options options;
        options.folder = root;
        StudioDatabase db(options);
        ASSERT_TRUE(db.putTake(*takeFromJson(nlohmann::json::parse(kTake))));
        Project edit;
        edit.id = "e";
        edit.clips.push_back({"c", "t", {}, {"filler@1.95"}, {}, {}});
        ASSERT_TRUE(db.putProject(edit));
    }
    const nlohmann::json plan = answer(run({"studio", "plan", "e", "--studio", root.string()}));
    EXPECT_EQ(plan["clips"][0]["found"][0]["on"], false);
    EXPECT_DOUBLE_EQ(plan["duration"].get<double>(), 10);
    const nlohmann::json cuts = answer(run({"studio", "cuts", "t", "--studio", root.string()}));
    EXPECT_EQ(cuts["fillers"].size(), 1U);

    const Outcome missing = run({"studio", "plan", "nope", "--studio", root.string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "That edit isn’t on this device.\n");
    fs::remove_all(root);
}

} // namespace
} // namespace tellwave::cli
