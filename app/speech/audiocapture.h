#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;
class QMediaDevices;

namespace tellwave {

class MicrophoneWatch;

/// The microphone as mono float blocks of rate / 10 samples (about 100 ms), asking for 16 kHz
/// and taking the device's own rate when it refuses. Samples are never dropped.
class AudioCapture final : public QObject {
    Q_OBJECT

public:
    explicit AudioCapture(QObject* parent = nullptr);
    ~AudioCapture() override;

    /// Opens `deviceId` (empty: the default input). False with `errorMessage` set when it can't.
    [[nodiscard]] bool start(const QByteArray& deviceId, QString* errorMessage);
    void stop();

    [[nodiscard]] int sampleRate() const { return m_rate; }
    /// The rate asked of the device at the next start (16 kHz, the recogniser's, by default).
    void setWantedRate(int rate) { m_wantedRate = rate; }

    /// Takes each block as it fills; the block is the sink's, so the speech engine moves it on
    /// to the recogniser thread without a copy.
    using BlockSink = std::function<void(std::vector<float> samples, int sampleRate)>;
    void setBlockSink(BlockSink sink) { m_sink = std::move(sink); }

signals:
    /// The device disappeared, was muted or stopped with an error; at most once per start.
    void lost();

private:
    void readAvailable();
    void reportLost();

    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<MicrophoneWatch> m_watch;
    QIODevice* m_io = nullptr;
    QByteArray m_deviceId;
    int m_rate = 16000;
    int m_wantedRate = 16000;
    int m_channels = 1;
    int m_sampleFormat = 0;
    BlockSink m_sink;
    std::vector<float> m_block;
    QByteArray m_partialFrame; ///< bytes of a frame whose rest has not been read yet
    qsizetype m_blockSize = 1600;
    bool m_lost = false;
    int m_runs = 0; ///< starts so far, to tell a late report from an earlier one
};

} // namespace tellwave
