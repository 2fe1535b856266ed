#pragma once

#include "audio/audiograph.h"
#include "audio/audionode.h"
#include "audio/biquadfilter.h"
#include "audio/dynamicscompressor.h"
#include "studio/studiorecords.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

struct PresetLabel {
    std::string preset;
    std::string label;
    std::string hint;
};

/// "off", "natural", "broadcast", "warm" with the labels and hints the voice panel shows.
[[nodiscard]] const std::vector<PresetLabel>& presetLabels();

struct PresetFilter {
    BiquadType type;
    double frequency;
    std::optional<double> gainDb;
    std::optional<double> q;
};

struct VoicePreset {
    std::vector<PresetFilter> filters;
    std::optional<CompressorSettings> compressor;
    double makeupDb = 0;
    bool limiter = false;
};

/// The preset's chain; an unknown name reads as "natural", the default.
[[nodiscard]] const VoicePreset& voicePreset(std::string_view name);
/// Brick-wall settings of the chain's last stage.
[[nodiscard]] CompressorSettings limiterSettings();

/// The nodes, in order, that `buildVoiceChain` makes for these settings.
[[nodiscard]] std::vector<AudioNodeDescription>
voiceChainDescriptions(const AudioSettings& settings, bool gateAvailable);

/// A series of nodes: the input feeds the first, each feeds the next, the last is the output.
/// Processing a block allocates nothing.
class VoiceChain {
public:
    explicit VoiceChain(std::vector<std::unique_ptr<AudioNode>> nodes);

    /// `output` may be `input`'s own channels; an input with no channels is taken as silence.
    void process(ConstAudioBus input, AudioBus output);

    [[nodiscard]] AudioNode& input() { return *m_nodes.front(); }
    [[nodiscard]] AudioNode& output() { return *m_nodes.back(); }
    [[nodiscard]] const std::vector<std::unique_ptr<AudioNode>>& nodes() const { return m_nodes; }
    [[nodiscard]] std::vector<AudioNodeDescription> descriptions() const;

private:
    std::vector<std::unique_ptr<AudioNode>> m_nodes;
};

/// The voice clean-up for an edit's settings, made for `graph`'s rate.
[[nodiscard]] VoiceChain buildVoiceChain(const AudioGraph& graph, const AudioSettings& settings,
                                         bool gateAvailable);

} // namespace tellwave
