/*
 * Pins the update dialog texts and the addresses built from the service base. It also checks how
 * readUpdateOffer turns the service's JSON answer into an offer or an error message, and how
 * DownloadProgress turns downloaded bytes into window-title changes. DownloadProgress keeps a
 * running byte count across calls to received, so the order of the calls in each test matters.
 */
#include "updates/updaterules.h"

#include <gtest/gtest.h>

namespace tellwave::updates {
namespace {

TEST(UpdateRules, TextsOfTheDialogs)
{
    EXPECT_EQ(offerMessage("1.2.0"),
              "Tellwave 1.2.0 is ready.\n\nUpdate now? It downloads in the background, then "
              "Tellwave restarts. Your scripts and recordings are kept.");
    EXPECT_EQ(failureMessage("https://tellwave.app/"),
              "The update couldn’t be installed. Tellwave will try again next time you open "
              "it.\n\nYou can also get the newest version from tellwave.app/download.");
    // The download page drops the scheme from the base address and appends /download.
    // updateEndpoint joins platform, architecture and current version without doubling the base's
    // trailing slash.
    EXPECT_EQ(downloadPage("http://127.0.0.1:8787"), "127.0.0.1:8787/download");
    EXPECT_EQ(updateEndpoint("http://127.0.0.1:8787/", "linux", "x86_64", "1.0.0"),
              "http://127.0.0.1:8787/api/updates/linux/x86_64/1.0.0");
}

TEST(UpdateRules, ReadsAnOfferOrSaysWhyNot)
{
    const auto offer = readUpdateOffer(
        R"({"version": "1.1.0", "url": "http://127.0.0.1:1/a.tar.gz", "signature": "s",)"
        R"( "notes": "n", "pub_date": "2026-12-13"})");
    ASSERT_TRUE(offer.offer) << offer.error;
    // Only version, url, signature and notes end up in the offer; pub_date is accepted but not
    // kept.
    EXPECT_EQ(*offer.offer, (UpdateOffer{"1.1.0", "http://127.0.0.1:1/a.tar.gz", "s", "n"}));

    struct Case {
        const char* json;
        const char* error;
    };
    // Each case breaks one rule, so its message names that rule. A version with path parts such as
    // .. or a slash is refused, and so is a download address with a file scheme.
    const Case cases[] = {
        {"[]", "the update service's answer is not a JSON object"},
        {"<html>", "the update service's answer is not a JSON object"},
        {R"({"url": "https://x/a", "signature": "s"})",
         "the update service's answer has no valid version"},
        {R"({"version": "../1", "url": "https://x/a", "signature": "s"})",
         "the update service's answer has no valid version"},
        {R"({"version": "..", "url": "https://x/a", "signature": "s"})",
         "the update service's answer has no valid version"},
        {R"({"version": "1.1", "url": "file:///etc/passwd", "signature": "s"})",
         "the update service's answer has no download address"},
        {R"({"version": "1.1", "url": "https://x/a"})",
         "the update service's answer has no signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto reading = readUpdateOffer(c.json);
        EXPECT_FALSE(reading.offer);
        EXPECT_EQ(reading.error, c.error);
    }
}

TEST(UpdateRules, TitleChangesOncePerWholePercent)
{
    DownloadProgress progress;
    // received takes the size of this piece, not a running total, plus the announced size, and
    // returns a title only when the whole percent changes. Tracing: 0 of 1000 gives 0 %; 9 more
    // make 0.9 % and return nothing; 1 more makes 10 bytes, which is 1 %.
    EXPECT_EQ(progress.received(0, 1000), "Tellwave · updating 0%");
    EXPECT_EQ(progress.received(9, 1000), std::nullopt);
    EXPECT_EQ(progress.received(1, 1000), "Tellwave · updating 1%");
    EXPECT_EQ(progress.received(989, 1000), "Tellwave · updating 99%");
    EXPECT_EQ(progress.received(1, 1000), "Tellwave · updating 100%");
    // More than was announced stays at 100 %.
    EXPECT_EQ(progress.received(500, 1000), std::nullopt);
    // The byte count keeps everything received, 1000 + 500, even though the percent stops at 100.
    EXPECT_EQ(progress.bytesReceived(), 1500U);

    DownloadProgress unknown;
    for (int i = 0; i < 1000; ++i) {
        // Without an announced size there is no percent, so no title is ever returned.
        EXPECT_EQ(unknown.received(100, std::nullopt), std::nullopt);
    }

    DownloadProgress empty;
    // An announced size of zero still gives a 0 % title on the first call.
    EXPECT_EQ(empty.received(0, 0), "Tellwave · updating 0%");

    // Ten megabytes in 1 KiB pieces: every whole percent once.
    DownloadProgress large;
    const std::uint64_t total = 10 * 1000 * 1000;
    int changes = 0;
    for (std::uint64_t sent = 0; sent < total; sent += 1024) {
        changes += large.received(std::min<std::uint64_t>(1024, total - sent), total) ? 1 : 0;
    }
    // 1 % of the total is 100,000 bytes, about 98 pieces of 1024, so each piece moves about a
    // hundredth of a percent. No whole percent is skipped or repeated, giving 0 through 100: 101
    // changes.
    EXPECT_EQ(changes, 101); // 0 % to 100 %, each once
}

} // namespace
} // namespace tellwave::updates
