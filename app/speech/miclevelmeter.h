#pragma once

#include <QObject>

#include <memory>
#include <vector>

class QTimer;

namespace tellwave {

class AudioCapture;

/// The microphone's level for engines that capture on their own: every 100 ms the RMS of the
/// last 1024 samples. A meter that cannot start reports `lost`.
class MicLevelMeter final : public QObject {
    Q_OBJECT

public:
    explicit MicLevelMeter(QObject* parent = nullptr);
    ~MicLevelMeter() override;

    void start();
    void stop();

signals:
    void level(double rms);
    void lost();

private:
    std::unique_ptr<AudioCapture> m_capture;
    QTimer* m_timer = nullptr;
    std::vector<float> m_recent;
    std::size_t m_next = 0;
};

} // namespace tellwave
