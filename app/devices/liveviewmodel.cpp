/*
 * Drives the desk's live screen for one paired prompter by mirroring what that device last
 * reported. setCtx reads the device id from the window's query and passes the window's links to
 * attach. attach wires three sources to refresh: the desk link's snapshot signal, the live-state
 * table signal and the stored device list subscription. refresh finds the target device and feeds
 * its reported state into m_memory. It then either raises takeEnded and navigates to that script's
 * editor, or emits changed and clockChanged, and the getters read m_memory's state on demand.
 * Every control except tryNow goes through send, which drops the command unless the target is
 * connected.
 */
#include "devices/liveviewmodel.h"

#include "devices/devicelinks.h"
#include "link/windowlink.h"
#include "scripts/scriptskeys.h"
#include "shell/screenmap.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"
#include "text/readtime.h"
#include "text/scripttext.h"
#include "util/storedjson.h"

#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace tellwave {

namespace {

// The dropped time counts whole seconds; a quarter-second tick keeps it from lagging visibly.
constexpr int kTickMs = 250;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

LiveViewModel::LiveViewModel(QObject* parent)
    : QObject(parent)
{
    // The timer only re-emits clockChanged, so timeText and droppedText are recomputed against the
    // link's clock between reports without touching the remembered state.
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &LiveViewModel::clockChanged);
}

LiveViewModel::~LiveViewModel()
{
    // Drops the stored-list subscription, whose callback captures this, so the store cannot call
    // refresh on a destroyed model.
    if (m_unsubscribe) {
        m_unsubscribe();
    }
}

void LiveViewModel::setCtx(WindowContext* ctx)
{
    // Setting the same context again does nothing, so the query is not re-read and m_memory is not
    // wiped.
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    // A missing device query leaves the id empty, which makes target fall back to currentDevice
    // instead of a lookup by id.
    const QString device =
        ctx ? ctx->query().value(QStringLiteral("device")).toString() : QString();
    attach(ctx ? &windowLinks(*ctx) : nullptr, device.toStdString());
    emit ctxChanged();
}

void LiveViewModel::attach(DeviceLinks* links, std::string deviceId)
{
    // Tears down the previous wiring first, so re-attaching never leaves two sets of signals
    // calling refresh.
    for (const auto& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    if (m_unsubscribe) {
        // std::exchange clears the member before the old function is invoked, so it is called
        // exactly once.
        std::exchange(m_unsubscribe, nullptr)();
    }
    m_links = links;
    m_deviceId = std::move(deviceId);
    // Resets the remembered report so values from the previous device or link do not carry over to
    // this one.
    m_memory = {};
    if (links) {
        m_connections << connect(&links->deskLink(), &WindowLink::snapshotChanged, this,
                                 &LiveViewModel::refresh);
        m_connections << connect(links, &DeviceLinks::liveStatesChanged, this,
                                 &LiveViewModel::refresh);
        m_unsubscribe =
            links->store().subscribeStored(scriptskeys::kDeskDevices, [this] { refresh(); });
        // The tick runs only while links are attached; with none, timeText returns empty anyway.
        m_tick.start();
    } else {
        m_tick.stop();
    }
    // Refreshes immediately so the view reflects the new target without waiting for a signal.
    refresh();
}

// Re-reads the stored records and the desk snapshot on every call, so each getter sees current
// data. An empty m_deviceId picks the current device, any other id looks that device up, and with
// no links a default CurrentDevice comes back.
CurrentDevice LiveViewModel::target() const
{
    if (!m_links) {
        return {};
    }
    const nlohmann::json records = m_links->store().readStored(scriptskeys::kDeskDevices);
    const LinkSnapshot& snapshot = *m_links->deskLink().snapshot();
    return m_deviceId.empty() ? currentDevice(records, snapshot)
                              : deviceById(records, snapshot, m_deviceId);
}

void LiveViewModel::refresh()
{
    const CurrentDevice device = target();
    if (device.exists() && m_links) {
        const auto& table = m_links->liveStates();
        const auto entry = table.find(device.id());
        // A device missing from the live-state table is passed to update as null JSON instead of
        // skipping the update.
        const nlohmann::json reported = entry == table.end() ? nlohmann::json() : entry->second;
        // When update yields an ended script id, the view leaves for /app/script/<encoded id> and
        // returns without emitting changed. Without a context only takeEnded is emitted and the
        // view refreshes as usual.
        if (const auto ended = m_memory.update(reported, m_links->clockNow())) {
            emit takeEnded(qs(*ended));
            if (m_ctx) {
                m_ctx->navigate(qs("/app/script/" + encodePathSegment(*ended)));
                return;
            }
        }
    }
    emit changed();
    emit clockChanged();
}

std::int64_t LiveViewModel::number(const char* key, std::int64_t fallback) const
{
    // Falls back (to 0 by default) when wholeNumberField finds no whole number under the key.
    return wholeNumberField(state(), key).value_or(fallback);
}

ParagraphSteps LiveViewModel::steps() const
{
    return paragraphSteps(static_cast<int>(number("paragraph")),
                          static_cast<int>(number("paragraphs")));
}

QString LiveViewModel::text(const char* key) const
{
    return qs(textField(state(), key));
}

LiveViewModel::Case LiveViewModel::viewCase() const
{
    // Cases are tried in order: a device that exists but has never reported stays Waiting even if
    // it is connected.
    const CurrentDevice device = target();
    if (!device.exists()) {
        return Case::NoDevice;
    }
    if (!m_memory.has()) {
        return Case::Waiting;
    }
    return device.connected() ? Case::Connected : Case::Dropped;
}

QString LiveViewModel::deviceName() const
{
    return qs(target().name());
}

QString LiveViewModel::scriptTitle() const
{
    return text("title");
}

QString LiveViewModel::pill() const
{
    const CurrentDevice device = target();
    if (!m_memory.has()) {
        // Before any report the pill names the device in upper case, e.g. a device named "Stage
        // left" gives "WAITING FOR STAGE LEFT".
        return QStringLiteral("WAITING FOR ") + qs(device.name()).toUpper();
    }
    return qs(livePill(device.connected(), textField(state(), "phase")));
}

QString LiveViewModel::timeText() const
{
    if (!m_links) {
        return {};
    }
    // Elapsed time comes from m_memory against the link's clock and is shown beside the read time
    // formatted from readSeconds.
    const std::int64_t elapsed = m_memory.elapsedMs(target().connected(), m_links->clockNow());
    return qs(formatClock(elapsed) + " / " +
              formatReadTime(static_cast<double>(number("readSeconds"))));
}

QString LiveViewModel::droppedText() const
{
    const CurrentDevice device = target();
    if (!m_links || !m_memory.has()) {
        return {};
    }
    // peer may be absent, in which case a null pointer is passed; the milliseconds are rounded to
    // nearest seconds before formatting.
    const std::int64_t ms =
        m_memory.droppedMs(device.peer ? &*device.peer : nullptr, m_links->clockNow());
    return qs(tellwave::droppedText(device.name(), nearestSeconds(ms), textField(state(), "mode"),
                                    textField(state(), "phase")));
}

QString LiveViewModel::lastSeenText() const
{
    // The reported paragraph is zero-based, so paragraph 0 reads "last seen at ¶1".
    return QStringLiteral("last seen at ¶%1").arg(number("paragraph") + 1);
}

QString LiveViewModel::attemptText() const
{
    const CurrentDevice device = target();
    const std::int64_t attempt = device.peer ? device.peer->attempt : 0;
    // A missing peer or an attempt of 0 still reads "attempt 1".
    return QStringLiteral("attempt %1").arg(std::max<std::int64_t>(1, attempt));
}

QVariantList LiveViewModel::paragraphs() const
{
    QVariantList list;
    const auto rows = paragraphRows(textField(state(), "body"), number("cursor"),
                                    static_cast<int>(number("paragraph")));
    for (const ParagraphRow& row : rows) {
        // row.number is one-based; index goes back to zero-based so QML can pass it straight to
        // jump.
        list.append(QVariantMap{{QStringLiteral("index"), row.number - 1},
                                {QStringLiteral("label"), QStringLiteral("¶%1").arg(row.number)},
                                {QStringLiteral("excerpt"), qs(row.excerpt)},
                                {QStringLiteral("share"), row.share},
                                {QStringLiteral("current"), row.current},
                                {QStringLiteral("finished"), row.finished}});
    }
    return list;
}

QString LiveViewModel::showsText() const
{
    const ParagraphProgress progress =
        paragraphProgress({}, number("cursor"), number("totalTokens"));
    // E.g. paragraph 2 of 5 reads "¶3 OF 5 · p%", where p is derived from cursor over totalTokens.
    return QStringLiteral("¶%1 OF %2 · %3%")
        .arg(number("paragraph") + 1)
        .arg(number("paragraphs"))
        .arg(progress.percent);
}

QString LiveViewModel::body() const
{
    return text("body");
}

int LiveViewModel::cursor() const
{
    return static_cast<int>(number("cursor"));
}

bool LiveViewModel::mirror() const
{
    // find is called only on an object, and only a real true boolean counts; a missing key or the
    // string "true" reads as false.
    const auto found = state().is_object() ? state().find("mirror") : state().end();
    return found != state().end() && found->is_boolean() && found->get<bool>();
}

QString LiveViewModel::modePill() const
{
    // Only the live phase shows a mode pill; any other phase shows none.
    if (textField(state(), "phase") != "live") {
        return {};
    }
    // A missing mode reads as voice (see mode) and so shows LISTENING; otherwise e.g. wpm 160
    // gives "AUTO · 160 WPM".
    return mode() == QLatin1String("voice") ? QStringLiteral("LISTENING")
                                            : QStringLiteral("AUTO · %1 WPM").arg(wpm());
}

QString LiveViewModel::previousLabel() const
{
    return qs(steps().previousLabel);
}

bool LiveViewModel::previousEnabled() const
{
    return steps().previousEnabled;
}

QString LiveViewModel::nextLabel() const
{
    return qs(steps().nextLabel);
}

bool LiveViewModel::nextEnabled() const
{
    return steps().nextEnabled;
}

QString LiveViewModel::playLabel() const
{
    const std::string phase = textField(state(), "phase");
    // Countdown counts as running, so the button offers Pause as soon as a take starts counting
    // in.
    return phase == "live" || phase == "countdown" ? QStringLiteral("Pause")
                                                   : QStringLiteral("Play");
}

QString LiveViewModel::mode() const
{
    const QString reported = text("mode");
    return reported.isEmpty() ? QStringLiteral("voice") : reported;
}

int LiveViewModel::wpm() const
{
    // Falls back to kStandardWpm when the device has not reported a pace.
    return static_cast<int>(number("wpm", kStandardWpm));
}

QString LiveViewModel::wpmHint() const
{
    return mode() == QLatin1String("auto") ? QStringLiteral("Scrolling at this pace now")
                                           : QStringLiteral("Used if you switch to Auto");
}

int LiveViewModel::fontSize() const
{
    return static_cast<int>(number("fontSize"));
}

void LiveViewModel::send(nlohmann::json command)
{
    const CurrentDevice device = target();
    // Every control but "Try now" is hidden while the device is away; a stray call sends nothing.
    if (!m_links || !device.connected()) {
        return;
    }
    // Wraps the command as {type: cmd, to: target id, cmd: …} for the desk link.
    m_links->deskLink().send({{"type", "cmd"}, {"to", device.id()}, {"cmd", std::move(command)}});
}

void LiveViewModel::jump(int paragraph)
{
    // With 0 or unreported paragraphs, last is 0 and every jump targets paragraph 0; with 5
    // paragraphs a request for 9 sends 4.
    const int last = std::max<int>(0, static_cast<int>(number("paragraphs")) - 1);
    send({{"action", "jump"}, {"paragraph", std::clamp(paragraph, 0, last)}});
}

void LiveViewModel::previous()
{
    if (const ParagraphSteps step = steps(); step.previousEnabled) {
        jump(step.previousTarget);
    }
}

void LiveViewModel::next()
{
    if (const ParagraphSteps step = steps(); step.nextEnabled) {
        jump(step.nextTarget);
    }
}

void LiveViewModel::toggle()
{
    send({{"action", "toggle"}});
}

void LiveViewModel::setMode(const QString& mode)
{
    // Any other mode string is ignored without sending.
    if (mode == QLatin1String("voice") || mode == QLatin1String("auto")) {
        send({{"action", "mode"}, {"mode", mode.toStdString()}});
    }
}

void LiveViewModel::setWpm(int wpm)
{
    send({{"action", "wpm"}, {"wpm", clampedWpm(wpm)}});
}

void LiveViewModel::smaller()
{
    // Steps from the last reported size, so two presses before a new report both send the same
    // size.
    send({{"action", "size"}, {"fontSize", steppedFontSize(fontSize(), -2)}});
}

void LiveViewModel::larger()
{
    send({{"action", "size"}, {"fontSize", steppedFontSize(fontSize(), 2)}});
}

void LiveViewModel::endTake()
{
    send({{"action", "end"}});
}

void LiveViewModel::tryNow()
{
    // Bypasses send, so it works while the device is away; it asks the desk link to retry rather
    // than commanding the device.
    if (m_links) {
        m_links->deskLink().retryNow();
    }
}

} // namespace tellwave

namespace tellwave {

WindowContext* LiveViewModel::ctx() const
{
    // m_ctx is a QPointer, so this returns null once the context object is destroyed.
    return m_ctx;
}

} // namespace tellwave
