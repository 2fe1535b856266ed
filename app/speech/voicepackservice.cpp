#include "speech/voicepackservice.h"

#include "speech/resourcepackfetcher.h"
#include "voicepack/voicepackmanifest.h"
#include "voicepack/voicepackstore.h"

#include <QPointer>
#include <QThread>

#ifndef TELLWAVE_API_ORIGIN
#define TELLWAVE_API_ORIGIN ""
#endif

#ifdef TELLWAVE_EMBEDDED_VOICE_PACK
// The pack sits in the static library; naming it keeps the linker from dropping it. (Outside
// the namespace, as Q_INIT_RESOURCE requires.)
static void initEmbeddedVoicePack()
{
    Q_INIT_RESOURCE(voicepack);
}
#endif

namespace tellwave {

VoicePackService::VoicePackService(QString baseUrl, QString cacheDir, QObject* parent)
    : QObject(parent)
    , m_baseUrl(baseUrl.isEmpty() ? defaultBaseUrl() : std::move(baseUrl))
    , m_cacheDir(cacheDir.isEmpty() ? defaultCacheDir() : std::move(cacheDir))
{
    qRegisterMetaType<VoicePackStatus>();
#ifdef TELLWAVE_EMBEDDED_VOICE_PACK
    initEmbeddedVoicePack();
#endif
}

VoicePackService::~VoicePackService()
{
    if (m_thread) {
        m_checkCancel->store(true);
        m_downloadCancel->store(true);
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        delete m_thread;
    }
}

QString VoicePackService::defaultBaseUrl()
{
    const QString basePath = QString::fromLatin1(voicePackBasePath);
#ifdef TELLWAVE_EMBEDDED_VOICE_PACK
    return QStringLiteral("qrc:") + basePath;
#else
    QString origin = qEnvironmentVariable("TELLWAVE_API_ORIGIN");
    if (origin.isEmpty()) {
        origin = QStringLiteral(TELLWAVE_API_ORIGIN);
    }
    while (origin.endsWith(QLatin1Char('/'))) {
        origin.chop(1);
    }
    return origin + basePath;
#endif
}

QString VoicePackService::defaultCacheDir()
{
    return QString::fromStdString(VoicePackStore::defaultCacheDir().string());
}

VoicePackService::Unsubscribe VoicePackService::subscribe(Listener listener)
{
    const int id = m_nextListener++;
    listener(m_status);
    m_listeners.emplace(id, std::move(listener));
    if (m_status.status == VoicePackStatus::Kind::Unknown) {
        check();
    }
    return [self = QPointer<VoicePackService>(this), id] {
        if (self) {
            self->m_listeners.erase(id);
        }
    };
}

std::unique_ptr<VoicePackStore> VoicePackService::makeStore(const Cancel& cancel) const
{
    std::unique_ptr<IPackFetcher> fetcher;
    if (m_baseUrl.startsWith(QLatin1String("qrc:")) || m_baseUrl.startsWith(QLatin1String(":/"))) {
        fetcher = std::make_unique<ResourcePackFetcher>(m_baseUrl, cancel);
    } else if (!m_baseUrl.isEmpty()) {
        fetcher = makePackFetcher(m_baseUrl.toStdString(), cancel);
    }
    return std::make_unique<VoicePackStore>(m_cacheDir.toStdString(), std::move(fetcher));
}

void VoicePackService::runOnWorker(std::function<void()> job)
{
    if (!m_thread) {
        m_thread = new QThread();
        m_thread->setObjectName(QStringLiteral("voice pack"));
        m_worker = new QObject();
        m_worker->moveToThread(m_thread);
        m_thread->start();
    }
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

void VoicePackService::check()
{
    if (m_checking || m_downloading) {
        return;
    }
    m_checking = true;
    // Replies are queued to this object; the destructor joins the worker before they could
    // outlive it, and Qt drops what is still queued for a deleted object.
    runOnWorker([this, store = std::shared_ptr<VoicePackStore>(makeStore(m_checkCancel))] {
        const VoicePackStatus status = store->check();
        QMetaObject::invokeMethod(
            this,
            [this, status] {
                m_checking = false;
                if (!m_downloading) {
                    publish(status);
                }
            },
            Qt::QueuedConnection);
    });
}

void VoicePackService::download()
{
    if (m_downloading) {
        return;
    }
    m_downloading = true;
    m_downloadCancel = std::make_shared<std::atomic<bool>>(false);
    runOnWorker([this, store = std::shared_ptr<VoicePackStore>(makeStore(m_downloadCancel))] {
        const auto result = store->download([this](const VoicePackStatus& status) {
            QMetaObject::invokeMethod(
                this, [this, status] { publish(status); }, Qt::QueuedConnection);
        });
        const bool ok = result.ok();
        QMetaObject::invokeMethod(
            this,
            [this, ok] {
                m_downloading = false;
                emit downloadFinished(ok);
            },
            Qt::QueuedConnection);
    });
}

void VoicePackService::remove()
{
    m_downloadCancel->store(true);
    m_checking = true;
    runOnWorker([this, store = std::shared_ptr<VoicePackStore>(makeStore(m_checkCancel))] {
        const VoicePackStatus status = store->remove();
        QMetaObject::invokeMethod(
            this,
            [this, status] {
                m_checking = false;
                publish(status);
            },
            Qt::QueuedConnection);
    });
}

QString VoicePackService::statusLine(const VoicePackStatus& status)
{
    return QString::fromStdString(voicePackStatusLine(status));
}

void VoicePackService::publish(const VoicePackStatus& status)
{
    m_status = status;
    // A listener may unsubscribe while being told.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        listener(status);
    }
    emit statusChanged(status);
}

} // namespace tellwave
