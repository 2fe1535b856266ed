#include "speech/voicepackservice.h"

namespace tellwave {

VoicePackService::VoicePackService(QString baseUrl, QString cacheDir, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_cacheDir(std::move(cacheDir))
{
    qRegisterMetaType<VoicePackStatus>();
}

VoicePackService::~VoicePackService() = default;

QString VoicePackService::defaultBaseUrl()
{
    return {};
}

QString VoicePackService::defaultCacheDir()
{
    return {};
}

VoicePackService::Unsubscribe VoicePackService::subscribe(Listener listener)
{
    const int id = m_nextListener++;
    listener(m_status);
    m_listeners.emplace(id, std::move(listener));
    return [this, id] { m_listeners.erase(id); };
}

void VoicePackService::check() {}

void VoicePackService::download() {}

void VoicePackService::remove() {}

QString VoicePackService::statusLine(const VoicePackStatus&)
{
    return QStringLiteral("…");
}

void VoicePackService::publish(const VoicePackStatus& status)
{
    m_status = status;
    for (const auto& [id, listener] : m_listeners) {
        listener(status);
    }
    emit statusChanged(status);
}

} // namespace tellwave
