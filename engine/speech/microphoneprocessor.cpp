#include "speech/microphoneprocessor.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tellwave {

namespace {

constexpr int framesPerSecond = 100; // 10 ms frames: short enough to add little delay

// The speech level the gain aims for, as a 16-bit sample value (about −12 dBFS), and the most
// it adds: enough to bring a voice at about −42 dBFS, a quiet laptop microphone, up to it.
constexpr float gainTarget = 8000;
constexpr int maxGainDb = 30;

} // namespace

struct MicrophoneProcessor::Library {
    struct Destroy {
        void operator()(SpeexPreprocessState* state) const
        {
            speex_preprocess_state_destroy(state);
        }
    };
    std::unique_ptr<SpeexPreprocessState, Destroy> state;
    std::vector<spx_int16_t> frame;
};

MicrophoneProcessor::MicrophoneProcessor(bool enabled)
    : m_enabled(enabled)
{}

MicrophoneProcessor::~MicrophoneProcessor() = default;

void MicrophoneProcessor::setEnabled(bool enabled)
{
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    m_sampleRate = 0;
    m_library.reset();
}

bool MicrophoneProcessor::active() const
{
    return m_library != nullptr;
}

void MicrophoneProcessor::start(int sampleRate)
{
    m_sampleRate = sampleRate;
    m_library.reset();
    m_position = 0;
    const auto frame = static_cast<std::size_t>(std::max(sampleRate / framesPerSecond, 0));
    m_pending.assign(frame, 0.0F);
    m_ready.assign(frame, 0.0F);
    if (frame == 0) {
        return;
    }
    auto library = std::make_unique<Library>();
    library->frame.assign(frame, 0);
    library->state.reset(speex_preprocess_state_init(static_cast<int>(frame), sampleRate));
    if (library->state == nullptr) {
        return;
    }
    int on = 1;
    float target = gainTarget;
    int maxGain = maxGainDb;
    speex_preprocess_ctl(library->state.get(), SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(library->state.get(), SPEEX_PREPROCESS_SET_AGC, &on);
    speex_preprocess_ctl(library->state.get(), SPEEX_PREPROCESS_SET_AGC_LEVEL, &target);
    speex_preprocess_ctl(library->state.get(), SPEEX_PREPROCESS_SET_AGC_MAX_GAIN, &maxGain);
    m_library = std::move(library);
}

void MicrophoneProcessor::processFrame()
{
    // The preprocessor takes 16-bit samples; clipping here is what the device would have done.
    std::vector<spx_int16_t>& frame = m_library->frame;
    std::transform(m_pending.begin(), m_pending.end(), frame.begin(), [](float sample) {
        return static_cast<spx_int16_t>(std::lround(std::clamp(sample, -1.0F, 1.0F) * 32767));
    });
    speex_preprocess_run(m_library->state.get(), frame.data());
    std::transform(frame.begin(), frame.end(), m_ready.begin(),
                   [](spx_int16_t sample) { return static_cast<float>(sample) / 32768; });
}

void MicrophoneProcessor::process(std::span<float> samples, int sampleRate)
{
    if (!m_enabled || samples.empty()) {
        return;
    }
    if (sampleRate != m_sampleRate) {
        start(sampleRate);
    }
    if (!m_library) {
        return;
    }
    const std::size_t frame = m_pending.size();
    for (float& sample : samples) {
        const float heard = sample;
        sample = m_ready[m_position];
        m_pending[m_position] = heard;
        if (++m_position == frame) {
            processFrame();
            m_position = 0;
        }
    }
}

bool microphoneProcessingWanted(const char* value)
{
    if (value == nullptr) {
        return true;
    }
    const std::string_view text(value);
    return text != "off" && text != "0" && text != "no" && text != "false";
}

} // namespace tellwave
