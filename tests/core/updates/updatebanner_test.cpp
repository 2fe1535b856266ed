/*
 * Checks the update banner's rules: which routes it must not cover, when another update check is
 * due, and how a "not now" snooze, stored as JSON, holds back the same offer. Each call takes the
 * current time and the stored state as arguments, so the tests drive it with fixed numbers.
 */
#include "updates/updatebanner.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

using nlohmann::json;

TEST(UpdateBannerTest, HiddenOnTheScreensThatMustNotBeCovered)
{
    const struct {
        const char* path;
        bool hidden;
    } cases[] = {{"/prompter/play/s1", true}, {"/prompter/play", true}, {"/app/live", true},
                 {"/studio/e1", true},        {"/studio/", false},      {"/studio", false},
                 {"/prompter", false},        {"/app", false},          {"/app/script/s1", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(updateBannerHiddenOn(c.path), c.hidden) << c.path;
    }
}

TEST(UpdateBannerTest, ChecksHourlyAndHonoursNotNowForTheSameVersion)
{
    // With no previous check, a check is due at once. Otherwise it is due only after a full
    // kUpdateBannerCheckEvery has passed; one unit short is not enough.
    EXPECT_TRUE(updateBannerCheckDue(std::nullopt, 0));
    EXPECT_FALSE(updateBannerCheckDue(1000, 1000 + kUpdateBannerCheckEvery - 1));
    EXPECT_TRUE(updateBannerCheckDue(1000, 1000 + kUpdateBannerCheckEvery));

    const UpdateOffer offer{"1.2.0", "https://tellwave.app/download"};
    const json snooze = updateSnooze(offer, 5000);
    EXPECT_EQ(snooze["until"], 5000 + kUpdateSnoozeFor);
    EXPECT_FALSE(updateOfferShown(offer, snooze, 6000));
    EXPECT_TRUE(updateOfferShown(offer, snooze, 5000 + kUpdateSnoozeFor));
    EXPECT_TRUE(updateOfferShown({"1.3.0", "u"}, snooze, 6000)); // a newer offer shows at once
    EXPECT_TRUE(updateOfferShown(offer, nullptr, 6000));
    // A snooze whose until is not a number does not hold the offer back.
    EXPECT_TRUE(updateOfferShown(offer, json{{"version", "1.2.0"}, {"until", "later"}}, 6000));
    EXPECT_FALSE(updateOfferShown({"", ""}, nullptr, 0)); // no offer, nothing to show
}

} // namespace
} // namespace tellwave
