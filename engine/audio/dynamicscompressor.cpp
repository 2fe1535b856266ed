#include "audio/dynamicscompressor.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

double toDb(double linear)
{
    return linear == 0 ? -1000 : 20 * std::log10(linear);
}

double fromDb(double db)
{
    return std::pow(10.0, db / 20);
}

} // namespace

double compressionCurveDb(const CompressorSettings& settings, double levelDb)
{
    const CompressorSettings& s = settings;
    const double x = levelDb;
    const double t = s.threshold;
    const double k = std::max(s.knee, 0.0);
    const double r = std::max(s.ratio, 1.0);
    if (x <= t) {
        return x;
    }
    if (x < t + k) {
        return x + (1 / r - 1) * (x - t) * (x - t) / (2 * k);
    }
    // Continues the knee's end with slope 1/ratio.
    return t + k / 2 + (x - t - k / 2) / r;
}

double compressionCurve(const CompressorSettings& settings, double magnitude)
{
    if (magnitude <= 0) {
        return 0;
    }
    return fromDb(compressionCurveDb(settings, toDb(magnitude)));
}

double compressorMakeupGain(const CompressorSettings& settings)
{
    const double fullRangeGain = compressionCurve(settings, 1.0);
    return std::pow(1 / fullRangeGain, 0.6);
}

DynamicsCompressor::DynamicsCompressor(double sampleRate, CompressorSettings settings)
    : m_settings(settings)
    , m_makeup(compressorMakeupGain(settings))
    , m_linearThreshold(std::pow(10.0, settings.threshold / 20))
    , m_attackRate(1 - std::exp(-1 / (std::max(settings.attack, 1e-6) * sampleRate)))
    , m_releaseRate(1 - std::exp(-1 / (std::max(settings.release, 1e-6) * sampleRate)))
    , m_delayFrames(static_cast<std::size_t>(std::lround(kPreDelay * sampleRate)))
{
    for (auto& ring : m_delay) {
        ring.assign(m_delayFrames, 0.0F);
    }
}

void DynamicsCompressor::process(ConstAudioBus input, AudioBus output)
{
    const std::size_t channels = std::min(output.channels.size(), kMaxChannels);
    passThrough(input, output, channels);
    double reduction = m_compressorGain * m_makeup;
    for (std::size_t i = 0; i < output.frames; ++i) {
        double magnitude = 0;
        for (const float* channel : input.channels) {
            magnitude = std::max(magnitude, static_cast<double>(std::fabs(channel[i])));
        }
        // Under the threshold the curve is the identity, so the logarithms can be skipped.
        const double attenuation = magnitude < 0.0001 || magnitude <= m_linearThreshold
                                       ? 1.0
                                       : compressionCurve(m_settings, magnitude) / magnitude;
        const bool releasing = attenuation > m_compressorGain;
        constexpr double kDetectorRate = 1;
        m_detectorAverage += (attenuation - m_detectorAverage) * kDetectorRate;
        m_detectorAverage = std::min(m_detectorAverage, 1.0);
        if (releasing) {
            // Above 1 while releasing: a step of the way from the gain up to the detector.
            const double envelopeRate =
                1 + (m_detectorAverage / m_compressorGain - 1) * m_releaseRate;
            m_compressorGain = std::min(m_compressorGain * envelopeRate, 1.0);
        } else {
            m_compressorGain += (m_detectorAverage - m_compressorGain) * m_attackRate;
        }
        reduction = m_compressorGain * m_makeup;
        const auto gain = static_cast<float>(reduction);
        for (std::size_t c = channels; c-- > 0;) {
            const float in = inputChannel(input, c)[i];
            float delayed = in;
            if (m_delayFrames > 0) {
                float& slot = m_delay[c][m_delayAt];
                delayed = slot;
                slot = in;
            }
            output.channels[c][i] = delayed * gain;
        }
        if (m_delayFrames > 0 && ++m_delayAt == m_delayFrames) {
            m_delayAt = 0;
        }
    }
    m_reductionDb = toDb(reduction);
}

AudioNodeDescription DynamicsCompressor::describe() const
{
    return {"compressor",
            {{"threshold", m_settings.threshold},
             {"ratio", m_settings.ratio},
             {"knee", m_settings.knee},
             {"attack", m_settings.attack},
             {"release", m_settings.release}}};
}

} // namespace tellwave
