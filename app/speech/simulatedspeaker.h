#pragma once

#include "text/scripttext.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace tellwave {

/// A single-shot timer as the speaker needs it; tests drive a virtual one.
class ISpeakerTimer {
public:
    virtual ~ISpeakerTimer() = default;
    /// Calls `fire` once after `ms`, replacing any pending call.
    virtual void schedule(int ms, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

/// The developer's simulated speaker: reads the script's words aloud as batches of one, with
/// the pauses, fillers and one restart of a person reading.
class SimulatedSpeaker final : public QObject {
    Q_OBJECT

public:
    /// A number in [0, 1).
    using Random = std::function<double()>;

    /// `random` and `timer` default to the system's; tests pass a sequence and a virtual timer.
    SimulatedSpeaker(std::vector<ScriptToken> tokens, std::size_t start, QObject* parent = nullptr,
                     Random random = {}, std::unique_ptr<ISpeakerTimer> timer = {});
    ~SimulatedSpeaker() override;

    /// The first word comes after 600 ms.
    void start();
    /// Cancels the pending turn.
    void stop();
    /// The prompter moved the cursor itself.
    void setPosition(std::size_t tokenIndex);
    /// Falls silent for `ms`, then carries on.
    void dropout(int ms);

    [[nodiscard]] std::size_t position() const { return m_position; }
    [[nodiscard]] bool isRunning() const { return m_running; }

signals:
    /// One word per batch.
    void words(const QStringList& words);

private:
    void turn();

    std::vector<ScriptToken> m_tokens;
    std::size_t m_position;
    Random m_random;
    std::unique_ptr<ISpeakerTimer> m_timer;
    bool m_running = false;
    bool m_restarted = false;
};

} // namespace tellwave
