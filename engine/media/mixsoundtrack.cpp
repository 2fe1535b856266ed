#include "media/mixsoundtrack.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tellwave {

namespace {
constexpr std::size_t kBlockFrames = 4096;
} // namespace

MixSoundTrack::MixSoundTrack(MixRenderer& mix)
    : m_mix(mix)
{
    for (auto& channel : m_block) {
        channel.resize(kBlockFrames);
    }
}

VideoSoundTrack::Done MixSoundTrack::open(AVFormatContext& muxer,
                                          std::span<const char* const> codecNames,
                                          std::int64_t bitRate)
{
    auto opened = AudioTrackEncoder::open(&muxer, codecNames, bitRate);
    if (!opened) {
        return Done::failure(opened.error());
    }
    m_encoder.emplace(std::move(opened).value());
    return {std::monostate{}};
}

VideoSoundTrack::Done MixSoundTrack::writeUntil(double seconds)
{
    const auto until = static_cast<std::int64_t>(std::ceil(seconds * MixRenderer::kSampleRate));
    return writeFrames(std::min(until, m_mix.frames()));
}

VideoSoundTrack::Done MixSoundTrack::finish()
{
    if (auto written = writeFrames(m_mix.frames()); !written) {
        return written;
    }
    return m_encoder ? m_encoder->finish() : Done(std::monostate{});
}

VideoSoundTrack::Done MixSoundTrack::writeFrames(std::int64_t until)
{
    if (!m_encoder) {
        return {std::monostate{}};
    }
    while (m_mix.position() < until) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(kBlockFrames, until - m_mix.position()));
        const std::array<std::span<float>, MixRenderer::kChannels> planes = {
            std::span<float>(m_block[0].data(), want), std::span<float>(m_block[1].data(), want)};
        const std::size_t got = m_mix.read(planes);
        if (got == 0) {
            break;
        }
        const std::array<const float*, MixRenderer::kChannels> pointers = {m_block[0].data(),
                                                                           m_block[1].data()};
        if (auto written = m_encoder->write(pointers, got); !written) {
            return written;
        }
    }
    return {std::monostate{}};
}

} // namespace tellwave
