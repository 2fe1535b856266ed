#include "audio/voicechain.h"

#include "audio/gainstage.h"
#include "audio/gateprocessor.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

using enum BiquadType;

const std::vector<std::pair<std::string, VoicePreset>>& presets()
{
    static const std::vector<std::pair<std::string, VoicePreset>> all = {
        {"off", {}},
        {"natural",
         {{{Highpass, 80, {}, 0.7}, {Peaking, 3500, 2, 0.9}},
          CompressorSettings{-24, 2.5, 10, 0.01, 0.2},
          3,
          true}},
        {"broadcast",
         {{{Highpass, 90, {}, 0.7},
           {Lowshelf, 160, 2, {}},
           {Peaking, 320, -2.5, 1},
           {Peaking, 3500, 3, 0.8},
           {Highshelf, 10000, 2, {}}},
          CompressorSettings{-28, 4, 6, 0.005, 0.15},
          6,
          true}},
        {"warm",
         {{{Highpass, 70, {}, 0.7}, {Lowshelf, 220, 3, {}}, {Highshelf, 8000, -2, {}}},
          CompressorSettings{-22, 3, 10, 0.012, 0.25},
          3,
          true}},
    };
    return all;
}

// The chain's stages in order, as the factory makes them and their descriptions list them.
std::vector<PresetFilter> denoiseFilters()
{
    return {{Highpass, 100, {}, {}}, {Lowpass, 12000, {}, {}}};
}

} // namespace

const std::vector<PresetLabel>& presetLabels()
{
    static const std::vector<PresetLabel> labels = {
        {"off", "Original", "Exactly as recorded"},
        {"natural", "Natural", "Clearer, a little more even"},
        {"broadcast", "Broadcast", "Punchy, radio-style voice"},
        {"warm", "Warm", "Fuller and softer"},
    };
    return labels;
}

const VoicePreset& voicePreset(std::string_view name)
{
    const auto& all = presets();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    return found != all.end() ? found->second : all[1].second;
}

CompressorSettings limiterSettings()
{
    return {-1.5, 20, 0, 0.002, 0.08};
}

std::vector<AudioNodeDescription> voiceChainDescriptions(const AudioSettings& settings,
                                                         bool gateAvailable)
{
    return buildVoiceChain(AudioGraph(48000, 1), settings, gateAvailable).descriptions();
}

VoiceChain::VoiceChain(std::vector<std::unique_ptr<AudioNode>> nodes)
    : m_nodes(std::move(nodes))
{
    if (m_nodes.empty()) {
        m_nodes.push_back(std::make_unique<GainStage>(1));
    }
}

void VoiceChain::process(ConstAudioBus input, AudioBus output)
{
    ConstAudioBus from = input;
    if (input.channels.empty()) {
        // Silence flows on, so that every stage keeps its own time.
        for (float* channel : output.channels) {
            std::fill_n(channel, output.frames, 0.0F);
        }
        from = {{output.channels.data(), output.channels.size()}, output.frames};
    }
    const ConstAudioBus self{{output.channels.data(), output.channels.size()}, output.frames};
    for (auto& node : m_nodes) {
        node->process(from, output);
        from = self;
    }
}

std::vector<AudioNodeDescription> VoiceChain::descriptions() const
{
    std::vector<AudioNodeDescription> descriptions;
    descriptions.reserve(m_nodes.size());
    for (const auto& node : m_nodes) {
        descriptions.push_back(node->describe());
    }
    return descriptions;
}

VoiceChain buildVoiceChain(const AudioGraph& graph, const AudioSettings& settings,
                           bool gateAvailable)
{
    const double rate = graph.sampleRate();
    std::vector<std::unique_ptr<AudioNode>> nodes;
    if (settings.denoise && gateAvailable) {
        nodes.push_back(std::make_unique<GateProcessor>(rate));
    }
    const auto addFilter = [&](const PresetFilter& f) {
        nodes.push_back(std::make_unique<BiquadFilter>(rate, f.type, f.frequency, f.gainDb, f.q));
    };
    if (settings.denoise) {
        for (const auto& filter : denoiseFilters()) {
            addFilter(filter);
        }
    }
    const VoicePreset& preset = voicePreset(settings.preset);
    for (const auto& filter : preset.filters) {
        addFilter(filter);
    }
    if (preset.compressor) {
        nodes.push_back(std::make_unique<DynamicsCompressor>(rate, *preset.compressor));
    }
    if (preset.makeupDb != 0) {
        nodes.push_back(std::make_unique<GainStage>(std::pow(10.0, preset.makeupDb / 20)));
    }
    if (preset.limiter) {
        nodes.push_back(std::make_unique<DynamicsCompressor>(rate, limiterSettings()));
    }
    return VoiceChain(std::move(nodes));
}

} // namespace tellwave
