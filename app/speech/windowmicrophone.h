#pragma once

#include "speech/microphoneprocessor.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tellwave {

class AudioCapture;
class WindowContext;

/// The window's one microphone capture. The recogniser, the level meter and the take recorder
/// all hear it, so a recording's sound and the heard words' times come from the same samples.
/// The device opens for the first listener and closes after the last. Each block is cleaned up
/// (noise suppression and gain) once, before anyone hears it.
class WindowMicrophone final : public QObject {
    Q_OBJECT

public:
    /// Samples in blocks of about 100 ms at 48 kHz (or the device's own rate), numbered from
    /// the opening.
    using Listener =
        std::function<void(const std::vector<float>& block, int sampleRate, qint64 firstSample)>;

    explicit WindowMicrophone(QObject* parent = nullptr);
    /// The window's microphone, made on first use (WindowContext::slot).
    explicit WindowMicrophone(WindowContext& window);
    ~WindowMicrophone() override;

    /// Listens from the next block on; 0 with `errorMessage` set (possibly empty) when the
    /// device can't be opened.
    [[nodiscard]] int listen(Listener listener, QString* errorMessage);
    void unlisten(int id);

    [[nodiscard]] bool isOpen() const { return m_capture != nullptr; }
    /// The monotonic instant (monotonicMs) at which sample `n` of this opening was taken; none
    /// before the first block.
    [[nodiscard]] std::optional<qint64> instantOf(qint64 sample) const;
    /// The sample of this opening taken at a monotonic instant; none before the first block.
    [[nodiscard]] std::optional<qint64> sampleAt(qint64 instant) const;
    [[nodiscard]] int sampleRate() const { return m_rate; }

signals:
    /// The device disappeared, was muted or stopped; the listeners stay, the capture is closed.
    void lost();

private:
    void onBlock(std::vector<float> samples, int sampleRate);
    void close(bool later);

    std::unique_ptr<AudioCapture> m_capture;
    /// Noise suppression and gain, as the microphone is meant to be opened; off with
    /// TELLWAVE_MIC_PROCESSING=off.
    MicrophoneProcessor m_processing;
    std::map<int, Listener> m_listeners;
    int m_nextId = 1;
    int m_rate = 48000;
    qint64 m_samples = 0;
    std::optional<qint64> m_zeroMs;
};

/// The window's microphone.
[[nodiscard]] WindowMicrophone& windowMicrophone(WindowContext& window);

} // namespace tellwave
