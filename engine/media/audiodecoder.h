#pragma once

#include "util/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tellwave {

/// A file's sound, decoded.
struct DecodedAudio {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels; ///< planar, all of one length

    [[nodiscard]] std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    [[nodiscard]] double duration() const
    {
        return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0;
    }
};

/// Reads a file's primary sound track a block at a time, converted to the wanted rate and
/// channel count, so that an hour's take is never whole in memory. Each block's samples are
/// placed at the block's timestamp: a gap in the track is read as silence (within the length
/// the container states), and what the decoder cannot read of a damaged file is skipped.
class AudioReader {
public:
    ~AudioReader();
    AudioReader(AudioReader&& other) noexcept;
    AudioReader& operator=(AudioReader&& other) noexcept;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    [[nodiscard]] static Result<AudioReader> open(const std::filesystem::path& path, int sampleRate,
                                                  int channels);

    /// Fills `planes` (one span per channel, all of one size) with the next samples; returns
    /// how many frames it wrote, 0 at the end of the sound.
    [[nodiscard]] std::size_t read(std::span<const std::span<float>> planes);

    [[nodiscard]] int sampleRate() const;
    [[nodiscard]] int channels() const;
    /// Seconds the container says the file lasts, 0 when it does not say.
    [[nodiscard]] double statedDuration() const;

private:
    struct Impl;
    explicit AudioReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

/// Streams the file's sound to `block` (planar, `channels` pointers, up to `blockFrames`
/// each); `block` returns false to stop early. Gives the frames delivered.
[[nodiscard]] Result<std::int64_t> decodeAudioBlocks(
    const std::filesystem::path& path, int sampleRate, int channels, std::size_t blockFrames,
    const std::function<bool(std::span<const float* const> planes, std::size_t frames)>& block);

/// The whole sound in memory, for short files.
[[nodiscard]] Result<DecodedAudio> decodeAudio(const std::filesystem::path& path, int sampleRate,
                                               int channels);

} // namespace tellwave
