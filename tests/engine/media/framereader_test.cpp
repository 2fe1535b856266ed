/*
 * Tests FrameReader, which opens a video with a list of times and returns from each next() the
 * frame in force at the following time in that list. Options passed to open choose fitting,
 * covering and the pixel layout. The suite's 8 s, 64x48 clip shows one solid colour per second.
 * Its centre pixel, compared by near with a margin of 40 per channel, therefore tells which second
 * a frame came from. Lossless clips in three pixel formats check colours more tightly, with planar
 * output converted by planesToBgra. Damaged copies check that reading gives what decodes and then
 * ends.
 */
#include "media/framereader.h"
#include "mediaprobe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::runShell;

// Each second of the picture has its own colour: second n has red when bit 0 of n is set, green
// for bit 1 and blue for bit 2 (black, red, green, yellow, blue, magenta, cyan, white).
using Colour = std::array<int, 3>;
// For example, second 6 is binary 110, which sets green and blue and gives cyan {0, 255, 255}.
Colour colourOfSecond(int n)
{
    return {(n & 1) != 0 ? 255 : 0, (n & 2) != 0 ? 255 : 0, (n & 4) != 0 ? 255 : 0};
}

Colour centreOf(const VideoFrame& frame)
{
    // Rows are stride bytes apart, which may be more than width*4; each pixel takes 4 bytes.
    const std::uint8_t* pixel = frame.data() +
                                static_cast<std::ptrdiff_t>(frame.height / 2) * frame.stride +
                                static_cast<std::ptrdiff_t>(frame.width / 2) * 4;
    // Bytes are stored blue, green, red, so they are reversed to give red, green, blue.
    return {pixel[2], pixel[1], pixel[0]};
}

// A 4:2:0 picture converted the way export converts the areas it draws over.
VideoFrame asBgra(const VideoFrame& planar)
{
    // Packed rows: stride is exactly width*4, with no padding.
    const int stride = planar.width * 4;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(planar.height));
    // A failed conversion is recorded as a test failure, but the frame is still returned.
    EXPECT_TRUE(planesToBgra(planar.planes(), bytes->data(), stride));
    // The new frame shares its pixels through the shared_ptr and keeps the source frame's time.
    return VideoFrame{bytes, planar.width, planar.height, stride, planar.time};
}

bool near(const Colour& a, const Colour& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The margin of 40 per channel allows for the lossy encoding of the main clip.
        if (std::abs(a[i] - b[i]) > 40) {
            return false;
        }
    }
    return true;
}

class ReadFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("tellwave-frames-" + std::to_string(getpid()));
        fs::create_directories(s_dir);
        if (!testing::haveFfmpegTools()) {
            return;
        }
        // geq sets each channel to 255 times one bit of the whole second T, matching
        // colourOfSecond. -g 30 puts a keyframe at each second at 30 fps. +faststart moves the
        // index to the front, which the damage test relies on. sound.m4a is a file with no video
        // track.
        s_ready = runShell("ffmpeg -nostdin -v error -f lavfi -i \"color=black:s=64x48:r=30:d=8,"
                           "format=gbrp,geq=r='255*mod(floor(T),2)':g='255*mod(floor(T/2),2)':"
                           "b='255*mod(floor(T/4),2)'\" -c:v libx264 -g 30 -pix_fmt yuv420p "
                           "-movflags +faststart " +
                           quoted(s_dir / "colours.mp4"))
                          .status == 0 &&
                  runShell("ffmpeg -nostdin -v error -f lavfi -i sine=duration=1 -c:a aac " +
                           quoted(s_dir / "sound.m4a"))
                          .status == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    void SetUp() override
    {
        if (!s_ready) {
            GTEST_SKIP() << "ffmpeg is needed to make the test files";
        }
    }

    static inline fs::path s_dir;
    static inline bool s_ready = false;
};

TEST_F(ReadFrames, GivesThePictureInForceAtEachTimeAndSeeksOnlyFarAhead)
{
    // Frame boundaries, a repeat, a second-long hop decoded through, and a cut's leap.
    const struct {
        double t;
        int second;
    } cases[] = {{0, 0}, {0.99, 0}, {1.0, 1}, {1.0, 1}, {2.5, 2}, {7.6, 7}, {7.7, 7}};
    std::vector<double> times;
    for (const auto& c : cases) {
        times.push_back(c.t);
    }
    // The reader takes the whole list up front, and each next() answers the following time in it.
    auto reader = FrameReader::open(s_dir / "colours.mp4", times);
    ASSERT_TRUE(reader);
    for (const auto& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        const auto frame = reader->next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 64);
        EXPECT_EQ(frame->height, 48);
        // At 0.99 s the picture is still second 0's: a frame is the one showing at t, not the
        // nearest one.
        EXPECT_TRUE(near(centreOf(*frame), colourOfSecond(c.second)));
        // The frame's own time is never after t, allowing 1 ms.
        EXPECT_LE(frame->time, c.t + 1e-3);
    }
    // Of the seven steps, only the leap from 2.5 to 7.6 s seeks; the others, including the 1.5 s
    // from 1.0 to 2.5, decode forward.
    EXPECT_EQ(reader->seeks(), 1);
    EXPECT_FALSE(reader->next()) << "the list is used up";
}

TEST_F(ReadFrames, EndsOfTheFileAndOfTheList)
{
    // The last picture holds to the file's end; well past it there is none, and the list goes on.
    auto reader = FrameReader::open(s_dir / "colours.mp4", {7.99, 8.2, 30, 31});
    ASSERT_TRUE(reader);
    const auto last = reader->next();
    ASSERT_TRUE(last);
    EXPECT_TRUE(near(centreOf(*last), colourOfSecond(7)));
    // 8.2 s is just past the 8 s end and still gives the last picture.
    EXPECT_TRUE(reader->next()) << "just past the end";
    // No frame exists at 30 s, yet 31 remains: a time without a frame uses up its place in the
    // list without ending it.
    EXPECT_FALSE(reader->next());
    EXPECT_EQ(reader->remaining(), 1U);
    EXPECT_FALSE(reader->next());
    EXPECT_EQ(reader->remaining(), 0U);

    // Opening is refused for an empty list, a file without video and a missing file.
    EXPECT_FALSE(FrameReader::open(s_dir / "colours.mp4", {})) << "no times";
    EXPECT_FALSE(FrameReader::open(s_dir / "sound.m4a", {0})) << "no video track";
    EXPECT_FALSE(FrameReader::open(s_dir / "nothing-here.mp4", {0})) << "no file";
}

TEST_F(ReadFrames, ScalesToFitAndReusesThreeBuffers)
{
    std::vector<double> times;
    for (int d = 0; d < 90; ++d) {
        times.push_back(d / 30.0);
    }
    // Fitting 64x48 into a 32x32 box gives 32x24: the width limits, and halving it halves the
    // height too.
    auto reader = FrameReader::open(s_dir / "colours.mp4", times, 32, 32);
    ASSERT_TRUE(reader);
    std::set<const std::uint8_t*> buffers;
    for (int d = 0; d < 90; ++d) {
        const auto frame = reader->next();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->width, 32);
        ASSERT_EQ(frame->height, 24);
        EXPECT_EQ(frame->stride % 4, 0);
        // No frame is kept between calls, so the reader may reuse buffers; over 90 frames it must
        // show no more distinct addresses than kPoolSize.
        buffers.insert(frame->data());
    }
    EXPECT_LE(buffers.size(), static_cast<std::size_t>(FrameReader::kPoolSize));

    // Covering a box, for a picture cropped to fill a frame: never smaller than the box.
    const struct {
        int boxWidth;
        int boxHeight;
        int width;
        int height;
    } covers[] = {{32, 32, 43, 32}, {16, 40, 53, 40}, {64, 48, 64, 48}, {128, 48, 128, 96}};
    // Cover scales until both sides reach the box and rounds to the nearest pixel. For a 16x40 box
    // the height decides (40/48), giving 64*40/48 = 53.3, so 53x40. For 32x32 it gives 43x32, and
    // for 128x48 the width decides and doubles the frame to 128x96.
    for (const auto& c : covers) {
        // Both pixel layouts must give the same covering size.
        for (const FramePixels pixels : {FramePixels::Bgra, FramePixels::Yuv420}) {
            auto covering = FrameReader::open(s_dir / "colours.mp4", {0.5}, c.boxWidth, c.boxHeight,
                                              pixels, FrameFit::Cover);
            ASSERT_TRUE(covering);
            const auto frame = covering->next();
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->width, c.width) << c.boxWidth << "x" << c.boxHeight;
            EXPECT_EQ(frame->height, c.height) << c.boxWidth << "x" << c.boxHeight;
        }
    }

    // Frames held downstream are never written over.
    auto held = FrameReader::open(s_dir / "colours.mp4", {0.5, 1.5, 2.5, 3.5, 4.5});
    // All five frames stay held in kept, and each must still show its own second's colour
    // afterwards. So the reader must not write into a buffer that a held frame still uses.
    ASSERT_TRUE(held);
    std::vector<VideoFrame> kept;
    for (int i = 0; i < 5; ++i) {
        kept.push_back(*held->next());
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(near(centreOf(kept[static_cast<std::size_t>(i)]), colourOfSecond(i)));
    }
}

TEST_F(ReadFrames, ColoursAreTrueWhateverThePixelFormatAndSize)
{
    // 4:2:0 at limited and full range take a faster road than other formats; each must give the
    // colours back, at the file's size and scaled. Lossless files, so only conversion counts.
    // Export reads 4:2:0 planes (limited range, as the encoders take them) by the same roads.
    const struct {
        const char* format;
        int fitWidth;
        int fitHeight;
        FramePixels pixels;
    } cases[] = {{"yuv420p", 0, 0, FramePixels::Bgra},    {"yuv420p", 32, 32, FramePixels::Bgra},
                 {"yuvj420p", 0, 0, FramePixels::Bgra},   {"yuvj420p", 40, 40, FramePixels::Bgra},
                 {"yuv444p", 0, 0, FramePixels::Bgra},    {"yuv444p", 32, 32, FramePixels::Bgra},
                 {"yuv420p", 0, 0, FramePixels::Yuv420},  {"yuv420p", 32, 32, FramePixels::Yuv420},
                 {"yuvj420p", 0, 0, FramePixels::Yuv420}, {"yuv444p", 40, 40, FramePixels::Yuv420}};
    for (const auto& c : cases) {
        const fs::path file = s_dir / (std::string("lossless-") + c.format + ".mp4");
        // Each lossless clip is made the first time its format appears and reused by later cases.
        // -qp 0 makes libx264 lossless, and r=2 gives two frames a second.
        if (!fs::exists(file)) {
            ASSERT_EQ(runShell("ffmpeg -nostdin -v error -f lavfi -i \"color=black:s=64x48:r=2:d=8,"
                               "format=gbrp,geq=r='255*mod(floor(T),2)':g='255*mod(floor(T/2),2)':"
                               "b='255*mod(floor(T/4),2)'\" -c:v libx264 -qp 0 -pix_fmt " +
                               std::string(c.format) + " " + quoted(file))
                          .status,
                      0);
        }
        SCOPED_TRACE(std::string(c.format) + " fit " + std::to_string(c.fitWidth) +
                     (c.pixels == FramePixels::Yuv420 ? " as 4:2:0" : " as BGRA"));
        std::vector<double> times;
        for (int second = 0; second < 8; ++second) {
            // Mid-second times, away from the changes of colour.
            times.push_back(second + 0.5);
        }
        auto reader = FrameReader::open(file, times, c.fitWidth, c.fitHeight, c.pixels);
        ASSERT_TRUE(reader);
        for (int second = 0; second < 8; ++second) {
            auto frame = reader->next();
            ASSERT_TRUE(frame);
            // planar is set exactly when Yuv420 was asked for.
            EXPECT_EQ(frame->planar, c.pixels == FramePixels::Yuv420);
            if (frame->planar) {
                // Planar frames are converted to BGRA by planesToBgra, the conversion export uses,
                // before their centre is read.
                frame = asBgra(*frame);
            }
            const Colour got = centreOf(*frame);
            const Colour want = colourOfSecond(second);
            for (std::size_t i = 0; i < got.size(); ++i) {
                // A margin of 6 per channel, far tighter than near's 40, since only the conversion
                // can add error.
                EXPECT_NEAR(got[i], want[i], 6) << "second " << second << ", channel " << i;
            }
            // Byte 3 of the first pixel is its alpha, which must be fully opaque.
            EXPECT_EQ(frame->data()[3], 255) << "opaque";
        }
    }
}

TEST_F(ReadFrames, DamagedFilesReadWhatDecodesAndEnd)
{
    std::ifstream in(s_dir / "colours.mp4", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string flipped = bytes;
    // The fixed seed makes the same bytes flip on every run.
    std::mt19937 random(7);
    // Past the index at the front, so the damage lands in the pictures.
    std::uniform_int_distribution<std::size_t> at(bytes.size() / 2, bytes.size() - 1);
    for (int i = 0; i < 200; ++i) {
        // Each hit flips one bit, cycling through bits 0 to 7; a byte hit twice may have its flips
        // combine or cancel.
        flipped[at(random)] ^= static_cast<char>(1 << (i % 8));
    }
    // The cut one keeps its first seconds whole; of the flipped one, anything may decode.
    const struct {
        const char* name;
        std::string bytes;
        bool somePictures;
    } damaged[] = {{"cut.mp4", bytes.substr(0, bytes.size() * 3 / 4), true},
                   {"flipped.mp4", flipped, false}};
    std::vector<double> times;
    // Every 7th frame at 30 fps from 0 to 238/30 s: 35 times in all.
    for (int d = 0; d < 240; d += 7) {
        times.push_back(d / 30.0);
    }
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        std::ofstream(s_dir / file.name, std::ios::binary) << file.bytes;
        auto reader = FrameReader::open(s_dir / file.name, times);
        if (!reader) {
            continue; // nothing readable is an answer too
        }
        int given = 0;
        // Exactly one next() per listed time, so the list is used up whether or not frames come
        // back.
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (const auto frame = reader->next()) {
                EXPECT_EQ(frame->width, 64);
                ++given;
            }
        }
        if (file.somePictures) {
            EXPECT_GT(given, 0);
        }
        // With every time asked, next gives nothing more.
        EXPECT_FALSE(reader->next());
    }
}

} // namespace
} // namespace tellwave
