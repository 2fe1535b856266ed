/*
 * readSettings builds PrompterSettings from stored JSON and falls back to a default for each
 * missing or mistyped field. changedSettings merges a change one top-level key at a time. The
 * button map binds keys to actions: remapped moves a key between actions and actionForKey looks
 * one up. The remaining functions build fixed texts, checked here against exact strings.
 */
#include "prompter/promptersettings.h"
#include "prompter/promptertexts.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

using Json = nlohmann::json;

TEST(PrompterSettings, ReadsOverTheDefaults)
{
    // Written before `phoneSize` existed, with one field of the wrong type.
    const Json stored = {{"defaultSize", 60}, {"mirror", true}, {"widthPct", "wide"}};
    // phoneSize is missing and widthPct is a string, so both take their defaults of 30 and 80,
    // while the valid fields are kept.
    const PrompterSettings settings = readSettings(stored);
    EXPECT_EQ(settings.phoneSize, 30);
    EXPECT_EQ(settings.defaultSize, 60);
    EXPECT_TRUE(settings.mirror);
    EXPECT_EQ(settings.widthPct, 80);
    EXPECT_EQ(settings.buttonMap, defaultButtonMap());
    EXPECT_FALSE(settings.remoteName);
    // Anything that is not a JSON object reads as the defaults, and a write followed by a read
    // gives back equal settings.
    EXPECT_EQ(readSettings("not a record"), PrompterSettings{});
    EXPECT_EQ(readSettings(settingsToJson(settings)), settings);
}

TEST(PrompterSettings, ChangesAreShallow)
{
    const Json stored = {{"buttonMap", {{"toggle", {"x"}}, {"next", {"n"}}}}, {"flip", true}};
    // A key in the change replaces the stored value whole, so buttonMap loses toggle and next
    // rather than gaining top beside them.
    const Json next = changedSettings(stored, {{"buttonMap", {{"top", {"t"}}}}});
    EXPECT_EQ(next["flip"], true);
    // Keys found in neither the stored record nor the change come back with their defaults.
    EXPECT_EQ(next["language"], "en-GB");
    EXPECT_EQ(next["buttonMap"], Json({{"top", {"t"}}}));
    const PrompterSettings settings = readSettings(next);
    EXPECT_EQ(actionForKey(settings.buttonMap, "n"), std::nullopt);
    EXPECT_EQ(actionForKey(settings.buttonMap, "t"), "top");
}

TEST(PrompterSettings, RemappingTakesTheKeyFromEveryOtherAction)
{
    ButtonMap map = remapped(defaultButtonMap(), "toggle", "n");
    EXPECT_EQ(map[0].keys, std::vector<std::string>{"n"});
    // Giving n to next strips it from toggle, which is left with no key; index 0 is toggle and
    // index 1 is next.
    map = remapped(map, "next", "n");
    EXPECT_TRUE(map[0].keys.empty());
    EXPECT_EQ(map[1].keys, std::vector<std::string>{"n"});
    // An upper-case letter finds its lower-case binding, but a named key such as ArrowRight must
    // match its case.
    EXPECT_EQ(actionForKey(map, "N"), "next");
    EXPECT_EQ(actionForKey(defaultButtonMap(), " "), "toggle");
    EXPECT_EQ(actionForKey(defaultButtonMap(), "ArrowRight"), "next");
    EXPECT_EQ(actionForKey(defaultButtonMap(), "arrowright"), std::nullopt);
}

TEST(PrompterSettings, LanguagesAccentsAndKeyNames)
{
    EXPECT_EQ(accentsFor("en-US").front(), "General American");
    EXPECT_EQ(accentsFor("fr-FR"), std::vector<std::string>{"Standard"});
    // An accent that the language doesn't list is shown as that language's first accent.
    EXPECT_EQ(shownAccent("en-US", "Scottish"), "General American");
    EXPECT_EQ(shownAccent("en-GB", "Scottish"), "Scottish");
    EXPECT_EQ(languages().size(), 8u);
    EXPECT_EQ(keysLabel({"a", " "}), "A / SPACE");
    EXPECT_EQ(keysLabel({"ArrowLeft", "PageDown", "Enter"}), "← / PG DN / ↵");
    EXPECT_EQ(actionLabel("top"), "Back to top (hold)");
}

TEST(MicCheck, Verdicts)
{
    struct Row {
        bool heard;
        double peak;
        const char* text;
        bool good;
    };
    const Row rows[] = {
        {false, 0, "No sound at all. Is the mic muted or unplugged?", false},
        {true, 0.01, "Very quiet. Move closer, or pick a different mic in your device settings.",
         false},
        {true, 0.015, "A bit quiet, but it should work. Closer is better.", true},
        {true, 0.04, "Sounds good. Voice tracking will hear you clearly.", true},
        {true, 0.6, "Sounds good. Voice tracking will hear you clearly.", true},
        {true, 0.61, "Very loud. Move back a little if words come out distorted.", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.peak);
        // The rows bracket each threshold: 0.01 is too quiet, 0.015 is a bit quiet but good, and
        // above 0.6 the verdict is loud but still good.
        EXPECT_EQ(micVerdict(row.heard, row.peak), (MicVerdict{row.text, row.good}));
    }
    // The meter clamps to 0 to 100 but is not linear: a peak of 0.1 reads as 47.
    EXPECT_EQ(meterPercent(0), 0);
    EXPECT_EQ(meterPercent(1), 100);
    EXPECT_EQ(meterPercent(5), 100);
    EXPECT_EQ(meterPercent(0.1), 47);
}

TEST(PrompterTexts, BannersAndLines)
{
    EXPECT_EQ(recoveredBanner(3, 75000),
              (BannerText{"Picked up where you left off:", " ¶3 · 01:15.", "Start over"}));
    EXPECT_EQ(micDeniedBanner(150, false).rest, " so Tellwave will auto-scroll at 150 wpm.");
    EXPECT_EQ(engineFailedBanner(std::string("no model"), 140).rest,
              " (no model), so Tellwave is auto-scrolling at 140 wpm.");
    EXPECT_EQ(engineFailedBanner(std::nullopt, 140).rest,
              ", so Tellwave is auto-scrolling at 140 wpm.");
    VoicePackView pack;
    pack.status = VoicePackView::Status::missing;
    pack.totalBytes = 71053214;
    // 71,053,214 bytes show as 71 MB, so MB here is a million bytes.
    EXPECT_EQ(noEngineBanner(pack, 150).rest,
              " (71 MB, one time). Auto-scroll at 150 wpm for now.");
    pack.totalBytes.reset();
    EXPECT_EQ(noEngineBanner(pack, 150).rest, ". Auto-scroll at 150 wpm for now.");
    pack = {VoicePackView::Status::downloading, std::nullopt, 25, 100};
    EXPECT_EQ(noEngineBanner(pack, 150),
              (BannerText{"Downloading the voice pack…",
                          " 25%. Auto-scroll at 150 wpm until it's ready.", ""}));
    pack.status = VoicePackView::Status::installed;
    EXPECT_EQ(noEngineBanner(pack, 150).button, "OK");

    // With the first argument set, the pill reports a loss even when the fifth is set, and the
    // second argument picks MIC over VOICE.
    EXPECT_EQ(statusPill(true, true, 140, true, false, 150), "MIC LOST · AUTO 140 WPM");
    EXPECT_EQ(statusPill(true, false, 140, true, true, 150), "VOICE LOST · AUTO 140 WPM");
    EXPECT_EQ(statusPill(false, false, 0, true, false, 150), "LISTENING");
    EXPECT_EQ(statusPill(false, false, 0, false, false, 150), "AUTO · 150 WPM");
    EXPECT_EQ(statusPill(false, false, 0, false, true, 150), "PAUSED");

    EXPECT_EQ(topBarTitle("Short"), "Short");
    // The cut keeps 26 characters and adds an ellipsis; the é title shows that it counts
    // characters, not the two UTF-8 bytes of each é.
    EXPECT_EQ(topBarTitle("Three cheap upgrades that fixed my 3D printer"),
              "Three cheap upgrades that …");
    EXPECT_EQ(topBarTitle("ééééééééééééééééééééééééééééé"), "éééééééééééééééééééééééééé…");

    EXPECT_EQ(offlineLine(1), "All 1 script is saved on this phone. Edits from desktop will "
                              "arrive when you're back online.");
    EXPECT_EQ(offlineLine(2).substr(0, 37), "All 2 scripts are saved on this phone");
    EXPECT_EQ(lastSyncText(std::nullopt), "not yet");
    EXPECT_EQ(lastSyncText(std::string("Just now")), "just now");
    EXPECT_EQ(lastSyncText(std::string("5m ago")), "5m ago");
    // At 150 wpm, 1,234 words take 493.6 s, shown as 8:14; 122 words take 48.8 s, shown as 0:49.
    EXPECT_EQ(scriptSizeLine(1234), "1,234 words · 8:14");
    EXPECT_EQ(previewLine("3D Printing", 122, 5),
              "3D Printing · 122 words · 0:49 at 150 wpm · 5 paragraphs");
    EXPECT_EQ(previewLine("", 3, 1), "3 words · 0:01 at 150 wpm · 1 paragraph");
    EXPECT_TRUE(matchesSearch("Three cheap upgrades", "Upgrade one: a glass bed.", "GLASS"));
    // Search ignores case in both title and body, accented letters included.
    EXPECT_TRUE(matchesSearch("ÉCOLE", "", "école"));
    EXPECT_FALSE(matchesSearch("Title", "body", "glass"));
}

} // namespace
} // namespace tellwave
