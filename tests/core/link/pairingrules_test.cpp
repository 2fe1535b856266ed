/*
 * Tests the pairing-code texts, the device-side merge of desk syncs, the choice of current device
 * from stored records and live peers, and the live prompter view helpers. The helpers ids, script
 * and peer build and read the small JSON and PeerRecord values the cases need. LiveStateReporter
 * and LiveViewMemory keep state between calls. Their tests feed calls in order with rising times,
 * and each expectation depends on the calls before it.
 */
#include "link/liverules.h"
#include "link/pairingrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave {
namespace {

using nlohmann::json;

// Lists each script's id in order, with "?" for a missing id, so order and dropped entries can be
// compared as one vector.
std::vector<std::string> ids(const json& list)
{
    std::vector<std::string> out;
    for (const json& script : list) {
        out.push_back(script.value("id", "?"));
    }
    return out;
}

// A minimal script with only the fields the merge compares: id, updatedAt and a title to tell the
// copies apart.
json script(const char* id, std::int64_t updatedAt, const char* title = "")
{
    return {{"id", id}, {"updatedAt", updatedAt}, {"title", title}};
}

TEST(PairingCodeTest, KeepsLeadingZerosEverywhere)
{
    const std::string code = localPairingCode(1004512); // 1004512 % 10^6
    // The leading zeros of 004512 are kept, giving six digits.
    EXPECT_EQ(code, "004512");
    EXPECT_TRUE(isPairingCode(code));
    EXPECT_EQ(spacedPairingCode(code), "004 512");
    EXPECT_EQ(spokenPairingCode(code), "Pairing code 0 0 4 5 1 2");
    EXPECT_EQ(pairingAddress("https://tellwave.app/", code),
              "https://tellwave.app/prompter/pair?code=004512");
    EXPECT_EQ(localPairingCode(0), "000000");
    // Even the largest 64-bit input gives exactly six digits.
    EXPECT_EQ(localPairingCode(~0ULL).size(), 6u);
    // Only exactly six ASCII digits pass; five or seven digits, a letter, a leading space and
    // full-width digits all fail.
    for (const char* bad : {"", "04512", "0045120", "00451a", " 04512", "００４５１２"}) {
        EXPECT_FALSE(isPairingCode(bad)) << bad;
    }
}

TEST(PairingCodeTest, TimeLeftAndLastSeenTexts)
{
    // Time left is shown as m:ss and rounded up to whole seconds. One millisecond under five
    // minutes still shows 5:00, 1 ms shows 0:01, and negative values clamp to 0:00.
    EXPECT_EQ(codeTimeLeft(kLocalCodeLifetime), "5:00");
    EXPECT_EQ(codeTimeLeft(kLocalCodeLifetime - 1000), "4:59");
    EXPECT_EQ(codeTimeLeft(kLocalCodeLifetime - 1), "5:00");
    EXPECT_EQ(codeTimeLeft(9000), "0:09");
    EXPECT_EQ(codeTimeLeft(1), "0:01");
    EXPECT_EQ(codeTimeLeft(-5), "0:00");
    // A large now keeps now minus ago positive for every case.
    const std::int64_t now = 10'000'000'000;
    const struct {
        std::int64_t ago;
        const char* text;
    } cases[] = {{0, "just now"},        {59'999, "just now"},          {60'000, "1m ago"},
                 {3'599'999, "59m ago"}, {3'600'000, "1h ago"},         {86'399'999, "23h ago"},
                 {86'400'000, "1d ago"}, {10 * 86'400'000LL, "10d ago"}};
    // Each unit is floored: 59999 ms is "just now", 3599999 ms is 59 minutes, and 86399999 ms is
    // 23 hours.
    for (const auto& c : cases) {
        EXPECT_EQ(lastSeenText(now - c.ago, now), c.text) << c.ago;
    }
}

TEST(PairingCodeTest, PairedStatusLineSaysHowTheLastSyncWent)
{
    // The given "Just now" appears lower-cased after the separator.
    EXPECT_EQ(pairedStatusLine("Linux PC", true, "Just now"), "Synced from Linux PC · just now");
    EXPECT_EQ(pairedStatusLine("Linux PC", true, "5m ago"), "Synced from Linux PC · 5m ago");
    // When not synced, the empty time text becomes "not yet".
    EXPECT_EQ(pairedStatusLine("Linux PC", false, ""),
              "Linux PC not connected · last synced not yet");
}

TEST(DeskSyncOnDeviceTest, SyncRemovesListedIdsAndTheSampleOnlyWhenScriptsCome)
{
    const json device = json::array({script("tablet-sample", 1), script("mine", 5),
                                     script("gone", 5), script("shared", 10, "device copy")});
    // Nothing sent: only the deleted ids go, the sample stays.
    const json empty = applyDeskSync(device, {{"scripts", json::array()}, {"deleted", {"gone"}}});
    EXPECT_EQ(ids(empty), (std::vector<std::string>{"tablet-sample", "mine", "shared"}));

    // The non-object 7 and the non-text deleted id 42 are skipped. Because scripts arrive,
    // tablet-sample is removed, the new script is placed first, and shared keeps its place.
    const json synced = applyDeskSync(
        device, {{"scripts", {script("shared", 10, "desk copy"), script("new", 3), 7}},
                 {"deleted", {"gone", 42}}});
    EXPECT_EQ(ids(synced), (std::vector<std::string>{"new", "mine", "shared"}));
    // An equal updatedAt keeps the device's copy.
    EXPECT_EQ(synced[2]["title"], "device copy");

    // A device list that is not an array, together with scripts that are not a list, gives an
    // empty result.
    EXPECT_EQ(ids(applyDeskSync("garbage", {{"scripts", "x"}})), std::vector<std::string>{});
}

TEST(DeskSyncOnDeviceTest, UpsertKeepsANewerOrEqualCopyAndReplacesAnOlderInPlace)
{
    const json device = json::array({script("a", 10, "a"), script("b", 10, "b")});
    // An older incoming copy with updatedAt 9 and an equal one with 10 both leave the device's "b"
    // in place.
    EXPECT_EQ(mergeDeskScript(device, script("b", 9, "older"))[1]["title"], "b");
    EXPECT_EQ(mergeDeskScript(device, script("b", 10, "equal"))[1]["title"], "b");
    const json newer = mergeDeskScript(device, script("b", 11, "newer"));
    EXPECT_EQ(ids(newer), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(newer[1]["title"], "newer");
    // An unknown id is placed at the front.
    EXPECT_EQ(ids(mergeDeskScript(device, script("c", 1))),
              (std::vector<std::string>{"c", "a", "b"}));
    // A script without an id leaves the list unchanged.
    EXPECT_EQ(mergeDeskScript(device, json{{"title", "no id"}}), device);
    EXPECT_EQ(ids(removeDeviceScript(device, "a")), std::vector<std::string>{"b"});
    // An empty id removes nothing.
    EXPECT_EQ(removeDeviceScript(device, ""), device);
}

// Only id, state and lastSeen are set; every other PeerRecord field keeps its default.
PeerRecord peer(const char* id, PeerState state, std::int64_t lastSeen)
{
    PeerRecord record;
    record.id = id;
    record.state = state;
    record.lastSeen = lastSeen;
    return record;
}

TEST(CurrentDeviceTest, TheConnectedOneWinsThenTheOneHeardLast)
{
    const json records = json::array({json{{"id", "old"}, {"name", "Old"}, {"lastSeen", 900}},
                                      json{{"id", "tab"}, {"name", "Tab"}, {"lastSeen", 100}},
                                      json{{"id", "phone"}, {"name", "Phone"}, {"lastSeen", 50}}});
    LinkSnapshot snapshot;
    EXPECT_EQ(currentDevice(json::array(), snapshot).state, "none");
    // No peers: the record seen last, offline.
    EXPECT_EQ(currentDevice(records, snapshot).id(), "old");
    EXPECT_EQ(currentDevice(records, snapshot).state, "offline");
    // One connected beats one heard more recently but down.
    snapshot.peers["phone"] = peer("phone", PeerState::connected, 500);
    snapshot.peers["tab"] = peer("tab", PeerState::reconnecting, 2000);
    // The connected phone wins over the reconnecting tab and over "old", even though both were
    // seen later.
    EXPECT_EQ(currentDevice(records, snapshot).id(), "phone");
    snapshot.peers["tab"].state = PeerState::connected;
    // With both connected, tab wins over phone.
    EXPECT_EQ(currentDevice(records, snapshot).id(), "tab");
    // A record with no peer entry is reported offline.
    EXPECT_EQ(deviceById(records, snapshot, "old").state, "offline");
    // An unknown id still returns a value, whose exists() is false.
    EXPECT_FALSE(deviceById(records, snapshot, "nobody").exists());
}

TEST(GoLiveTest, TitleAndBlockingFollowTheDevice)
{
    LinkSnapshot snapshot;
    const json records = json::array({json{{"id", "tab"}, {"name", "Studio tablet"}}});
    CurrentDevice none = currentDevice(json::array(), snapshot);
    EXPECT_FALSE(goLiveBlocked(none)); // leads to pairing
    EXPECT_EQ(goLiveTitle(none), "Pair a tablet first");
    CurrentDevice offline = currentDevice(records, snapshot);
    // A paired device that is offline blocks going live, and the title names the device and its
    // state.
    EXPECT_TRUE(goLiveBlocked(offline));
    EXPECT_EQ(goLiveTitle(offline), "Studio tablet is offline. Open Tellwave on it.");
    snapshot.peers["tab"] = peer("tab", PeerState::reconnecting, 1);
    EXPECT_EQ(goLiveTitle(currentDevice(records, snapshot)),
              "Studio tablet is reconnecting. Open Tellwave on it.");
    snapshot.peers["tab"].state = PeerState::connected;
    // Only the connected state unblocks going live.
    EXPECT_FALSE(goLiveBlocked(currentDevice(records, snapshot)));
    EXPECT_EQ(goLiveTitle(currentDevice(records, snapshot)), "Open the prompter on Studio tablet");
}

TEST(LiveStateTest, BodiesTravelWholeOnChangeAndEvery15Seconds)
{
    LiveStateReporter reporter;
    const json state{{"scriptId", "s"}, {"body", "Hello there."}, {"cursor", 0}};
    // The first call sends the whole body. Later calls blank it until more than kFullBodyEvery has
    // passed since the last full send, so at exactly kFullBodyEvery it is still blank and one
    // millisecond later it is sent.
    EXPECT_EQ(reporter.prepare(state, 0)["body"], "Hello there.");
    EXPECT_EQ(reporter.prepare(state, 1000)["body"], "");
    EXPECT_EQ(reporter.prepare(state, kFullBodyEvery)["body"], "");
    EXPECT_EQ(reporter.prepare(state, kFullBodyEvery + 1)["body"], "Hello there.");
    json edited = state;
    edited["body"] = "Hello again.";
    // A changed body is sent whole at once, only 1 ms after the last full send.
    EXPECT_EQ(reporter.prepare(edited, kFullBodyEvery + 2)["body"], "Hello again.");
    EXPECT_TRUE(reporter.prepare(nullptr, 0).is_null());

    // The desk keeps the text for the same script, and shows none for another.
    const json previous{{"scriptId", "s"}, {"body", "Hello there."}};
    // An empty body for the same scriptId takes the previous text. A different script keeps its
    // empty body, and a null state stays null.
    EXPECT_EQ(fillStateBody(previous, {{"scriptId", "s"}, {"body", ""}})["body"], "Hello there.");
    EXPECT_EQ(fillStateBody(previous, {{"scriptId", "t"}, {"body", ""}})["body"], "");
    EXPECT_TRUE(fillStateBody(previous, nullptr).is_null());
}

TEST(LiveViewTest, TextsAndControls)
{
    // A lost connection shows RECONNECTING whatever the phase; idle and ended both show READY.
    EXPECT_EQ(livePill(false, "live"), "RECONNECTING");
    EXPECT_EQ(livePill(true, "live"), "LIVE");
    EXPECT_EQ(livePill(true, "countdown"), "COUNTDOWN");
    EXPECT_EQ(livePill(true, "paused"), "PAUSED");
    EXPECT_EQ(livePill(true, "idle"), "READY");
    EXPECT_EQ(livePill(true, "ended"), "READY");

    // Only 1 takes the singular "second"; 0 and 2 take "seconds".
    for (const auto& [seconds, word] :
         {std::pair{0, " seconds"}, {1, " second"}, {2, " seconds"}}) {
        EXPECT_NE(droppedText("Tab", seconds, "auto", "live")
                      .find("Tab dropped off the network " + std::to_string(seconds) + word +
                            " ago. It's still prompting. The script"),
                  std::string::npos);
    }
    // Voice mode adds "still listening" during the countdown, but a paused take does not mention
    // listening.
    EXPECT_NE(
        droppedText("Tab", 3, "voice", "countdown").find("still prompting and still listening."),
        std::string::npos);
    EXPECT_EQ(droppedText("Tab", 3, "voice", "paused").find("listening"), std::string::npos);

    // The index is zero-based and the labels one-based. At the first paragraph, "previous" is
    // disabled and its label stays at ¶1. At index 4 of 5, "next" is disabled at ¶5 and "previous"
    // points to index 3, labelled ¶4.
    const ParagraphSteps first = paragraphSteps(0, 5);
    EXPECT_EQ(first.previousLabel, "‹ ¶1");
    EXPECT_FALSE(first.previousEnabled);
    EXPECT_EQ(first.nextLabel, "¶2 ›");
    const ParagraphSteps last = paragraphSteps(4, 5);
    EXPECT_EQ(last.nextLabel, "¶5 ›");
    EXPECT_FALSE(last.nextEnabled);
    EXPECT_EQ(last.previousLabel, "‹ ¶4");
    EXPECT_EQ(last.previousTarget, 3);

    // 96 does not grow and 24 does not shrink, while 40 plus 2 gives 42.
    EXPECT_EQ(steppedFontSize(96, 2), 96);
    EXPECT_EQ(steppedFontSize(24, -2), 24);
    EXPECT_EQ(steppedFontSize(40, 2), 42);
    // 97 becomes 100, 153 becomes 155, and 500 is capped at 220.
    EXPECT_EQ(clampedWpm(97), 100);
    EXPECT_EQ(clampedWpm(153), 155);
    EXPECT_EQ(clampedWpm(500), 220);

    // Two paragraphs of three words; the cursor on the second paragraph's second word.
    const ParagraphProgress progress = paragraphProgress("One two three.\n\nFour five six.", 4, 6);
    // Position 4 of 6 words leaves the first paragraph done and one of three words of the second,
    // so its share is 1/3. The percent is 4 / 6 = 66.7, which shows as 67.
    EXPECT_EQ(progress.shares, (std::vector<double>{1.0, 1.0 / 3.0}));
    EXPECT_EQ(progress.percent, 67);
    // An empty body gives 0 rather than dividing by zero.
    EXPECT_EQ(paragraphProgress("", 0, 0).percent, 0);
}

TEST(LiveViewTest, ParagraphRowsMarkTheCurrentAndDimOnlyFinishedOthers)
{
    // Three paragraphs of 4, 9 and 2 tokens; the cursor is at the second token of the third.
    const std::string body = "[smile] One two three.\n\nA B C D E F G H I\n\nLast one.";
    // Tokens number 4, 9 and 2, so the third paragraph starts at token 13 and 14 is its second
    // token.
    const std::vector<ParagraphRow> rows = paragraphRows(body, 14, 2);
    ASSERT_EQ(rows.size(), 3U);
    // The excerpt leaves out the bracketed [smile] cue, though it counts as one of the four
    // tokens.
    EXPECT_EQ(rows[0].excerpt, "One two three.");
    // The long paragraph is cut after seven words and ends with an ellipsis.
    EXPECT_EQ(rows[1].excerpt, "A B C D E F G…");
    EXPECT_TRUE(rows[0].finished);
    EXPECT_TRUE(rows[1].finished);
    EXPECT_FALSE(rows[2].finished);
    EXPECT_TRUE(rows[2].current);
    // One of the third paragraph's two tokens has passed, giving 0.5.
    EXPECT_DOUBLE_EQ(rows[2].share, 0.5);
    // The current paragraph is never dimmed, even when read through.
    EXPECT_FALSE(paragraphRows(body, 15, 2)[2].finished);
    // An empty body gives no rows.
    EXPECT_TRUE(paragraphRows("", 0, 0).empty());
}

TEST(LiveViewTest, MemoryKeepsTheLastStateRunsItsClockAndReturnsOnceAfterARunningTake)
{
    const json live = {{"scriptId", "s1"}, {"phase", "live"}, {"elapsedMs", 10000}};
    json ended = live;
    ended["phase"] = "ended";

    LiveViewMemory memory;
    // A take already ended when the view opened does not send the desk away.
    EXPECT_EQ(memory.update(ended, 1000), std::nullopt);
    // The live state arrives at 2000; the clock and the dropped time below both count from this
    // call.
    EXPECT_EQ(memory.update(live, 2000), std::nullopt);
    // The prompter closing (null) keeps what was shown.
    EXPECT_EQ(memory.update(nullptr, 2500), std::nullopt);
    EXPECT_EQ(memory.state(), live);
    // With true the stored 10000 is returned. With false, the 7000 ms since the live state arrived
    // at 2000 are added; the null update at 2500 does not restart that clock.
    EXPECT_EQ(memory.elapsedMs(true, 9000), 10000);
    EXPECT_EQ(memory.elapsedMs(false, 9000), 17000);

    PeerRecord peer;
    peer.downSince = 4000;
    // With a peer, dropped time is counted from its downSince: 9000 - 4000. Without one, it is
    // counted from the last state at 2000.
    EXPECT_EQ(memory.droppedMs(&peer, 9000), 5000);
    EXPECT_EQ(memory.droppedMs(nullptr, 9000), 7000);

    // Ending after a running take returns the scriptId, once for each end that follows a live
    // state.
    EXPECT_EQ(memory.update(ended, 3000), std::optional<std::string>("s1"));
    EXPECT_EQ(memory.update(live, 4000), std::nullopt);
    json endedAgain = ended;
    endedAgain["elapsedMs"] = 12000;
    EXPECT_EQ(memory.update(endedAgain, 5000), std::optional<std::string>("s1"));
    // Paused time is not extrapolated.
    json paused = live;
    paused["phase"] = "paused";
    memory.update(paused, 6000);
    // In the paused phase the stored 10000 is returned unchanged, with no time added.
    EXPECT_EQ(memory.elapsedMs(false, 60000), 10000);
}

TEST(BackInSyncTest, NoticeFromThreeAndAHalfSeconds)
{
    PeerRecord record = peer("tab", PeerState::connected, 0);
    // Nothing is shown without a peer, without a backInSync value, or below 3500 ms.
    EXPECT_FALSE(backInSyncSeconds(nullptr));
    EXPECT_FALSE(backInSyncSeconds(&record));
    record.backInSync = BackInSync{2000, 1};
    EXPECT_FALSE(backInSyncSeconds(&record));
    record.backInSync = BackInSync{3500, 1};
    // 3500 ms shows as 4 seconds and 5200 ms as 5, rounding to the nearest second with halves
    // going up.
    EXPECT_EQ(backInSyncSeconds(&record), 4);
    record.backInSync = BackInSync{5200, 1};
    EXPECT_EQ(backInSyncSeconds(&record), 5);
    // The iPhone agent, an Android mobile agent, the iPad flag, a plain Linux agent and the
    // desktop program give iPhone, phone, iPad, tablet and computer.
    EXPECT_EQ(deviceWord("Mozilla (iPhone)", false), "iPhone");
    EXPECT_EQ(deviceWord("Android Mobile", false), "phone");
    EXPECT_EQ(deviceWord("Macintosh", true), "iPad");
    EXPECT_EQ(deviceWord("X11; Linux", false), "tablet");
    EXPECT_EQ(deviceWord("Mozilla/5.0 (X11; Linux x86_64) Tellwave/1.0.0", false), "computer");
}

} // namespace
} // namespace tellwave
