#pragma once

#include "audio/audiobus.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tellwave {

/// A node's kind and settings, as the chain is shown and compared.
struct AudioNodeValue {
    std::string name;
    double value = 0;
    bool operator==(const AudioNodeValue&) const = default;
};
struct AudioNodeDescription {
    std::string type; ///< "gate", "highpass", "lowpass", "peaking", "lowshelf", "highshelf",
                      ///< "compressor" or "gain"
    std::vector<AudioNodeValue> values;
    bool operator==(const AudioNodeDescription&) const = default;
};

/// One processing stage of an offline graph. `process` runs once per block, never allocates,
/// and may be handed the same bus as input and output. An output channel the input lacks is
/// fed from input channel 0, as a mono source fills both sides of a stereo graph.
class AudioNode {
public:
    virtual ~AudioNode() = default;
    AudioNode() = default;
    AudioNode(const AudioNode&) = delete;
    AudioNode& operator=(const AudioNode&) = delete;
    AudioNode(AudioNode&&) = delete;
    AudioNode& operator=(AudioNode&&) = delete;

    virtual void process(ConstAudioBus input, AudioBus output) = 0;
    [[nodiscard]] virtual AudioNodeDescription describe() const = 0;

protected:
    [[nodiscard]] static const float* inputChannel(ConstAudioBus input, std::size_t c)
    {
        return c < input.channels.size() ? input.channels[c] : input.channels[0];
    }
    /// Channels from `from` on pass through unchanged: a node keeps state for so many only.
    static void passThrough(ConstAudioBus input, AudioBus output, std::size_t from)
    {
        for (std::size_t c = from; c < output.channels.size(); ++c) {
            const float* in = inputChannel(input, c);
            if (in != output.channels[c]) {
                std::copy_n(in, output.frames, output.channels[c]);
            }
        }
    }
};

} // namespace tellwave
