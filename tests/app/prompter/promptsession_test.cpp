/*
 * These tests drive a PromptSession through SessionRig's fakes and virtual clock, and check its
 * phases, how the cursor moves by pace and by voice, key and desk handling, stored settings and
 * resume points, microphone and engine fallbacks, and the reports it sends. Each test writes
 * settings or a take into the rig's store, sets the rig's engine inputs and pack view, and only
 * then calls open(), because the setup is built from rig state at that moment. Timers fire only
 * when a test advances the virtual clock, and the results are read back from the session and from
 * the fakes' counters.
 */
#include "prompter/prompterkeys.h"
#include "prompter/promptsession.h"
#include "prompter/resumepoint.h"
#include "sessionrig.h"

#include <gtest/gtest.h>

#include <memory>

namespace tellwave {
namespace {

using Json = nlohmann::json;
using Phase = PromptSession::Phase;
using Banner = PromptSession::Banner;

// Four paragraphs; paragraph starts at tokens 0, 6, 12 and 18; 24 tokens, 22 words.
const char* kBody = "Hey I'm Sam [smile] hello there\n\n"
                    "Three upgrades under fifteen pounds today\n\n"
                    "Upgrade one a glass bed [hold]\n\n"
                    "Upgrade two silicone bed spacers now";

// Builds a voice pack view with only its status and optional total size set, for tests that hand
// the session a pack state.
VoicePackView packIn(VoicePackView::Status status, std::optional<std::int64_t> totalBytes = {})
{
    VoicePackView pack;
    pack.status = status;
    pack.totalBytes = totalBytes;
    return pack;
}

// Inheriting the rig as a protected base lets each test reach clock, voice, store, awake, engines
// and the other fakes by name.
class SessionTest : public ::testing::Test, protected SessionRig {
protected:
    // Every test starts from an installed pack view, and NoEngineOffersTheVoicePack replaces it
    // before opening.
    SessionTest() { packView = packIn(VoicePackView::Status::installed); }

    // Builds a fresh Setup from the rig's current engines and packView on each call, so tests
    // change those first; goLive stands for the desk's go-live query on the address.
    std::unique_ptr<PromptSession> open(bool goLive = false, const std::string& id = "s1")
    {
        PromptSession::Setup setup = SessionRig::setup(id, "Three cheap upgrades", kBody);
        setup.goLive = goLive;
        return std::make_unique<PromptSession>(std::move(setup));
    }

    void setSettings(const Json& settings)
    {
        // Settings reach the session only if written before open(), since the tests set them and
        // then open.
        store->writeStored(prompterkeys::kSettings, settings);
    }

    std::optional<ResumePoint> storedTake()
    {
        // Empty once the session has cleared its take, as it does on end() and on "Start over".
        return resumePointFromJson(store->readStored(prompterkeys::kTake));
    }
};

// The countdown runs 3 s: at 1000 ms it shows 2, at 2999 ms it shows 1, and at 3000 ms the take
// goes live; elapsed time counts only while live, so 5000 live + 2000 paused + 1000 live gives
// 6000.
TEST_F(SessionTest, CountsDownGoesLiveAndEnds)
{
    auto session = open();
    EXPECT_EQ(session->phase(), Phase::idle);
    // Starting holds the screen awake, and pausing releases it again.
    session->start();
    EXPECT_EQ(session->phase(), Phase::countdown);
    EXPECT_TRUE(awake.held);
    clock.advance(1000);
    EXPECT_EQ(session->countdownSeconds(), 2);
    clock.advance(1999);
    EXPECT_EQ(session->phase(), Phase::countdown);
    EXPECT_EQ(session->countdownSeconds(), 1);
    clock.advance(1);
    EXPECT_EQ(session->phase(), Phase::live);
    EXPECT_FALSE(session->controlsShown());
    // The rig's default engine inputs ask for the simulated voice, so that engine is started once,
    // on going live.
    EXPECT_EQ(voice.starts, 1);
    EXPECT_EQ(voice.started.kind, VoiceEngineKind::simulated);
    clock.advance(5000);
    session->pause();
    EXPECT_FALSE(awake.held);
    EXPECT_EQ(session->elapsedMs(), 5000);
    EXPECT_EQ(voice.stops, 1);
    clock.advance(2000);
    session->toggle();
    clock.advance(1000);
    EXPECT_EQ(session->elapsedMs(), 6000);
    // After end() the elapsed time stays frozen for 999 ms; at 1000 ms the session drops back to
    // idle with elapsed reset to 0.
    session->end();
    EXPECT_EQ(session->phase(), Phase::ended);
    EXPECT_FALSE(storedTake());
    clock.advance(999);
    EXPECT_EQ(session->elapsedMs(), 6000);
    clock.advance(1);
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->elapsedMs(), 0);
}

TEST_F(SessionTest, StartingAtTheEndRestartsFromTheTop)
{
    auto session = open();
    // The cursor is clamped to the token count, so 999 becomes 24, and a start from the end
    // rewinds to token 0.
    session->setCursor(999);
    EXPECT_EQ(session->cursor(), 24u);
    session->start();
    EXPECT_EQ(session->cursor(), 0u);
}

// A toggle during the countdown cancels it back to idle and releases the screen, and the next
// toggle begins again from 3 rather than from where it stopped.
TEST_F(SessionTest, TwoTogglesInTheCountdownStartItAgainFromThree)
{
    auto session = open();
    session->toggle();
    clock.advance(2000);
    session->toggle();
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_FALSE(awake.held);
    session->toggle();
    EXPECT_EQ(session->countdownSeconds(), 3);
    clock.advance(2999);
    EXPECT_EQ(session->phase(), Phase::countdown);
    clock.advance(1);
    EXPECT_EQ(session->phase(), Phase::live);
}

TEST_F(SessionTest, PaceModeStepsOverDirectionsAndStopsAtTheEnd)
{
    // At 80 wpm one token takes 60000 / 80 = 750 ms, so the first step lands 3000 ms of countdown
    // plus 750 ms after start.
    setSettings({{"mode", "auto"}, {"defaultWpm", 80}});
    auto session = open();
    session->setCursor(2); // "Sam", the direction follows
    session->start();
    clock.advance(3000);
    clock.advance(749);
    EXPECT_EQ(session->cursor(), 2u);
    clock.advance(1);
    // From "Sam" at 2, a single step passes the direction "[smile]" at 3 and lands on 4, because
    // directions take no time.
    EXPECT_EQ(session->cursor(), 4u); // passed "[smile]"
    // At 260 wpm a step is 60000 / 260 ≈ 230.8 ms, so 231 ms moves one token, and 40 more steps
    // run past the end and stop at 24.
    session->setPace(260);
    clock.advance(231);
    EXPECT_EQ(session->cursor(), 5u);
    clock.advance(231 * 40);
    EXPECT_EQ(session->cursor(), 24u);
    // Pace mode starts no voice engine.
    EXPECT_EQ(voice.starts, 0);
    EXPECT_EQ(session->statusPill(), "AUTO · 260 WPM");
}

TEST_F(SessionTest, WaitOnPauseHoldsTheLineAndCarryOnMovesAfterSilence)
{
    // Runs the same take with waitOnPause on and off; each pass ends its session and lets the
    // second after end pass before the next one opens.
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait);
        setSettings({{"waitOnPause", wait}, {"defaultWpm", 120}});
        auto session = open();
        session->start();
        clock.advance(3000);
        // Two heard words move the cursor from 0 to 2.
        voice.say({"hey", "i'm"});
        EXPECT_EQ(session->cursor(), 2u);
        clock.advance(2499);
        EXPECT_EQ(session->cursor(), 2u);
        // 500 ms a step; the first one 2.5 s after the last word.
        clock.advance(1);
        // With carry-on, pace steps start 2500 ms after the last word, at 120 wpm = 500 ms each;
        // the first passes "Sam" and "[smile]" to land on 4, and ten more in 5000 ms reach 14.
        // With waiting, the cursor stays at 2.
        EXPECT_EQ(session->cursor(), wait ? 2u : 4u);
        clock.advance(5000);
        EXPECT_EQ(session->cursor(), wait ? 2u : 14u);
        // Words again, each within 2.5 s of the last: only the voice moves the cursor.
        session->setCursor(4);
        voice.say({"hello"});
        clock.advance(2000);
        voice.say({"there"});
        clock.advance(2000);
        // Both gaps are 2000 ms, under the 2.5 s threshold, so no pace step fires and only the
        // heard words move 4 to 6.
        EXPECT_EQ(session->cursor(), 6u);
        session->end();
        clock.advance(1000);
    }
}

// Hearing the script's final words, even with the words before them lost, then falling silent for
// speakerPauseMs, moves the cursor to the end, 24; until that silence it stays at 12.
TEST_F(SessionTest, TheScriptsLastWordsHeardBeforeAPauseEndTheReading)
{
    setSettings({{"waitOnPause", true}});
    auto session = open();
    session->start();
    clock.advance(3000);
    session->setCursor(12);
    // Noise took the words between: only the last two came through, then the reader stopped.
    voice.say({"so", "spacers", "now"});
    EXPECT_EQ(session->cursor(), 12u);
    clock.advance(speakerPauseMs - 1);
    EXPECT_EQ(session->cursor(), 12u);
    clock.advance(1);
    EXPECT_EQ(session->cursor(), 24u);
    session->end();
    clock.advance(1000);
}

TEST_F(SessionTest, ParagraphJumpsAndTheTrackerReanchors)
{
    auto session = open();
    session->start();
    clock.advance(3000);
    // A paragraph jump also sets the voice engine's position to the new cursor, so recognition
    // carries on from token 6.
    session->nextParagraph();
    EXPECT_EQ(session->cursor(), 6u);
    EXPECT_EQ(voice.positions.back(), 6u);
    voice.say({"three", "upgrades"});
    EXPECT_EQ(session->cursor(), 8u);
    // At 8, two tokens into the paragraph starting at 6, "previous" goes to the paragraph before
    // (0); at 9 it only goes back to 6.
    session->previousParagraph(); // two tokens in: the paragraph before
    EXPECT_EQ(session->cursor(), 0u);
    session->setCursor(9);
    session->previousParagraph(); // further in: the start of this one
    EXPECT_EQ(session->cursor(), 6u);
    // A paragraph index past the end is clamped to the last paragraph, which starts at token 18.
    session->jumpToParagraph(99);
    EXPECT_EQ(session->cursor(), 18u);
    // Heard three paragraphs on from the start, the tracker finds the reader, but only from
    // words the engine is sure of.
    session->setCursor(0);
    const auto unsure = WordConfidence::Unsure;
    // With only "upgrade" confident, the tracker does not move; with all three confident it finds
    // them at 18 to 20 and moves to 21.
    voice.say({"upgrade", "two", "silicone"}, {WordConfidence::Confident, unsure, unsure});
    EXPECT_EQ(session->cursor(), 0u);
    session->setCursor(0);
    voice.say({"upgrade", "two", "silicone"});
    EXPECT_EQ(session->cursor(), 21u);
}

// Holding "b" for 500 ms and letting go does nothing; held past 600 ms the cursor returns to 0.
// The key match ignores case.
TEST_F(SessionTest, HoldingTopReturnsOnlyAfterSixHundredMilliseconds)
{
    auto session = open();
    session->setCursor(10);
    EXPECT_TRUE(session->keyDown("b", false, false, false));
    clock.advance(500);
    session->keyUp("b");
    clock.advance(500);
    EXPECT_EQ(session->cursor(), 10u);
    EXPECT_TRUE(session->keyDown("B", false, false, false));
    // The arguments after the key are repeat, control and typing, and a repeat of a held key is
    // accepted but not acted on.
    EXPECT_TRUE(session->keyDown("B", true, false, false)); // held: repeats ignored
    clock.advance(700);
    EXPECT_EQ(session->cursor(), 0u);
    session->keyUp("B");
}

TEST_F(SessionTest, KeysFollowTheButtonMap)
{
    auto session = open();
    // An unmapped key, any key while typing, or a key with control returns false, so the caller
    // keeps it.
    EXPECT_FALSE(session->keyDown("q", false, false, false));
    EXPECT_FALSE(session->keyDown(" ", false, false, true)); // typing
    EXPECT_FALSE(session->keyDown("a", false, true, false)); // with control
    EXPECT_TRUE(session->keyDown("ArrowRight", false, false, false));
    EXPECT_EQ(session->cursor(), 6u);
    // A repeated ArrowRight still returns true but does not jump a second paragraph.
    EXPECT_TRUE(session->keyDown("ArrowRight", true, false, false));
    EXPECT_EQ(session->cursor(), 6u);
    EXPECT_TRUE(session->keyDown("ArrowUp", false, false, false));
    // ArrowUp raises the pace from the default 150 by 10.
    EXPECT_EQ(session->pace(), 160);
    EXPECT_TRUE(session->keyDown("A", false, false, false));
    EXPECT_EQ(session->phase(), Phase::countdown);
}

TEST_F(SessionTest, PicksUpAnUnfinishedTakeWithinTwelveHours)
{
    {
        auto session = open();
        session->jumpToParagraph(2);
        session->start();
        // The session is destroyed 4200 ms into the live take; points are written each second, so
        // the stored take holds elapsed 4000 and cursor 12.
        clock.advance(3000 + 4200);
        // The window closes while live: the last point written is at most a second old.
    }
    const auto take = storedTake();
    ASSERT_TRUE(take);
    EXPECT_EQ(take->cursor, 12);
    EXPECT_EQ(take->elapsedMs, 4000);
    // On destruction the last report sent is empty.
    EXPECT_EQ(reporter.reports.back(), std::nullopt);

    // Reopening within ResumePoint::validFor of the stored point resumes it paused, at the same
    // cursor and elapsed time, with the recovered banner.
    clock.advance(ResumePoint::validFor - 1000 - 1);
    auto session = open();
    EXPECT_EQ(session->phase(), Phase::paused);
    EXPECT_EQ(session->cursor(), 12u);
    EXPECT_EQ(session->banner(), Banner::recovered);
    // Paragraph index 2 is shown as ¶3, and 4000 ms as 00:04.
    EXPECT_EQ(session->bannerText().rest, " ¶3 · 00:04.");
    EXPECT_EQ(session->elapsedMs(), 4000);
    // The button wipes the stored take and returns to an idle take at 0.
    session->pressBannerButton(); // "Start over"
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->cursor(), 0u);
    EXPECT_EQ(session->banner(), Banner::none);
    EXPECT_FALSE(storedTake());
}

TEST_F(SessionTest, ATakeOlderThanTwelveHoursOrForAnotherScriptOpensIdle)
{
    store->writeStored(prompterkeys::kTake,
                       resumePointToJson({"s1", "T", 12, 4000, clock.now() - 43200000}));
    EXPECT_EQ(open()->phase(), Phase::idle);
    // A point for script s2 is ignored when the opened script is s1.
    store->writeStored(prompterkeys::kTake, resumePointToJson({"s2", "T", 12, 4000, clock.now()}));
    auto session = open();
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->cursor(), 0u);
    // The desk's go live ignores the point and starts.
    store->writeStored(prompterkeys::kTake, resumePointToJson({"s1", "T", 12, 4000, clock.now()}));
    session.reset();
    // Opening with goLive drops the query once and goes straight to the countdown, leaving the
    // matching stored point unused.
    session = open(true);
    EXPECT_EQ(droppedQuery, 1);
    EXPECT_EQ(session->phase(), Phase::countdown);
}

TEST_F(SessionTest, DeskGoLiveWhilePausedResumes)
{
    auto session = open();
    session->start();
    clock.advance(3000);
    session->setCursor(9);
    session->pause();
    // A desk go-live for the open script resumes a paused take at its cursor; one for another
    // script navigates there with golive=1 instead.
    session->deskCommand({{"action", "golive"}, {"scriptId", "s1"}});
    EXPECT_EQ(session->phase(), Phase::live);
    EXPECT_EQ(session->cursor(), 9u);
    session->deskCommand({{"action", "golive"}, {"scriptId", "other"}});
    EXPECT_EQ(navigated, std::vector<std::string>{"/prompter/play/other?golive=1"});
    session->deskCommand({{"action", "jump"}, {"paragraph", 2}});
    EXPECT_EQ(session->cursor(), 12u);
    session->deskCommand({{"action", "wpm"}, {"wpm", 190}});
    session->deskCommand({{"action", "size"}, {"fontSize", 60}});
    // A wpm value that is not a number is ignored, so the pace stays 190.
    session->deskCommand({{"action", "wpm"}, {"wpm", "fast"}});
    EXPECT_EQ(session->pace(), 190);
    EXPECT_EQ(session->textSize(), 60);
    session->deskCommand({{"action", "end"}});
    EXPECT_EQ(session->phase(), Phase::ended);
}

// Phase names from the hub set the session's phase directly, including going from countdown back
// to idle.
TEST_F(SessionTest, HubPhasesDriveTheTake)
{
    auto session = open();
    session->hubPhase("countdown");
    EXPECT_EQ(session->phase(), Phase::countdown);
    session->hubPhase("idle");
    EXPECT_EQ(session->phase(), Phase::idle);
    session->hubPhase("live");
    clock.advance(3000);
    session->hubPhase("paused");
    EXPECT_EQ(session->phase(), Phase::paused);
    session->hubPhase("live");
    EXPECT_EQ(session->phase(), Phase::live);
    session->hubPhase("ended");
    EXPECT_EQ(session->phase(), Phase::ended);
}

TEST_F(SessionTest, ScriptChangeWhileLiveRestartsFollowingAtTheSameCursor)
{
    auto session = open();
    session->start();
    clock.advance(3000);
    session->setCursor(7);
    EXPECT_EQ(voice.starts, 1);
    // The new body adds four words, giving 24 + 4 = 28 tokens; while live, the voice engine is
    // started again from the same cursor 7.
    session->setScript("New title", std::string(kBody) + "\n\nA new last paragraph");
    EXPECT_EQ(voice.starts, 2);
    EXPECT_EQ(voice.started.cursor, 7u);
    EXPECT_EQ(voice.tokensAtStart, 28u);
    EXPECT_EQ(session->cursor(), 7u);
    EXPECT_EQ(session->phase(), Phase::live);
    // A shorter script clamps the cursor to its token count, 3.
    session->setScript("Short", "just three words");
    EXPECT_EQ(session->cursor(), 3u);
}

TEST_F(SessionTest, MicrophonePermission)
{
    // With the pack installed and no stored answer, start opens the microphone dialog and stays
    // idle until the dialog is answered.
    engines = {.packInstalled = true};
    {
        // Not asked yet: the dialog; refused there: pace mode with the banner.
        auto session = open();
        session->start();
        EXPECT_EQ(session->overlay(), PromptSession::Overlay::micDialog);
        EXPECT_EQ(session->phase(), Phase::idle);
        microphone.grant = false;
        // A refusal closes the dialog, turns voice mode off, shows the banner and stores "denied"
        // under kMic.
        session->allowMicrophone();
        EXPECT_EQ(session->overlay(), PromptSession::Overlay::none);
        EXPECT_EQ(session->phase(), Phase::idle);
        EXPECT_FALSE(session->voiceMode());
        EXPECT_EQ(session->banner(), Banner::micDenied);
        EXPECT_EQ(store->readStored(prompterkeys::kMic), "denied");
    }
    setSettings({{"mode", "voice"}});
    {
        // Stored "denied" with voice the default: the banner is there at once.
        auto session = open();
        EXPECT_EQ(session->banner(), Banner::micDenied);
        EXPECT_EQ(session->bannerText().button, "Allow microphone");
        microphone.grant = true;
        // Granting from the banner clears it and turns voice mode on, and going live then uses the
        // pack's sherpa engine.
        session->pressBannerButton();
        EXPECT_EQ(session->banner(), Banner::none);
        EXPECT_TRUE(session->voiceMode());
        session->start();
        EXPECT_EQ(session->phase(), Phase::countdown);
        clock.advance(3000);
        EXPECT_EQ(voice.started.kind, VoiceEngineKind::sherpa);
        // The engine refuses the microphone while running.
        voice.fail({VoiceError::Kind::micPermission, "mic"});
        EXPECT_FALSE(session->voiceMode());
        EXPECT_EQ(session->banner(), Banner::micDenied);
        EXPECT_FALSE(session->following());
    }
    {
        // The take left live above is picked up; with no dialog open this does nothing.
        auto session = open();
        const Phase before = session->phase();
        // This session has resumed the take left live above; useAutoScroll with no dialog open
        // leaves its phase alone.
        session->useAutoScroll();
        EXPECT_EQ(session->phase(), before);
    }
}

TEST_F(SessionTest, EngineThatCannotStartFallsBackToPace)
{
    // Either engine of this computer says why it failed; neither offers the voice pack.
    const PromptSession::EngineInputs kinds[] = {{.packInstalled = true}, {.systemEngine = true}};
    for (const PromptSession::EngineInputs& kind : kinds) {
        SCOPED_TRACE(kind.packInstalled ? "voice pack" : "system engine");
        engines = kind;
        // Each case is a take of its own, not the pick-up of the one before.
        store->writeStored(prompterkeys::kTake, LocalStore::Json(nullptr));
        setSettings({{"mode", "voice"}});
        store->writeStored(prompterkeys::kMic, "granted");
        // The fake voice fails on start with this engine error, and the banner text carries its
        // message.
        voice.failWith = VoiceError{VoiceError::Kind::engine, "The speech engine failed to load."};
        auto session = open();
        session->start();
        clock.advance(3000);
        EXPECT_EQ(session->phase(), Phase::live);
        EXPECT_FALSE(session->voiceMode());
        EXPECT_EQ(session->banner(), Banner::engineFailed);
        EXPECT_EQ(
            session->bannerText().rest,
            " (The speech engine failed to load.), so Tellwave is auto-scrolling at 150 wpm.");
        EXPECT_FALSE(session->following());
        // Pace mode took over.
        const std::size_t before = session->cursor();
        // The fallback pace is 150 wpm, 60000 / 150 = 400 ms a token, so 400 ms moves the cursor
        // by one.
        clock.advance(400);
        EXPECT_EQ(session->cursor(), before + 1);
    }
}

TEST_F(SessionTest, NoMicrophoneSaysSoInsteadOfAsking)
{
    engines = {.systemEngine = true};
    // With no microphone plugged in, start shows the noMicrophone banner instead of asking, and
    // the countdown goes ahead in pace mode.
    microphone.plugged = false;
    auto session = open();
    session->start();
    EXPECT_EQ(session->overlay(), PromptSession::Overlay::none);
    EXPECT_EQ(microphone.requests, 0);
    EXPECT_FALSE(session->voiceMode());
    EXPECT_EQ(session->banner(), Banner::noMicrophone);
    EXPECT_EQ(session->bannerText().bold, "No microphone found,");
    EXPECT_EQ(session->phase(), Phase::countdown);
    // Nothing was refused: the stored answer is still unasked.
    EXPECT_NE(store->readStored(prompterkeys::kMic), "denied");
    session->pressBannerButton();
    EXPECT_EQ(session->banner(), Banner::none);
}

TEST_F(SessionTest, NoEngineOffersTheVoicePack)
{
    engines = {};
    // 71053214 bytes appear in the banner as 71 MB.
    packView = packIn(VoicePackView::Status::missing, 71053214);
    auto session = open();
    EXPECT_EQ(session->banner(), Banner::noEngine);
    EXPECT_EQ(session->bannerText().rest, " (71 MB, one time). Auto-scroll at 150 wpm for now.");
    // The noEngine banner's button starts one pack download.
    session->pressBannerButton();
    EXPECT_EQ(pack.downloads, 1);
    session->start();
    EXPECT_FALSE(session->voiceMode());
    EXPECT_EQ(session->phase(), Phase::countdown);
    // Passing an installed pack view changes the banner text to say the pack is ready.
    session->setVoicePack(packIn(VoicePackView::Status::installed, 71053214));
    EXPECT_EQ(session->bannerText().bold, "Voice pack ready.");
}

TEST_F(SessionTest, SpeechHealthAssistsAtTheMeasuredPace)
{
    setSettings({{"defaultWpm", 120}});
    auto session = open();
    session->start();
    clock.advance(3000);
    // The engine fails: assisted at the fallback pace from the next tick.
    session->devEvent("voice-dropout", 8000);
    EXPECT_EQ(voice.dropouts, std::vector<int>{8000});
    clock.advance(250);
    ASSERT_TRUE(session->health());
    EXPECT_EQ(session->health()->health, Health::assist);
    EXPECT_EQ(session->statusPill(), "VOICE LOST · AUTO 120 WPM");
    const std::size_t before = session->cursor();
    // At 120 wpm a step takes 500 ms, so the cursor advances by one.
    clock.advance(500);
    EXPECT_EQ(session->cursor(), before + 1);
    // A heard word brings health back to ok on the next tick, and the pill shows LISTENING.
    voice.say({"upgrades"});
    clock.advance(250);
    EXPECT_EQ(session->health()->health, Health::ok);
    EXPECT_EQ(session->statusPill(), "LISTENING");
}

TEST_F(SessionTest, LeaveDialogPausesThenGoes)
{
    auto session = open();
    // Leaving while idle is allowed at once; during a take it returns false and opens the leave
    // dialog, and keepGoing closes it.
    EXPECT_TRUE(session->requestLeave("/prompter"));
    session->start();
    EXPECT_FALSE(session->requestLeave("/prompter"));
    EXPECT_EQ(session->overlay(), PromptSession::Overlay::leaveDialog);
    session->keepGoing();
    clock.advance(3000);
    EXPECT_FALSE(session->requestLeave("/prompter"));
    // Confirming pauses the take, navigates to the asked address and leaves a stored take to
    // resume.
    session->confirmLeave();
    EXPECT_EQ(session->phase(), Phase::paused);
    EXPECT_EQ(navigated, std::vector<std::string>{"/prompter"});
    EXPECT_TRUE(storedTake());
}

TEST_F(SessionTest, AMoveOfTheWindowWaitsForLeaveAndKeepGoingDropsIt)
{
    auto session = open();
    int went = 0;
    session->start();
    // The callback form defers the move; keepGoing drops it, so a later confirm has nothing to
    // run.
    EXPECT_FALSE(session->requestLeave([&] { ++went; }));
    session->keepGoing();
    session->confirmLeave(); // no dialog open: nothing to confirm
    EXPECT_EQ(went, 0);
    EXPECT_EQ(session->phase(), Phase::countdown);

    // Leaving from the countdown pauses, and the move runs exactly once.
    EXPECT_FALSE(session->requestLeave([&] { ++went; }));
    // The second confirm finds no dialog open, so the move runs once; the paused take is not
    // counted on by the clock.
    session->confirmLeave();
    session->confirmLeave();
    EXPECT_EQ(went, 1);
    EXPECT_EQ(session->phase(), Phase::paused);
    clock.advance(5000);
    EXPECT_EQ(session->phase(), Phase::paused);
    // When leaving is allowed at once, the callback is not run: the caller makes the move.
    EXPECT_TRUE(session->requestLeave([&] { ++went; }));
    EXPECT_EQ(went, 1); // allowed moves are the caller's to make
}

TEST_F(SessionTest, TheVoicePacksRecogniserStartsBeforeStartInVoiceMode)
{
    struct Case {
        const char* name;
        PromptSession::EngineInputs engines;
        Json settings;
        std::vector<VoiceEngineKind> prepared;
    };
    // The recogniser is prepared at open only for the pack engine in voice mode; the simulated
    // voice, pace mode and the system engine prepare nothing, and nothing is started before
    // start().
    const std::vector<Case> cases{
        {"voice pack, voice mode",
         {.packInstalled = true},
         {{"mode", "voice"}},
         {VoiceEngineKind::sherpa}},
        {"voice pack, pace mode", {.packInstalled = true}, {{"mode", "auto"}}, {}},
        {"simulated speaker",
         {.devSimulatedVoice = true, .packInstalled = true},
         {{"mode", "voice"}},
         {}},
        {"system engine only", {.systemEngine = true}, {{"mode", "voice"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voice.prepared.clear();
        engines = c.engines;
        setSettings(c.settings);
        auto session = open();
        EXPECT_EQ(voice.prepared, c.prepared);
        EXPECT_EQ(voice.starts, 0);
        EXPECT_EQ(session->phase(), Phase::idle);
    }

    // Asked again each time voice mode with the pack begins, not on every change.
    voice.prepared.clear();
    engines = {.packInstalled = true};
    setSettings({{"mode", "voice"}});
    auto session = open();
    session->faster();
    session->pressAuto();
    session->pressVoice();
    session->setEngineInputs({.devSimulatedVoice = true, .packInstalled = true});
    session->setEngineInputs({.packInstalled = true});
    EXPECT_EQ(voice.prepared, std::vector<VoiceEngineKind>(3, VoiceEngineKind::sherpa));
}

TEST_F(SessionTest, StoresWhatTheReaderChanges)
{
    auto session = open();
    // Size, width, mirror, mode and font changes are stored in settings, but pace changes are not,
    // so defaultWpm stays 150.
    session->largerText();
    session->cycleWidth();
    session->toggleMirror();
    session->pressAuto();
    session->faster();
    session->toggleFont();
    const PrompterSettings stored = readSettings(store->readStored(prompterkeys::kSettings));
    EXPECT_EQ(stored.defaultSize, 48);
    EXPECT_EQ(stored.widthPct, 90);
    EXPECT_TRUE(stored.mirror);
    EXPECT_EQ(stored.mode, "auto");
    EXPECT_EQ(stored.defaultWpm, 150); // the pace and the font are not kept
    EXPECT_EQ(stored.defaultFont, "atkinson");
    // The phone layout uses its own size, 30, and making it smaller stores 28 as phoneSize.
    session->setPhoneLayout(true);
    EXPECT_EQ(session->textSize(), 30);
    session->smallerText();
    EXPECT_EQ(readSettings(store->readStored(prompterkeys::kSettings)).phoneSize, 28);
}

TEST_F(SessionTest, StartWithinTheSecondAfterEndStartsAFreshTake)
{
    auto session = open();
    session->start();
    // Start 500 ms after end, while the return to idle is still pending, begins a new take with
    // elapsed 0.
    clock.advance(3000 + 2000);
    session->end();
    clock.advance(500);
    session->start();
    EXPECT_EQ(session->phase(), Phase::countdown);
    EXPECT_EQ(session->elapsedMs(), 0);
    // 600 ms later is past the old second after end, yet the new countdown is not cut short by it.
    clock.advance(600);
    EXPECT_EQ(session->phase(), Phase::countdown);
}

TEST_F(SessionTest, ControlsHideWhileLiveAndTapsShowThem)
{
    auto session = open();
    session->start();
    // A tap during the countdown goes live at once; a tap while live shows the controls, which
    // hide again after 1500 ms.
    session->tapDisplay(); // countdown: live at once
    EXPECT_EQ(session->phase(), Phase::live);
    EXPECT_FALSE(session->controlsShown());
    session->tapDisplay();
    EXPECT_TRUE(session->controlsShown());
    clock.advance(1500);
    EXPECT_FALSE(session->controlsShown());
}

TEST_F(SessionTest, ReportsTheLiveStateOnChangesAndEverySecond)
{
    auto session = open();
    // Opening sends at least one report with the script's 24 tokens and 4 paragraphs, and one more
    // follows each second.
    const std::size_t first = reporter.reports.size();
    ASSERT_GE(first, 1u);
    EXPECT_EQ(reporter.reports.back()->phase, "idle");
    EXPECT_EQ(reporter.reports.back()->totalTokens, 24u);
    EXPECT_EQ(reporter.reports.back()->paragraphs, 4u);
    clock.advance(1000);
    EXPECT_EQ(reporter.reports.size(), first + 1);
    // A cursor change sends a report at once; token 13 lies in the third paragraph, index 2.
    session->setCursor(13);
    EXPECT_EQ(reporter.reports.back()->paragraph, 2u);
    EXPECT_EQ(reporter.reports.back()->readSeconds, 9);
}

} // namespace
} // namespace tellwave
