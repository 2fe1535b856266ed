#pragma once

#include "util/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <variant>
#include <vector>

namespace tellwave {

/// Writes 16-bit PCM WAV a block at a time: the header goes first with its lengths left open
/// and is completed by `finish`, so the sound is never whole in memory. Samples are clamped to
/// −1..1 and scaled by 32767, the fraction dropped towards zero.
class WavWriter {
public:
    ~WavWriter();
    WavWriter(WavWriter&& other) noexcept;
    WavWriter& operator=(WavWriter&& other) noexcept;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// Creates `path` (or replaces it).
    [[nodiscard]] static Result<WavWriter> create(const std::filesystem::path& path, int sampleRate,
                                                  int channels);

    /// Appends `frames` frames, one pointer per channel.
    [[nodiscard]] Result<std::monostate> write(std::span<const float* const> planes,
                                               std::size_t frames);
    /// Fills in the lengths and writes the file through to the disk.
    [[nodiscard]] Result<std::monostate> finish();

    /// Bytes of the file so far.
    [[nodiscard]] std::int64_t bytes() const { return kHeaderBytes + m_dataBytes; }

    static constexpr std::int64_t kHeaderBytes = 44;

private:
    WavWriter(int fd, std::filesystem::path path, int channels);
    [[nodiscard]] Result<std::monostate> flush();
    [[nodiscard]] Result<std::monostate> failed(int error) const;

    int m_fd = -1;
    std::filesystem::path m_path;
    int m_channels = 0;
    std::int64_t m_dataBytes = 0;
    std::vector<std::uint8_t> m_buffer;
};

/// One sample as WAV stores it.
[[nodiscard]] std::int16_t wavSample(float sample);

} // namespace tellwave
