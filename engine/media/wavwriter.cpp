/*
 * Streams 16-bit PCM into a WAV file through a POSIX descriptor. `create` writes a 44-byte header
 * whose two length fields are zero. `write` turns each frame's channels into little-endian samples
 * in a memory buffer, sent to the file whenever it reaches 64 KiB. `finish` sends the rest,
 * rewrites both lengths in place from `m_dataBytes`, syncs and closes. Once `finish` or a move has
 * set the descriptor to −1, `write` and `finish` fail with "the file is closed".
 */
#include "media/wavwriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace tellwave {

namespace {

// The flush test runs after each whole frame, so the buffer can pass this size by at most one
// frame: 16 bytes with 8 channels.
constexpr std::size_t kBufferBytes = 1 << 16;
// RIFF lengths are 32 bits: a longer file would claim a wrong length and play cut short.
constexpr std::int64_t kLargestData = 0xFFFFFFFFLL - (WavWriter::kHeaderBytes - 8);

// Stores the low `bytes` bytes of `value`, least significant first: 0x12345678 with 4 gives 78 56
// 34 12, and with 2 gives 78 56.
void putLe(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// `write` and `pwrite` may take fewer bytes than asked, so this loops until all are written and
// retries calls interrupted by EINTR. An offset of −1 appends at the file position. Otherwise
// `pwrite` places the bytes at that offset and leaves the position alone. A call that writes
// nothing counts as failure.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset = -1)
{
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        if (offset >= 0) {
            offset += n;
        }
    }
    return true;
}

// The standard PCM layout: the RIFF length at byte 4, a 16-byte fmt chunk with format 1, then
// channels, rate, byte rate, block align and 16 bits. The data length is at byte 40. At 48000 Hz
// stereo the byte rate is 192000 and the block align is 4.
std::array<std::uint8_t, WavWriter::kHeaderBytes> header(int sampleRate, int channels,
                                                         std::uint32_t dataBytes)
{
    std::array<std::uint8_t, WavWriter::kHeaderBytes> h{};
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        putLe(h.data() + at, value, bytes);
    };
    std::memcpy(h.data(), "RIFF", 4);
    put(4, dataBytes + (WavWriter::kHeaderBytes - 8), 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, static_cast<std::uint32_t>(channels), 2);
    put(24, static_cast<std::uint32_t>(sampleRate), 4);
    put(28, static_cast<std::uint32_t>(sampleRate * channels * 2), 4);
    put(32, static_cast<std::uint32_t>(channels * 2), 2);
    put(34, 16, 2);
    std::memcpy(h.data() + 36, "data", 4);
    put(40, dataBytes, 4);
    return h;
}

} // namespace

// 0.5 gives 16383.5, truncated to 16383. Values past ±1 clamp to ±32767, so −32768 is never
// produced.
std::int16_t wavSample(float sample)
{
    // NaN would have no integer: it is silence.
    const float clamped = std::isnan(sample) ? 0.0F : std::clamp(sample, -1.0F, 1.0F);
    return static_cast<std::int16_t>(std::trunc(clamped * 32767.0F));
}

WavWriter::WavWriter(int fd, std::filesystem::path path, int channels)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_channels(channels)
{
    m_buffer.reserve(kBufferBytes);
}

// There is no flush and no length fix here: a writer dropped before `finish` loses its buffered
// samples, and the file's lengths still read zero.
WavWriter::~WavWriter()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// The moved-from writer keeps descriptor −1, so only one object ever closes the file.
WavWriter::WavWriter(WavWriter&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_channels(other.m_channels)
    , m_dataBytes(other.m_dataBytes)
    , m_buffer(std::move(other.m_buffer))
{}

WavWriter& WavWriter::operator=(WavWriter&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_channels = other.m_channels;
        m_dataBytes = other.m_dataBytes;
        m_buffer = std::move(other.m_buffer);
    }
    return *this;
}

// Accepts 1 to 8 channels and a positive rate. O_TRUNC empties any existing file at `path`.
Result<WavWriter> WavWriter::create(const std::filesystem::path& path, int sampleRate, int channels)
{
    using R = Result<WavWriter>;
    if (sampleRate <= 0 || channels <= 0 || channels > 8) {
        return R::failure("Couldn’t write " + path.string() + ": not a sound format WAV holds.");
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return R::failure("Couldn’t write " + path.string() + ": " + std::strerror(errno) + ".");
    }
    WavWriter writer(fd, path, channels);
    // The lengths are filled in at the end; until then a reader sees an empty sound.
    const auto h = header(sampleRate, channels, 0);
    if (!writeAll(fd, h.data(), h.size())) {
        return R::failure(writer.failed(errno).error());
    }
    return writer;
}

Result<std::monostate> WavWriter::failed(int error) const
{
    return Result<std::monostate>::failure("Couldn’t write " + m_path.string() + ": " +
                                           std::strerror(error) + ".");
}

// `planes` needs at least `m_channels` pointers, each with `frames` readable floats. 1024 stereo
// frames make 4096 bytes. The length limit is checked before any conversion, so a block that would
// exceed it adds nothing.
Result<std::monostate> WavWriter::write(std::span<const float* const> planes, std::size_t frames)
{
    using R = Result<std::monostate>;
    if (m_fd < 0 || planes.size() < static_cast<std::size_t>(m_channels)) {
        return R::failure("Couldn’t write " + m_path.string() + ": the file is closed.");
    }
    const auto bytes = static_cast<std::int64_t>(frames) * m_channels * 2;
    if (m_dataBytes + bytes > kLargestData) {
        return R::failure("The sound is too long for a WAV file.");
    }
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < m_channels; ++c) {
            const auto value = static_cast<std::uint16_t>(wavSample(planes[c][i]));
            m_buffer.push_back(static_cast<std::uint8_t>(value & 0xFF));
            m_buffer.push_back(static_cast<std::uint8_t>(value >> 8));
        }
        if (m_buffer.size() >= kBufferBytes) {
            if (auto flushed = flush(); !flushed) {
                return flushed;
            }
        }
    }
    m_dataBytes += bytes;
    return std::monostate{};
}

// A write that returned zero bytes may leave errno at 0, which is then reported as a full disk
// (ENOSPC).
Result<std::monostate> WavWriter::flush()
{
    if (!writeAll(m_fd, m_buffer.data(), m_buffer.size())) {
        return failed(errno == 0 ? ENOSPC : errno);
    }
    m_buffer.clear();
    return std::monostate{};
}

// The RIFF length is the data plus 36: one second of 44.1 kHz mono gives 88200 and 88236. The data
// length is written only if the RIFF length was. The fsync comes before close, so success means
// the bytes reached the disk.
Result<std::monostate> WavWriter::finish()
{
    if (m_fd < 0) {
        return Result<std::monostate>::failure("Couldn’t write " + m_path.string() +
                                               ": the file is closed.");
    }
    if (auto flushed = flush(); !flushed) {
        return flushed;
    }
    std::array<std::uint8_t, 4> length{};
    putLe(length.data(), static_cast<std::uint32_t>(m_dataBytes + kHeaderBytes - 8), 4);
    const bool riff = writeAll(m_fd, length.data(), 4, 4);
    putLe(length.data(), static_cast<std::uint32_t>(m_dataBytes), 4);
    const bool data = riff && writeAll(m_fd, length.data(), 4, 40);
    if (!data || ::fsync(m_fd) != 0) {
        return failed(errno);
    }
    // The descriptor is cleared before `close`, so later calls report the file closed even if
    // `close` fails.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        return failed(errno);
    }
    return std::monostate{};
}

} // namespace tellwave
