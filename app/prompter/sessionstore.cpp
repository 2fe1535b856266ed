#include "prompter/sessionstore.h"

#include "prompter/prompterkeys.h"
#include "store/localstore.h"

#include <utility>

namespace tellwave {

using Json = nlohmann::json;

SessionStore::SessionStore(std::shared_ptr<LocalStore> store)
    : m_store(std::move(store))
{}

PrompterSettings SessionStore::settings() const
{
    return readSettings(
        m_store->readStored(prompterkeys::kSettings, prompterkeys::settingsFallback()));
}

void SessionStore::changeSettings(const Json& change)
{
    const Json stored =
        m_store->readStored(prompterkeys::kSettings, prompterkeys::settingsFallback());
    m_store->writeStored(prompterkeys::kSettings, changedSettings(stored, change),
                         prompterkeys::settingsFallback());
}

std::string SessionStore::micPermission() const
{
    const Json value = m_store->readStored(prompterkeys::kMic, prompterkeys::micFallback());
    if (value == "granted" || value == "denied") {
        return value.get<std::string>();
    }
    return "unknown";
}

void SessionStore::storeMic(const std::string& permission)
{
    m_store->writeStored(prompterkeys::kMic, permission, prompterkeys::micFallback());
}

std::optional<ResumePoint> SessionStore::resumePoint() const
{
    return resumePointFromJson(m_store->readStored(prompterkeys::kTake, nullptr));
}

void SessionStore::saveResumePoint(const ResumePoint& point)
{
    m_store->writeStored(prompterkeys::kTake, resumePointToJson(point), nullptr);
}

void SessionStore::deleteResumePoint()
{
    m_store->removeStored(prompterkeys::kTake);
}

} // namespace tellwave
