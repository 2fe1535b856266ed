#include "speech/internal/sphinxvoiceactivity.h"

namespace tellwave {

namespace {

// Frames taken from the front end per call; any number works, this one keeps the buffer small.
constexpr int kFramesPerCall = 16;

// A front end that drops silence. It reads the setting when it is made, so the decoder's, made
// before from the same settings, keeps its own.
fe_t* silenceDroppingFrontEnd(cmd_ln_t* config)
{
    const long keepSilence = cmd_ln_boolean_r(config, "-remove_silence");
    cmd_ln_set_boolean_r(config, "-remove_silence", 1);
    fe_t* frontEnd = fe_init_auto_r(config);
    cmd_ln_set_boolean_r(config, "-remove_silence", keepSilence);
    return frontEnd;
}

} // namespace

SphinxVoiceActivity::SphinxVoiceActivity(cmd_ln_t* config)
    : m_frontEnd(silenceDroppingFrontEnd(config))
{
    if (m_frontEnd == nullptr) {
        return;
    }
    const auto width = static_cast<std::size_t>(fe_get_output_size(m_frontEnd));
    m_cepstra.resize(width * kFramesPerCall);
    for (std::size_t row = 0; row < kFramesPerCall; ++row) {
        m_rows.push_back(m_cepstra.data() + row * width);
    }
    fe_start_stream(m_frontEnd);
}

SphinxVoiceActivity::~SphinxVoiceActivity()
{
    endUtterance();
    if (m_frontEnd != nullptr) {
        fe_free(m_frontEnd);
    }
}

void SphinxVoiceActivity::startUtterance()
{
    endUtterance();
    if (m_frontEnd != nullptr && fe_start_utt(m_frontEnd) >= 0) {
        m_inUtterance = true;
    }
}

void SphinxVoiceActivity::endUtterance()
{
    if (m_inUtterance) {
        int32 frames = 0;
        fe_end_utt(m_frontEnd, m_rows.front(), &frames);
        m_inUtterance = false;
    }
}

bool SphinxVoiceActivity::inSpeech(std::span<const std::int16_t> samples)
{
    if (!m_inUtterance) {
        return false;
    }
    const int16* next = samples.data();
    std::size_t left = samples.size();
    while (left > 0) {
        int32 frames = kFramesPerCall;
        int32 firstFrame = 0;
        const std::size_t before = left;
        if (fe_process_frames(m_frontEnd, &next, &left, m_rows.data(), &frames, &firstFrame) < 0 ||
            (left == before && frames == 0)) {
            break;
        }
    }
    return fe_get_vad_state(m_frontEnd) != 0;
}

} // namespace tellwave
