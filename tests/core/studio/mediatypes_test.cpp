#include "studio/mediatypes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tellwave {
namespace {

constexpr EncoderSupport kEverything{true, true, true, true, true, true, true};

EncoderSupport without(EncoderSupport support, bool EncoderSupport::*missing)
{
    support.*missing = false;
    return support;
}

TEST(MediaTypeChoice, TakesTheFirstTypeOfEachListThatCanBeWritten)
{
    struct Case {
        const char* name;
        EncoderSupport support;
        std::optional<std::string> camera;
        std::optional<std::string> sound;
        std::optional<std::string> screen;
    };
    const EncoderSupport noH264 = without(kEverything, &EncoderSupport::h264);
    const EncoderSupport webmVp8Only{false, true, false, false, false, true, true};
    const Case cases[] = {
        {"everything", kEverything, "video/mp4;codecs=avc1.42E01F,mp4a.40.2",
         "audio/webm;codecs=opus", "video/mp4;codecs=avc3.42E01F,mp4a.40.2"},
        {"no H.264: WebM for the camera and for the screen", noH264, "video/webm;codecs=vp9,opus",
         "audio/webm;codecs=opus", "video/webm;codecs=vp9,opus"},
        {"no H.264 nor VP9", without(noH264, &EncoderSupport::vp9), "video/webm;codecs=vp8,opus",
         "audio/webm;codecs=opus", "video/webm;codecs=vp8,opus"},
        {"WebM with VP8 alone", webmVp8Only, "video/webm;codecs=vp8,opus", "audio/webm;codecs=opus",
         "video/webm;codecs=vp8,opus"},
        {"no Opus: sound goes to MP4", without(kEverything, &EncoderSupport::opus),
         "video/mp4;codecs=avc1.42E01F,mp4a.40.2", "audio/mp4;codecs=mp4a.40.2",
         "video/mp4;codecs=avc3.42E01F,mp4a.40.2"},
        // The screen's second type has no sound track, so it still records in MP4.
        {"no AAC", without(kEverything, &EncoderSupport::aac), "video/webm;codecs=vp9,opus",
         "audio/webm;codecs=opus", "video/mp4;codecs=avc3.42E01F"},
        {"no WebM and no AAC",
         without(without(kEverything, &EncoderSupport::webm), &EncoderSupport::aac), std::nullopt,
         std::nullopt, "video/mp4;codecs=avc3.42E01F"},
        {"nothing", EncoderSupport{}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseMediaType(MediaList::camera, c.support), c.camera);
        EXPECT_EQ(chooseMediaType(MediaList::soundOnly, c.support), c.sound);
        EXPECT_EQ(chooseMediaType(MediaList::screen, c.support), c.screen);
    }
}

TEST(MediaTypeChoice, ReadsTheFormatATypeNames)
{
    struct Case {
        const char* type;
        std::optional<MediaFormat> format;
    };
    const Case cases[] = {
        {"video/mp4;codecs=avc1.42E01F,mp4a.40.2", MediaFormat{"mp4", "h264", "aac"}},
        {"video/mp4;codecs=avc3.42E01F", MediaFormat{"mp4", "h264", ""}},
        {"video/mp4", MediaFormat{"mp4", "h264", "aac"}},
        {"video/webm", MediaFormat{"webm", "vp8", "opus"}},
        {"audio/webm", MediaFormat{"webm", "", "opus"}},
        {"audio/mp4;codecs=mp4a.40.2", MediaFormat{"mp4", "", "aac"}},
        {"video/webm;codecs=vp9,opus", MediaFormat{"webm", "vp9", "opus"}},
        {"video/ogg", std::nullopt},
        {"video/webm;codecs=av1", std::nullopt},
        {"audio/webm;codecs=vp9", std::nullopt},
        {"video/webm;codecs=opus", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(mediaFormatOf(c.type), c.format);
    }
}

TEST(MediaTypeChoice, NamesWhatWasWrittenWithItsProfile)
{
    EXPECT_EQ(writtenMediaType({"mp4", "h264", "aac"}, "42C028"),
              "video/mp4;codecs=avc1.42C028,mp4a.40.2");
    EXPECT_EQ(writtenMediaType({"mp4", "h264", ""}, "640028"), "video/mp4;codecs=avc1.640028");
    EXPECT_EQ(writtenMediaType({"mp4", "h264", "aac"}), "video/mp4;codecs=avc1,mp4a.40.2");
    EXPECT_EQ(writtenMediaType({"webm", "vp9", "opus"}), "video/webm;codecs=vp9,opus");
    EXPECT_EQ(writtenMediaType({"webm", "", "opus"}), "audio/webm;codecs=opus");
    EXPECT_EQ(writtenMediaType({"mp4", "", "aac"}), "audio/mp4;codecs=mp4a.40.2");
}

} // namespace
} // namespace tellwave
