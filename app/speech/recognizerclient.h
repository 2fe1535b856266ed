#pragma once

#include "speech/speechengine.h"
#include "speech/speechmessages.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tellwave {

class RecognizerThread;

/// The interface thread's side of one recogniser thread: messages go in with `post`, replies
/// come back as queued signals. The voice pack's recogniser is shared by every user and kept,
/// with its loaded model, for the life of the program.
class RecognizerClient final : public QObject {
    Q_OBJECT

public:
    using Ready = std::function<void(std::shared_ptr<RecognizerClient> client, QString error)>;

    ~RecognizerClient() override;

    /// `startRecognizer`: calls `ready` with the recogniser once "init" has finished, or with
    /// the failure. The sherpa recogniser is started once and shared; a failed start is
    /// forgotten so that the next call tries again. The system engine's is made per script.
    static void start(const SpeechEngineOptions& options, QObject* context, Ready ready);

    void post(SpeechMessage message);

signals:
    void ready();
    /// `confident` has one entry per word, or is empty when the engine gives no evidence.
    void words(const QStringList& words, const QList<double>& times, double audioSeconds,
               const QList<bool>& confident);
    void failed(const QString& message);
    void pong();

private:
    RecognizerClient();

    std::unique_ptr<RecognizerThread> m_thread;
};

} // namespace tellwave
