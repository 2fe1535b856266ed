#pragma once

#include "media/pictureplanes.h"
#include "util/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

struct AVFormatContext;

namespace tellwave {

/// The user's words when no picture encoder of this installation opens.
inline constexpr const char* kNoVideoEncoder = "This computer can’t make video files.";

/// Picture encoders in the order they are tried: H.264 and H.265 go in MP4, the rest in WebM.
[[nodiscard]] std::vector<std::string> defaultVideoEncoders();
/// Whether this installation has any of them.
[[nodiscard]] bool canMakeVideo();

/// The sound of a video file, written beside its pictures by whoever renders the mix.
class VideoSoundTrack {
public:
    using Done = Result<std::monostate>;

    VideoSoundTrack() = default;
    virtual ~VideoSoundTrack() = default;
    VideoSoundTrack(const VideoSoundTrack&) = delete;
    VideoSoundTrack& operator=(const VideoSoundTrack&) = delete;
    VideoSoundTrack(VideoSoundTrack&&) = delete;
    VideoSoundTrack& operator=(VideoSoundTrack&&) = delete;
    /// Adds a stream to `muxer` with the first of `codecNames` (FFmpeg's encoder names) that
    /// opens at `bitRate`; called before the file's header is written.
    virtual Done open(AVFormatContext& muxer, std::span<const char* const> codecNames,
                      std::int64_t bitRate) = 0;
    /// Writes the sound up to `seconds` into the file, so that it interleaves with the pictures.
    virtual Done writeUntil(double seconds) = 0;
    /// Writes the rest and drains the encoder; before the file is ended.
    virtual Done finish() = 0;
};

struct VideoFileSettings {
    static constexpr int kFrameRate = 30;
    static constexpr std::int64_t kSoundBitRate = 160'000;

    int width = 0;
    int height = 0;
    std::int64_t bitRate = 0;
    /// Tried in order; the first that opens at this size and bit rate is used.
    std::vector<std::string> videoEncoders = defaultVideoEncoders();
    /// Tried in order within the chosen container (FFmpeg's names); empty for the rule's list.
    std::vector<std::string> soundEncoders;
};

/// An MP4 (index at the front) or WebM file of 30 pictures a second, written to a temporary
/// file beside its destination and put in place only once complete. Dropped unfinished, or
/// cancelled, it leaves nothing behind.
class VideoWriter {
public:
    using Done = Result<std::monostate>;

    /// The file is `folder`/`baseName` and the container's extension. `sound` may be null: the
    /// file then has no sound track.
    [[nodiscard]] static Result<std::unique_ptr<VideoWriter>>
    open(const std::filesystem::path& folder, const std::string& baseName,
         const VideoFileSettings& settings, VideoSoundTrack* sound = nullptr);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    VideoWriter(VideoWriter&&) = delete;
    VideoWriter& operator=(VideoWriter&&) = delete;

    /// Adds the next picture, 32-bit BGRA rows at the file's size; picture d lasts from d / 30
    /// seconds for 1/30.
    [[nodiscard]] Done addFrame(const std::uint8_t* bgra, int stride);
    /// The next picture as the encoder takes it, to be filled in place and then added with
    /// `addPicture()`; its contents are undefined until filled.
    [[nodiscard]] Result<PicturePlanes> nextPicture();
    /// Adds the picture `nextPicture()` gave.
    [[nodiscard]] Done addPicture();
    /// Ends the file, syncs it and puts it in place; a file already there keeps its name and
    /// this one takes the first free " (2)", " (3)"… name.
    [[nodiscard]] Result<std::filesystem::path> finish();
    /// Stops and removes what was written.
    void cancel();

    /// The file's name; after `finish`, the name it was given.
    [[nodiscard]] const std::string& fileName() const;
    /// "video/mp4" or "video/webm".
    [[nodiscard]] const std::string& mimeType() const;
    /// FFmpeg's name of the picture encoder in use.
    [[nodiscard]] const std::string& videoEncoder() const;
    /// The sound codec the rule picked for this container ("aac", "opus", "vorbis"), or empty
    /// when this installation encodes none of them.
    [[nodiscard]] const std::string& soundCodec() const;
    [[nodiscard]] std::int64_t framesWritten() const;

private:
    struct Impl;
    explicit VideoWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave
