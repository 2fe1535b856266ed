#include "prompter/prompterplaymodel.h"

#include "devices/devicelinks.h"
#include "library/script.h"
#include "prompter/prompterfeed.h"
#include "prompter/prompterkeys.h"
#include "prompter/qtsessionclock.h"
#include "prompter/readingcontrols.h"
#include "prompter/speechvoiceinput.h"
#include "prompter/windowports.h"
#include "shell/devpanelmodel.h"
#include "shell/windowcontext.h"
#include "speech/decoders.h"
#include "speech/speechmodule.h"
#include "speech/voicepackservice.h"
#include "speech/windowmicrophone.h"
#include "store/localstore.h"
#include "text/readtime.h"

#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <array>

namespace tellwave {

namespace {

using Json = nlohmann::json;

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

VoicePackView packView(const VoicePackStatus& status)
{
    VoicePackView view;
    switch (status.status) {
    case VoicePackStatus::Kind::Installed:
        view.status = VoicePackView::Status::installed;
        break;
    case VoicePackStatus::Kind::Missing:
        view.status = VoicePackView::Status::missing;
        break;
    case VoicePackStatus::Kind::Downloading:
        view.status = VoicePackView::Status::downloading;
        break;
    case VoicePackStatus::Kind::Error:
        view.status = VoicePackView::Status::error;
        break;
    case VoicePackStatus::Kind::Unknown:
        break;
    }
    view.totalBytes = status.totalBytes;
    view.done = status.done;
    view.total = status.total;
    return view;
}

class PackControl final : public IVoicePackControl {
public:
    explicit PackControl(VoicePackService* service)
        : m_service(service)
    {}
    void download() override { m_service->download(); }

private:
    VoicePackService* m_service;
};

} // namespace

/// The session's reports, as `state` messages to the paired desk.
class PrompterPlayModel::LinkLiveReporter final : public ILiveReporter {
public:
    explicit LinkLiveReporter(DeviceLinks& links)
        : m_links(&links)
    {}
    void report(const std::optional<LiveState>& state) override
    {
        if (m_links) {
            m_links->reportLiveState(state ? liveStateToJson(*state) : Json(nullptr));
        }
    }

private:
    QPointer<DeviceLinks> m_links;
};

PrompterPlayModel::PrompterPlayModel(QObject* parent)
    : QObject(parent)
{}

PrompterPlayModel::~PrompterPlayModel()
{
    if (m_removeCommandHandler) {
        m_removeCommandHandler();
    }
    if (m_unsubscribeScripts) {
        m_unsubscribeScripts();
    }
    if (m_unsubscribePack) {
        m_unsubscribePack();
    }
    if (m_feed) {
        m_feed->close();
    }
    m_session.reset();
}

void PrompterPlayModel::attach(PromptSession::Setup setup)
{
    m_store = setup.store;
    m_scriptId = q(setup.scriptId);
    m_session = std::make_unique<PromptSession>(std::move(setup));
    m_session->setListeners([this] { emit changed(); },
                            [this](std::size_t, std::size_t) { emit cursorChanged(); });
    emit changed();
    emit cursorChanged();
}

void PrompterPlayModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    emit ctxChanged();
    openFromWindow();
    guardWindow();
}

void PrompterPlayModel::setScriptId(const QString& id)
{
    if (id == m_scriptId) {
        return;
    }
    m_scriptId = id;
    emit ctxChanged();
    openFromWindow();
    guardWindow();
}

void PrompterPlayModel::setPhoneLayout(bool phone)
{
    if (phone == m_phoneLayout) {
        return;
    }
    m_phoneLayout = phone;
    if (m_session) {
        m_session->setPhoneLayout(phone);
    }
    emit changed();
}

void PrompterPlayModel::openFromWindow()
{
    if (!m_ctx || m_scriptId.isEmpty() || m_session) {
        return;
    }
    // The window outlives its screens; the store is borrowed, not shared.
    m_store = std::shared_ptr<LocalStore>(std::shared_ptr<LocalStore>(), &m_ctx->store());
    // "Prompt here" reads the desk's script itself: no copy, and each save on the desk arrives.
    if (m_ctx->query().value(QStringLiteral("from")).toString() == QLatin1String("desk")) {
        m_source = &prompterkeys::kDeskScripts;
    }
    const Json list = m_store->readStored(*m_source);
    std::optional<Script> script;
    for (const Script& candidate : scriptsFromJson(list)) {
        if (candidate.id == m_scriptId.toStdString()) {
            script = candidate;
        }
    }
    if (!script) {
        // A go-live can arrive before its script: open it once the desk's copy lands.
        if (!m_unsubscribeScripts) {
            m_unsubscribeScripts = m_store->subscribeStored(*m_source, [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        openFromWindow();
                        guardWindow();
                    },
                    Qt::QueuedConnection);
            });
        }
        emit changed();
        return;
    }
    if (m_unsubscribeScripts) {
        std::exchange(m_unsubscribeScripts, nullptr)();
    }
    m_clock = new QtSessionClock(this);
    m_voice = new SpeechVoiceInput(this);
    m_microphone = new MeterMicrophoneAccess(this);
    m_awake = new DesktopScreenAwake(this);
    m_pack = &windowVoicePack(*m_ctx);
    auto* control = new PackControl(m_pack);
    connect(this, &QObject::destroyed, [control] { delete control; });

    PromptSession::Setup setup;
    setup.store = m_store;
    setup.clock = m_clock;
    setup.voice = m_voice;
    setup.microphone = m_microphone;
    setup.awake = m_awake;
    setup.voicePack = control;
    WindowContext* ctx = m_ctx;
    setup.navigate = [ctx](const std::string& address) { ctx->navigate(q(address)); };
    setup.dropQuery = [ctx] { ctx->replace(ctx->path()); };
    setup.scriptId = script->id;
    setup.title = script->title;
    setup.body = script->body;
    setup.phoneLayout = m_phoneLayout;
    setup.iPad = false;
    setup.goLive = m_ctx->query().value(QStringLiteral("golive")).toString() == QLatin1String("1");
    setup.engines.devWebSpeech = m_ctx->dev()->webSpeech();
    setup.engines.platformSpeech = m_ctx->dev()->webSpeechAvailable();
    setup.engines.devSimulatedVoice = m_ctx->dev()->simulatedVoice();
    setup.engines.packInstalled = m_pack->status().status == VoicePackStatus::Kind::Installed;
    setup.engines.systemEngine = systemEngineAvailable();
    setup.pack = packView(m_pack->status());
    // The desk hears this screen through the window's prompter link, and steers it.
    DeviceLinks& links = windowLinks(*m_ctx);
    m_reporter = std::make_unique<LinkLiveReporter>(links);
    setup.reporter = m_reporter.get();
    attach(std::move(setup));
    openFeed(*script);
    m_removeCommandHandler = links.setCommandHandler([this](const Json& command) {
        if (m_session) {
            m_session->deskCommand(command);
        }
        return true;
    });
    watchWindow();
}

void PrompterPlayModel::openFeed(const Script& script)
{
    // The window's microphone is the one a recording of the take hears too.
    m_voice->setMicrophone(&windowMicrophone(*m_ctx));
    m_feed = &windowPrompterFeed(*m_ctx);
    m_feed->open({q(script.id), q(script.title), q(script.body)}, [this] { end(); });
    connect(m_voice, &SpeechVoiceInput::heard, m_feed, &PrompterFeed::hear);
    connect(this, &PrompterPlayModel::changed, m_feed, [this] {
        static constexpr std::array names = {"idle", "countdown", "live", "paused", "ended"};
        m_feed->setPhase(QLatin1String(names.at(static_cast<std::size_t>(phase()))));
    });
    connect(this, &PrompterPlayModel::cursorChanged, m_feed,
            [this] { m_feed->setCursor(cursor()); });
}

void PrompterPlayModel::watchWindow()
{
    connect(m_ctx->dev(), &DevPanelModel::changed, this, [this] { refreshEngines(); });
    connect(m_ctx, &WindowContext::windowEvent, this,
            [this](const QString& name, const QVariantMap& detail) {
                if (m_session && name == QLatin1String("tellwave:dev")) {
                    m_session->devEvent(
                        detail.value(QStringLiteral("type")).toString().toStdString(),
                        detail.value(QStringLiteral("ms")).toLongLong());
                }
            });
    m_unsubscribePack = m_pack->subscribe([this](const VoicePackStatus&) { refreshEngines(); });
    m_unsubscribeScripts = m_store->subscribeStored(*m_source, [this] { refreshScript(); });
}

void PrompterPlayModel::guardWindow()
{
    if (!m_ctx || !m_session || m_guarded == m_ctx) {
        return;
    }
    m_guarded = m_ctx;
    QPointer<WindowContext> ctx = m_ctx;
    m_ctx->setLeaveGuard(this, [this, ctx](std::function<void()> go) {
        // Queued: going replaces this screen, which must not happen inside its own session.
        return !m_session || m_session->requestLeave([ctx, go = std::move(go)] {
            if (ctx) {
                QMetaObject::invokeMethod(ctx, go, Qt::QueuedConnection);
            }
        });
    });
    connect(m_ctx, &WindowContext::shownAgain, this, [this] {
        if (m_session) {
            m_session->windowShown();
        }
    });
}

void PrompterPlayModel::refreshEngines()
{
    if (!m_session || !m_ctx) {
        return;
    }
    PromptSession::EngineInputs inputs;
    inputs.devWebSpeech = m_ctx->dev()->webSpeech();
    inputs.platformSpeech = m_ctx->dev()->webSpeechAvailable();
    inputs.devSimulatedVoice = m_ctx->dev()->simulatedVoice();
    inputs.packInstalled = m_pack && m_pack->status().status == VoicePackStatus::Kind::Installed;
    inputs.systemEngine = systemEngineAvailable();
    m_session->setEngineInputs(inputs);
    if (m_pack) {
        m_session->setVoicePack(packView(m_pack->status()));
    }
}

void PrompterPlayModel::refreshScript()
{
    if (!m_session) {
        return;
    }
    const Json list = m_store->readStored(*m_source);
    for (const Script& script : scriptsFromJson(list)) {
        if (script.id == m_session->scriptId()) {
            m_session->setScript(script.title, script.body);
            return;
        }
    }
}

QString PrompterPlayModel::title() const
{
    return m_session ? q(m_session->title()) : QString();
}

QString PrompterPlayModel::topTitle() const
{
    return m_session ? q(tellwave::topBarTitle(m_session->title())) : QString();
}

QString PrompterPlayModel::body() const
{
    return m_session ? q(m_session->liveState().body) : QString();
}

QString PrompterPlayModel::readTime() const
{
    if (!m_session) {
        return {};
    }
    const auto words = static_cast<std::int64_t>(m_session->position().wordCount());
    return q(formatReadTime(static_cast<double>(readSeconds(words, m_session->pace()))));
}

int PrompterPlayModel::cursor() const
{
    return m_session ? static_cast<int>(m_session->cursor()) : 0;
}

int PrompterPlayModel::progress() const
{
    return m_session ? progressPercent(m_session->cursor(), m_session->position().tokenCount()) : 0;
}

PrompterPlayModel::Phase PrompterPlayModel::phase() const
{
    if (!m_session) {
        return Phase::Idle;
    }
    switch (m_session->phase()) {
    case PromptSession::Phase::countdown:
        return Phase::Countdown;
    case PromptSession::Phase::live:
        return Phase::Live;
    case PromptSession::Phase::paused:
        return Phase::Paused;
    case PromptSession::Phase::ended:
        return Phase::Ended;
    case PromptSession::Phase::idle:
        break;
    }
    return Phase::Idle;
}

bool PrompterPlayModel::voiceMode() const
{
    return m_session && m_session->voiceMode();
}

int PrompterPlayModel::pace() const
{
    return m_session ? m_session->pace() : 0;
}

int PrompterPlayModel::textSize() const
{
    return m_session ? m_session->textSize() : 46;
}

int PrompterPlayModel::widthPct() const
{
    return m_session ? m_session->widthPct() : 80;
}

QString PrompterPlayModel::fontKind() const
{
    return m_session ? q(m_session->font()) : QStringLiteral("atkinson");
}

QString PrompterPlayModel::fontLabel() const
{
    return fontKind() == QLatin1String("dyslexic") ? QStringLiteral("OpenDyslexic")
                                                   : QStringLiteral("Atkinson");
}

bool PrompterPlayModel::mirror() const
{
    return m_session && m_session->mirror();
}

bool PrompterPlayModel::flip() const
{
    return m_session && m_session->flip();
}

bool PrompterPlayModel::controlsShown() const
{
    return !m_session || m_session->controlsShown();
}

PrompterPlayModel::Overlay PrompterPlayModel::overlay() const
{
    if (!m_session) {
        return Overlay::None;
    }
    switch (m_session->overlay()) {
    case PromptSession::Overlay::micDialog:
        return Overlay::Mic;
    case PromptSession::Overlay::leaveDialog:
        return Overlay::Leave;
    case PromptSession::Overlay::none:
        break;
    }
    return Overlay::None;
}

PrompterPlayModel::Banner PrompterPlayModel::banner() const
{
    if (!m_session) {
        return Banner::None;
    }
    switch (m_session->banner()) {
    case PromptSession::Banner::recovered:
        return Banner::Recovered;
    case PromptSession::Banner::micDenied:
        return Banner::MicDenied;
    case PromptSession::Banner::noMicrophone:
        return Banner::NoMicrophone;
    case PromptSession::Banner::engineFailed:
        return Banner::EngineFailed;
    case PromptSession::Banner::noEngine:
        return Banner::NoEngine;
    case PromptSession::Banner::none:
        break;
    }
    return Banner::None;
}

QString PrompterPlayModel::bannerBold() const
{
    return m_session ? q(m_session->bannerText().bold) : QString();
}

QString PrompterPlayModel::bannerRest() const
{
    return m_session ? q(m_session->bannerText().rest) : QString();
}

QString PrompterPlayModel::bannerButton() const
{
    return m_session ? q(m_session->bannerText().button) : QString();
}

int PrompterPlayModel::countdownSeconds() const
{
    return m_session ? m_session->countdownSeconds() : 0;
}

qreal PrompterPlayModel::countdownFraction() const
{
    return m_session ? m_session->countdownFraction() : 0;
}

QString PrompterPlayModel::countdownCaption() const
{
    if (voiceMode()) {
        return QStringLiteral("VOICE TRACKING STARTS ON YOUR FIRST WORD");
    }
    return QStringLiteral("AUTO-SCROLL STARTS AT %1 WPM").arg(pace());
}

QString PrompterPlayModel::elapsedText() const
{
    return m_session ? q(formatClock(m_session->elapsedMs())) : QStringLiteral("00:00");
}

QString PrompterPlayModel::pill() const
{
    return m_session ? q(m_session->statusPill()) : QString();
}

bool PrompterPlayModel::assisting() const
{
    return m_session && m_session->health() && m_session->health()->health == Health::assist;
}

bool PrompterPlayModel::micDenied() const
{
    return m_session && m_session->micPermission() == "denied";
}

int PrompterPlayModel::paragraphNumber() const
{
    return m_session ? static_cast<int>(m_session->paragraphNumber()) : 1;
}

#define TELLWAVE_FORWARD(name)                                                                     \
    void PrompterPlayModel::name()                                                                 \
    {                                                                                              \
        if (m_session) {                                                                           \
            m_session->name();                                                                     \
        }                                                                                          \
    }
TELLWAVE_FORWARD(start)
TELLWAVE_FORWARD(toggle)
TELLWAVE_FORWARD(pause)
TELLWAVE_FORWARD(resume)
TELLWAVE_FORWARD(end)
TELLWAVE_FORWARD(tapDisplay)
TELLWAVE_FORWARD(pressVoice)
TELLWAVE_FORWARD(pressAuto)
TELLWAVE_FORWARD(faster)
TELLWAVE_FORWARD(slower)
TELLWAVE_FORWARD(largerText)
TELLWAVE_FORWARD(smallerText)
TELLWAVE_FORWARD(cycleWidth)
TELLWAVE_FORWARD(toggleFont)
TELLWAVE_FORWARD(toggleMirror)
TELLWAVE_FORWARD(toggleFlip)
TELLWAVE_FORWARD(pressBannerButton)
TELLWAVE_FORWARD(allowMicrophone)
TELLWAVE_FORWARD(useAutoScroll)
TELLWAVE_FORWARD(keepGoing)
TELLWAVE_FORWARD(confirmLeave)
TELLWAVE_FORWARD(nextParagraph)
TELLWAVE_FORWARD(previousParagraph)
TELLWAVE_FORWARD(windowShown)
#undef TELLWAVE_FORWARD

void PrompterPlayModel::leaveTo(const QString& address)
{
    if (m_ctx) {
        m_ctx->navigate(address); // the window asks this screen's guard
    } else if (m_session) {
        m_session->requestLeave(address.toStdString());
    }
}

std::string PrompterPlayModel::keyName(int key, const QString& text)
{
    switch (key) {
    case Qt::Key_Right:
        return "ArrowRight";
    case Qt::Key_Left:
        return "ArrowLeft";
    case Qt::Key_Up:
        return "ArrowUp";
    case Qt::Key_Down:
        return "ArrowDown";
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return "Enter";
    case Qt::Key_PageDown:
        return "PageDown";
    case Qt::Key_PageUp:
        return "PageUp";
    case Qt::Key_Escape:
        return "Escape";
    case Qt::Key_Space:
        return " ";
    default:
        break;
    }
    return text.toStdString();
}

bool PrompterPlayModel::keyDown(int key, const QString& text, bool repeat, int modifiers)
{
    if (!m_session) {
        return false;
    }
    const auto held = Qt::KeyboardModifiers(modifiers);
    const bool command = held.testFlag(Qt::ControlModifier) || held.testFlag(Qt::MetaModifier);
    const std::string name = keyName(key, text);
    return !name.empty() && m_session->keyDown(name, repeat, command, false);
}

void PrompterPlayModel::keyUp(int key, const QString& text)
{
    if (m_session) {
        m_session->keyUp(keyName(key, text));
    }
}

} // namespace tellwave
