#pragma once

#include "voicepack/voicepacktypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace tellwave {

class VoicePackStore;

/// The window's view of the voice pack: publishes `VoicePackStatus` to subscribers and runs
/// check, download and remove on a worker thread. One per window.
class VoicePackService final : public QObject {
    Q_OBJECT

public:
    using Listener = std::function<void(const VoicePackStatus&)>;
    using Unsubscribe = std::function<void()>;

    /// `baseUrl`: where the pack's files are fetched from (http(s)://…/ or a folder);
    /// `defaultBaseUrl()` when empty. `cacheDir`: the folder of the file cache.
    explicit VoicePackService(QString baseUrl = {}, QString cacheDir = {},
                              QObject* parent = nullptr);
    ~VoicePackService() override;

    /// The pack embedded in the program when the build names one, otherwise the API origin's
    /// `/voice/packs/en-kroko-2025-08-06/`.
    [[nodiscard]] static QString defaultBaseUrl();
    /// The cache folder "tellwave-voice-v1" in the user's cache folder.
    [[nodiscard]] static QString defaultCacheDir();

    [[nodiscard]] const VoicePackStatus& status() const { return m_status; }

    /// Calls `listener` with the current state and on every change; a subscriber that arrives
    /// while the state is "unknown" starts a check.
    [[nodiscard]] Unsubscribe subscribe(Listener listener);

    void check();
    /// Joins a running download instead of starting another.
    void download();
    /// Deletes the cache, then checks again.
    void remove();

    /// "INSTALLED · 71 MB", "12 of 71 MB", "NOT INSTALLED", … for the voice pack card.
    [[nodiscard]] static QString statusLine(const VoicePackStatus& status);

signals:
    void statusChanged(const tellwave::VoicePackStatus& status);
    /// A download finished: installed (`ok`) or failed (the state says why).
    void downloadFinished(bool ok);

private:
    void publish(const VoicePackStatus& status);

    QString m_baseUrl;
    QString m_cacheDir;
    VoicePackStatus m_status;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 0;
    bool m_busy = false;
    bool m_downloading = false;
};

} // namespace tellwave

Q_DECLARE_METATYPE(tellwave::VoicePackStatus)
