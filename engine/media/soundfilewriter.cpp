#include "media/soundfilewriter.h"

#include "media/internal/ffmpeg.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

using namespace media;

namespace {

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

struct SoundFileWriter::Impl {
    std::filesystem::path path;
    OutputPtr muxer;
    std::optional<AudioTrackEncoder> track;
    bool finished = false;

    [[nodiscard]] Result<std::monostate> failed(const std::string& why) const
    {
        return Result<std::monostate>::failure("Couldn’t write " + path.string() + ": " + why);
    }
};

SoundFileWriter::SoundFileWriter(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}
SoundFileWriter::~SoundFileWriter() = default;
SoundFileWriter::SoundFileWriter(SoundFileWriter&& other) noexcept = default;
SoundFileWriter& SoundFileWriter::operator=(SoundFileWriter&& other) noexcept = default;

bool SoundFileWriter::available(const char* container, std::span<const char* const> codecs)
{
    setUpFfmpeg();
    return av_guess_format(container, nullptr, nullptr) != nullptr &&
           AudioTrackEncoder::canEncode(codecs);
}

Result<SoundFileWriter> SoundFileWriter::create(const std::filesystem::path& path,
                                                const char* container,
                                                std::span<const char* const> codecs,
                                                std::int64_t bitRate)
{
    using R = Result<SoundFileWriter>;
    setUpFfmpeg();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // "file:" so that a colon in a name is never taken for a protocol.
    const std::string url = "file:" + path.string();
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, container, url.c_str()) < 0 ||
        raw == nullptr) {
        return R::failure("This build can’t write " + std::string(container) + " files.");
    }
    impl->muxer.reset(raw);
    auto track = AudioTrackEncoder::open(raw, codecs, bitRate);
    if (!track) {
        return R::failure(track.error());
    }
    impl->track.emplace(std::move(track).value());
    if (const int rc = avio_open(&raw->pb, url.c_str(), AVIO_FLAG_WRITE); rc < 0) {
        return R::failure("Couldn’t write " + path.string() + ": " + avErrorText(rc));
    }
    AVDictionary* options = nullptr;
    if (std::string_view(container) == "mp4") {
        // The index goes at the front, so that players start before the whole file has come.
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    const int rc = avformat_write_header(raw, &options);
    av_dict_free(&options);
    if (rc < 0) {
        return R::failure("Couldn’t write " + path.string() + ": " + avErrorText(rc));
    }
    return SoundFileWriter(std::move(impl));
}

Result<std::monostate> SoundFileWriter::write(std::span<const float* const> planes,
                                              std::size_t frames)
{
    if (m_impl->finished) {
        return m_impl->failed("the file is closed.");
    }
    return m_impl->track->write(planes, frames);
}

const std::string& SoundFileWriter::codec() const
{
    return m_impl->track->codec();
}

Result<std::monostate> SoundFileWriter::finish()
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
