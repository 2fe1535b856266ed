#include "speech/audiocapture.h"

#include "speech/microphonewatch.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <cmath>
#include <cstring>
#include <utility>

namespace tellwave {

AudioCapture::AudioCapture(QObject* parent)
    : QObject(parent)
{}

AudioCapture::~AudioCapture()
{
    stop();
}

bool AudioCapture::start(const QByteArray& deviceId, QString* errorMessage)
{
    stop();
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (!deviceId.isEmpty()) {
        for (const QAudioDevice& input : QMediaDevices::audioInputs()) {
            if (input.id() == deviceId) {
                device = input;
            }
        }
    }
    if (device.isNull()) {
        *errorMessage = QString();
        return false;
    }

    // The wanted rate first, so that usually nothing is resampled.
    QAudioFormat format;
    format.setSampleRate(m_wantedRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        format.setSampleRate(device.preferredFormat().sampleRate());
        if (!device.isFormatSupported(format)) {
            format = device.preferredFormat();
        }
    }
    m_rate = format.sampleRate();
    m_channels = std::max(1, format.channelCount());
    m_sampleFormat = static_cast<int>(format.sampleFormat());
    m_blockSize = std::max<qsizetype>(1, std::lround(m_rate / 10.0));
    m_block.clear();
    m_block.reserve(static_cast<std::size_t>(m_blockSize));
    m_deviceId = device.id();
    m_lost = false;

    m_source = std::make_unique<QAudioSource>(device, format);
    m_source->setBufferSize(static_cast<qsizetype>(format.bytesForDuration(200000)));
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_io = nullptr;
        *errorMessage = QString();
        return false;
    }
    connect(m_io, &QIODevice::readyRead, this, &AudioCapture::readAvailable);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError) {
            reportLost();
        }
    });
    m_devices = std::make_unique<QMediaDevices>();
    connect(m_devices.get(), &QMediaDevices::audioInputsChanged, this, [this] {
        for (const QAudioDevice& input : QMediaDevices::audioInputs()) {
            if (input.id() == m_deviceId) {
                return;
            }
        }
        reportLost();
    });
    // Qt reports neither a removed nor a muted PulseAudio source, so PulseAudio is asked.
    // A report still queued from an earlier start must not end this one.
    const int run = ++m_runs;
    m_watch = std::make_unique<MicrophoneWatch>(m_deviceId.toStdString(), [this, run] {
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run == m_runs) {
                    reportLost();
                }
            },
            Qt::QueuedConnection);
    });
    return true;
}

void AudioCapture::stop()
{
    m_watch.reset(); // first, so that no report is on its way once stopped
    m_devices.reset();
    if (m_source) {
        m_source->disconnect(this);
        m_source->stop();
        m_source.reset();
    }
    m_io = nullptr;
    m_block.clear();
    m_partialFrame.clear();
}

void AudioCapture::reportLost()
{
    if (m_source && !m_lost) {
        m_lost = true;
        emit lost();
    }
}

void AudioCapture::readAvailable()
{
    if (!m_io) {
        return;
    }
    // A read may end inside a frame; its first bytes wait for the next read.
    QByteArray bytes = m_partialFrame + m_io->readAll();
    const auto format = static_cast<QAudioFormat::SampleFormat>(m_sampleFormat);
    const int bytesPerSample = format == QAudioFormat::Float || format == QAudioFormat::Int32 ? 4
                               : format == QAudioFormat::Int16                                ? 2
                                                                                              : 1;
    const qsizetype frameBytes = static_cast<qsizetype>(bytesPerSample) * m_channels;
    const qsizetype frames = bytes.size() / frameBytes;
    m_partialFrame = bytes.mid(frames * frameBytes);
    const char* data = bytes.constData();
    for (qsizetype f = 0; f < frames; ++f) {
        // Channel 0 only: the recogniser takes mono.
        const char* at = data + f * frameBytes;
        float sample = 0;
        switch (format) {
        case QAudioFormat::Float:
            std::memcpy(&sample, at, 4);
            break;
        case QAudioFormat::Int32: {
            std::int32_t v = 0;
            std::memcpy(&v, at, 4);
            sample = static_cast<float>(v / 2147483648.0);
            break;
        }
        case QAudioFormat::Int16: {
            std::int16_t v = 0;
            std::memcpy(&v, at, 2);
            sample = static_cast<float>(v / 32768.0);
            break;
        }
        default:
            sample = (static_cast<unsigned char>(*at) - 128) / 128.0F;
            break;
        }
        m_block.push_back(sample);
        if (std::cmp_equal(m_block.size(), m_blockSize)) {
            std::vector<float> full;
            full.swap(m_block);
            m_block.reserve(static_cast<std::size_t>(m_blockSize));
            if (m_sink) {
                m_sink(std::move(full), m_rate);
            }
        }
    }
}

} // namespace tellwave
