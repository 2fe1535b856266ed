#pragma once

#include "prompter/ivoiceinput.h"

#include <QObject>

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

private:
    std::unique_ptr<SpeechEngine> m_engine;
    std::unique_ptr<SimulatedSpeaker> m_speaker;
    bool m_started = false;
};

} // namespace tellwave
