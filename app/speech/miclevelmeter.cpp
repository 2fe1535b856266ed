#include "speech/miclevelmeter.h"

#include <QTimer>

namespace tellwave {

class AudioCapture {};

MicLevelMeter::MicLevelMeter(QObject* parent)
    : QObject(parent)
{}

MicLevelMeter::~MicLevelMeter() = default;

void MicLevelMeter::start()
{
    QTimer::singleShot(0, this, &MicLevelMeter::lost);
}

void MicLevelMeter::stop() {}

} // namespace tellwave
