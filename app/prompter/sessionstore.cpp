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
    return readSettings(m_store->readStored(prompterkeys::kSettings));
}

void SessionStore::changeSettings(const Json& change)
{
    const Json stored = m_store->readStored(prompterkeys::kSettings);
    m_store->writeStored(prompterkeys::kSettings, changedSettings(stored, change));
}

std::string SessionStore::micPermission() const
{
    const Json value = m_store->readStored(prompterkeys::kMic);
    if (value == "granted" || value == "denied") {
        return value.get<std::string>();
    }
    return "unknown";
}

void SessionStore::storeMic(const std::string& permission)
{
    m_store->writeStored(prompterkeys::kMic, permission);
}

std::optional<ResumePoint> SessionStore::resumePoint() const
{
    return resumePointFromJson(m_store->readStored(prompterkeys::kTake));
}

void SessionStore::saveResumePoint(const ResumePoint& point)
{
    m_store->writeStored(prompterkeys::kTake, resumePointToJson(point));
}

void SessionStore::deleteResumePoint()
{
    m_store->removeStored(prompterkeys::kTake);
}

} // namespace tellwave
