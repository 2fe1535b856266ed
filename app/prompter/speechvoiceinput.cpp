#include "prompter/speechvoiceinput.h"

#include "speech/recognizerclient.h"
#include "speech/simulatedspeaker.h"
#include "speech/speechengine.h"
#include "speech/windowmicrophone.h"

#include <cmath>
#include <utility>

namespace tellwave {

namespace {

std::vector<std::string> toWords(const QStringList& words)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(words.size()));
    for (const QString& word : words) {
        out.push_back(word.toStdString());
    }
    return out;
}

VoiceError toVoiceError(const SpeechError& error)
{
    return {error.kind == SpeechErrorKind::MicPermissionError ? VoiceError::Kind::micPermission
                                                              : VoiceError::Kind::engine,
            error.message.toStdString()};
}

} // namespace

SpeechVoiceInput::SpeechVoiceInput(QObject* parent)
    : QObject(parent)
{}

SpeechVoiceInput::~SpeechVoiceInput()
{
    stop();
}

void SpeechVoiceInput::start(const VoiceStart& what, VoiceHandlers handlers)
{
    stop();
    if (what.kind == VoiceEngineKind::simulated) {
        m_speaker = std::make_unique<SimulatedSpeaker>(
            what.tokens ? *what.tokens : std::vector<ScriptToken>{}, what.cursor);
        connect(m_speaker.get(), &SimulatedSpeaker::words, this,
                [this, words = handlers.words](const QStringList& heard) {
                    emit this->heard(heard, QList<qint64>(heard.size(), -1));
                    words(toWords(heard), {});
                });
        m_speaker->start();
        return;
    }
    if (what.kind != VoiceEngineKind::sherpa && what.kind != VoiceEngineKind::system &&
        what.kind != VoiceEngineKind::webspeech) {
        handlers.startFailed({VoiceError::Kind::engine, {}});
        return;
    }
    // The platform's speech engine on this desktop is the system engine (PocketSphinx).
    SpeechEngineOptions options;
    options.kind = what.kind == VoiceEngineKind::sherpa ? EngineKind::Sherpa : EngineKind::System;
    options.scriptText = QString::fromStdString(what.body);
    options.microphone = m_microphone;
    m_engine = std::make_unique<SpeechEngine>(options);
    m_started = false;
    SpeechEngine* engine = m_engine.get();
    connect(engine, &SpeechEngine::started, this, [this] { m_started = true; });
    connect(engine, &SpeechEngine::words, this,
            [this, engine, words = handlers.words](const QStringList& heard,
                                                   const QList<double>& times, double,
                                                   const QList<bool>& confident) {
                QList<qint64> instants(heard.size(), -1);
                if (const auto zero = engine->audioZero()) {
                    for (qsizetype i = 0; i < heard.size() && i < times.size(); ++i) {
                        instants[i] = *zero + std::llround(times[i] * 1000.0);
                    }
                }
                emit this->heard(heard, instants);
                std::vector<WordConfidence> confidence;
                for (const bool sure : confident) {
                    confidence.push_back(sure ? WordConfidence::Confident : WordConfidence::Unsure);
                }
                words(toWords(heard), confidence);
            });
    connect(engine, &SpeechEngine::level, this,
            [level = handlers.level](double rms) { level(rms); });
    connect(engine, &SpeechEngine::lost, this, [lost = handlers.lost] { lost(); });
    // Before `started` an error means the engine never ran; after it, the engine failed live.
    connect(engine, &SpeechEngine::error, this,
            [this, startFailed = handlers.startFailed,
             error = handlers.error](const SpeechError& failure) {
                if (m_started) {
                    error(toVoiceError(failure));
                } else {
                    startFailed(toVoiceError(failure));
                }
            });
    engine->start();
}

void SpeechVoiceInput::stop()
{
    if (m_speaker) {
        m_speaker->stop();
        m_speaker->disconnect(this);
        m_speaker.reset();
    }
    if (m_engine) {
        m_engine->disconnect(this);
        m_engine->stop();
        m_engine.reset();
    }
    m_started = false;
}

void SpeechVoiceInput::prepare(VoiceEngineKind kind)
{
    // Only the voice pack's recogniser is shared, so only it is worth starting early; the
    // engine's own start finds it loading or loaded.
    if (kind != VoiceEngineKind::sherpa) {
        return;
    }
    SpeechEngineOptions options;
    options.kind = EngineKind::Sherpa;
    RecognizerClient::start(options, this, [](std::shared_ptr<RecognizerClient>, QString) {});
}

void SpeechVoiceInput::setPosition(std::size_t tokenIndex)
{
    if (m_speaker) {
        m_speaker->setPosition(tokenIndex);
    }
}

void SpeechVoiceInput::dropout(int ms)
{
    if (m_speaker) {
        m_speaker->dropout(ms);
    }
}

} // namespace tellwave
