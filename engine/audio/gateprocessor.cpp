#include "audio/gateprocessor.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

double smoothing(double sampleRate, double seconds)
{
    return std::exp(-1.0 / (sampleRate * seconds));
}

} // namespace

GateProcessor::GateProcessor(double sampleRate)
    : m_attack(smoothing(sampleRate, 0.004))
    , m_release(smoothing(sampleRate, 0.12))
    , m_gainUp(smoothing(sampleRate, 0.006))
    , m_gainDown(smoothing(sampleRate, 0.15))
    , m_holdSamples(std::lround(sampleRate * 0.18))
{}

void GateProcessor::setThreshold(double threshold)
{
    m_threshold = std::isfinite(threshold) ? std::clamp(threshold, 0.0, 1.0) : kDefaultThreshold;
}

void GateProcessor::setReduction(double reduction)
{
    m_reduction = std::isfinite(reduction) ? std::clamp(reduction, 0.0, 1.0) : kDefaultReduction;
}

void GateProcessor::process(ConstAudioBus input, AudioBus output)
{
    if (input.channels.empty()) {
        for (float* channel : output.channels) {
            std::fill_n(channel, output.frames, 0.0F);
        }
        return;
    }
    const double threshold = m_threshold;
    const double floor = m_reduction;
    for (std::size_t i = 0; i < output.frames; ++i) {
        double peak = 0;
        for (const float* channel : input.channels) {
            peak = std::max(peak, static_cast<double>(std::fabs(channel[i])));
        }
        const double coef = peak > m_env ? m_attack : m_release;
        m_env = coef * m_env + (1 - coef) * peak;
        if (m_env > threshold) {
            m_hold = m_holdSamples;
        } else if (m_hold > 0) {
            --m_hold;
        }
        const double target = m_hold > 0 ? 1.0 : floor;
        const double g = target > m_gain ? m_gainUp : m_gainDown;
        m_gain = g * m_gain + (1 - g) * target;
        // Read every input sample of this frame before writing: input and output may be one.
        const auto gain = static_cast<float>(m_gain);
        for (std::size_t c = output.channels.size(); c-- > 0;) {
            output.channels[c][i] = inputChannel(input, c)[i] * gain;
        }
    }
}

AudioNodeDescription GateProcessor::describe() const
{
    return {"gate", {{"threshold", m_threshold}, {"reduction", m_reduction}}};
}

} // namespace tellwave
