#pragma once

#include "prompter/ivoiceinput.h"
#include "speech/windowmicrophone.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace tellwave {

class MicLevelMeter;
class SimulatedSpeaker;
class SpeechEngine;

/// The session's voice input on the speech engines: the voice pack's engine and the system's
/// recogniser through `SpeechEngine`, and the developer's `SimulatedSpeaker`.
class SpeechVoiceInput final : public QObject, public IVoiceInput {
    Q_OBJECT

public:
    explicit SpeechVoiceInput(QObject* parent = nullptr);
    ~SpeechVoiceInput() override;

    void start(const VoiceStart& what, VoiceHandlers handlers) override;
    void stop() override;
    void prepare(VoiceEngineKind kind) override;
    void setPosition(std::size_t tokenIndex) override;
    void dropout(int ms) override;

    /// The window's shared microphone, for the engines that listen from the next start.
    void setMicrophone(WindowMicrophone* microphone) { m_microphone = microphone; }

signals:
    /// Words as heard, each with the monotonic instant (monotonicMs) at which it was spoken,
    /// or -1 where the engine gives none (the simulated speaker's are heard "now").
    void heard(const QStringList& words, const QList<qint64>& instants);

private:
    std::unique_ptr<SpeechEngine> m_engine;
    std::unique_ptr<SimulatedSpeaker> m_speaker;
    QPointer<WindowMicrophone> m_microphone;
    bool m_started = false;
};

} // namespace tellwave
