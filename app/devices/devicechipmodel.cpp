/*
 * Exposes the desk's current device to QML, for a device chip and a go-live button. Each property
 * calls current(), which runs currentDevice over the stored desk devices and the desk link's
 * snapshot, and keeps no result between reads. attach routes three change sources to changed: the
 * desk link's snapshotChanged signal, a store subscription on the desk devices key, and a
 * repeating timer, so that time-based text can move on while nothing else changes. goLive is the
 * only action: it sends a golive command over the desk link and opens the live view.
 */
#include "devices/devicechipmodel.h"

#include "devices/devicelinks.h"
#include "link/liverules.h"
#include "link/pairingrules.h"
#include "link/windowlink.h"
#include "scripts/scriptskeys.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"
#include "util/percent.h"

#include <cmath>

namespace tellwave {

namespace {

// 30 000 ms, so the chip's texts are re-read every 30 seconds while attached.
constexpr int kTickMs = 30000;

// The first call with links creates the desk link.
CurrentDevice current(DeviceLinks* links)
{
    if (!links) {
        return {};
    }
    return currentDevice(links->store().readStored(scriptskeys::kDeskDevices),
                         *links->deskLink().snapshot());
}

} // namespace

DeviceChipModel::DeviceChipModel(QObject* parent)
    : QObject(parent)
{
    m_tick.setInterval(kTickMs);
    // Every tick just emits changed. The timer is started and stopped only in attach.
    connect(&m_tick, &QTimer::timeout, this, &DeviceChipModel::changed);
}

DeviceChipModel::~DeviceChipModel()
{
    if (m_unsubscribe) {
        m_unsubscribe();
    }
}

void DeviceChipModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    attach(ctx ? &windowLinks(*ctx) : nullptr);
    emit ctxChanged();
}

void DeviceChipModel::attach(DeviceLinks* links)
{
    // Every connection made for the previous link is dropped before the new one is wired.
    for (const auto& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    if (m_unsubscribe) {
        std::exchange(m_unsubscribe, nullptr)();
    }
    m_links = links;
    if (links) {
        m_connections << connect(&links->deskLink(), &WindowLink::snapshotChanged, this,
                                 &DeviceChipModel::changed);
        m_unsubscribe =
            links->store().subscribeStored(scriptskeys::kDeskDevices, [this] { emit changed(); });
        // The timer runs only while attached, so a detached chip does no periodic work.
        m_tick.start();
    } else {
        m_tick.stop();
    }
    emit changed();
}

bool DeviceChipModel::exists() const
{
    return current(m_links).exists();
}

QString DeviceChipModel::label() const
{
    const CurrentDevice device = current(m_links);
    std::string text = device.name();
    // Only an existing offline device gets a separator and the lastSeenText of its last-seen time,
    // measured against the links' clock.
    if (device.exists() && device.state == "offline") {
        text += " · " + lastSeenText(device.lastSeen(), m_links->clockNow());
    }
    return QString::fromStdString(text);
}

QString DeviceChipModel::state() const
{
    return QString::fromStdString(current(m_links).state);
}

QString DeviceChipModel::kind() const
{
    const CurrentDevice device = current(m_links);
    // "tablet" is used when there is no device, when the record is not an object, or when its
    // "kind" is missing or not a string.
    const auto it = device.record.is_object() ? device.record.find("kind") : device.record.end();
    return device.exists() && it != device.record.end() && it->is_string()
               ? QString::fromStdString(it->get<std::string>())
               : QStringLiteral("tablet");
}

QString DeviceChipModel::tooltip() const
{
    const CurrentDevice device = current(m_links);
    // A connected device shows "Online"; any other device shows its raw state string.
    return device.connected() ? QStringLiteral("Online") : QString::fromStdString(device.state);
}

bool DeviceChipModel::goLiveBlocked() const
{
    return tellwave::goLiveBlocked(current(m_links));
}

bool DeviceChipModel::pairAsked() const
{
    // True only when the query value of "pair" is exactly "1". It is notified by ctxChanged, so it
    // is re-read only when the context changes.
    return m_ctx && m_ctx->query().value(QStringLiteral("pair")).toString() == QLatin1String("1");
}

bool DeviceChipModel::syncNotice() const
{
    const CurrentDevice device = current(m_links);
    // The device's optional peer is passed as a pointer, or as null when there is none.
    return backInSyncSeconds(device.peer ? &*device.peer : nullptr).has_value();
}

QString DeviceChipModel::syncNoticeBold() const
{
    return QString::fromStdString("Back in sync with " + current(m_links).name() + ".");
}

QString DeviceChipModel::syncNoticeText() const
{
    const CurrentDevice device = current(m_links);
    const auto seconds = backInSyncSeconds(device.peer ? &*device.peer : nullptr);
    // For example, 4 seconds gives "Offline 4s · nothing missed". The text is empty when
    // backInSyncSeconds yields nothing.
    return seconds ? QStringLiteral("Offline %1s · nothing missed").arg(*seconds) : QString();
}

// Returns false only when no device exists. A disconnected device or an empty script id returns
// true without sending, so the caller opens the pairing window only on false.
bool DeviceChipModel::goLive(const QString& scriptId)
{
    const CurrentDevice device = current(m_links);
    if (!device.exists()) {
        return false;
    }
    if (!device.connected() || scriptId.isEmpty()) {
        return true;
    }
    // The command is addressed to the device's id and names the script to go live with.
    m_links->deskLink().send(
        {{"type", "cmd"},
         {"to", device.id()},
         {"cmd", {{"action", "golive"}, {"scriptId", scriptId.toStdString()}}}});
    if (m_ctx) {
        // The device id is percent-encoded in the live view's address.
        m_ctx->navigate(
            QString::fromStdString("/app/live?device=" + percentEncoded(device.id(), true)));
    }
    return true;
}

QString DeviceChipModel::goLiveTitle() const
{
    return QString::fromStdString(tellwave::goLiveTitle(current(m_links)));
}

} // namespace tellwave

namespace tellwave {

WindowContext* DeviceChipModel::ctx() const
{
    return m_ctx;
}

} // namespace tellwave
