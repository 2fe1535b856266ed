#include "media/audiodecoder.h"
#include "media/soundfilewriter.h"
#include "mediaprobe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::runShell;

constexpr int kRate = 48000;

// Upward zero crossings per second over the middle half, away from the codec's edges.
double frequencyOf(const std::vector<float>& samples)
{
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = samples.size() / 4; i < samples.size() * 3 / 4; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            first = crossings++ == 0 ? i : first;
            last = i;
        }
    }
    return crossings > 1 ? (crossings - 1) * double{kRate} / static_cast<double>(last - first) : 0;
}

TEST(SoundFileWriting, EncodesEachCodecInItsContainerWithBothSidesInPlace)
{
    if (!testing::haveFfmpegTools()) {
        GTEST_SKIP() << "ffprobe is needed to read the files back";
    }
    const fs::path dir =
        fs::temp_directory_path() / ("tellwave-soundfile-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // A second of 440 Hz on the left and 660 Hz on the right.
    std::vector<float> left(kRate);
    std::vector<float> right(kRate);
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        left[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
        right[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 660 * t));
    }
    const struct {
        const char* container;
        std::vector<const char*> codecs;
        std::string chosen;
        std::string file;
    } cases[] = {
        {"mp4", {"aac"}, "aac", "sound.m4a"},
        {"webm", {"opus", "vorbis"}, "opus", "sound.webm"},
        {"ogg", {"vorbis"}, "vorbis", "sound.ogg"},
        {"mp4", {"none such", "aac"}, "aac", "second.m4a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!SoundFileWriter::available(c.container, c.codecs)) {
            continue; // this build of FFmpeg lacks it
        }
        const fs::path path = dir / c.file;
        auto created = SoundFileWriter::create(path, c.container, c.codecs, 160'000);
        ASSERT_TRUE(created) << created.error();
        SoundFileWriter writer = std::move(created).value();
        EXPECT_EQ(writer.codec(), c.chosen);
        // Blocks of sizes no codec frames by, the last one short.
        std::size_t at = 0;
        for (std::size_t size = 333; at < left.size(); size = size == 333 ? 4100 : 333) {
            const std::size_t n = std::min(size, left.size() - at);
            const std::array<const float*, 2> planes{left.data() + at, right.data() + at};
            ASSERT_TRUE(writer.write(planes, n));
            at += n;
        }
        const auto finished = writer.finish();
        ASSERT_TRUE(finished) << finished.error();

        EXPECT_EQ(runShell("ffprobe -v error -select_streams a:0 -show_entries "
                           "stream=codec_name,channels -of csv=p=0 " +
                           quoted(path))
                      .output,
                  c.chosen + ",2\n");
        EXPECT_EQ(testing::decodeProblems(path), "");
        const auto decoded = decodeAudio(path, kRate, 2);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_NEAR(decoded.value().duration(), 1.0, 0.025);
        EXPECT_NEAR(frequencyOf(decoded.value().channels[0]), 440, 3);
        EXPECT_NEAR(frequencyOf(decoded.value().channels[1]), 660, 3);
    }
    fs::remove_all(dir);
}

TEST(SoundFileWriting, NoCodecItKnowsGivesOneLine)
{
    const std::array<const char*, 1> codecs{"none such"};
    EXPECT_FALSE(SoundFileWriter::available("mp4", codecs));
    const fs::path path =
        fs::temp_directory_path() / ("tellwave-nocodec-" + std::to_string(getpid()) + ".m4a");
    const auto created = SoundFileWriter::create(path, "mp4", codecs, 192'000);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), "This build can’t encode none such.");
    fs::remove(path);
}

} // namespace
} // namespace tellwave
