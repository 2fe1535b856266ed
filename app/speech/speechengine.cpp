#include "speech/speechengine.h"

#include "speech/audiocapture.h"
#include "speech/audiolevel.h"
#include "speech/monotonicclock.h"
#include "speech/recognizerclient.h"
#include "speech/windowmicrophone.h"

#include <QPointer>

#include <cmath>

namespace tellwave {

SpeechEngine::SpeechEngine(SpeechEngineOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    qRegisterMetaType<SpeechError>();
}

SpeechEngine::~SpeechEngine()
{
    stop();
}

void SpeechEngine::start()
{
    if (m_running || m_starting) {
        return;
    }
    m_starting = true;
    QPointer<SpeechEngine> self(this);
    RecognizerClient::start(m_options, this,
                            [self](std::shared_ptr<RecognizerClient> client, QString error) {
                                if (!self || !self->m_starting) {
                                    return;
                                }
                                if (!client) {
                                    self->fail({SpeechErrorKind::EngineError, error});
                                    return;
                                }
                                self->m_recognizer = std::move(client);
                                self->onRecognizerReady();
                            });
}

void SpeechEngine::onRecognizerReady()
{
    m_recognizer->post(ResetMessage{});
    m_wordsConnection =
        connect(m_recognizer.get(), &RecognizerClient::words, this, &SpeechEngine::words);
    m_errorConnection = connect(
        m_recognizer.get(), &RecognizerClient::failed, this, [this](const QString& message) {
            emit error({SpeechErrorKind::EngineError,
                        message.isEmpty() ? QString(speechmessages::engineError) : message});
        });

    m_audioZero.reset();
    QString message;
    if (!openCapture(&message)) {
        fail({SpeechErrorKind::EngineError,
              message.isEmpty() ? QString(speechmessages::micOpenFailed) : message});
        return;
    }
    m_starting = false;
    m_running = true;
    emit started();
}

bool SpeechEngine::openCapture(QString* message)
{
    if (m_options.microphone) {
        m_shared = m_options.microphone;
        m_sharedListener = m_shared->listen(
            [this](const std::vector<float>& samples, int sampleRate, qint64 firstSample) {
                if (m_running && !m_audioZero) {
                    // The shared capture's own clock, so words line up with a recording of it.
                    m_audioZero = m_shared->instantOf(firstSample);
                }
                onBlock(samples, sampleRate);
            },
            message);
        if (m_sharedListener == 0) {
            return false;
        }
        connect(m_shared, &WindowMicrophone::lost, this, &SpeechEngine::lost);
        return true;
    }
    m_capture = std::make_unique<AudioCapture>();
    if (!m_capture->start(m_options.deviceId, message)) {
        m_capture.reset();
        return false;
    }
    m_capture->setBlockSink([this](std::vector<float> samples, int sampleRate) {
        onBlock(std::move(samples), sampleRate);
    });
    connect(m_capture.get(), &AudioCapture::lost, this, &SpeechEngine::lost);
    return true;
}

void SpeechEngine::closeCapture()
{
    if (m_shared) {
        m_shared->disconnect(this);
        if (m_sharedListener != 0) {
            m_shared->unlisten(m_sharedListener);
        }
    }
    m_shared = nullptr;
    m_sharedListener = 0;
    if (m_capture) {
        m_capture->disconnect(this);
        m_capture->stop();
        m_capture.reset();
    }
}

void SpeechEngine::onBlock(std::vector<float> samples, int sampleRate)
{
    if (!m_running || samples.empty()) {
        return;
    }
    if (!m_audioZero) {
        m_audioZero = monotonicMs() - std::llround(samples.size() * 1000.0 / sampleRate);
    }
    emit level(rootMeanSquare(samples));
    m_recognizer->post(AudioMessage{sampleRate, std::move(samples)});
}

void SpeechEngine::stop()
{
    m_starting = false;
    closeCapture();
    if (m_recognizer) {
        disconnect(m_wordsConnection);
        disconnect(m_errorConnection);
        m_recognizer->post(ResetMessage{});
        m_recognizer.reset();
    }
    m_running = false;
}

void SpeechEngine::fail(const SpeechError& error)
{
    stop();
    emit this->error(error);
}

} // namespace tellwave
