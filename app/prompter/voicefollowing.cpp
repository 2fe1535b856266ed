/*
 * Follows a live reader by voice for one stretch at a time. `start` builds a fresh tracker, speech
 * health and pace estimator, and hands the engine handlers that only act while their stretch
 * number is current. Heard words move the tracker's cursor, feed the pace estimate and arm a pause
 * timer. A repeating health tick reports changes and, on entering assist, freezes the measured
 * pace. `keepStepping` then drives either the assist steps at that pace or the carry-on steps
 * after a silence, never both. `stop` bumps the stretch and clears everything.
 */
#include "prompter/voicefollowing.h"

#include "prompter/readingcontrols.h"
#include "speech/paceestimator.h"
#include "speech/speechhealth.h"
#include "tracker/trackerscript.h"
#include "tracker/voicetracker.h"

#include <cmath>
#include <span>
#include <utility>

namespace tellwave {

namespace {

// `stepInterval` gives the gap for one word at `pace`; it is rounded to whole milliseconds for the
// timers.
std::int64_t stepMs(int pace)
{
    return std::llround(stepInterval(pace));
}

} // namespace

VoiceFollowing::VoiceFollowing(ISessionClock& clock, IVoiceInput* voice, Hooks hooks)
    : m_clock(clock)
    , m_voice(voice)
    , m_hooks(std::move(hooks))
    , m_healthTimer(clock)
    , m_assistTimer(clock)
    , m_carryOnTimer(clock)
    , m_pauseTimer(clock)
{}

VoiceFollowing::~VoiceFollowing() = default;

bool VoiceFollowing::assisting() const
{
    return m_tracker && m_healthState && m_healthState->health == Health::assist;
}

void VoiceFollowing::start(const VoiceStart& what, std::shared_ptr<const TrackerScript> script,
                           int defaultWpm, int generation)
{
    const VoiceEngineKind kind = what.kind;
    // Each handler captures this number; a later `start` or `stop` raises it, so callbacks still
    // arriving from the old engine are dropped.
    const int stretch = ++m_stretch;
    const std::int64_t now = m_clock.now();
    m_tracker = std::make_unique<VoiceTracker>(std::move(script), what.cursor);
    m_health = std::make_unique<SpeechHealth>(now);
    m_estimator = std::make_unique<PaceEstimator>(defaultWpm);
    // The state starts from the new health object's own view, so the first tick only notifies on a
    // real change.
    m_healthState = m_health->current();
    m_assistedPace = 0;
    // Counts as "just heard" so carry-on steps wait a full silence after the start.
    m_lastWordAt = now;
    m_kind = kind;
    m_generation = generation;
    // The tick is started before the engine so health runs even if the engine never reports.
    m_healthTimer.start(healthTickMs, true, [this] { healthTick(); });

    VoiceHandlers handlers;
    handlers.words = [this, stretch](const std::vector<std::string>& words,
                                     const std::vector<WordConfidence>& confidence) {
        if (stretch == m_stretch) {
            onWords(words, confidence);
        }
    };
    handlers.level = [this, stretch](double rms) {
        if (stretch == m_stretch) {
            m_health->level(rms, m_clock.now());
        }
    };
    handlers.lost = [this, stretch] {
        if (stretch == m_stretch) {
            m_health->micLost();
        }
    };
    handlers.error = [this, stretch](const VoiceError& error) {
        if (stretch == m_stretch) {
            onError(error);
        }
    };
    handlers.startFailed = [this, stretch, kind](const VoiceError& error) {
        if (stretch == m_stretch) {
            m_hooks.startFailed(error, kind);
        }
    };
    m_voice->start(what, std::move(handlers));
}

void VoiceFollowing::stop()
{
    // Raised first so any callback the engine makes while stopping is already stale.
    ++m_stretch;
    m_voice->stop();
    m_healthTimer.stop();
    m_assistTimer.stop();
    m_carryOnTimer.stop();
    m_pauseTimer.stop();
    m_tracker.reset();
    m_health.reset();
    m_estimator.reset();
    m_healthState.reset();
    m_assistedPace = 0;
    m_kind = VoiceEngineKind::none;
}

// Needs a started stretch, since the tracker is used without a check.
void VoiceFollowing::moveTo(std::size_t cursor)
{
    m_tracker->setCursor(cursor);
    m_voice->setPosition(cursor);
}

void VoiceFollowing::engineError()
{
    m_health->engineError();
}

// A dropout is also counted as an engine error, so health reacts as to a real fault.
void VoiceFollowing::dropout(int ms)
{
    m_voice->dropout(ms);
    m_health->engineError();
}

// A timer is restarted only when it is not running or its interval changed. Repeated calls with
// the same pace therefore keep a running timer's rhythm instead of pushing its next step back.
// Carry-on requires a tracker, no wait on pause, and no assist, so the two kinds of stepping never
// run together.
void VoiceFollowing::keepStepping(bool waitOnPause, int pace)
{
    const bool assist = assisting();
    if (!assist) {
        m_assistTimer.stop();
    } else if (!m_assistTimer.running() || m_assistInterval != stepMs(m_assistedPace)) {
        m_assistInterval = stepMs(m_assistedPace);
        m_assistTimer.start(m_assistInterval, true, [this] { m_hooks.step(); });
    }
    const bool carryOn = m_tracker && !waitOnPause && !assist;
    if (!carryOn) {
        m_carryOnTimer.stop();
    } else if (!m_carryOnTimer.running() || m_carryOnInterval != stepMs(pace)) {
        m_carryOnInterval = stepMs(pace);
        m_carryOnTimer.start(m_carryOnInterval, true, [this] {
            // The timer ticks at the reading pace, but steps only once 2500 ms have passed since
            // the last word. Until the reader is that silent, each tick does nothing.
            if (m_clock.now() - m_lastWordAt >= carryOnSilenceMs) {
                m_hooks.step();
            }
        });
    }
}

void VoiceFollowing::onWords(const std::vector<std::string>& words,
                             const std::vector<WordConfidence>& confidence)
{
    // An empty batch neither counts as speech nor restarts the silence.
    if (words.empty()) {
        return;
    }
    const std::int64_t now = m_clock.now();
    m_lastWordAt = now;
    m_health->word(now);
    // Evidence that doesn't line up with the words is left out rather than misapplied.
    const std::span<const WordConfidence> evidence =
        confidence.size() == words.size() ? std::span<const WordConfidence>(confidence)
                                          : std::span<const WordConfidence>();
    const std::size_t cursor = m_tracker->feed(std::span<const std::string>(words), evidence);
    // The pace estimate takes the count of script words before the new cursor, with the time it
    // was reached.
    m_estimator->record(static_cast<std::int64_t>(m_hooks.wordsBefore(cursor)), now);
    m_hooks.heard(cursor);
    // Started again with every batch, so `speakerPaused` follows the latest words.
    m_pauseTimer.start(speakerPauseMs, false, [this] { speakerPaused(); });
}

void VoiceFollowing::speakerPaused()
{
    const std::size_t before = m_tracker->cursor();
    const std::size_t cursor = m_tracker->speakerPaused();
    // Not a measure of pace: the words it passes were said before the pause.
    if (cursor != before) {
        m_hooks.heard(cursor);
    }
}

void VoiceFollowing::onError(const VoiceError& error)
{
    // Only a refused microphone is passed on as such; every other error only counts against
    // health.
    if (error.kind == VoiceError::Kind::micPermission) {
        m_hooks.micRefused();
        return;
    }
    m_health->engineError();
}

void VoiceFollowing::healthTick()
{
    // Guards a tick that could arrive after `stop` cleared the health.
    if (!m_health) {
        return;
    }
    const HealthState state = m_health->tick(m_clock.now());
    // An unchanged state stays silent, so `healthChanged` fires only on transitions.
    if (m_healthState && state == *m_healthState) {
        return;
    }
    const Health before = m_healthState ? m_healthState->health : Health::ok;
    // Entering assist from ok freezes the measured pace as the assisted stepping pace. Returning
    // to ok resets the estimator so pace is measured afresh; other changes are only stored and
    // reported.
    if (state.health == Health::assist && before == Health::ok) {
        m_assistedPace = m_estimator->wpm();
    } else if (state.health == Health::ok && before == Health::assist) {
        m_estimator->reset();
    }
    m_healthState = state;
    m_hooks.healthChanged();
}

} // namespace tellwave
