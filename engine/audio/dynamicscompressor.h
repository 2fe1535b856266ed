#pragma once

#include "audio/audionode.h"

#include <array>
#include <vector>

namespace tellwave {

struct CompressorSettings {
    double threshold = -24; ///< dB
    double ratio = 12;
    double knee = 30;      ///< dB
    double attack = 0.003; ///< seconds
    double release = 0.25; ///< seconds
    bool operator==(const CompressorSettings&) const = default;
};

/// The compression curve on a level in dB: identity up to the threshold, a quadratic knee
/// (slope 1 to 1/ratio) over `knee` dB, then 1/ratio of each further dB.
[[nodiscard]] double compressionCurveDb(const CompressorSettings& settings, double levelDb);
/// The curve on a linear magnitude.
[[nodiscard]] double compressionCurve(const CompressorSettings& settings, double magnitude);
/// The compressor's own make-up: (1 / curve(1))^0.6.
[[nodiscard]] double compressorMakeupGain(const CompressorSettings& settings);

/// The Web Audio dynamics compressor: the sound delayed 6 ms and multiplied by a reduction
/// gain that an envelope follower works out per sample from the loudest channel, times the
/// make-up gain. Where the standard leaves a curve to the implementation: the detector
/// follows the attenuation at once (rate 1), the gain falls towards it with time constant
/// `attack` and rises towards it with time constant `release`.
class DynamicsCompressor final : public AudioNode {
public:
    static constexpr double kPreDelay = 0.006;
    static constexpr std::size_t kMaxChannels = 8;

    DynamicsCompressor(double sampleRate, CompressorSettings settings);

    void process(ConstAudioBus input, AudioBus output) override;
    [[nodiscard]] AudioNodeDescription describe() const override;
    [[nodiscard]] const CompressorSettings& settings() const { return m_settings; }
    /// The last reduction gain in dB, for metering.
    [[nodiscard]] double reductionDb() const { return m_reductionDb; }

private:
    CompressorSettings m_settings;
    double m_makeup;
    double m_linearThreshold;
    double m_attackRate;
    double m_releaseRate;
    double m_detectorAverage = 0;
    double m_compressorGain = 1;
    double m_reductionDb = 0;
    std::size_t m_delayFrames;
    std::size_t m_delayAt = 0;
    // One ring per channel, made at creation so that processing never allocates.
    std::array<std::vector<float>, kMaxChannels> m_delay;
};

} // namespace tellwave
