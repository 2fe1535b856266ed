#include "studio/mediatypes.h"

#include <array>
#include <span>

namespace tellwave {

namespace {

constexpr std::array kCameraTypes = {
    std::string_view("video/mp4;codecs=avc1.42E01F,mp4a.40.2"),
    std::string_view("video/mp4;codecs=avc1,mp4a"),
    std::string_view("video/mp4"),
    std::string_view("video/webm;codecs=vp9,opus"),
    std::string_view("video/webm;codecs=vp8,opus"),
    std::string_view("video/webm"),
};

constexpr std::array kSoundTypes = {
    std::string_view("audio/webm;codecs=opus"),
    std::string_view("audio/webm"),
    std::string_view("audio/mp4;codecs=mp4a.40.2"),
    std::string_view("audio/mp4"),
};

constexpr std::array kScreenFirstTypes = {
    std::string_view("video/mp4;codecs=avc3.42E01F,mp4a.40.2"),
    std::string_view("video/mp4;codecs=avc3.42E01F"),
};

bool supported(const MediaFormat& format, const EncoderSupport& support)
{
    const bool container = format.container == "mp4" ? support.mp4 : support.webm;
    const bool video = format.video.empty() || (format.video == "h264" && support.h264) ||
                       (format.video == "vp9" && support.vp9) ||
                       (format.video == "vp8" && support.vp8);
    const bool audio = format.audio.empty() || (format.audio == "aac" && support.aac) ||
                       (format.audio == "opus" && support.opus);
    return container && video && audio;
}

std::optional<std::string> firstSupported(std::span<const std::string_view> types,
                                          const EncoderSupport& support)
{
    for (const std::string_view type : types) {
        if (const auto format = mediaFormatOf(type); format && supported(*format, support)) {
            return std::string(type);
        }
    }
    return std::nullopt;
}

std::string_view codecsOf(std::string_view type)
{
    constexpr std::string_view key = ";codecs=";
    const auto at = type.find(key);
    return at == std::string_view::npos ? std::string_view() : type.substr(at + key.size());
}

} // namespace

std::optional<std::string> chooseMediaType(MediaList list, const EncoderSupport& support)
{
    switch (list) {
    case MediaList::camera:
        return firstSupported(kCameraTypes, support);
    case MediaList::soundOnly:
        return firstSupported(kSoundTypes, support);
    case MediaList::screen:
        if (auto type = firstSupported(kScreenFirstTypes, support)) {
            return type;
        }
        return firstSupported(kCameraTypes, support);
    }
    return std::nullopt;
}

std::optional<MediaFormat> mediaFormatOf(std::string_view type)
{
    const std::string_view base = type.substr(0, type.find(';'));
    MediaFormat format;
    bool video = false;
    if (base == "video/mp4" || base == "audio/mp4") {
        format.container = "mp4";
    } else if (base == "video/webm" || base == "audio/webm") {
        format.container = "webm";
    } else {
        return std::nullopt;
    }
    video = base.starts_with("video/");
    std::string_view codecs = codecsOf(type);
    if (codecs.empty()) {
        format.video = !video ? "" : format.container == "mp4" ? "h264" : "vp8";
        format.audio = format.container == "mp4" ? "aac" : "opus";
        return format;
    }
    while (!codecs.empty()) {
        const auto comma = codecs.find(',');
        const std::string_view codec = codecs.substr(0, comma);
        codecs = comma == std::string_view::npos ? std::string_view() : codecs.substr(comma + 1);
        if (codec.starts_with("avc1") || codec.starts_with("avc3")) {
            format.video = "h264";
        } else if (codec == "vp9" || codec == "vp8") {
            format.video = std::string(codec);
        } else if (codec.starts_with("mp4a")) {
            format.audio = "aac";
        } else if (codec == "opus") {
            format.audio = "opus";
        } else {
            return std::nullopt;
        }
    }
    if (video != !format.video.empty()) {
        return std::nullopt;
    }
    return format;
}

std::string writtenMediaType(const MediaFormat& format, std::string_view h264Profile)
{
    std::string type = format.video.empty() ? "audio/" : "video/";
    type += format.container;
    std::string codecs;
    const auto add = [&codecs](std::string_view codec) {
        codecs += codecs.empty() ? "" : ",";
        codecs += codec;
    };
    if (format.video == "h264") {
        add(h264Profile.empty() ? std::string("avc1") : "avc1." + std::string(h264Profile));
    } else if (!format.video.empty()) {
        add(format.video);
    }
    if (format.audio == "aac") {
        add("mp4a.40.2");
    } else if (!format.audio.empty()) {
        add(format.audio);
    }
    return codecs.empty() ? type : type + ";codecs=" + codecs;
}

} // namespace tellwave
