#include "listeningsound.h"
#include "media/videowriter.h"
#include "mediaprobe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::runShell;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

std::string probe(const fs::path& file, const std::string& entries)
{
    return runShell("ffprobe -v error -select_streams v:0 -show_entries " + entries +
                    " -of csv=p=0 " + quoted(file))
        .output;
}

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

using testing::ListeningSound;

class WriteVideo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::haveFfmpegTools()) {
            GTEST_SKIP() << "ffprobe is needed to read the files back";
        }
        m_dir = fs::temp_directory_path() / ("tellwave-writer-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static VideoFileSettings settings(std::vector<std::string> encoders = defaultVideoEncoders())
    {
        VideoFileSettings s;
        s.width = kWidth;
        s.height = kHeight;
        s.bitRate = 400'000;
        s.videoEncoders = std::move(encoders);
        return s;
    }
    // Frames whose grey level rises, so an encoder has something to do.
    static void addFrames(VideoWriter& writer, int count)
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth * kHeight * 4));
        for (int d = 0; d < count; ++d) {
            std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(d * 2));
            ASSERT_TRUE(writer.addFrame(bytes.data(), kWidth * 4));
        }
    }

    fs::path m_dir;
};

TEST_F(WriteVideo, H264InMp4WithItsIndexFirstAndAKeyFrameEveryTwoSeconds)
{
    ListeningSound sound;
    auto opened = VideoWriter::open(m_dir, "My talk", settings(), &sound);
    ASSERT_TRUE(opened) << opened.error();
    VideoWriter& writer = *opened.value();
    if (writer.videoEncoder() != "libx264") {
        GTEST_SKIP() << "this FFmpeg has no libx264";
    }
    EXPECT_EQ(writer.fileName(), "My talk.mp4");
    EXPECT_EQ(writer.mimeType(), "video/mp4");
    EXPECT_EQ(writer.soundCodec(), "aac");
    addFrames(writer, 150);
    const auto file = writer.finish();
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file.value(), m_dir / "My talk.mp4");
    EXPECT_EQ(filesIn(m_dir), std::vector<std::string>{"My talk.mp4"}) << "no temporary left";

    EXPECT_EQ(probe(file.value(), "stream=codec_name,width,height,r_frame_rate"),
              "h264,64,48,30/1\n");
    EXPECT_EQ(testing::pictureCount(file.value()), 150);
    const auto seconds = testing::streamSeconds(file.value(), "v:0");
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 5.0, 1.0 / 30);
    const std::string keys = runShell("ffprobe -v error -select_streams v:0 -skip_frame nokey "
                                      "-show_entries frame=pts_time -of csv=p=0 " +
                                      quoted(file.value()))
                                 .output;
    double previous = 0;
    for (std::size_t at = 0; at < keys.size();) {
        const std::size_t end = keys.find('\n', at);
        double t = 0;
        if (std::sscanf(keys.substr(at, end - at).c_str(), "%lf", &t) == 1) {
            EXPECT_LE(t - previous, 2.0 + 1e-6);
            previous = t;
        }
        at = end == std::string::npos ? keys.size() : end + 1;
    }
    EXPECT_GT(previous, 3.9) << keys;

    std::ifstream in(file.value(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));

    // The sound side is asked in the rule's order, interleaved with the pictures, then ended.
    ASSERT_FALSE(sound.names.empty());
    EXPECT_EQ(sound.names.front(), "aac");
    EXPECT_EQ(sound.rate, 160'000);
    EXPECT_TRUE(sound.ordered);
    EXPECT_NEAR(sound.last, 149.0 / 30, 1e-9);
    EXPECT_TRUE(sound.finished);
}

TEST_F(WriteVideo, FallsBackToWebmAndSaysWhenNothingEncodes)
{
    const struct {
        std::vector<std::string> encoders;
        const char* container; ///< nullptr: the open fails
        const char* codec;
    } cases[] = {
        {{"no-such-encoder", "libvpx-vp9"}, "webm", "vp9"},
        {{"libvpx"}, "webm", "vp8"},
        {{"no-such-encoder"}, nullptr, nullptr},
        {{}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoders.empty() ? std::string("none") : c.encoders.back());
        auto opened = VideoWriter::open(m_dir, "clip", settings(c.encoders));
        if (c.container == nullptr) {
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error(), "This computer can’t make video files.");
            EXPECT_TRUE(filesIn(m_dir).empty());
            continue;
        }
        ASSERT_TRUE(opened) << opened.error();
        VideoWriter& writer = *opened.value();
        EXPECT_EQ(writer.fileName(), std::string("clip.") + c.container);
        EXPECT_EQ(writer.mimeType(), std::string("video/") + c.container);
        EXPECT_EQ(writer.soundCodec(), "opus");
        addFrames(writer, 10);
        const auto file = writer.finish();
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ(probe(file.value(), "stream=codec_name"), std::string(c.codec) + "\n");
        EXPECT_EQ(testing::pictureCount(file.value()), 10);
        fs::remove(file.value());
    }
}

TEST_F(WriteVideo, CancelledOrDroppedLeavesNothing)
{
    fs::path keep = m_dir / "clip.mp4";
    std::ofstream(keep) << "an older export";
    for (const bool cancel : {true, false}) {
        auto opened = VideoWriter::open(m_dir, "clip", settings());
        ASSERT_TRUE(opened) << opened.error();
        addFrames(*opened.value(), 20);
        EXPECT_EQ(filesIn(m_dir).size(), 2U) << "the temporary file beside it";
        if (cancel) {
            opened.value()->cancel();
            EXPECT_FALSE(opened.value()->finish());
        }
        {
            auto dropped = std::move(opened).value();
        }
        EXPECT_EQ(filesIn(m_dir), std::vector<std::string>{"clip.mp4"});
        std::ifstream in(keep);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "an older export");
    }
}

TEST_F(WriteVideo, AFileOfTheSameNameIsKept)
{
    std::ofstream(m_dir / "clip.mp4") << "an older export";
    std::ofstream(m_dir / "clip (2).mp4") << "another";
    auto opened = VideoWriter::open(m_dir, "clip", settings());
    ASSERT_TRUE(opened) << opened.error();
    addFrames(*opened.value(), 5);
    const auto file = opened.value()->finish();
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file.value(), m_dir / "clip (3).mp4");
    EXPECT_EQ(opened.value()->fileName(), "clip (3).mp4");
    EXPECT_EQ(fs::file_size(m_dir / "clip.mp4"), 15U);
    EXPECT_EQ(filesIn(m_dir).size(), 3U);
}

} // namespace
} // namespace tellwave
