#include "audio/loudness.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

constexpr double kQuiet = 0.003;
constexpr double kMaxPeak = 0.89;

} // namespace

void LoudnessFigures::add(ConstAudioBus block)
{
    for (const float* channel : block.channels) {
        for (std::size_t i = 0; i < block.frames; ++i) {
            const double value = std::fabs(static_cast<double>(channel[i]));
            peak = std::max(peak, value);
            if (value > kQuiet) {
                sumOfSquares += value * value;
                ++counted;
            }
        }
    }
}

std::optional<double> loudnessGain(const LoudnessFigures& figures, double targetDb)
{
    if (figures.counted == 0 || figures.peak == 0) {
        return std::nullopt;
    }
    const double rms = std::sqrt(figures.sumOfSquares / static_cast<double>(figures.counted));
    const double gain = std::min(std::pow(10.0, targetDb / 20) / rms, kMaxPeak / figures.peak);
    if (std::fabs(gain - 1) < 0.02) {
        return std::nullopt;
    }
    return gain;
}

void normaliseLoudness(std::vector<std::vector<float>>& channels, double targetDb)
{
    LoudnessFigures figures;
    for (const auto& channel : channels) {
        const float* data = channel.data();
        figures.add({{&data, 1}, channel.size()});
    }
    const auto gain = loudnessGain(figures, targetDb);
    if (!gain) {
        return;
    }
    const auto factor = static_cast<float>(*gain);
    for (auto& channel : channels) {
        for (float& sample : channel) {
            sample *= factor;
        }
    }
}

} // namespace tellwave
