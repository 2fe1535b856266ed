#pragma once

#include "media/audiotrackencoder.h"
#include "util/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <variant>

namespace tellwave {

/// A file of one sound track, written a block at a time (planar float stereo at 48 kHz): the
/// first codec of a list that this build encodes, in the given container. An MP4's index is
/// moved to the front when it is finished, which reads the file through once.
class SoundFileWriter {
public:
    ~SoundFileWriter();
    SoundFileWriter(SoundFileWriter&& other) noexcept;
    SoundFileWriter& operator=(SoundFileWriter&& other) noexcept;
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    /// Whether this build can make such files: the container ("mp4", "webm", "ogg") and one
    /// of the codecs ("aac", "opus", "vorbis").
    [[nodiscard]] static bool available(const char* container, std::span<const char* const> codecs);
    /// Creates `path` (or replaces it).
    [[nodiscard]] static Result<SoundFileWriter> create(const std::filesystem::path& path,
                                                        const char* container,
                                                        std::span<const char* const> codecs,
                                                        std::int64_t bitRate);

    /// The codec chosen, as it was named.
    [[nodiscard]] const std::string& codec() const;

    [[nodiscard]] Result<std::monostate> write(std::span<const float* const> planes,
                                               std::size_t frames);
    /// Ends the track and the file and writes it through to the disk.
    [[nodiscard]] Result<std::monostate> finish();

private:
    struct Impl;
    explicit SoundFileWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave
