#pragma once

#include "prompter/deskcommands.h"
#include "prompter/ivoiceinput.h"
#include "prompter/keycommands.h"
#include "prompter/promptersettings.h"
#include "prompter/promptertexts.h"
#include "prompter/readinglook.h"
#include "prompter/scriptposition.h"
#include "prompter/sessionclock.h"
#include "prompter/sessionports.h"
#include "prompter/sessionstore.h"
#include "prompter/sessiontimer.h"
#include "prompter/takephases.h"
#include "prompter/voicefollowing.h"
#include "speech/healthtypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tellwave {

class LocalStore;
class TrackerScript;

/// One prompter screen's take: the phases idle, countdown, live, paused and ended, the cursor,
/// pace and voice following, the resume point and the banners. Plain C++ on the window's thread;
/// every input (touch, key, desk command, hub phase) comes down to one of its operations, and
/// all time comes from the clock it is given. It fronts the take's phases, the voice following,
/// the reading look, the desk's commands, the keys and what is stored.
class PromptSession {
public:
    using Phase = TakePhase;
    enum class Banner { none, recovered, micDenied, noMicrophone, engineFailed, noEngine };
    enum class Overlay { none, micDialog, leaveDialog };

    static constexpr std::int64_t countdownMs = TakePhases::countdownMs;
    static constexpr std::int64_t hideControlsMs = TakePhases::hideControlsMs;
    static constexpr std::int64_t carryOnSilenceMs = VoiceFollowing::carryOnSilenceMs;
    static constexpr std::int64_t saveEveryMs = 1000;
    static constexpr std::int64_t holdTopMs = KeyCommands::holdTopMs;
    static constexpr std::int64_t endedResetMs = TakePhases::endedResetMs;
    static constexpr std::int64_t countdownRedrawMs = TakePhases::countdownRedrawMs;
    static constexpr std::int64_t clockRedrawMs = TakePhases::clockRedrawMs;
    static constexpr std::int64_t healthTickMs = VoiceFollowing::healthTickMs;
    static constexpr std::int64_t reportEveryMs = 1000;

    /// What decides the engine; re-evaluated whenever one of them changes.
    struct EngineInputs {
        bool devWebSpeech = false;
        bool platformSpeech = false;
        bool devSimulatedVoice = false;
        bool packInstalled = false;
        /// The operating system's recogniser can run (the build has it and its model).
        bool systemEngine = false;

        bool operator==(const EngineInputs&) const = default;
    };

    struct Setup {
        std::shared_ptr<LocalStore> store;
        ISessionClock* clock = nullptr;
        IVoiceInput* voice = nullptr;
        IMicrophoneAccess* microphone = nullptr;
        IScreenAwake* awake = nullptr;
        IVoicePackControl* voicePack = nullptr; ///< may be absent
        ILiveReporter* reporter = nullptr;      ///< may be absent
        /// Opens another address in the window.
        std::function<void(const std::string&)> navigate;
        /// Replaces the address with the same path without its query.
        std::function<void()> dropQuery;
        std::string scriptId;
        std::string title;
        std::string body;
        bool phoneLayout = false;
        bool iPad = false;
        /// Opened by the desk's "go live" (`golive=1`).
        bool goLive = false;
        EngineInputs engines;
        VoicePackView pack;
    };

    explicit PromptSession(Setup setup);
    ~PromptSession();
    PromptSession(const PromptSession&) = delete;
    PromptSession& operator=(const PromptSession&) = delete;

    /// Called after any change of state; `cursorMoved` after a cursor change (from, to).
    void setListeners(std::function<void()> changed,
                      std::function<void(std::size_t from, std::size_t to)> cursorMoved);

    // State.
    [[nodiscard]] Phase phase() const { return m_take.phase(); }
    [[nodiscard]] std::size_t cursor() const { return m_cursor; }
    [[nodiscard]] bool voiceMode() const { return m_voiceMode; }
    [[nodiscard]] int pace() const { return m_pace; }
    [[nodiscard]] int textSize() const { return m_look.textSize(); }
    [[nodiscard]] int widthPct() const { return m_look.widthPct(); }
    [[nodiscard]] const std::string& font() const { return m_look.font(); }
    [[nodiscard]] bool mirror() const { return m_look.mirror(); }
    [[nodiscard]] bool flip() const { return m_look.flip(); }
    [[nodiscard]] bool controlsShown() const { return m_take.controlsShown(); }
    [[nodiscard]] Overlay overlay() const { return m_overlay; }
    [[nodiscard]] Banner banner() const { return m_banner; }
    [[nodiscard]] BannerText bannerText() const;
    [[nodiscard]] const std::optional<std::string>& engineMessage() const
    {
        return m_engineMessage;
    }
    [[nodiscard]] std::int64_t elapsedMs() const { return m_take.elapsedMs(); }
    /// Whole seconds left of the countdown, at least 1; 0 when not counting down.
    [[nodiscard]] int countdownSeconds() const { return m_take.countdownSeconds(); }
    /// 1 at the start of the countdown down to 0 at its end.
    [[nodiscard]] double countdownFraction() const { return m_take.countdownFraction(); }
    [[nodiscard]] std::optional<HealthState> health() const { return m_following.health(); }
    [[nodiscard]] int assistedPace() const { return m_following.assistedPace(); }
    [[nodiscard]] std::string statusPill() const;
    [[nodiscard]] VoiceEngineKind engineKind() const;
    [[nodiscard]] std::string micPermission() const;
    [[nodiscard]] const ScriptPosition& position() const { return *m_position; }
    [[nodiscard]] const std::string& scriptId() const { return m_scriptId; }
    [[nodiscard]] const std::string& title() const { return m_title; }
    [[nodiscard]] bool phoneLayout() const { return m_look.phoneLayout(); }
    /// The current paragraph, counted from 1.
    [[nodiscard]] std::size_t paragraphNumber() const;
    [[nodiscard]] LiveState liveState() const;
    [[nodiscard]] bool following() const { return m_following.active(); }

    // Cursor.
    void setCursor(std::int64_t tokenIndex);
    void jumpToParagraph(std::int64_t paragraph);
    void nextParagraph();
    void previousParagraph();

    // The take.
    void start();
    void toggle();
    void goLive();
    void pause();
    void resume();
    void end();
    void startOver();
    void tapDisplay();

    // Controls.
    void pressVoice();
    void pressAuto();
    void faster();
    void slower();
    void setPace(int wpm);
    void largerText();
    void smallerText();
    void setTextSize(int size);
    void cycleWidth();
    void toggleFont();
    void toggleMirror();
    void toggleFlip();
    void pressBannerButton();
    void dismissBanner();

    // Dialogs.
    void allowMicrophone();
    void useAutoScroll();
    /// An attempt to leave for `address`: true when the screen may go at once; otherwise the
    /// leave dialog opens.
    bool requestLeave(const std::string& address);
    /// The same for a move the window makes itself; `go` runs once "Leave" is pressed.
    bool requestLeave(std::function<void()> go);
    void keepGoing();
    void confirmLeave();

    /// A key press; true when the key was taken over (its default action prevented).
    bool keyDown(const std::string& key, bool repeat, bool commandHeld, bool typing);
    void keyUp(const std::string& key);

    /// The desk's `cmd` and the crew hub's phase.
    void deskCommand(const nlohmann::json& command);
    void hubPhase(const std::string& phase);
    /// The window's `tellwave:dev` event.
    void devEvent(const std::string& type, std::int64_t ms);

    // Inputs that change from outside.
    void setEngineInputs(const EngineInputs& inputs);
    void setVoicePack(const VoicePackView& pack);
    /// The script's text or title changed (sync): re-read it at the same cursor.
    void setScript(const std::string& title, const std::string& body);
    void setPhoneLayout(bool phoneLayout);
    /// The window became visible again.
    void windowShown();

private:
    void setCursorFrom(std::size_t cursor, bool byPrompter);
    void startCountdown();
    void setPhase(Phase phase);
    void setMode(bool voice);
    void chooseVoice();
    void switchToPace(Banner banner);
    void reconcile();
    void reconcileOnce();
    void reconcileVoice();
    void startFollowing();
    void onMicRefused();
    void onStartFailed(const VoiceError& error, VoiceEngineKind kind);
    void stepWord();
    void saveResumePoint();
    void notify();
    void report();
    void scheduleHide();

    Setup m_setup;
    ISessionClock& m_clock;
    SessionStore m_store;
    PrompterSettings m_settings;
    std::string m_scriptId;
    std::string m_title;
    std::string m_body;
    std::unique_ptr<ScriptPosition> m_position;
    std::shared_ptr<const TrackerScript> m_trackerScript;
    int m_scriptGeneration = 0;

    TakePhases m_take;
    ReadingLook m_look;
    VoiceFollowing m_following;
    DeskCommands m_desk;
    KeyCommands m_keys;

    std::size_t m_cursor = 0;
    bool m_voiceMode = true;
    int m_pace = 150;
    Overlay m_overlay = Overlay::none;
    std::function<void()> m_leaveGo;
    Banner m_banner = Banner::none;
    std::optional<std::string> m_engineMessage;
    EngineInputs m_engines;
    VoicePackView m_pack;

    bool m_awake = false;
    bool m_prepared = false;
    bool m_notifying = false;
    bool m_reconciling = false;
    bool m_reconcileAgain = false;
    std::optional<LiveState> m_lastReported;
    bool m_closing = false;

    SessionTimer m_paceTimer;
    std::int64_t m_paceInterval = 0;
    SessionTimer m_saveTimer;
    SessionTimer m_reportTimer;

    std::function<void()> m_changed;
    std::function<void(std::size_t, std::size_t)> m_cursorMoved;
};

/// "idle", "countdown", "live", "paused" or "ended".
[[nodiscard]] const char* phaseName(PromptSession::Phase phase);

} // namespace tellwave
