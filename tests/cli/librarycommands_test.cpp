#include "clirunner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

namespace tellwave::cli {
namespace {

using testing::run;

TEST(LibraryCommands, DemoListsSixRecordsWithTheirCounts)
{
    const auto outcome = run({"demo", "--now", "1000000000000"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto records = nlohmann::json::parse(outcome.out);
    ASSERT_EQ(records.size(), 6U);
    EXPECT_EQ(records[0]["title"], "Three cheap upgrades that fixed my 3D printer");
    EXPECT_EQ(records[0]["updatedAt"], 1'000'000'000'000 - 7'200'000);
    EXPECT_EQ(records[0]["stats"],
              (nlohmann::json{{"words", 122}, {"directions", 6}, {"paragraphs", 5}}));
    EXPECT_EQ(records[5]["stats"]["words"], 37);
    std::set<std::string> ids;
    for (const auto& record : records) {
        ids.insert(record["id"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), 6U);
}

TEST(LibraryCommands, DemoRefusesStrayArguments)
{
    EXPECT_EQ(run({"demo", "extra"}).status, 1);
    EXPECT_EQ(run({"demo", "--now", "soon"}).status, 1);
}

} // namespace
} // namespace tellwave::cli
