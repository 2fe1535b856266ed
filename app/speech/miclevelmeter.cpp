#include "speech/miclevelmeter.h"

#include "speech/audiocapture.h"
#include "speech/audiolevel.h"

#include <QTimer>

namespace tellwave {

namespace {
constexpr std::size_t windowSamples = 1024;
constexpr int periodMs = 100;
} // namespace

MicLevelMeter::MicLevelMeter(QObject* parent)
    : QObject(parent)
{}

MicLevelMeter::~MicLevelMeter()
{
    stop();
}

void MicLevelMeter::start()
{
    stop();
    m_capture = std::make_unique<AudioCapture>();
    QString message;
    if (!m_capture->start({}, &message)) {
        m_capture.reset();
        QTimer::singleShot(0, this, &MicLevelMeter::lost); // a meter that can't start: lost
        return;
    }
    m_recent.assign(windowSamples, 0.0F);
    m_next = 0;
    connect(m_capture.get(), &AudioCapture::lost, this, &MicLevelMeter::lost);
    m_capture->setBlockSink([this](const std::vector<float>& samples, int) {
        for (float sample : samples) {
            m_recent[m_next] = sample;
            m_next = (m_next + 1) % m_recent.size();
        }
    });
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { emit level(rootMeanSquare(m_recent)); });
    m_timer->start(periodMs);
}

void MicLevelMeter::stop()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
}

} // namespace tellwave
