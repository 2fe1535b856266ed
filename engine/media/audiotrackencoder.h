#pragma once

#include "util/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

struct AVFormatContext;

namespace tellwave {

/// The sound track of a file being written: takes planar float stereo at 48 kHz a block at a
/// time, converts it to what the encoder wants, and hands the packets to the muxer interleaved
/// with whatever else it carries.
class AudioTrackEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    ~AudioTrackEncoder();
    AudioTrackEncoder(AudioTrackEncoder&& other) noexcept;
    AudioTrackEncoder& operator=(AudioTrackEncoder&& other) noexcept;
    AudioTrackEncoder(const AudioTrackEncoder&) = delete;
    AudioTrackEncoder& operator=(const AudioTrackEncoder&) = delete;

    /// The first of `codecNames` ("aac", "opus", "vorbis") this build encodes, at `bitRate`,
    /// its stream added to `muxer`, whose header is not written yet. Fails when none opens.
    [[nodiscard]] static Result<AudioTrackEncoder>
    open(AVFormatContext* muxer, std::span<const char* const> codecNames, std::int64_t bitRate);

    /// Whether any of `codecNames` can be encoded here.
    [[nodiscard]] static bool canEncode(std::span<const char* const> codecNames);

    /// Encodes `frames` frames (two planes); packets go to the muxer as they come.
    [[nodiscard]] Result<std::monostate> write(std::span<const float* const> planes,
                                               std::size_t frames);
    /// Encodes what is held back and drains the encoder; the muxer's trailer is the caller's.
    [[nodiscard]] Result<std::monostate> finish();

    /// The codec chosen, as it was named.
    [[nodiscard]] const std::string& codec() const;
    /// Frames taken in so far, at 48 kHz.
    [[nodiscard]] std::int64_t framesWritten() const;

private:
    struct Impl;
    explicit AudioTrackEncoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave
