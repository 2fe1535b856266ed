#include "prompter/promptsession.h"

#include "prompter/prompterkeys.h"
#include "prompter/readingcontrols.h"
#include "prompter/resumepoint.h"
#include "speech/paceestimator.h"
#include "speech/speechhealth.h"
#include "store/localstore.h"
#include "text/readtime.h"
#include "tracker/trackerscript.h"
#include "tracker/voicetracker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tellwave {

namespace {

using Json = nlohmann::json;

std::int64_t stepMs(int pace)
{
    return std::llround(stepInterval(pace));
}

bool needsMicrophone(VoiceEngineKind kind)
{
    return kind == VoiceEngineKind::sherpa || kind == VoiceEngineKind::system ||
           kind == VoiceEngineKind::webspeech;
}

} // namespace

const char* phaseName(PromptSession::Phase phase)
{
    switch (phase) {
    case PromptSession::Phase::countdown:
        return "countdown";
    case PromptSession::Phase::live:
        return "live";
    case PromptSession::Phase::paused:
        return "paused";
    case PromptSession::Phase::ended:
        return "ended";
    case PromptSession::Phase::idle:
        break;
    }
    return "idle";
}

PromptSession::PromptSession(Setup setup)
    : m_setup(std::move(setup))
    , m_clock(*m_setup.clock)
    , m_scriptId(m_setup.scriptId)
    , m_title(m_setup.title)
    , m_body(m_setup.body)
    , m_phoneLayout(m_setup.phoneLayout)
    , m_engines(m_setup.engines)
    , m_pack(m_setup.pack)
{
    LocalStore& store = *m_setup.store;
    m_settings = readSettings(store.readStored(prompterkeys::kSettings));
    m_position = std::make_unique<ScriptPosition>(tokenizeScript(m_body));
    m_trackerScript = std::make_shared<TrackerScript>(m_position->script().tokens);
    m_voiceMode = m_settings.mode != "auto";
    m_pace = m_settings.defaultWpm;
    m_textSize = m_phoneLayout ? m_settings.phoneSize : m_settings.defaultSize;
    m_widthPct = m_settings.widthPct;
    m_font = m_settings.defaultFont;
    m_mirror = m_settings.mirror;
    m_flip = m_settings.flip;

    const std::optional<ResumePoint> point =
        resumePointFromJson(store.readStored(prompterkeys::kTake));
    if (point && point->scriptId == m_scriptId && point->validAt(m_clock.now()) &&
        !m_setup.goLive) {
        m_phase = Phase::paused;
        m_cursor = m_position->clamp(point->cursor);
        m_clockAccumulated = point->elapsedMs;
        m_banner = Banner::recovered;
    } else if (micPermission() == "denied" && m_settings.mode == "voice") {
        m_banner = Banner::micDenied;
    }

    m_reportTimer = m_clock.startTimer(reportEveryMs, true, [this] {
        if (m_setup.reporter) {
            m_setup.reporter->report(liveState());
        }
    });
    if (m_setup.goLive) {
        if (m_setup.dropQuery) {
            m_setup.dropQuery();
        }
        start();
    }
    reconcile();
    report();
}

PromptSession::~PromptSession()
{
    m_closing = true;
    m_changed = nullptr;
    m_cursorMoved = nullptr;
    if (m_tracker) {
        stopFollowing();
    }
    for (ISessionClock::TimerId* timer :
         {&m_countdownTimer, &m_countdownRedraw, &m_clockRedraw, &m_paceTimer, &m_healthTimer,
          &m_assistTimer, &m_carryOnTimer, &m_saveTimer, &m_resetTimer, &m_hideTimer, &m_topTimer,
          &m_reportTimer}) {
        stopTimer(*timer);
    }
    if (m_awake && m_setup.awake) {
        m_setup.awake->release();
    }
    if (m_setup.reporter) {
        m_setup.reporter->report(std::nullopt);
    }
}

void PromptSession::setListeners(std::function<void()> changed,
                                 std::function<void(std::size_t, std::size_t)> cursorMoved)
{
    m_changed = std::move(changed);
    m_cursorMoved = std::move(cursorMoved);
}

// ---- State ----------------------------------------------------------------------------------

BannerText PromptSession::bannerText() const
{
    switch (m_banner) {
    case Banner::recovered:
        return recoveredBanner(paragraphNumber(), elapsedMs());
    case Banner::micDenied:
        return micDeniedBanner(m_pace, m_setup.iPad);
    case Banner::engineFailed:
        return engineFailedBanner(m_engineMessage, m_pace);
    case Banner::noEngine:
        return noEngineBanner(m_pack, m_pace);
    case Banner::none:
        break;
    }
    return {};
}

std::int64_t PromptSession::elapsedMs() const
{
    return m_clockAccumulated + (m_stretchStart ? m_clock.now() - *m_stretchStart : 0);
}

int PromptSession::countdownSeconds() const
{
    if (m_phase != Phase::countdown) {
        return 0;
    }
    const std::int64_t left = countdownMs - (m_clock.now() - m_countdownStart);
    return std::max(1, static_cast<int>((left + 999) / 1000));
}

double PromptSession::countdownFraction() const
{
    if (m_phase != Phase::countdown) {
        return 0;
    }
    const double left = static_cast<double>(countdownMs - (m_clock.now() - m_countdownStart));
    return std::clamp(left / countdownMs, 0.0, 1.0);
}

std::string PromptSession::statusPill() const
{
    const bool assisting = m_healthState && m_healthState->health == Health::assist;
    return tellwave::statusPill(assisting, assisting && m_healthState->reason == HealthReason::mic,
                                m_assistedPace, m_voiceMode, m_phase == Phase::paused, m_pace);
}

VoiceEngineKind PromptSession::engineKind() const
{
    if (m_engines.devWebSpeech && m_engines.platformSpeech) {
        return VoiceEngineKind::webspeech;
    }
    if (m_engines.devSimulatedVoice) {
        return VoiceEngineKind::simulated;
    }
    if (m_engines.packInstalled) {
        return VoiceEngineKind::sherpa;
    }
    return m_engines.systemEngine ? VoiceEngineKind::system : VoiceEngineKind::none;
}

std::string PromptSession::micPermission() const
{
    const Json value = m_setup.store->readStored(prompterkeys::kMic);
    if (value == "granted" || value == "denied") {
        return value.get<std::string>();
    }
    return "unknown";
}

std::size_t PromptSession::paragraphNumber() const
{
    return m_position->currentParagraph(m_cursor) + 1;
}

LiveState PromptSession::liveState() const
{
    LiveState state;
    state.scriptId = m_scriptId;
    state.title = m_title;
    state.body = m_body;
    state.mirror = m_mirror;
    state.flip = m_flip;
    state.cursor = m_cursor;
    state.totalTokens = m_position->tokenCount();
    state.paragraph = m_position->currentParagraph(m_cursor);
    state.paragraphs = m_position->paragraphCount();
    state.mode = m_voiceMode ? "voice" : "auto";
    state.wpm = m_pace;
    state.fontSize = m_textSize;
    state.phase = phaseName(m_phase);
    state.elapsedMs = elapsedMs();
    state.readSeconds = readSeconds(static_cast<std::int64_t>(m_position->wordCount()), m_pace);
    return state;
}

// ---- Cursor ---------------------------------------------------------------------------------

void PromptSession::setCursor(std::int64_t tokenIndex)
{
    setCursorFrom(m_position->clamp(tokenIndex), true);
}

void PromptSession::jumpToParagraph(std::int64_t paragraph)
{
    setCursorFrom(m_position->paragraphStart(paragraph), true);
}

void PromptSession::nextParagraph()
{
    setCursorFrom(m_position->nextParagraph(m_cursor), true);
}

void PromptSession::previousParagraph()
{
    setCursorFrom(m_position->previousParagraph(m_cursor), true);
}

void PromptSession::setCursorFrom(std::size_t cursor, bool byPrompter)
{
    cursor = std::min(cursor, m_position->tokenCount());
    if (byPrompter && m_tracker) {
        m_tracker->setCursor(cursor);
        m_setup.voice->setPosition(cursor);
    }
    if (cursor == m_cursor) {
        return;
    }
    const std::size_t from = m_cursor;
    m_cursor = cursor;
    if (m_cursorMoved) {
        m_cursorMoved(from, cursor);
    }
    notify();
}

void PromptSession::stepWord()
{
    if (m_cursor < m_position->tokenCount()) {
        setCursorFrom(m_position->nextWordPosition(m_cursor + 1), true);
    }
}

// ---- The take -------------------------------------------------------------------------------

void PromptSession::start()
{
    if (m_phase != Phase::idle && m_phase != Phase::ended) {
        return;
    }
    if (m_phase == Phase::ended) {
        // A new take from the ended screen: the reset that was due now happens first, so it
        // cannot pull the new countdown back to idle a moment later.
        stopTimer(m_resetTimer);
        m_clockAccumulated = 0;
        setCursorFrom(0, true);
        m_phase = Phase::idle;
    }
    if (m_voiceMode) {
        const VoiceEngineKind kind = engineKind();
        if (kind == VoiceEngineKind::none) {
            switchToPace(Banner::noEngine);
        } else if (needsMicrophone(kind)) {
            const std::string permission = micPermission();
            if (permission == "denied") {
                switchToPace(Banner::micDenied);
            } else if (permission == "unknown") {
                m_overlay = Overlay::micDialog;
                reconcile();
                notify();
                return;
            }
        }
    }
    startCountdown();
}

void PromptSession::startCountdown()
{
    if (m_cursor >= m_position->tokenCount()) {
        setCursorFrom(0, true);
    }
    m_countdownStart = m_clock.now();
    stopTimer(m_countdownTimer);
    m_countdownTimer = m_clock.startTimer(countdownMs, false, [this] {
        m_countdownTimer = 0;
        goLive();
    });
    setPhase(Phase::countdown);
}

void PromptSession::goLive()
{
    if (m_phase != Phase::countdown) {
        return;
    }
    stopTimer(m_countdownTimer);
    m_stretchStart = m_clock.now();
    m_controlsShown = false;
    setPhase(Phase::live);
}

void PromptSession::pause()
{
    if (m_phase == Phase::live) {
        m_clockAccumulated += m_clock.now() - *m_stretchStart;
        m_stretchStart.reset();
    } else if (m_phase != Phase::countdown) {
        return;
    }
    m_controlsShown = true;
    setPhase(Phase::paused);
}

void PromptSession::resume()
{
    if (m_phase != Phase::paused) {
        return;
    }
    m_stretchStart = m_clock.now();
    m_controlsShown = false;
    setPhase(Phase::live);
}

void PromptSession::end()
{
    if (m_phase != Phase::live && m_phase != Phase::paused) {
        return;
    }
    if (m_stretchStart) {
        m_clockAccumulated += m_clock.now() - *m_stretchStart;
        m_stretchStart.reset();
    }
    m_controlsShown = true;
    setPhase(Phase::ended);
    deleteResumePoint();
    stopTimer(m_resetTimer);
    m_resetTimer = m_clock.startTimer(endedResetMs, false, [this] {
        m_resetTimer = 0;
        m_clockAccumulated = 0;
        setCursorFrom(0, true);
        setPhase(Phase::idle);
    });
}

void PromptSession::startOver()
{
    stopTimer(m_resetTimer);
    m_clockAccumulated = 0;
    m_stretchStart.reset();
    m_banner = Banner::none;
    setCursorFrom(0, true);
    setPhase(Phase::idle);
    deleteResumePoint();
}

void PromptSession::toggle()
{
    switch (m_phase) {
    case Phase::idle:
    case Phase::ended:
        start();
        break;
    case Phase::countdown:
        stopTimer(m_countdownTimer);
        setPhase(Phase::idle);
        break;
    case Phase::live:
        pause();
        break;
    case Phase::paused:
        resume();
        break;
    }
}

void PromptSession::tapDisplay()
{
    if (m_overlay != Overlay::none) {
        return;
    }
    if (m_phase == Phase::countdown) {
        goLive();
    } else if (m_phase == Phase::live) {
        m_controlsShown = !m_controlsShown;
        scheduleHide();
        notify();
    }
}

void PromptSession::setPhase(Phase phase)
{
    m_phase = phase;
    scheduleHide();
    reconcile();
    notify();
}

void PromptSession::scheduleHide()
{
    stopTimer(m_hideTimer);
    if (m_phase == Phase::live && m_controlsShown && m_overlay == Overlay::none) {
        m_hideTimer = m_clock.startTimer(hideControlsMs, false, [this] {
            m_hideTimer = 0;
            if (m_phase == Phase::live && m_overlay == Overlay::none) {
                m_controlsShown = false;
                notify();
            }
        });
    }
}

// ---- Controls -------------------------------------------------------------------------------

void PromptSession::setMode(bool voice)
{
    if (voice == m_voiceMode) {
        return;
    }
    m_voiceMode = voice;
    storeSettings({{"mode", voice ? "voice" : "auto"}});
    reconcile();
    notify();
}

void PromptSession::switchToPace(Banner banner)
{
    m_banner = banner;
    setMode(false);
    notify();
}

void PromptSession::pressVoice()
{
    if (micPermission() != "denied") {
        m_banner = Banner::none;
        setMode(true);
        notify();
        return;
    }
    m_setup.microphone->request([this](bool granted) {
        storeMic(granted ? "granted" : "denied");
        if (granted) {
            m_banner = Banner::none;
            setMode(true);
        }
        notify();
    });
}

void PromptSession::pressAuto()
{
    setMode(false);
}

void PromptSession::faster()
{
    setPace(steppedPace(m_pace, reading::paceStep));
}

void PromptSession::slower()
{
    setPace(steppedPace(m_pace, -reading::paceStep));
}

void PromptSession::setPace(int wpm)
{
    if (wpm == m_pace || wpm <= 0) {
        return;
    }
    m_pace = wpm;
    reconcile();
    notify();
}

void PromptSession::largerText()
{
    setTextSize(steppedSize(m_textSize, reading::sizeStep));
}

void PromptSession::smallerText()
{
    setTextSize(steppedSize(m_textSize, -reading::sizeStep));
}

void PromptSession::setTextSize(int size)
{
    if (size == m_textSize || size <= 0) {
        return;
    }
    m_textSize = size;
    storeSettings({{m_phoneLayout ? "phoneSize" : "defaultSize", size}});
    notify();
}

void PromptSession::cycleWidth()
{
    m_widthPct = nextWidth(m_widthPct);
    storeSettings({{"widthPct", m_widthPct}});
    notify();
}

void PromptSession::toggleFont()
{
    m_font = m_font == "dyslexic" ? "atkinson" : "dyslexic";
    notify();
}

void PromptSession::toggleMirror()
{
    m_mirror = !m_mirror;
    storeSettings({{"mirror", m_mirror}});
    notify();
}

void PromptSession::toggleFlip()
{
    m_flip = !m_flip;
    storeSettings({{"flip", m_flip}});
    notify();
}

void PromptSession::pressBannerButton()
{
    switch (m_banner) {
    case Banner::recovered:
        startOver();
        return;
    case Banner::micDenied:
        pressVoice();
        return;
    case Banner::noEngine:
        if (m_pack.status == VoicePackView::Status::downloading) {
            return;
        }
        if (m_pack.status != VoicePackView::Status::installed) {
            if (m_setup.voicePack) {
                m_setup.voicePack->download();
            }
            return;
        }
        break;
    case Banner::engineFailed:
    case Banner::none:
        break;
    }
    dismissBanner();
}

void PromptSession::dismissBanner()
{
    m_banner = Banner::none;
    notify();
}

// ---- Dialogs --------------------------------------------------------------------------------

void PromptSession::allowMicrophone()
{
    if (m_overlay != Overlay::micDialog) {
        return;
    }
    m_setup.microphone->request([this](bool granted) {
        storeMic(granted ? "granted" : "denied");
        m_overlay = Overlay::none;
        if (m_phase != Phase::idle && m_phase != Phase::ended) {
            notify();
            return;
        }
        if (granted) {
            startCountdown();
        } else {
            switchToPace(Banner::micDenied);
        }
        notify();
    });
}

void PromptSession::useAutoScroll()
{
    if (m_overlay != Overlay::micDialog) {
        return;
    }
    m_overlay = Overlay::none;
    setMode(false);
    startCountdown();
}

bool PromptSession::requestLeave(const std::string& address)
{
    return requestLeave([this, address] {
        if (m_setup.navigate) {
            m_setup.navigate(address);
        }
    });
}

bool PromptSession::requestLeave(std::function<void()> go)
{
    if (m_phase != Phase::countdown && m_phase != Phase::live) {
        return true;
    }
    m_overlay = Overlay::leaveDialog;
    m_leaveGo = std::move(go);
    scheduleHide();
    notify();
    return false;
}

void PromptSession::keepGoing()
{
    if (m_overlay != Overlay::leaveDialog) {
        return;
    }
    m_overlay = Overlay::none;
    m_leaveGo = nullptr;
    scheduleHide();
    notify();
}

void PromptSession::confirmLeave()
{
    if (m_overlay != Overlay::leaveDialog) {
        return;
    }
    m_overlay = Overlay::none;
    stopTimer(m_countdownTimer);
    pause();
    // Last: going may close the screen and this session with it.
    if (auto go = std::exchange(m_leaveGo, nullptr)) {
        go();
    }
}

// ---- Keys, commands, events -----------------------------------------------------------------

bool PromptSession::keyDown(const std::string& key, bool repeat, bool commandHeld, bool typing)
{
    if (typing || commandHeld) {
        return false;
    }
    const std::optional<std::string> action = actionForKey(m_settings.buttonMap, key);
    if (!action) {
        return false;
    }
    if (repeat) {
        return true;
    }
    if (*action == "toggle") {
        toggle();
    } else if (*action == "next") {
        nextParagraph();
    } else if (*action == "prev") {
        previousParagraph();
    } else if (*action == "faster") {
        faster();
    } else if (*action == "slower") {
        slower();
    } else if (*action == "top") {
        m_topKey = key;
        stopTimer(m_topTimer);
        m_topTimer = m_clock.startTimer(holdTopMs, false, [this] {
            m_topTimer = 0;
            m_topKey.reset();
            setCursorFrom(0, true);
        });
    }
    return true;
}

void PromptSession::keyUp(const std::string& key)
{
    if (m_topKey && *m_topKey == key) {
        stopTimer(m_topTimer);
        m_topKey.reset();
    }
}

void PromptSession::deskCommand(const Json& command)
{
    if (!command.is_object() || !command.contains("action") || !command["action"].is_string()) {
        return;
    }
    const std::string action = command["action"].get<std::string>();
    auto number = [&](const char* name) -> std::optional<std::int64_t> {
        const auto found = command.find(name);
        if (found == command.end() || !found->is_number()) {
            return std::nullopt;
        }
        const double value = found->get<double>();
        if (!std::isfinite(value) || std::fabs(value) > 1e9) {
            return std::nullopt;
        }
        return std::llround(value);
    };
    if (action == "golive") {
        const auto id = command.find("scriptId");
        if (id == command.end() || !id->is_string()) {
            return;
        }
        if (id->get<std::string>() != m_scriptId) {
            if (m_setup.navigate) {
                m_setup.navigate("/prompter/play/" + id->get<std::string>() + "?golive=1");
            }
        } else if (m_phase == Phase::paused) {
            resume();
        } else {
            start();
        }
    } else if (action == "toggle") {
        toggle();
    } else if (action == "jump") {
        if (const auto paragraph = number("paragraph")) {
            jumpToParagraph(*paragraph);
        }
    } else if (action == "mode") {
        const auto mode = command.find("mode");
        if (mode != command.end() && *mode == "voice") {
            m_banner = Banner::none;
            setMode(true);
            notify();
        } else if (mode != command.end() && *mode == "auto") {
            setMode(false);
        }
    } else if (action == "wpm") {
        if (const auto wpm = number("wpm")) {
            setPace(static_cast<int>(*wpm));
        }
    } else if (action == "size") {
        if (const auto size = number("fontSize")) {
            setTextSize(static_cast<int>(*size));
        }
    } else if (action == "end") {
        end();
    }
}

void PromptSession::hubPhase(const std::string& phase)
{
    if (phase == "countdown" || phase == "live") {
        if (m_phase == Phase::paused) {
            resume();
        } else {
            start();
        }
    } else if (phase == "paused") {
        if (m_phase == Phase::live) {
            pause();
        }
    } else if (m_phase == Phase::countdown) {
        stopTimer(m_countdownTimer);
        setPhase(Phase::idle);
    } else {
        end();
    }
}

void PromptSession::devEvent(const std::string& type, std::int64_t ms)
{
    if (type != "voice-dropout" || !m_tracker) {
        return;
    }
    m_setup.voice->dropout(static_cast<int>(std::clamp<std::int64_t>(ms, 0, 3600000)));
    m_health->engineError();
}

void PromptSession::setEngineInputs(const EngineInputs& inputs)
{
    if (inputs == m_engines) {
        return;
    }
    m_engines = inputs;
    reconcile();
    notify();
}

void PromptSession::setVoicePack(const VoicePackView& pack)
{
    if (pack == m_pack) {
        return;
    }
    m_pack = pack;
    reconcile();
    notify();
}

void PromptSession::setScript(const std::string& title, const std::string& body)
{
    m_title = title;
    if (body != m_body) {
        m_body = body;
        m_position = std::make_unique<ScriptPosition>(tokenizeScript(m_body));
        m_trackerScript = std::make_shared<TrackerScript>(m_position->script().tokens);
        ++m_scriptGeneration;
        const std::size_t clamped = std::min(m_cursor, m_position->tokenCount());
        if (clamped != m_cursor) {
            const std::size_t from = m_cursor;
            m_cursor = clamped;
            if (m_cursorMoved) {
                m_cursorMoved(from, clamped);
            }
        }
        reconcile();
    }
    notify();
}

void PromptSession::setPhoneLayout(bool phoneLayout)
{
    if (phoneLayout == m_phoneLayout) {
        return;
    }
    m_phoneLayout = phoneLayout;
    m_settings = readSettings(m_setup.store->readStored(prompterkeys::kSettings));
    m_textSize = m_phoneLayout ? m_settings.phoneSize : m_settings.defaultSize;
    notify();
}

void PromptSession::windowShown()
{
    if (m_awake && m_setup.awake) {
        m_setup.awake->hold();
    }
}

// ---- Timers and following -------------------------------------------------------------------

void PromptSession::reconcile()
{
    if (m_closing) {
        return;
    }
    // Starting an engine can fail at once and switch the mode: that runs the rules again, after
    // this pass rather than inside it.
    if (m_reconciling) {
        m_reconcileAgain = true;
        return;
    }
    m_reconciling = true;
    do {
        m_reconcileAgain = false;
        reconcileOnce();
    } while (m_reconcileAgain && !m_closing);
    m_reconciling = false;
}

void PromptSession::reconcileOnce()
{
    // Opening's rule: a reader without any engine learns why before pressing Start.
    if (m_phase == Phase::idle && m_voiceMode && m_banner == Banner::none &&
        m_pack.status == VoicePackView::Status::missing && !m_engines.devWebSpeech &&
        !m_engines.devSimulatedVoice) {
        m_banner = Banner::noEngine;
    }
    if (m_phase != Phase::countdown) {
        stopTimer(m_countdownTimer);
    }
    keepTimer(m_countdownRedraw, m_phase == Phase::countdown, countdownRedrawMs,
              [this] { notify(); });
    keepTimer(m_clockRedraw, m_phase == Phase::live, clockRedrawMs, [this] { notify(); });

    const bool pacing = m_phase == Phase::live && !m_voiceMode;
    if (!pacing) {
        stopTimer(m_paceTimer);
    } else if (!m_paceTimer || m_paceInterval != stepMs(m_pace)) {
        m_paceInterval = stepMs(m_pace);
        restartTimer(m_paceTimer, m_paceInterval, [this] { stepWord(); });
    }

    reconcileVoice();

    // The voice pack's recogniser loads its model for seconds: begin before Start is pressed.
    const bool prepare = m_voiceMode && engineKind() == VoiceEngineKind::sherpa;
    if (prepare && !m_prepared && m_setup.voice) {
        m_setup.voice->prepare(VoiceEngineKind::sherpa);
    }
    m_prepared = prepare;

    const bool assisting = m_tracker && m_healthState && m_healthState->health == Health::assist;
    if (!assisting) {
        stopTimer(m_assistTimer);
    } else if (!m_assistTimer || m_assistInterval != stepMs(m_assistedPace)) {
        m_assistInterval = stepMs(m_assistedPace);
        restartTimer(m_assistTimer, m_assistInterval, [this] { stepWord(); });
    }
    const bool carryOn = m_tracker && !m_settings.waitOnPause && !assisting;
    if (!carryOn) {
        stopTimer(m_carryOnTimer);
    } else if (!m_carryOnTimer || m_carryOnInterval != stepMs(m_pace)) {
        m_carryOnInterval = stepMs(m_pace);
        restartTimer(m_carryOnTimer, m_carryOnInterval, [this] {
            if (m_clock.now() - m_lastWordAt >= carryOnSilenceMs) {
                stepWord();
            }
        });
    }

    const bool saving =
        m_phase == Phase::countdown || m_phase == Phase::live || m_phase == Phase::paused;
    if (saving && !m_saveTimer) {
        saveResumePoint();
        m_saveTimer = m_clock.startTimer(saveEveryMs, true, [this] { saveResumePoint(); });
    } else if (!saving) {
        stopTimer(m_saveTimer);
    }

    const bool awake = m_phase == Phase::countdown || m_phase == Phase::live;
    if (awake != m_awake && m_setup.awake) {
        if (awake) {
            m_setup.awake->hold();
        } else {
            m_setup.awake->release();
        }
    }
    m_awake = awake;
}

void PromptSession::reconcileVoice()
{
    const VoiceEngineKind kind = engineKind();
    const bool wanted = m_phase == Phase::live && m_voiceMode && kind != VoiceEngineKind::none;
    if (m_tracker &&
        (!wanted || kind != m_followingKind || m_followingGeneration != m_scriptGeneration)) {
        stopFollowing();
    }
    if (wanted && !m_tracker) {
        startFollowing();
    }
}

void PromptSession::startFollowing()
{
    const VoiceEngineKind kind = engineKind();
    const int stretch = ++m_stretch;
    const std::int64_t now = m_clock.now();
    m_tracker = std::make_unique<VoiceTracker>(m_trackerScript, m_cursor);
    m_health = std::make_unique<SpeechHealth>(now);
    m_estimator = std::make_unique<PaceEstimator>(m_settings.defaultWpm);
    m_healthState = m_health->current();
    m_assistedPace = 0;
    m_lastWordAt = now;
    m_followingKind = kind;
    m_followingGeneration = m_scriptGeneration;
    m_healthTimer = m_clock.startTimer(healthTickMs, true, [this] { healthTick(); });

    VoiceHandlers handlers;
    handlers.words = [this, stretch](const std::vector<std::string>& words) {
        if (stretch == m_stretch) {
            onWords(words);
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
            onVoiceError(error);
        }
    };
    handlers.startFailed = [this, stretch, kind](const VoiceError& error) {
        if (stretch == m_stretch) {
            onStartFailed(error, kind);
        }
    };
    VoiceStart what;
    what.kind = kind;
    what.tokens = &m_position->script().tokens;
    what.body = m_body;
    what.cursor = m_cursor;
    what.language = m_settings.language;
    m_setup.voice->start(what, std::move(handlers));
}

void PromptSession::stopFollowing()
{
    ++m_stretch;
    m_setup.voice->stop();
    stopTimer(m_healthTimer);
    stopTimer(m_assistTimer);
    stopTimer(m_carryOnTimer);
    m_tracker.reset();
    m_health.reset();
    m_estimator.reset();
    m_healthState.reset();
    m_assistedPace = 0;
    m_followingKind = VoiceEngineKind::none;
}

void PromptSession::onWords(const std::vector<std::string>& words)
{
    if (words.empty()) {
        return;
    }
    const std::int64_t now = m_clock.now();
    m_lastWordAt = now;
    m_health->word(now);
    const std::size_t cursor = m_tracker->feed(std::span<const std::string>(words));
    m_estimator->record(static_cast<std::int64_t>(m_position->wordsBefore(cursor)), now);
    setCursorFrom(cursor, false);
}

void PromptSession::onVoiceError(const VoiceError& error)
{
    if (error.kind == VoiceError::Kind::micPermission) {
        storeMic("denied");
        switchToPace(Banner::micDenied);
        return;
    }
    m_health->engineError();
}

void PromptSession::onStartFailed(const VoiceError& error, VoiceEngineKind kind)
{
    if (error.kind == VoiceError::Kind::micPermission) {
        onVoiceError(error);
        return;
    }
    m_engineMessage = error.message.empty() ? std::nullopt : std::optional(error.message);
    switchToPace(kind == VoiceEngineKind::sherpa ? Banner::engineFailed : Banner::noEngine);
}

void PromptSession::healthTick()
{
    if (!m_health) {
        return;
    }
    const HealthState state = m_health->tick(m_clock.now());
    if (m_healthState && state == *m_healthState) {
        return;
    }
    const Health before = m_healthState ? m_healthState->health : Health::ok;
    if (state.health == Health::assist && before == Health::ok) {
        m_assistedPace = m_estimator->wpm();
    } else if (state.health == Health::ok && before == Health::assist) {
        m_estimator->reset();
    }
    m_healthState = state;
    reconcile();
    notify();
}

// ---- Store ----------------------------------------------------------------------------------

void PromptSession::saveResumePoint()
{
    const ResumePoint point{m_scriptId, m_title, static_cast<std::int64_t>(m_cursor), elapsedMs(),
                            m_clock.now()};
    m_setup.store->writeStored(prompterkeys::kTake, resumePointToJson(point));
}

void PromptSession::deleteResumePoint()
{
    m_setup.store->removeStored(prompterkeys::kTake);
}

void PromptSession::storeSettings(const Json& change)
{
    LocalStore& store = *m_setup.store;
    const Json stored = store.readStored(prompterkeys::kSettings);
    store.writeStored(prompterkeys::kSettings, changedSettings(stored, change));
}

void PromptSession::storeMic(const std::string& permission)
{
    m_setup.store->writeStored(prompterkeys::kMic, permission);
}

// ---- Notifications and timers ---------------------------------------------------------------

void PromptSession::notify()
{
    if (m_closing) {
        return;
    }
    report();
    if (m_changed && !m_notifying) {
        m_notifying = true;
        m_changed();
        m_notifying = false;
    }
}

void PromptSession::report()
{
    if (!m_setup.reporter) {
        return;
    }
    // Reported on every change that matters to the desk; the clock alone waits for the second.
    LiveState state = liveState();
    LiveState compared = state;
    compared.elapsedMs = 0;
    if (m_lastReported && *m_lastReported == compared) {
        return;
    }
    m_lastReported = compared;
    m_setup.reporter->report(state);
}

void PromptSession::keepTimer(ISessionClock::TimerId& timer, bool wanted, std::int64_t interval,
                              std::function<void()> fire)
{
    if (wanted && !timer) {
        timer = m_clock.startTimer(interval, true, std::move(fire));
    } else if (!wanted) {
        stopTimer(timer);
    }
}

void PromptSession::restartTimer(ISessionClock::TimerId& timer, std::int64_t interval,
                                 std::function<void()> fire)
{
    stopTimer(timer);
    timer = m_clock.startTimer(interval, true, std::move(fire));
}

void PromptSession::stopTimer(ISessionClock::TimerId& timer)
{
    if (timer) {
        m_clock.stopTimer(timer);
        timer = 0;
    }
}

} // namespace tellwave
