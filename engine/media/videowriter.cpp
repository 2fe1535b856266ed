/*
 * Writes one video file. open picks the first listed video encoder that opens, puts it in mp4 for
 * libx264 or libx265 and in webm otherwise, keeps the sound encoders that open, and writes the
 * header into a hidden temporary file claimed beside the destination. Each picture is filled
 * through nextPicture and handed in with addPicture (addFrame does both from BGRA); addPicture
 * first lets the sound track write up to the picture's time, then drains the encoder into the
 * muxer. finish flushes video and sound, writes the trailer, syncs the file, hard-links it under
 * the first free numbered name and syncs the folder; cancel and the destructor delete the
 * temporary instead.
 */
#include "media/videowriter.h"

#include "media/internal/ffmpeg.h"
#include "media/internal/videoencoder.h"
#include "studio/studiorules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tellwave {

using namespace media;

namespace {

// The rate sound encoders are test-opened at in soundEncoderOpens; it is also the time base used
// there.
constexpr int kSoundRate = 48000;
// Names tried after the file's own: " (2)" up to this.
constexpr int kMaxNameAttempts = 1000;
// A key frame at least every two seconds, so players can start anywhere.
constexpr int kKeyFrameEvery = 2 * VideoFileSettings::kFrameRate;

// Pairs an FFmpeg encoder name with the codec name that soundCodec() reports for it.
struct SoundCodec {
    const char* encoder;
    const char* name;
};
// Each list is in order of preference and is used only when the settings name no sound encoders.
constexpr std::array<SoundCodec, 2> kMp4Sound{{{"aac", "aac"}, {"libopus", "opus"}}};
constexpr std::array<SoundCodec, 2> kWebmSound{{{"libopus", "opus"}, {"libvorbis", "vorbis"}}};

// Only these two go into mp4; every other name, including unknown ones, gets webm.
bool goesInMp4(const std::string& encoder)
{
    return encoder == "libx264" || encoder == "libx265";
}

// Planar float if the codec lists it, else the first format it lists; AV_SAMPLE_FMT_NONE when the
// list is null or empty, which makes soundEncoderOpens refuse the codec.
AVSampleFormat floatFormatFor(const AVCodec& codec)
{
    AVSampleFormat chosen = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* format = codec.sample_fmts;
         format != nullptr && *format != AV_SAMPLE_FMT_NONE; ++format) {
        if (*format == AV_SAMPLE_FMT_FLTP) {
            return *format;
        }
        if (chosen == AV_SAMPLE_FMT_NONE) {
            chosen = *format;
        }
    }
    return chosen;
}

// Whether `encoder` opens for 48 kHz stereo at `bitRate`.
bool soundEncoderOpens(const char* encoder, std::int64_t bitRate)
{
    // A trial open only; the context is not kept, so a missing encoder, a missing sample format or
    // a failing open all count as unusable.
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr || floatFormatFor(*codec) == AV_SAMPLE_FMT_NONE) {
        return false;
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    context->sample_rate = kSoundRate;
    context->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    context->sample_fmt = floatFormatFor(*codec);
    context->bit_rate = bitRate;
    context->time_base = {1, kSoundRate};
    return avcodec_open2(context.get(), codec, nullptr) >= 0;
}

// Looks in both tables, so "libopus" gives "opus" in either container; a name in neither comes
// back unchanged.
std::string nameOfEncoder(const std::string& encoder)
{
    for (const auto& list : {kMp4Sound, kWebmSound}) {
        for (const SoundCodec& codec : list) {
            if (encoder == codec.encoder) {
                return codec.name;
            }
        }
    }
    return encoder;
}

// A name of our own beside the destination, claimed so that two exports never share it.
std::filesystem::path claimTemporary(const std::filesystem::path& folder, const std::string& name)
{
    // Shared by every writer in the process; with the process id it keeps names apart across
    // threads and processes, e.g. "take.mp4" with pid 4321 and counter 0 gives
    // ".take.mp4.4321-0.part".
    static std::atomic<int> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path path = folder / ("." + name + "." + std::to_string(getpid()) + "-" +
                                               std::to_string(counter++) + ".part");
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // O_EXCL makes creation fail on an existing name, so the loop moves to the next number;
        // after 100 tries, or on any error but EEXIST, the empty path tells open that the folder
        // can't be written.
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return {};
}

// False when the path won't open or fsync fails; the folder is synced by passing O_DIRECTORY.
bool syncFile(const std::filesystem::path& path, int flags)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Writes whatever the encoder has ready.
VideoWriter::Done drainEncoder(AVCodecContext& video, AVStream& stream, AVFormatContext& muxer,
                               AVPacket& packet)
{
    // EAGAIN means the encoder wants more input and EOF that a flush is complete; both end the
    // drain without error.
    while (true) {
        const int rc = avcodec_receive_packet(&video, &packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return std::monostate{};
        }
        if (rc < 0) {
            return VideoWriter::Done::failure("The video encoder failed: " + avErrorText(rc));
        }
        // A zero duration becomes one tick of the encoder's time base, i.e. one picture.
        if (packet.duration == 0) {
            packet.duration = 1;
        }
        // The muxer may change the stream's time base while writing the header, so every packet is
        // rescaled from the encoder's.
        av_packet_rescale_ts(&packet, video.time_base, stream.time_base);
        packet.stream_index = stream.index;
        const int written = av_interleaved_write_frame(&muxer, &packet);
        // Unreferenced before the error check so the shared packet holds nothing after a failed
        // write either.
        av_packet_unref(&packet);
        if (written < 0) {
            return VideoWriter::Done::failure(
                "Couldn’t write the video file: " + avErrorText(written) + ".");
        }
    }
}

} // namespace

// Names only; canMakeVideo asks whether any of them is in this build, not whether it opens.
std::vector<std::string> defaultVideoEncoders()
{
    return {"libx264", "libx265", "libvpx-vp9", "libvpx", "libaom-av1", "libsvtav1"};
}

bool canMakeVideo()
{
    const auto encoders = defaultVideoEncoders();
    return std::any_of(encoders.begin(), encoders.end(), [](const std::string& name) {
        return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
    });
}

// fileName starts equal to baseFileName and becomes the name actually linked; baseFileName stays
// the one numbered names are made from. frames counts pictures sent and is the next picture's pts.
// done is set by finish or discard and makes every later call fail.
struct VideoWriter::Impl {
    std::filesystem::path temporary;
    std::filesystem::path destination;
    std::string fileName;
    std::string baseFileName;
    std::string mimeType;
    std::string videoEncoder;
    std::string soundCodec;
    int width = 0;
    int height = 0;
    AVFormatContext* muxer = nullptr;
    CodecPtr video;
    AVStream* stream = nullptr;
    PacketPtr packet;
    FramePtr picture;
    VideoSoundTrack* sound = nullptr;
    std::int64_t frames = 0;
    bool headerWritten = false;
    bool done = false;

    ~Impl() { close(); }
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    Impl(Impl&&) = delete;
    Impl& operator=(Impl&&) = delete;

    // Closes the output before freeing the muxer; muxer is nulled, so a second call does nothing.
    void close()
    {
        if (muxer != nullptr) {
            if (muxer->pb != nullptr) {
                avio_closep(&muxer->pb);
            }
            avformat_free_context(muxer);
            muxer = nullptr;
        }
    }
    // The temporary is removed only while not done, so a discard after finish leaves the saved
    // file alone; afterwards the writer refuses all writes.
    void discard()
    {
        close();
        if (!done && !temporary.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
        done = true;
    }
};

VideoWriter::VideoWriter(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

// A writer dropped without finish deletes its temporary file.
VideoWriter::~VideoWriter()
{
    cancel();
}

Result<std::unique_ptr<VideoWriter>> VideoWriter::open(const std::filesystem::path& folder,
                                                       const std::string& baseName,
                                                       const VideoFileSettings& settings,
                                                       VideoSoundTrack* sound)
{
    using R = Result<std::unique_ptr<VideoWriter>>;
    setUpFfmpeg();
    auto impl = std::make_unique<Impl>();
    std::string container;
    // The first encoder that opens wins; after the break, container matches it, and if none opens
    // the failure below is returned.
    for (const std::string& encoder : settings.videoEncoders) {
        container = goesInMp4(encoder) ? "mp4" : "webm";
        const AVOutputFormat* format = av_guess_format(container.c_str(), nullptr, nullptr);
        if (format == nullptr) {
            continue;
        }
        VideoEncoderRequest request;
        request.encoder = encoder.c_str();
        request.width = settings.width;
        request.height = settings.height;
        request.timeBase = {1, VideoFileSettings::kFrameRate};
        request.frameRate = VideoFileSettings::kFrameRate;
        request.bitRate = settings.bitRate;
        request.gopSize = kKeyFrameEvery;
        // Containers that want codec headers up front, such as mp4, get them as global headers.
        request.globalHeader = (format->flags & AVFMT_GLOBALHEADER) != 0;
        auto opened = openVideoEncoder(request);
        if (opened) {
            impl->video = std::move(opened).value();
            impl->videoEncoder = encoder;
            break;
        }
    }
    if (!impl->video) {
        return R::failure(kNoVideoEncoder);
    }
    const bool mp4 = container == "mp4";
    impl->fileName = baseName + (mp4 ? ".mp4" : ".webm");
    impl->baseFileName = impl->fileName;
    impl->mimeType = mp4 ? "video/mp4" : "video/webm";
    impl->width = settings.width;
    impl->height = settings.height;

    std::vector<std::string> soundEncoders = settings.soundEncoders;
    if (soundEncoders.empty()) {
        for (const SoundCodec& codec : mp4 ? kMp4Sound : kWebmSound) {
            soundEncoders.emplace_back(codec.encoder);
        }
    }
    // Holds pointers into soundEncoders, which lives until open returns. With no usable sound
    // encoder the file has no sound and soundCodec stays empty, even when a track was passed.
    std::vector<const char*> usable;
    for (const std::string& encoder : soundEncoders) {
        if (soundEncoderOpens(encoder.c_str(), VideoFileSettings::kSoundBitRate)) {
            usable.push_back(encoder.c_str());
        }
    }
    if (!usable.empty()) {
        impl->soundCodec = nameOfEncoder(usable.front());
    }

    impl->destination = folder / impl->fileName;
    // Claimed before the muxer exists; avio_open later writes into this already created empty
    // file.
    impl->temporary = claimTemporary(folder, impl->fileName);
    if (impl->temporary.empty()) {
        return R::failure("Couldn’t write in " + folder.string() + ".");
    }
    const std::string url = "file:" + impl->temporary.string();
    if (avformat_alloc_output_context2(&impl->muxer, nullptr, container.c_str(), url.c_str()) < 0) {
        impl->discard();
        return R::failure("This build can’t write " + container + ".");
    }
    impl->stream = avformat_new_stream(impl->muxer, nullptr);
    if (impl->stream == nullptr ||
        avcodec_parameters_from_context(impl->stream->codecpar, impl->video.get()) < 0) {
        impl->discard();
        return R::failure("Couldn’t start the video file.");
    }
    // A starting value only; avformat_write_header may change it.
    impl->stream->time_base = impl->video->time_base;
    impl->stream->avg_frame_rate = {VideoFileSettings::kFrameRate, 1};
    // The sound track is kept only when it was given and an encoder for it opened.
    if (sound != nullptr && !usable.empty()) {
        const Done added = sound->open(*impl->muxer, usable, VideoFileSettings::kSoundBitRate);
        if (!added) {
            impl->discard();
            return R::failure(added.error());
        }
        impl->sound = sound;
    }
    int rc = avio_open(&impl->muxer->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        impl->discard();
        return R::failure("Couldn’t write " + impl->temporary.string() + ": " + avErrorText(rc) +
                          ".");
    }
    AVDictionary* options = nullptr;
    if (mp4) {
        // The index at the front, so the file plays before it has fully arrived.
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    rc = avformat_write_header(impl->muxer, &options);
    av_dict_free(&options);
    if (rc < 0) {
        impl->discard();
        return R::failure("Couldn’t start the video file: " + avErrorText(rc) + ".");
    }
    impl->headerWritten = true;
    // Either allocation may return null; both are checked below with the buffer. This one frame is
    // reused for every picture.
    impl->packet.reset(av_packet_alloc());
    impl->picture.reset(av_frame_alloc());
    impl->picture->width = settings.width;
    impl->picture->height = settings.height;
    impl->picture->format = AV_PIX_FMT_YUV420P;
    if (!impl->packet || !impl->picture || av_frame_get_buffer(impl->picture.get(), 0) < 0) {
        impl->discard();
        return R::failure("Couldn’t start the video file: out of memory.");
    }
    return {std::unique_ptr<VideoWriter>(new VideoWriter(std::move(impl)))};
}

VideoWriter::Done VideoWriter::addFrame(const std::uint8_t* bgra, int stride)
{
    auto picture = nextPicture();
    if (!picture) {
        return Done::failure(picture.error());
    }
    // The conversion writes straight into the writer's reusable frame.
    if (!bgraToPlanes(bgra, stride, picture.value())) {
        return Done::failure("The video encoder failed: the picture couldn’t be converted");
    }
    return addPicture();
}

// The planes point into the writer's frame and are good only until the next nextPicture or
// addPicture.
Result<PicturePlanes> VideoWriter::nextPicture()
{
    using R = Result<PicturePlanes>;
    Impl& w = *m_impl;
    if (w.done || w.muxer == nullptr) {
        return R::failure("The video file is already closed.");
    }
    // The encoder may still hold the last picture's buffer.
    if (av_frame_make_writable(w.picture.get()) < 0) {
        return R::failure("The video encoder failed: out of memory");
    }
    AVFrame& out = *w.picture;
    return PicturePlanes{{out.data[0], out.data[1], out.data[2]},
                         {out.linesize[0], out.linesize[1], out.linesize[2]},
                         w.width,
                         w.height};
}

VideoWriter::Done VideoWriter::addPicture()
{
    Impl& w = *m_impl;
    if (w.done || w.muxer == nullptr) {
        return Done::failure("The video file is already closed.");
    }
    // Sound is written up to this picture's start, frames / kFrameRate seconds; at a rate of 30,
    // picture 90 starts at 3.0 s.
    if (w.sound != nullptr) {
        if (Done written =
                w.sound->writeUntil(static_cast<double>(w.frames) / VideoFileSettings::kFrameRate);
            !written) {
            return written;
        }
    }
    // The pts counts pictures in the encoder's time base; frames grows only after a successful
    // send.
    w.picture->pts = w.frames;
    const int rc = avcodec_send_frame(w.video.get(), w.picture.get());
    if (rc < 0) {
        return Done::failure("The video encoder failed: " + avErrorText(rc));
    }
    ++w.frames;
    return drainEncoder(*w.video, *w.stream, *w.muxer, *w.packet);
}

Result<std::filesystem::path> VideoWriter::finish()
{
    using R = Result<std::filesystem::path>;
    Impl& w = *m_impl;
    if (w.done || w.muxer == nullptr) {
        return R::failure("The video file is already closed.");
    }
    // A null frame starts the flush, so the drain runs until EOF and writes every held packet.
    avcodec_send_frame(w.video.get(), nullptr);
    Done drained = drainEncoder(*w.video, *w.stream, *w.muxer, *w.packet);
    if (drained && w.sound != nullptr) {
        drained = w.sound->finish();
    }
    // Any failure from here on cancels, so no temporary file is left behind.
    if (!drained) {
        cancel();
        return R::failure(drained.error());
    }
    int rc = av_write_trailer(w.muxer);
    if (rc >= 0) {
        rc = avio_closep(&w.muxer->pb);
    }
    if (rc < 0) {
        cancel();
        return R::failure("Couldn’t finish the video file: " + avErrorText(rc) + ".");
    }
    w.close();
    std::error_code error;
    // Synced before it gets a visible name, so the name never points to unsynced data.
    if (!syncFile(w.temporary, O_RDONLY)) {
        cancel();
        return R::failure("Couldn’t save " + w.fileName + " to the disk.");
    }
    // Linked under the first free name, so an earlier file of that name is never replaced.
    bool placed = false;
    // link fails with EEXIST on an existing target, unlike rename, so earlier files are never
    // replaced; any other error ends the search.
    for (int attempt = 1; attempt <= kMaxNameAttempts && !placed; ++attempt) {
        const std::string name = numberedDownloadName(w.baseFileName, attempt);
        const std::filesystem::path target = w.destination.parent_path() / name;
        if (::link(w.temporary.c_str(), target.c_str()) == 0) {
            placed = true;
            w.fileName = name;
            w.destination = target;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (!placed) {
        // Read before cancel, whose file calls could change errno.
        const std::string reason = std::strerror(errno);
        cancel();
        return R::failure("Couldn’t save " + w.fileName + ": " + reason + ".");
    }
    // Only the temporary name goes; the linked name keeps the data, and a failed removal is
    // ignored.
    std::filesystem::remove(w.temporary, error);
    // The rename itself outlives a power cut only once the folder is synced.
    syncFile(w.destination.parent_path(), O_RDONLY | O_DIRECTORY);
    // Marks the file saved, so the destructor's cancel removes nothing.
    w.done = true;
    return w.destination;
}

void VideoWriter::cancel()
{
    if (m_impl) {
        m_impl->discard();
    }
}

// The base name until finish, then the numbered name the file was linked under.
const std::string& VideoWriter::fileName() const
{
    return m_impl->fileName;
}
const std::string& VideoWriter::mimeType() const
{
    return m_impl->mimeType;
}
const std::string& VideoWriter::videoEncoder() const
{
    return m_impl->videoEncoder;
}
const std::string& VideoWriter::soundCodec() const
{
    return m_impl->soundCodec;
}
// Pictures sent to the encoder, not packets written.
std::int64_t VideoWriter::framesWritten() const
{
    return m_impl->frames;
}

} // namespace tellwave
