#include "speech/windowmicrophone.h"

#include "shell/windowcontext.h"
#include "speech/audiocapture.h"
#include "speech/monotonicclock.h"

#include <cmath>

namespace tellwave {

namespace {
// The take's own rate: the recorder then stores the samples as they came.
constexpr int kWantedRate = 48000;
} // namespace

WindowMicrophone::WindowMicrophone(QObject* parent)
    : QObject(parent)
    , m_processing(microphoneProcessingWanted(qgetenv("TELLWAVE_MIC_PROCESSING").constData()))
{}

WindowMicrophone::WindowMicrophone(WindowContext& /*window*/)
    : WindowMicrophone(static_cast<QObject*>(nullptr))
{}

WindowMicrophone::~WindowMicrophone()
{
    close(false);
}

int WindowMicrophone::listen(Listener listener, QString* errorMessage)
{
    if (!m_capture) {
        auto capture = std::make_unique<AudioCapture>();
        capture->setWantedRate(kWantedRate);
        if (!capture->start({}, errorMessage)) {
            return 0;
        }
        capture->setBlockSink([this](std::vector<float> samples, int sampleRate) {
            onBlock(std::move(samples), sampleRate);
        });
        connect(capture.get(), &AudioCapture::lost, this, [this] {
            close(true);
            emit lost();
        });
        m_capture = std::move(capture);
        m_samples = 0;
        m_zeroMs.reset();
    }
    const int id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void WindowMicrophone::unlisten(int id)
{
    m_listeners.erase(id);
    if (m_listeners.empty()) {
        close(true);
    }
}

std::optional<qint64> WindowMicrophone::instantOf(qint64 sample) const
{
    if (!m_zeroMs) {
        return std::nullopt;
    }
    return *m_zeroMs + std::llround(static_cast<double>(sample) * 1000.0 / m_rate);
}

std::optional<qint64> WindowMicrophone::sampleAt(qint64 instant) const
{
    if (!m_zeroMs) {
        return std::nullopt;
    }
    return std::llround(static_cast<double>(instant - *m_zeroMs) * m_rate / 1000.0);
}

void WindowMicrophone::onBlock(std::vector<float> samples, int sampleRate)
{
    if (samples.empty() || sampleRate <= 0) {
        return;
    }
    if (!m_zeroMs) {
        m_rate = sampleRate;
        m_zeroMs = monotonicMs() - std::llround(samples.size() * 1000.0 / sampleRate);
    }
    m_processing.process(samples, sampleRate);
    const qint64 first = m_samples;
    m_samples += static_cast<qint64>(samples.size());
    // A listener may leave (or a new one come) while the block is handed round.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        if (m_listeners.contains(id)) {
            listener(samples, sampleRate, first);
        }
    }
}

void WindowMicrophone::close(bool later)
{
    if (m_capture) {
        m_capture->disconnect(this);
        m_capture->setBlockSink(nullptr);
        m_capture->stop();
        // Closing may come from the capture's own signal or from a listener inside onBlock.
        if (later) {
            m_capture.release()->deleteLater();
        } else {
            m_capture.reset();
        }
    }
    m_zeroMs.reset();
}

WindowMicrophone& windowMicrophone(WindowContext& window)
{
    return window.slot<WindowMicrophone>();
}

} // namespace tellwave
