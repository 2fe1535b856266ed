#include "speech/speechengine.h"

#include <QTimer>

namespace tellwave {

class RecognizerClient {};
class AudioCapture {};

SpeechEngine::SpeechEngine(SpeechEngineOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    qRegisterMetaType<SpeechError>();
}

SpeechEngine::~SpeechEngine() = default;

void SpeechEngine::start()
{
    // Not wired to the recogniser yet: fails the way an engine that cannot load does.
    QTimer::singleShot(0, this, [this] {
        fail({SpeechErrorKind::EngineError, speechmessages::engineFailedToLoad});
    });
}

void SpeechEngine::stop()
{
    m_running = false;
}

void SpeechEngine::onRecognizerReady() {}

void SpeechEngine::onBlock(const QList<float>&, int) {}

void SpeechEngine::fail(const SpeechError& error)
{
    m_running = false;
    emit this->error(error);
}

} // namespace tellwave
