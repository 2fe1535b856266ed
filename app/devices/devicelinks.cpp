/*
 * Holds one window's desk and prompter links together with their standing hooks. A DeviceLinks is
 * built either from an explicit Setup or from a window, in which case windowSetup gathers the
 * store, platform, channels, library, sign-in token, API origin and primary screen. deskLink and
 * prompterLink each build their link on first call. The build gives the link an allowed-peer
 * filter that reads the store, hooks for its bus, and a relay keyed by the link's self id. The
 * desk side keeps the paired devices list and each device's live state. The prompter side keeps
 * the pairing record and a copy of the scripts, and routes the desk's commands to a registered
 * handler. The relays re-read the sign-in whenever it changes or the network comes back.
 */
#include "devices/devicelinks.h"

#include "account/accountsession.h"
#include "link/linkkeys.h"
#include "link/pairingrules.h"
#include "link/processlinkchannels.h"
#include "link/relaylink.h"
#include "link/trustlists.h"
#include "link/windowlink.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptskeys.h"
#include "scripts/scriptsmodule.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"
#include "util/storedjson.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QScreen>

#include <utility>

namespace tellwave {

namespace {

DeviceLinks::Setup windowSetup(WindowContext& window)
{
    DeviceLinks::Setup setup;
    setup.store = window.sharedStore();
    setup.platform = window.platform();
    setup.channels = processLinkChannels();
    setup.library = windowLibrary(window);
    AccountSession& account = windowAccount(window);
    // The account is captured by reference, so each call reads the sign-in current at that moment;
    // the token is empty while signed out.
    setup.token = [&account] {
        const auto signIn = account.signIn();
        return signIn ? signIn->token : std::string();
    };
    setup.apiOrigin = account.settings().apiOrigin;
    // No primary screen gives no size.
    setup.screen = []() -> std::optional<ScreenSize> {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) {
            return std::nullopt;
        }
        return ScreenSize{screen->size().width(), screen->size().height()};
    };
    return setup;
}

/// Whether the network came back, as the platform tells it; loaded once per process.
QNetworkInformation* networkInformation()
{
    // Function-local static initialisation makes the backend load happen once. The result is null
    // when no backend offers reachability.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

} // namespace

/// The library's view of the desk link: which devices are connected, and sending to one.
class DeviceLinks::LibraryLink final : public IDeskLink {
public:
    // Passes the library's questions and sends through to the desk link it holds by reference. The
    // destructor unregisters it from the library before the desk link is destroyed.
    explicit LibraryLink(WindowLink& link)
        : m_link(link)
    {}
    [[nodiscard]] bool isConnected(const std::string& deviceId) const override
    {
        return m_link.bus().isConnected(deviceId);
    }
    void send(const nlohmann::json& message) override { m_link.send(message); }

private:
    WindowLink& m_link;
};

// m_setup is declared before m_identities, so the identities are built from the moved-in setup.
DeviceLinks::DeviceLinks(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_identities(*m_setup.store, m_setup.platform, m_setup.newId)
{
    // An absent clock falls back to wall-clock milliseconds since the epoch, and an absent screen
    // to "no screen".
    if (!m_setup.clock) {
        m_setup.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    if (!m_setup.screen) {
        m_setup.screen = [] { return std::optional<ScreenSize>(); };
    }
}

DeviceLinks::DeviceLinks(WindowContext& window)
    : DeviceLinks(windowSetup(window))
{
    // Another window's sign-in reaches the store; this window's also raises its event.
    connect(&windowAccount(window), &AccountSession::signInChanged, this, &DeviceLinks::syncRelays);
    // The window event is matched by its exact name.
    connect(&window, &WindowContext::windowEvent, this, [this](const QString& name) {
        if (name == QLatin1String("tellwave:auth")) {
            syncRelays();
        }
    });
    if (QNetworkInformation* network = networkInformation()) {
        connect(network, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    // Only a change to Online resyncs; losing the network does nothing here.
                    if (reachability == QNetworkInformation::Reachability::Online) {
                        syncRelays();
                    }
                });
    }
}

DeviceLinks::~DeviceLinks()
{
    // The library is told to drop the desk link, so it holds no pointer to a LibraryLink that is
    // about to be freed.
    if (m_setup.library && m_libraryLink) {
        m_setup.library->setDeskLink(nullptr);
    }
    // Bus hooks are removed while the buses still exist.
    for (const auto& unsubscribe : m_unsubscribe) {
        unsubscribe();
    }
    // The buses go before the relays they send on.
    m_desk.reset();
    m_prompter.reset();
    m_relays.clear();
}

WindowLink& DeviceLinks::deskLink()
{
    // The link is built once; later calls return the same link.
    if (m_desk) {
        return *m_desk;
    }
    const DeskIdentity self = m_identities.desk();
    WindowLink::Setup setup;
    setup.self = {LinkRole::desk, self.id, self.name, nullptr};
    // The store is read on each check, so adding or removing a paired device takes effect without
    // rebuilding the link.
    setup.allowed = [store = m_setup.store](std::string_view id) {
        return isPairedDevice(store->readStored(scriptskeys::kDeskDevices), id);
    };
    setup.channels = m_setup.channels;
    setup.clock = m_setup.clock;
    m_desk = std::make_unique<WindowLink>(std::move(setup));
    LinkBus& bus = m_desk->bus();

    // A device that connects or comes back is touched and gets the whole library.
    m_unsubscribe.push_back(bus.onConnect([this](const std::string& id, bool) {
        // touchDevice yields a value only when there is something to write, and the store is
        // written only then. The library is sent either way when there is one.
        const nlohmann::json devices = m_setup.store->readStored(scriptskeys::kDeskDevices);
        if (auto touched = touchDevice(devices, id, now())) {
            m_setup.store->writeStored(scriptskeys::kDeskDevices, *touched);
        }
        if (m_setup.library) {
            nlohmann::json message = m_setup.library->libraryMessage();
            message["to"] = id;
            // m_desk is already set when a peer can connect, because this hook fires only after
            // construction.
            m_desk->send(std::move(message));
        }
    }));
    // A prompter device signed in to the same account pairs by account.
    m_unsubscribe.push_back(bus.onRemotePeer([this](const RemotePeer& peer) {
        // Only a prompter peer ("tab") that carries a device object is added or refreshed.
        if (peer.role != "tab" || !peer.device.is_object()) {
            return;
        }
        const nlohmann::json devices = m_setup.store->readStored(scriptskeys::kDeskDevices);
        if (auto added = addOrRefreshDevice(devices, peer.device, now())) {
            m_setup.store->writeStored(scriptskeys::kDeskDevices, *added);
        }
    }));
    m_unsubscribe.push_back(
        bus.on([this](const nlohmann::json& message) { onDeskMessage(message); }));
    // Registration happens once, since this code runs only on the first build.
    if (m_setup.library) {
        m_libraryLink = std::make_unique<LibraryLink>(*m_desk);
        m_setup.library->setDeskLink(m_libraryLink.get());
    }
    attachRelay(*m_desk);
    return *m_desk;
}

WindowLink& DeviceLinks::prompterLink()
{
    if (m_prompter) {
        return *m_prompter;
    }
    // The identity depends on the current screen size.
    const DeviceIdentity self = m_identities.device(m_setup.screen());
    WindowLink::Setup setup;
    setup.self = {LinkRole::tab, self.id, self.name, deviceIdentityToJson(self)};
    // Only the stored pairing's desk id passes; an empty id never does, and with no pairing
    // nothing passes.
    setup.allowed = [store = m_setup.store](std::string_view id) {
        const auto pairing = readPairing(store->readStored(linkkeys::kTabPairing));
        return pairing && !id.empty() && pairing->deskId == id;
    };
    setup.channels = m_setup.channels;
    setup.clock = m_setup.clock;
    m_prompter = std::make_unique<WindowLink>(std::move(setup));
    LinkBus& bus = m_prompter->bus();

    // A desk signed in to the same account adopts this device; it adopts the desk in turn when
    // it is not paired yet.
    m_unsubscribe.push_back(bus.onRemotePeer([this](const RemotePeer& peer) {
        // A desk is adopted only while no pairing is stored, so the first desk seen wins. Its
        // record stores the desk's id and name, with now as the last sync.
        if (peer.role != "desk" || readPairing(m_setup.store->readStored(linkkeys::kTabPairing))) {
            return;
        }
        m_setup.store->writeStored(linkkeys::kTabPairing,
                                   pairingToJson({peer.id, peer.name, now()}));
    }));
    m_unsubscribe.push_back(
        bus.on([this](const nlohmann::json& message) { onPrompterMessage(message); }));
    attachRelay(*m_prompter);
    return *m_prompter;
}

void DeviceLinks::onDeskMessage(const nlohmann::json& message)
{
    const std::string type = textField(message, "type");
    const std::string from = textField(message, "from");
    // The bus forgets the sender only when removeDevice reports that it removed something.
    if (type == "unpair") {
        const nlohmann::json devices = m_setup.store->readStored(scriptskeys::kDeskDevices);
        if (auto removed = removeDevice(devices, from)) {
            m_setup.store->writeStored(scriptskeys::kDeskDevices, *removed);
            m_desk->forget(from);
        }
    } else if (type == "state") {
        const nlohmann::json devices = m_setup.store->readStored(scriptskeys::kDeskDevices);
        // State from a device that is not in the paired list is ignored.
        if (!isPairedDevice(devices, from)) {
            return;
        }
        const auto state = message.find("state");
        // A missing or non-object state becomes null. fillStateBody then combines it with this
        // device's previous state.
        nlohmann::json next = state != message.end() && state->is_object() ? *state : nullptr;
        const auto previous = m_liveStates.find(from);
        m_liveStates[from] = fillStateBody(
            previous != m_liveStates.end() ? previous->second : nlohmann::json(), std::move(next));
        if (auto touched = touchDevice(devices, from, now())) {
            m_setup.store->writeStored(scriptskeys::kDeskDevices, *touched);
        }
        // Emitted for every accepted state message, whether or not the touch wrote anything.
        emit liveStatesChanged();
    }
}

void DeviceLinks::reportLiveState(const nlohmann::json& state)
{
    // Nothing is sent while unpaired. Sending builds the prompter link if it does not exist yet.
    const auto pairing = readPairing(m_setup.store->readStored(linkkeys::kTabPairing));
    if (!pairing) {
        return;
    }
    prompterLink().send({{"type", "state"},
                         {"to", pairing->deskId},
                         {"state", m_stateReporter.prepare(state, now())}});
}

void DeviceLinks::onPrompterMessage(const nlohmann::json& message)
{
    const auto pairing = readPairing(m_setup.store->readStored(linkkeys::kTabPairing));
    // Only the paired desk steers this device, renames it or ends the pairing.
    if (!pairing || textField(message, "from") != pairing->deskId) {
        return;
    }
    const std::string type = textField(message, "type");
    // Each of the three script messages rewrites the stored scripts and then stamps the pairing's
    // lastSync. An upsert without an object script returns before either write.
    if (type == "sync" || type == "upsert" || type == "remove") {
        const nlohmann::json scripts = m_setup.store->readStored(scriptskeys::kPrompterScripts);
        if (type == "sync") {
            m_setup.store->writeStored(scriptskeys::kPrompterScripts,
                                       applyDeskSync(scripts, message));
        } else if (type == "upsert") {
            const auto script = message.find("script");
            if (script == message.end() || !script->is_object()) {
                return;
            }
            m_setup.store->writeStored(scriptskeys::kPrompterScripts,
                                       mergeDeskScript(scripts, *script));
        } else {
            m_setup.store->writeStored(scriptskeys::kPrompterScripts,
                                       removeDeviceScript(scripts, textField(message, "id")));
        }
        PairingRecord touched = *pairing;
        touched.lastSync = now();
        m_setup.store->writeStored(linkkeys::kTabPairing, pairingToJson(touched));
    } else if (type == "unpair") {
        // Unpairing stores null under the pairing key.
        m_setup.store->writeStored(linkkeys::kTabPairing, nlohmann::json(nullptr));
    } else if (type == "rename") {
        const std::string name = textField(message, "name");
        // An empty name is ignored. Otherwise the new identity is saved, and the bus's self name
        // and device record are updated to match.
        if (!name.empty()) {
            const DeviceIdentity renamed = m_identities.renameDevice(name, m_setup.screen());
            m_prompter->bus().setSelfName(renamed.name);
            m_prompter->bus().setSelfDevice(deviceIdentityToJson(renamed));
        }
    } else if (type == "cmd") {
        const auto command = message.find("cmd");
        if (command == message.end() || !command->is_object()) {
            return;
        }
        // A registered screen handler takes precedence over the fallback. With neither registered,
        // the command is dropped.
        if (m_commandHandler) {
            m_commandHandler(*command);
        } else if (m_fallbackHandler) {
            m_fallbackHandler(*command);
        }
    }
}

void DeviceLinks::attachRelay(WindowLink& link)
{
    const std::string& id = link.bus().selfId();
    // Each self id gets at most one relay, however often this is called.
    if (m_relays.contains(id)) {
        return;
    }
    RelayLink::Setup setup;
    setup.deviceId = id;
    setup.apiOrigin = m_setup.apiOrigin;
    setup.token = m_setup.token;
    setup.clock = m_setup.clock;
    setup.delay = m_setup.relayDelay;
    auto relay = std::make_unique<RelayLink>(std::move(setup));
    // The bus is given the relay before its first sync. The relay stays owned by m_relays, which
    // the destructor clears only after both links are gone.
    link.bus().addRemote(*relay);
    relay->sync();
    m_relays.emplace(id, std::move(relay));
}

RelayLink* DeviceLinks::relay(const std::string& linkId) const
{
    const auto it = m_relays.find(linkId);
    // Null when no link with that id has been built.
    return it == m_relays.end() ? nullptr : it->second.get();
}

void DeviceLinks::syncRelays()
{
    for (const auto& [id, relay] : m_relays) {
        relay->sync();
    }
}

void DeviceLinks::setShellLink(std::optional<LinkRole> role)
{
    WindowLink* link = nullptr;
    // A role builds its link if needed, and nullopt clears the shell link. The signal fires only
    // when the pointer actually changes.
    if (role == LinkRole::desk) {
        link = &deskLink();
    } else if (role == LinkRole::tab) {
        link = &prompterLink();
    }
    if (link != m_shellLink) {
        m_shellLink = link;
        emit shellLinkChanged();
    }
}

IShellServices::Removal DeviceLinks::setCommandHandler(IShellServices::CommandHandler handler)
{
    m_commandHandler = std::move(handler);
    // Each registration gets a new generation number. The returned removal clears the handler only
    // while this object is alive and no later registration has replaced it. For example, A
    // registers (1), then B registers (2); A's removal sees 1 ≠ 2 and leaves B in place.
    const std::uint64_t generation = ++m_commandGeneration;
    return [this, generation, alive = QPointer<DeviceLinks>(this)] {
        if (alive && generation == m_commandGeneration) {
            m_commandHandler = nullptr;
        }
    };
}

IShellServices::Removal
DeviceLinks::setFallbackCommandHandler(IShellServices::CommandHandler handler)
{
    m_fallbackHandler = std::move(handler);
    const std::uint64_t generation = ++m_fallbackGeneration;
    // The same generation rule as the command handler, with its own counter.
    return [this, generation, alive = QPointer<DeviceLinks>(this)] {
        if (alive && generation == m_fallbackGeneration) {
            m_fallbackHandler = nullptr;
        }
    };
}

DeviceLinks& windowLinks(WindowContext& window)
{
    // The window's slot holds one DeviceLinks for that window.
    return window.slot<DeviceLinks>();
}

} // namespace tellwave
