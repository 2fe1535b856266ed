#pragma once

#include "media/audiotrackencoder.h"
#include "util/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <variant>

namespace tellwave {

/// An MP4 file of one AAC track, written a block at a time (planar float stereo at 48 kHz).
/// Its index is moved to the front when it is finished, which reads the file through once.
class M4aWriter {
public:
    ~M4aWriter();
    M4aWriter(M4aWriter&& other) noexcept;
    M4aWriter& operator=(M4aWriter&& other) noexcept;
    M4aWriter(const M4aWriter&) = delete;
    M4aWriter& operator=(const M4aWriter&) = delete;

    /// Whether this build can make such files.
    [[nodiscard]] static bool available();
    /// Creates `path` (or replaces it).
    [[nodiscard]] static Result<M4aWriter> create(const std::filesystem::path& path,
                                                  std::int64_t bitRate);

    [[nodiscard]] Result<std::monostate> write(std::span<const float* const> planes,
                                               std::size_t frames);
    /// Ends the track and the file and writes it through to the disk.
    [[nodiscard]] Result<std::monostate> finish();

private:
    struct Impl;
    explicit M4aWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave
