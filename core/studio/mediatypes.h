#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

/// Which preference list a recording chooses its media type from.
enum class MediaList { camera, soundOnly, screen };

/// What this build can write: the containers and encoders it carries.
struct EncoderSupport {
    bool mp4 = false;
    bool webm = false;
    bool h264 = false;
    bool aac = false;
    bool vp9 = false;
    bool vp8 = false;
    bool opus = false;
};

/// How a media type is written: the container and the codec of each track ("" for none).
struct MediaFormat {
    std::string container; ///< "mp4" or "webm"
    std::string video;     ///< "h264", "vp9", "vp8" or ""
    std::string audio;     ///< "aac", "opus" or ""

    bool operator==(const MediaFormat&) const = default;
};

/// The first type of the list that `support` can write, or nothing.
[[nodiscard]] std::optional<std::string> chooseMediaType(MediaList list,
                                                         const EncoderSupport& support);

/// The format a type of the lists names; a type without codecs takes the container's usual
/// ones.
[[nodiscard]] std::optional<MediaFormat> mediaFormatOf(std::string_view type);

/// The type naming what was written. `h264Profile` is the six hex digits of the stream's
/// profile, constraints and level ("42C028"), when the format holds H.264.
[[nodiscard]] std::string writtenMediaType(const MediaFormat& format,
                                           std::string_view h264Profile = {});

} // namespace tellwave
