#pragma once

#include "audio/audionode.h"

namespace tellwave {

/// A fixed gain.
class GainStage final : public AudioNode {
public:
    explicit GainStage(double gain)
        : m_gain(gain)
    {}

    void process(ConstAudioBus input, AudioBus output) override
    {
        const auto gain = static_cast<float>(m_gain);
        for (std::size_t c = output.channels.size(); c-- > 0;) {
            const float* in = inputChannel(input, c);
            float* out = output.channels[c];
            for (std::size_t i = 0; i < output.frames; ++i) {
                out[i] = in[i] * gain;
            }
        }
    }
    [[nodiscard]] AudioNodeDescription describe() const override
    {
        return {"gain", {{"gain", m_gain}}};
    }
    [[nodiscard]] double gain() const { return m_gain; }

private:
    double m_gain;
};

} // namespace tellwave
