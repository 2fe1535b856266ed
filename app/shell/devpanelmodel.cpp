/*
 * Keeps the developer panel's flags in a single JSON object under kDev in the shared store. Reads
 * always go back to the store. Every write overlays the stored object on the defaults and then
 * applies the requested change. The store subscription turns any write, from any window sharing
 * the store, into `changed`. Link state, speech availability, desk extras and the two callbacks
 * are held only in memory and are set by other features.
 */
#include "shell/devpanelmodel.h"

#include "shell/shellkeys.h"

#include <utility>

namespace tellwave {

namespace {

// Every flag off; also what a reader sees when the key holds nothing.
const LocalStore::Json& devDefaults()
{
    return shellkeys::kDev.fallback;
}

} // namespace

DevPanelModel::DevPanelModel(std::shared_ptr<LocalStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
{
    // The destructor removes this subscription, because the callback captures `this`.
    m_unsubscribe = m_store->subscribeStored(shellkeys::kDev, [this] { emit changed(); });
}

DevPanelModel::~DevPanelModel()
{
    m_unsubscribe();
}

bool DevPanelModel::flag(const char* name) const
{
    // The flag is read from the store on every call; nothing is cached here.
    const LocalStore::Json flags = m_store->readStored(shellkeys::kDev);
    // Stored by an older or foreign build in another shape: read as off.
    if (!flags.is_object()) {
        return false;
    }
    const auto found = flags.find(name);
    // Any value that isn't a JSON boolean, such as the string "true", counts as off.
    return found != flags.end() && found->is_boolean() && found->get<bool>();
}

bool DevPanelModel::panel() const
{
    return flag("panel");
}
bool DevPanelModel::webSpeech() const
{
    return flag("webSpeech");
}
bool DevPanelModel::simulatedVoice() const
{
    return flag("simulatedVoice");
}

void DevPanelModel::update(const std::function<void(LocalStore::Json&)>& change)
{
    m_store->writeStored(shellkeys::kDev, [&change](const LocalStore::Json& current) {
        // Starting from the defaults and overlaying the stored entries keeps unknown keys. A
        // stored value that isn't an object is thrown away.
        LocalStore::Json next = devDefaults();
        if (current.is_object()) {
            for (const auto& [name, value] : current.items()) {
                next[name] = value;
            }
        }
        change(next);
        return next;
    });
}

void DevPanelModel::setWebSpeechAvailable(bool available)
{
    if (available == m_webSpeechAvailable) {
        return;
    }
    m_webSpeechAvailable = available;
    // webSpeechAvailable shares `changed` with the stored flags, as its property declares.
    emit changed();
}

void DevPanelModel::loadDemoLibrary()
{
    if (m_demoLoader) {
        m_demoLoader();
    }
}

void DevPanelModel::dropLink(int ms)
{
    // A dropper that hasn't been set, or a non-positive duration, does nothing.
    if (m_linkDropper && ms > 0) {
        m_linkDropper(ms);
    }
}

void DevPanelModel::setHasLink(bool hasLink)
{
    if (hasLink == m_hasLink) {
        return;
    }
    m_hasLink = hasLink;
    emit hasLinkChanged();
}

void DevPanelModel::setDeskExtras(bool deskExtras)
{
    if (deskExtras == m_deskExtras) {
        return;
    }
    m_deskExtras = deskExtras;
    emit deskExtrasChanged();
}

void DevPanelModel::applyQuery(const QString& dev)
{
    // Any other value, the empty string included, writes nothing.
    if (dev == QLatin1String("1")) {
        update([](LocalStore::Json& flags) { flags["panel"] = true; });
    } else if (dev == QLatin1String("0")) {
        update([](LocalStore::Json& flags) { flags["panel"] = false; });
    }
}

void DevPanelModel::toggle()
{
    update([](LocalStore::Json& flags) {
        // operator[] inserts a null for a missing key. Null isn't a boolean, so a missing flag
        // reads as closed and the toggle opens the panel.
        const bool open = flags["panel"].is_boolean() && flags["panel"].get<bool>();
        flags["panel"] = !open;
    });
}

void DevPanelModel::close()
{
    update([](LocalStore::Json& flags) { flags["panel"] = false; });
}

void DevPanelModel::setWebSpeech(bool on)
{
    update([on](LocalStore::Json& flags) {
        flags["webSpeech"] = on;
        // Turning a voice off leaves the other voice as it is; only turning one on clears the
        // other.
        if (on) {
            flags["simulatedVoice"] = false;
        }
    });
}

void DevPanelModel::setSimulatedVoice(bool on)
{
    update([on](LocalStore::Json& flags) {
        flags["simulatedVoice"] = on;
        if (on) {
            flags["webSpeech"] = false;
        }
    });
}

void DevPanelModel::dropVoice()
{
    emit windowEvent(
        QStringLiteral("tellwave:dev"),
        {{QStringLiteral("type"), QStringLiteral("voice-dropout")}, {QStringLiteral("ms"), 8000}});
}

} // namespace tellwave
