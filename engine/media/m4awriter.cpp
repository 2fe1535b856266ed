#include "media/m4awriter.h"

#include "media/internal/ffmpeg.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

namespace tellwave {

using namespace media;

namespace {

constexpr std::array<const char*, 1> kCodecs{"aac"};

struct OutputCloser {
    void operator()(AVFormatContext* muxer) const
    {
        if (muxer->pb != nullptr) {
            avio_closep(&muxer->pb);
        }
        avformat_free_context(muxer);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

} // namespace

struct M4aWriter::Impl {
    std::filesystem::path path;
    OutputPtr muxer;
    std::optional<AudioTrackEncoder> track;
    bool finished = false;

    [[nodiscard]] Result<std::monostate> failed(const std::string& why) const
    {
        return Result<std::monostate>::failure("Couldn’t write " + path.string() + ": " + why);
    }
};

M4aWriter::M4aWriter(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}
M4aWriter::~M4aWriter() = default;
M4aWriter::M4aWriter(M4aWriter&& other) noexcept = default;
M4aWriter& M4aWriter::operator=(M4aWriter&& other) noexcept = default;

bool M4aWriter::available()
{
    setUpFfmpeg();
    return av_guess_format("mp4", nullptr, nullptr) != nullptr &&
           AudioTrackEncoder::canEncode(kCodecs);
}

Result<M4aWriter> M4aWriter::create(const std::filesystem::path& path, std::int64_t bitRate)
{
    using R = Result<M4aWriter>;
    setUpFfmpeg();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // "file:" so that a colon in a name is never taken for a protocol.
    const std::string url = "file:" + path.string();
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", url.c_str()) < 0 || raw == nullptr) {
        return R::failure("This build can’t write MP4 files.");
    }
    impl->muxer.reset(raw);
    auto track = AudioTrackEncoder::open(raw, kCodecs, bitRate);
    if (!track) {
        return R::failure(track.error());
    }
    impl->track.emplace(std::move(track).value());
    if (const int rc = avio_open(&raw->pb, url.c_str(), AVIO_FLAG_WRITE); rc < 0) {
        return R::failure("Couldn’t write " + path.string() + ": " + avErrorText(rc));
    }
    AVDictionary* options = nullptr;
    // The index goes at the front, so that players start before the whole file has arrived.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int rc = avformat_write_header(raw, &options);
    av_dict_free(&options);
    if (rc < 0) {
        return R::failure("Couldn’t write " + path.string() + ": " + avErrorText(rc));
    }
    return M4aWriter(std::move(impl));
}

Result<std::monostate> M4aWriter::write(std::span<const float* const> planes, std::size_t frames)
{
    if (m_impl->finished) {
        return m_impl->failed("the file is closed.");
    }
    return m_impl->track->write(planes, frames);
}

Result<std::monostate> M4aWriter::finish()
{
    if (m_impl->finished) {
        return m_impl->failed("the file is closed.");
    }
    m_impl->finished = true;
    if (auto ended = m_impl->track->finish(); !ended) {
        return ended;
    }
    AVFormatContext* muxer = m_impl->muxer.get();
    if (const int rc = av_write_trailer(muxer); rc < 0) {
        return m_impl->failed(avErrorText(rc));
    }
    if (const int rc = avio_closep(&muxer->pb); rc < 0) {
        return m_impl->failed(avErrorText(rc));
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX open
    const int fd = ::open(m_impl->path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!synced) {
        return m_impl->failed("it couldn’t be written to the disk.");
    }
    return std::monostate{};
}

} // namespace tellwave
