#pragma once

#include "prompter/ivoiceinput.h"
#include "prompter/sessionclock.h"
#include "prompter/sessiontimer.h"
#include "speech/healthtypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

class PaceEstimator;
class SpeechHealth;
class TrackerScript;
class VoiceTracker;

/// The voice following of one live stretch: the engine's words fed to the tracker, the speech
/// health and the measured pace, and the steps taken for a reader the engine does not hear.
/// Callbacks from an engine of an earlier stretch are ignored.
class VoiceFollowing {
public:
    static constexpr std::int64_t carryOnSilenceMs = 2500;
    static constexpr std::int64_t healthTickMs = 250;

    /// What the session does with what is heard.
    struct Hooks {
        /// Words of the script before a token, for the measured pace.
        std::function<std::size_t(std::size_t tokenIndex)> wordsBefore;
        /// The tracker moved the cursor.
        std::function<void(std::size_t cursor)> heard;
        /// The engine lost the microphone permission while running.
        std::function<void()> micRefused;
        std::function<void(const VoiceError&, VoiceEngineKind)> startFailed;
        std::function<void()> healthChanged;
        /// One word on, for a reader the engine does not carry.
        std::function<void()> step;
    };

    VoiceFollowing(ISessionClock& clock, IVoiceInput* voice, Hooks hooks);
    ~VoiceFollowing();
    VoiceFollowing(const VoiceFollowing&) = delete;
    VoiceFollowing& operator=(const VoiceFollowing&) = delete;

    [[nodiscard]] bool active() const { return m_tracker != nullptr; }
    [[nodiscard]] std::optional<HealthState> health() const { return m_healthState; }
    [[nodiscard]] int assistedPace() const { return m_assistedPace; }
    [[nodiscard]] VoiceEngineKind kind() const { return m_kind; }
    /// The script's version the stretch follows.
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] bool assisting() const;

    /// Starts a stretch at `what.cursor` with the engine `what.kind`.
    void start(const VoiceStart& what, std::shared_ptr<const TrackerScript> script, int defaultWpm,
               int generation);
    void stop();
    /// The prompter moved the cursor itself.
    void moveTo(std::size_t cursor);
    void engineError();
    /// The developer's dropout: the engine falls silent for `ms`.
    void dropout(int ms);
    /// The assisting steps at the measured pace, and (unless the reader wants it to wait) the
    /// steps at `pace` after a silence.
    void keepStepping(bool waitOnPause, int pace);

private:
    void onWords(const std::vector<std::string>& words,
                 const std::vector<WordConfidence>& confidence);
    void onError(const VoiceError& error);
    void speakerPaused();
    void healthTick();

    ISessionClock& m_clock;
    IVoiceInput* m_voice;
    Hooks m_hooks;

    std::unique_ptr<VoiceTracker> m_tracker;
    std::unique_ptr<SpeechHealth> m_health;
    std::unique_ptr<PaceEstimator> m_estimator;
    std::optional<HealthState> m_healthState;
    int m_assistedPace = 0;
    std::int64_t m_lastWordAt = 0;
    VoiceEngineKind m_kind = VoiceEngineKind::none;
    int m_generation = -1;
    int m_stretch = 0; // stale engine callbacks carry an older number

    SessionTimer m_healthTimer;
    SessionTimer m_assistTimer;
    std::int64_t m_assistInterval = 0;
    SessionTimer m_carryOnTimer;
    std::int64_t m_carryOnInterval = 0;
    SessionTimer m_pauseTimer;
};

} // namespace tellwave
