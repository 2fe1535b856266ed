#pragma once

#include "voicepack/voicepacktypes.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QThread;

namespace tellwave {

class VoicePackStore;

/// The window's view of the voice pack: publishes `VoicePackStatus` to subscribers and runs
/// check, download and remove one after another on its own worker thread, so that hashing and
/// fetching 71 MB never stall the interface. One per window; destroying it stops a running
/// download within about a second (what was stored whole stays for the next one).
class VoicePackService final : public QObject {
    Q_OBJECT

public:
    using Listener = std::function<void(const VoicePackStatus&)>;
    using Unsubscribe = std::function<void()>;

    /// `baseUrl`: where the pack's files are fetched from (http(s)://…/, file:///…/, a folder,
    /// or the program's embedded files as qrc:/…/); `defaultBaseUrl()` when empty. `cacheDir`: the
    /// folder of the file cache.
    explicit VoicePackService(QString baseUrl = {}, QString cacheDir = {},
                              QObject* parent = nullptr);
    ~VoicePackService() override;

    /// The pack embedded in the program when the build names one, otherwise the API origin's
    /// `/voice/packs/en-kroko-2025-08-06/` (the environment's TELLWAVE_API_ORIGIN, when set,
    /// replaces the origin the build was configured with).
    [[nodiscard]] static QString defaultBaseUrl();
    /// The cache folder "tellwave-voice-v1" in the user's cache folder.
    [[nodiscard]] static QString defaultCacheDir();

    [[nodiscard]] const VoicePackStatus& status() const { return m_status; }

    /// Calls `listener` with the current state and on every change; a subscriber that arrives
    /// while the state is "unknown" starts a check.
    [[nodiscard]] Unsubscribe subscribe(Listener listener);

    /// Ignored while a check or a download is under way (the download's end is the news).
    void check();
    /// Joins a running download instead of starting another; `downloadFinished` tells both.
    void download();
    /// Stops a running download, deletes the cache, then checks again.
    void remove();

    /// "INSTALLED · 71 MB", "12 of 71 MB", "NOT INSTALLED", … for the voice pack card.
    [[nodiscard]] static QString statusLine(const VoicePackStatus& status);

signals:
    void statusChanged(const tellwave::VoicePackStatus& status);
    /// A download finished: installed (`ok`) or failed (the state says why).
    void downloadFinished(bool ok);

private:
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    void publish(const VoicePackStatus& status);
    /// Runs `job` on the worker thread, after every job posted before it.
    void runOnWorker(std::function<void()> job);
    [[nodiscard]] std::unique_ptr<VoicePackStore> makeStore(const Cancel& cancel) const;

    QString m_baseUrl;
    QString m_cacheDir;
    VoicePackStatus m_status;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 0;
    bool m_checking = false;
    bool m_downloading = false;
    Cancel m_checkCancel = std::make_shared<std::atomic<bool>>(false);
    Cancel m_downloadCancel = std::make_shared<std::atomic<bool>>(false);
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr; ///< lives on `m_thread`; jobs are queued to it
};

} // namespace tellwave

Q_DECLARE_METATYPE(tellwave::VoicePackStatus)
