#include "shell/devpanelmodel.h"

#include <utility>

namespace tellwave {

namespace {

const std::string kDevKey = "tellwave.dev";

const LocalStore::Json& devDefaults()
{
    static const LocalStore::Json defaults = {
        {"panel", false}, {"webSpeech", false}, {"simulatedVoice", false}};
    return defaults;
}

} // namespace

DevPanelModel::DevPanelModel(std::shared_ptr<LocalStore> store, bool webSpeechAvailable,
                             QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_webSpeechAvailable(webSpeechAvailable)
{
    m_unsubscribe = m_store->subscribeStored(kDevKey, [this] { emit changed(); });
}

DevPanelModel::~DevPanelModel()
{
    m_unsubscribe();
}

bool DevPanelModel::flag(const char* name) const
{
    const LocalStore::Json flags = m_store->readStored(kDevKey, devDefaults());
    // Stored by an older or foreign build in another shape: read as off.
    if (!flags.is_object()) {
        return false;
    }
    const auto found = flags.find(name);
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
    m_store->writeStored(
        kDevKey,
        [&change](const LocalStore::Json& current) {
            LocalStore::Json next = devDefaults();
            if (current.is_object()) {
                for (const auto& [name, value] : current.items()) {
                    next[name] = value;
                }
            }
            change(next);
            return next;
        },
        devDefaults());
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
    if (dev == QLatin1String("1")) {
        update([](LocalStore::Json& flags) { flags["panel"] = true; });
    } else if (dev == QLatin1String("0")) {
        update([](LocalStore::Json& flags) { flags["panel"] = false; });
    }
}

void DevPanelModel::toggle()
{
    update([](LocalStore::Json& flags) {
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
