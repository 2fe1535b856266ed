#include "media/internal/soundresampler.h"

namespace tellwave::media {

SoundResampler::SoundResampler(int inputRate, int outputRate)
    : m_inputRate(inputRate)
{
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, outputRate, &mono, AV_SAMPLE_FMT_FLT,
                            inputRate, 0, nullptr) >= 0) {
        m_swr.reset(swr);
        if (swr_init(swr) < 0) {
            m_swr.reset();
        }
    }
}

const std::vector<float>& SoundResampler::convert(const float* samples, int count)
{
    m_out.clear();
    if (!m_swr) {
        return m_out;
    }
    const int room = swr_get_out_samples(m_swr.get(), count);
    if (room <= 0) {
        return m_out;
    }
    m_out.resize(static_cast<std::size_t>(room));
    auto* out = reinterpret_cast<std::uint8_t*>(m_out.data());       // NOLINT(*-reinterpret-cast)
    const auto* in = reinterpret_cast<const std::uint8_t*>(samples); // NOLINT(*-reinterpret-cast)
    const int made = swr_convert(m_swr.get(), &out, room, &in, count);
    m_out.resize(static_cast<std::size_t>(std::max(made, 0)));
    return m_out;
}

} // namespace tellwave::media
