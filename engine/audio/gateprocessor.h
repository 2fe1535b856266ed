#pragma once

#include "audio/audionode.h"

namespace tellwave {

/// The gentle noise gate: turns the room down to `reduction` between words instead of
/// muting it, opening within milliseconds of speech and holding open 180 ms after it.
/// Its state is a handful of numbers and its coefficients are fixed at creation.
class GateProcessor final : public AudioNode {
public:
    static constexpr const char* kName = "tellwave-gate";
    static constexpr double kDefaultThreshold = 0.012;
    static constexpr double kDefaultReduction = 0.18;

    explicit GateProcessor(double sampleRate);

    /// Both read at the start of each block and clamped to 0..1.
    void setThreshold(double threshold);
    void setReduction(double reduction);

    void process(ConstAudioBus input, AudioBus output) override;
    [[nodiscard]] AudioNodeDescription describe() const override;

    [[nodiscard]] double gain() const { return m_gain; }
    [[nodiscard]] double envelope() const { return m_env; }

private:
    double m_threshold = kDefaultThreshold;
    double m_reduction = kDefaultReduction;
    double m_attack;
    double m_release;
    double m_gainUp;
    double m_gainDown;
    long m_holdSamples;
    double m_env = 0;
    double m_gain = 1;
    long m_hold = 0;
};

} // namespace tellwave
