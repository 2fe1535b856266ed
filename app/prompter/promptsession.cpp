/*
 * Runs one prompting take over a tokenized script: it holds the cursor, the phase (idle,
 * countdown, live, paused, ended), pace or voice mode, banners and the mic and leave dialogs.
 * Every state change goes through a setter that calls reconcile(), then notify(). reconcile()
 * rebuilds the pace timer, voice following, resume-point saving and the wake hold from the phase,
 * the mode and the engine inputs. notify() pushes the live state to the reporter and calls the
 * changed listener. Listeners are installed with setListeners after construction, so a take the
 * constructor starts at once only reaches the reporter.
 */
#include "prompter/promptsession.h"

#include "prompter/readingcontrols.h"
#include "prompter/resumepoint.h"
#include "text/readtime.h"
#include "tracker/trackerscript.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tellwave {

namespace {

using Json = nlohmann::json;

// Rounds stepInterval(pace) to whole milliseconds; reconcileOnce compares this with m_paceInterval
// to decide whether the pace timer must restart.
std::int64_t stepMs(int pace)
{
    return std::llround(stepInterval(pace));
}

// Only these engine kinds make start() check for a microphone and its permission; simulated and
// none skip those checks.
bool needsMicrophone(VoiceEngineKind kind)
{
    return kind == VoiceEngineKind::sherpa || kind == VoiceEngineKind::system ||
           kind == VoiceEngineKind::webspeech;
}

} // namespace

// Names the phase for LiveState.phase; idle breaks out of the switch, so it and any unlisted value
// both yield "idle".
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

// m_clock and m_store are bound from m_setup after it is moved in, so m_setup must stay declared
// before them. The heard callback moves the cursor with byPrompter false, so following is not sent
// back to a position it just reported.
PromptSession::PromptSession(Setup setup)
    : m_setup(std::move(setup))
    , m_clock(*m_setup.clock)
    , m_store(m_setup.store)
    , m_settings(m_store.settings())
    , m_scriptId(m_setup.scriptId)
    , m_title(m_setup.title)
    , m_body(m_setup.body)
    , m_take(m_clock)
    , m_look(m_store, m_settings, m_setup.phoneLayout)
    , m_following(
          m_clock, m_setup.voice,
          {.wordsBefore = [this](std::size_t token) { return m_position->wordsBefore(token); },
           .heard = [this](std::size_t cursor) { setCursorFrom(cursor, false); },
           .micRefused = [this] { onMicRefused(); },
           .startFailed = [this](const VoiceError& error,
                                 VoiceEngineKind kind) { onStartFailed(error, kind); },
           .healthChanged =
               [this] {
                   // A health change can alter the status pill and timers, so the rules run again
                   // before listeners are told.
                   reconcile();
                   notify();
               },
           .step = [this] { stepWord(); }})
    , m_desk(
          *this, [this] { chooseVoice(); }, m_setup.navigate)
    , m_keys(*this, m_clock)
    , m_engines(m_setup.engines)
    , m_pack(m_setup.pack)
    , m_paceTimer(m_clock)
    , m_saveTimer(m_clock)
    , m_reportTimer(m_clock)
{
    // The tracker script is shared with following; setScript rebuilds both and bumps the
    // generation so following restarts on the new tokens.
    m_position = std::make_unique<ScriptPosition>(tokenizeScript(m_body));
    m_trackerScript = std::make_shared<TrackerScript>(m_position->script().tokens);
    // Any stored mode other than "auto" counts as voice mode.
    m_voiceMode = m_settings.mode != "auto";
    m_pace = m_settings.defaultWpm;

    // A stored resume point is restored only for the same script, while still valid at the current
    // time, and when not going live at once. The cursor is clamped because the body may now be
    // shorter than when the point was saved.
    const std::optional<ResumePoint> point = m_store.resumePoint();
    if (point && point->scriptId == m_scriptId && point->validAt(m_clock.now()) &&
        !m_setup.goLive) {
        m_take.setPhase(Phase::paused);
        m_cursor = m_position->clamp(point->cursor);
        m_take.restoreElapsed(point->elapsedMs);
        m_banner = Banner::recovered;
    } else if (micPermission() == "denied" && m_settings.mode == "voice") {
        m_banner = Banner::micDenied;
    }

    // This timer sends the full state, elapsed time included; report() ignores elapsed time when
    // comparing, so clock-only updates reach the desk through here.
    m_reportTimer.start(reportEveryMs, true, [this] {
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
    // Runs the rules once, which may raise the no-engine banner, start saving or hold the wake
    // lock, then sends the first state.
    reconcile();
    report();
}

// m_closing is set first so reconcile and notify, if reached from stopping the following, do
// nothing. The reporter gets nullopt to clear the session's state.
PromptSession::~PromptSession()
{
    m_closing = true;
    m_changed = nullptr;
    m_cursorMoved = nullptr;
    if (m_following.active()) {
        m_following.stop();
    }
    // Release only what reconcileOnce actually held.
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
    // changed is called from notify(); cursorMoved only when the cursor index really changes.
    m_changed = std::move(changed);
    m_cursorMoved = std::move(cursorMoved);
}

// ---- State ----------------------------------------------------------------------------------

BannerText PromptSession::bannerText() const
{
    // Each banner's text is built from current state, so the recovered banner shows the present
    // paragraph and elapsed time, not those at restore.
    switch (m_banner) {
    case Banner::recovered:
        return recoveredBanner(paragraphNumber(), elapsedMs());
    case Banner::micDenied:
        return micDeniedBanner(m_pace, m_setup.iPad);
    case Banner::noMicrophone:
        return noMicrophoneBanner(m_pace);
    case Banner::engineFailed:
        return engineFailedBanner(m_engineMessage, m_pace);
    case Banner::noEngine:
        return noEngineBanner(m_pack, m_pace);
    case Banner::none:
        break;
    }
    return {};
}

std::string PromptSession::statusPill() const
{
    const std::optional<HealthState> health = m_following.health();
    // The mic flag in the pill is only set while assisting and the reason is the microphone.
    const bool assisting = health && health->health == Health::assist;
    return tellwave::statusPill(assisting, assisting && health->reason == HealthReason::mic,
                                m_following.assistedPace(), m_voiceMode, phase() == Phase::paused,
                                m_pace);
}

VoiceEngineKind PromptSession::engineKind() const
{
    // Priority: developer web speech (only with platform speech), then simulated, then the
    // installed pack, then the system engine. With both packInstalled and systemEngine set, the
    // result is sherpa.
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
    return m_store.micPermission();
}

std::size_t PromptSession::paragraphNumber() const
{
    // Paragraphs are shown counted from 1.
    return m_position->currentParagraph(m_cursor) + 1;
}

LiveState PromptSession::liveState() const
{
    LiveState state;
    state.scriptId = m_scriptId;
    state.title = m_title;
    state.body = m_body;
    state.mirror = m_look.mirror();
    state.flip = m_look.flip();
    state.cursor = m_cursor;
    state.totalTokens = m_position->tokenCount();
    state.paragraph = m_position->currentParagraph(m_cursor);
    state.paragraphs = m_position->paragraphCount();
    state.mode = m_voiceMode ? "voice" : "auto";
    state.wpm = m_pace;
    state.fontSize = m_look.textSize();
    state.phase = phaseName(phase());
    state.elapsedMs = elapsedMs();
    // Read time comes from the script's word count at the current pace.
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
    // tokenCount itself is allowed and marks the end of the script. When the prompter moves the
    // cursor, following is told even if the index is unchanged, so it resyncs to the prompter's
    // position.
    cursor = std::min(cursor, m_position->tokenCount());
    if (byPrompter && m_following.active()) {
        m_following.moveTo(cursor);
    }
    // Unchanged cursor: no cursorMoved and no notify.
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
    // At the end (cursor == tokenCount) nothing moves. Otherwise the search starts at cursor + 1
    // so the cursor always advances. Both the pace timer and following's step call this.
    if (m_cursor < m_position->tokenCount()) {
        setCursorFrom(m_position->nextWordPosition(m_cursor + 1), true);
    }
}

// ---- The take -------------------------------------------------------------------------------

void PromptSession::start()
{
    // Starting is only allowed from idle or ended; other phases return at once.
    if (phase() != Phase::idle && phase() != Phase::ended) {
        return;
    }
    if (phase() == Phase::ended) {
        // A new take from the ended screen: the reset that was due now happens first, so it
        // cannot pull the new countdown back to idle a moment later.
        m_take.cancelReset();
        m_take.clearElapsed();
        setCursorFrom(0, true);
        m_take.setPhase(Phase::idle);
    }
    // Voice mode checks, in order: no engine falls back to pace with a banner and still counts
    // down. A missing or denied microphone does the same. Unknown permission opens the mic dialog
    // and returns without a countdown; allowMicrophone or useAutoScroll continue from there. A
    // granted permission falls through.
    if (m_voiceMode) {
        const VoiceEngineKind kind = engineKind();
        if (kind == VoiceEngineKind::none) {
            switchToPace(Banner::noEngine);
        } else if (needsMicrophone(kind)) {
            const std::string permission = micPermission();
            if (!m_setup.microphone->present()) {
                switchToPace(Banner::noMicrophone);
            } else if (permission == "denied") {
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
    // A cursor left at the end of the script rewinds to the start, so a finished read counts down
    // from the top.
    if (m_cursor >= m_position->tokenCount()) {
        setCursorFrom(0, true);
    }
    m_take.beginCountdown([this] { goLive(); });
    setPhase(Phase::countdown);
}

void PromptSession::goLive()
{
    // The countdown can end by timer or by tapDisplay; this guard keeps the later one from acting
    // twice.
    if (phase() != Phase::countdown) {
        return;
    }
    m_take.cancelCountdown();
    m_take.openStretch();
    m_take.setControlsShown(false);
    setPhase(Phase::live);
}

void PromptSession::pause()
{
    // Pausing is also allowed during the countdown, which confirmLeave relies on.
    if (phase() != Phase::live && phase() != Phase::countdown) {
        return;
    }
    // Closing the stretch stops elapsed time from growing while paused.
    m_take.closeStretch();
    m_take.setControlsShown(true);
    setPhase(Phase::paused);
}

void PromptSession::resume()
{
    if (phase() != Phase::paused) {
        return;
    }
    m_take.openStretch();
    m_take.setControlsShown(false);
    setPhase(Phase::live);
}

void PromptSession::end()
{
    if (phase() != Phase::live && phase() != Phase::paused) {
        return;
    }
    m_take.closeStretch();
    m_take.setControlsShown(true);
    setPhase(Phase::ended);
    // An ended take leaves nothing to recover.
    m_store.deleteResumePoint();
    // The reset to idle happens later; start() and startOver cancel it so it cannot undo a newer
    // take.
    m_take.scheduleReset([this] {
        m_take.clearElapsed();
        setCursorFrom(0, true);
        setPhase(Phase::idle);
    });
}

void PromptSession::startOver()
{
    // Unlike end, the reset is immediate and the banner is cleared; the recovered banner's button
    // uses this.
    m_take.cancelReset();
    m_take.clearElapsed();
    m_banner = Banner::none;
    setCursorFrom(0, true);
    setPhase(Phase::idle);
    m_store.deleteResumePoint();
}

void PromptSession::toggle()
{
    switch (phase()) {
    case Phase::idle:
    case Phase::ended:
        start();
        break;
    // Toggling during the countdown cancels it and goes back to idle instead of pausing.
    case Phase::countdown:
        m_take.cancelCountdown();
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
    // Taps are ignored while a dialog is open. During the countdown a tap skips straight to live;
    // while live it shows or hides the controls.
    if (m_overlay != Overlay::none) {
        return;
    }
    if (phase() == Phase::countdown) {
        goLive();
    } else if (phase() == Phase::live) {
        m_take.setControlsShown(!m_take.controlsShown());
        scheduleHide();
        notify();
    }
}

void PromptSession::setPhase(Phase phase)
{
    // Every phase change goes through here so hiding, rules and listeners always follow.
    m_take.setPhase(phase);
    scheduleHide();
    reconcile();
    notify();
}

void PromptSession::scheduleHide()
{
    // The callback checks phase and overlay again when it fires, since both may have changed after
    // scheduling.
    m_take.scheduleHide(m_overlay != Overlay::none, [this] {
        if (phase() == Phase::live && m_overlay == Overlay::none) {
            m_take.setControlsShown(false);
            notify();
        }
    });
}

// ---- Controls -------------------------------------------------------------------------------

void PromptSession::setMode(bool voice)
{
    if (voice == m_voiceMode) {
        return;
    }
    m_voiceMode = voice;
    // The choice is written to the store; m_settings is not refreshed here, so its mode keeps the
    // value last read.
    m_store.changeSettings({{"mode", voice ? "voice" : "auto"}});
    reconcile();
    notify();
}

void PromptSession::chooseVoice()
{
    m_banner = Banner::none;
    // setMode already notifies, but only when the mode changes; this notify covers the cleared
    // banner when voice was already on.
    setMode(true);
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
    // Unless denied, voice is chosen at once and any permission prompt waits for start(). A denied
    // permission is asked again; the answer is stored, and only a grant clears the banner and
    // turns voice on.
    if (micPermission() != "denied") {
        chooseVoice();
        return;
    }
    m_setup.microphone->request([this](bool granted) {
        m_store.storeMic(granted ? "granted" : "denied");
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
    // Non-positive and unchanged paces are ignored; a new pace goes through reconcile so the pace
    // timer restarts with the new interval.
    if (wpm == m_pace || wpm <= 0) {
        return;
    }
    m_pace = wpm;
    reconcile();
    notify();
}

void PromptSession::largerText()
{
    setTextSize(steppedSize(m_look.textSize(), reading::sizeStep));
}

void PromptSession::smallerText()
{
    setTextSize(steppedSize(m_look.textSize(), -reading::sizeStep));
}

void PromptSession::setTextSize(int size)
{
    // Listeners hear only when the look accepts the new size.
    if (m_look.setTextSize(size)) {
        notify();
    }
}

void PromptSession::cycleWidth()
{
    m_look.cycleWidth();
    notify();
}

void PromptSession::toggleFont()
{
    m_look.toggleFont();
    notify();
}

void PromptSession::toggleMirror()
{
    m_look.toggleMirror();
    notify();
}

void PromptSession::toggleFlip()
{
    m_look.toggleFlip();
    notify();
}

void PromptSession::pressBannerButton()
{
    // The no-engine button does nothing while downloading, starts a download and keeps the banner
    // while the pack is not installed, and only dismisses once it is installed. Recovered starts
    // over and mic-denied asks again, both without dismissing; the rest dismiss.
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
    case Banner::noMicrophone:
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
    // The answer may come later. If the phase has moved on meanwhile, only the dialog closes. From
    // idle or ended, a grant starts the countdown in voice mode and a refusal switches to pace
    // with the mic-denied banner and no countdown.
    m_setup.microphone->request([this](bool granted) {
        m_store.storeMic(granted ? "granted" : "denied");
        m_overlay = Overlay::none;
        if (phase() != Phase::idle && phase() != Phase::ended) {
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
    // Closing the dialog in pace mode lets the take go on without a microphone.
    m_overlay = Overlay::none;
    setMode(false);
    startCountdown();
}

bool PromptSession::requestLeave(const std::string& address)
{
    // The address is captured by value because navigation runs only once leaving is confirmed.
    return requestLeave([this, address] {
        if (m_setup.navigate) {
            m_setup.navigate(address);
        }
    });
}

bool PromptSession::requestLeave(std::function<void()> go)
{
    // Returns true when leaving needs no confirmation, meaning outside countdown and live.
    // Otherwise it opens the leave dialog, keeps the action and returns false.
    if (phase() != Phase::countdown && phase() != Phase::live) {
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
    // The countdown is cancelled before pausing so its timer cannot go live after leaving.
    m_take.cancelCountdown();
    pause();
    // Last: going may close the screen and this session with it.
    if (auto go = std::exchange(m_leaveGo, nullptr)) {
        go();
    }
}

// ---- Keys, commands, events -----------------------------------------------------------------

bool PromptSession::keyDown(const std::string& key, bool repeat, bool commandHeld, bool typing)
{
    // Uses the button map from m_settings as last read, at construction or in setPhoneLayout.
    return m_keys.keyDown(m_settings.buttonMap, key, repeat, commandHeld, typing);
}

void PromptSession::keyUp(const std::string& key)
{
    m_keys.keyUp(key);
}

void PromptSession::deskCommand(const Json& command)
{
    m_desk.command(command);
}

void PromptSession::hubPhase(const std::string& phase)
{
    m_desk.hubPhase(phase);
}

void PromptSession::devEvent(const std::string& type, std::int64_t ms)
{
    // Only the voice-dropout event is acted on, and only while following. The length is clamped to
    // 0..3600000 ms before narrowing to int.
    if (type != "voice-dropout" || !m_following.active()) {
        return;
    }
    m_following.dropout(static_cast<int>(std::clamp<std::int64_t>(ms, 0, 3600000)));
}

void PromptSession::setEngineInputs(const EngineInputs& inputs)
{
    // Equal inputs return early so repeated updates do not restart engines or notify.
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
    // The title always updates. A new body is tokenized again, and the cursor is clamped with a
    // direct cursorMoved call so following is not moved. Example: cursor 120 and a new body of 80
    // tokens gives cursorMoved(120, 80). Listeners are told once, at the end.
    m_title = title;
    if (body != m_body) {
        m_body = body;
        m_position = std::make_unique<ScriptPosition>(tokenizeScript(m_body));
        m_trackerScript = std::make_shared<TrackerScript>(m_position->script().tokens);
        // The new generation makes reconcileVoice stop and restart following on the new tokens.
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
    if (phoneLayout == m_look.phoneLayout()) {
        return;
    }
    // Settings are read again from the store before applying the layout, which also refreshes the
    // button map and waitOnPause used elsewhere.
    m_settings = m_store.settings();
    m_look.setPhoneLayout(phoneLayout, m_settings);
    notify();
}

void PromptSession::windowShown()
{
    // Holds the wake lock again when the window returns while counting down or live.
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
    if (phase() == Phase::idle && m_voiceMode && m_banner == Banner::none &&
        m_pack.status == VoicePackView::Status::missing && !m_engines.devWebSpeech &&
        !m_engines.devSimulatedVoice) {
        m_banner = Banner::noEngine;
    }
    m_take.keepRedraws([this] { notify(); });

    // Pace stepping runs only while live in pace mode. The timer restarts when stopped or when the
    // pace gives a different interval.
    const bool pacing = phase() == Phase::live && !m_voiceMode;
    if (!pacing) {
        m_paceTimer.stop();
    } else if (!m_paceTimer.running() || m_paceInterval != stepMs(m_pace)) {
        m_paceInterval = stepMs(m_pace);
        m_paceTimer.start(m_paceInterval, true, [this] { stepWord(); });
    }

    reconcileVoice();

    // The voice pack's recogniser loads its model for seconds: begin before Start is pressed.
    const bool prepare = m_voiceMode && engineKind() == VoiceEngineKind::sherpa;
    if (prepare && !m_prepared && m_setup.voice) {
        m_setup.voice->prepare(VoiceEngineKind::sherpa);
    }
    m_prepared = prepare;

    m_following.keepStepping(m_settings.waitOnPause, m_pace);

    // The resume point is saved at once on entering countdown, live or paused, then every
    // saveEveryMs; idle and ended stop saving.
    const bool saving =
        phase() == Phase::countdown || phase() == Phase::live || phase() == Phase::paused;
    if (saving && !m_saveTimer.running()) {
        saveResumePoint();
        m_saveTimer.start(saveEveryMs, true, [this] { saveResumePoint(); });
    } else if (!saving) {
        m_saveTimer.stop();
    }

    // The wake lock is held during countdown and live only; comparing with m_awake calls hold or
    // release once per change.
    const bool awake = phase() == Phase::countdown || phase() == Phase::live;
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
    const bool wanted = phase() == Phase::live && m_voiceMode && kind != VoiceEngineKind::none;
    // Following stops when not wanted, when the engine kind has changed or when the script
    // generation is stale. An engine change therefore stops and restarts it in the same pass.
    if (m_following.active() &&
        (!wanted || kind != m_following.kind() || m_following.generation() != m_scriptGeneration)) {
        m_following.stop();
    }
    if (wanted && !m_following.active()) {
        startFollowing();
    }
}

void PromptSession::startFollowing()
{
    VoiceStart what;
    what.kind = engineKind();
    // Points into m_position's tokens; setScript replaces them but also bumps the generation, so
    // following is restarted.
    what.tokens = &m_position->script().tokens;
    what.body = m_body;
    what.cursor = m_cursor;
    what.language = m_settings.language;
    m_following.start(what, m_trackerScript, m_settings.defaultWpm, m_scriptGeneration);
}

void PromptSession::onMicRefused()
{
    // The refusal is stored, so the next start() goes straight to pace without asking.
    m_store.storeMic("denied");
    switchToPace(Banner::micDenied);
}

void PromptSession::onStartFailed(const VoiceError& error, VoiceEngineKind kind)
{
    if (error.kind == VoiceError::Kind::micPermission) {
        onMicRefused();
        return;
    }
    // An empty message becomes nullopt, so the banner gets no engine message.
    m_engineMessage = error.message.empty() ? std::nullopt : std::optional(error.message);
    // An engine on this computer that failed says why; the voice pack is no answer to that.
    const bool ownEngine = kind == VoiceEngineKind::sherpa || kind == VoiceEngineKind::system;
    switchToPace(ownEngine ? Banner::engineFailed : Banner::noEngine);
}

// ---- Store ----------------------------------------------------------------------------------

void PromptSession::saveResumePoint()
{
    // Each save stamps the current time, which validAt checks when the point is restored.
    m_store.saveResumePoint(
        {m_scriptId, m_title, static_cast<std::int64_t>(m_cursor), elapsedMs(), m_clock.now()});
}

// ---- Notifications and timers ---------------------------------------------------------------

void PromptSession::notify()
{
    if (m_closing) {
        return;
    }
    // The reporter is told even during a nested notify. The flag only keeps the changed listener
    // from being called again while it runs.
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
    // Elapsed time is zeroed for the comparison, so a state that differs only in its clock is
    // skipped here and left to the report timer.
    LiveState compared = state;
    compared.elapsedMs = 0;
    if (m_lastReported && *m_lastReported == compared) {
        return;
    }
    m_lastReported = compared;
    m_setup.reporter->report(state);
}

} // namespace tellwave
