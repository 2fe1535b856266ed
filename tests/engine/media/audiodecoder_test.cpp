/*
 * Tests decodeAudio, decodeAudioBlocks and alignFilesBySound on files that ffmpeg generates into a
 * temporary directory named for the process. The fixture makes a 3 s stereo 440 Hz AAC tone and a
 * soundless video once per suite. If ffmpeg is missing or either command fails, SetUp skips every
 * test. Tests add their own files to the same directory, such as a mono WAV, a truncated WAV, an
 * ADTS stream with overwritten bytes and Opus files with shifted timestamps. They check the rate,
 * channel count and duration of the result, and its pitch through frequencyOf.
 */
#include "media/audiodecoder.h"
#include "media/filealignment.h"
#include "mediaprobe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::runShell;

class DecodeAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps runs of the suite in different processes from sharing one
        // directory, which TearDownTestSuite deletes whole.
        s_dir = fs::temp_directory_path() / ("tellwave-decode-" + std::to_string(getpid()));
        fs::create_directories(s_dir);
        // Without ffmpeg, s_ready stays false, and SetUp skips each test rather than letting it
        // fail.
        if (!testing::haveFfmpegTools()) {
            return;
        }
        // 3 s of 440 Hz in stereo AAC at 44.1 kHz, and a picture without sound.
        s_ready =
            runShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:sample_rate=44100:"
                     "duration=3 -ac 2 -c:a aac " +
                     quoted(s_dir / "sine.m4a"))
                    .status == 0 &&
            runShell("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=5:duration=1 "
                     "-c:v libx264 " +
                     quoted(s_dir / "silent.mp4"))
                    .status == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    void SetUp() override
    {
        if (!s_ready) {
            GTEST_SKIP() << "ffmpeg is needed to make the test files";
        }
    }

    // Upward zero crossings per second over the middle, away from the codec's edges.
    static double frequencyOf(const std::vector<float>& samples, int rate)
    {
        std::size_t first = 0;
        std::size_t last = 0;
        int crossings = 0;
        // Scans only the middle half, from size/4 to 3*size/4, away from the edges where the codec
        // may distort the tone.
        for (std::size_t i = samples.size() / 4; i < samples.size() * 3 / 4; ++i) {
            if (samples[i - 1] < 0 && samples[i] >= 0) {
                // crossings++ == 0 holds only on the first crossing, so first keeps that index
                // while last moves to each later one.
                first = crossings++ == 0 ? i : first;
                last = i;
            }
        }
        // The result is the whole cycles between the first and last crossings divided by the time
        // they span. For example, 30 crossings from index 1000 to 2000 at 16000 Hz give 29 * 16000
        // / 1000 = 464 Hz. With fewer than two crossings there is no cycle to measure, and the
        // result is 0.
        return crossings > 1
                   ? (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first)
                   : 0;
    }

    // Shared by every test of the suite and set once in SetUpTestSuite.
    static inline fs::path s_dir;
    static inline bool s_ready = false;
};

TEST_F(DecodeAudio, ConvertsToTheWantedRateAndChannels)
{
    // The cases cover a downmix of the stereo source to mono, stereo at a new rate, and an upmix
    // to three channels.
    const struct {
        int rate;
        int channels;
    } cases[] = {{16000, 1}, {48000, 2}, {22050, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels));
        const auto decoded = decodeAudio(s_dir / "sine.m4a", c.rate, c.channels);
        ASSERT_TRUE(decoded) << decoded.error();
        const DecodedAudio& audio = decoded.value();
        EXPECT_EQ(audio.sampleRate, c.rate);
        ASSERT_EQ(audio.channels.size(), static_cast<std::size_t>(c.channels));
        // The 0.03 s margin allows for samples the codec adds or drops at the file's edges.
        EXPECT_NEAR(audio.duration(), 3.0, 0.03);
        // Pitch is checked on the first channel only, to within 2 Hz of 440.
        EXPECT_NEAR(frequencyOf(audio.channels[0], c.rate), 440, 2);
        // Every channel must hold exactly frames() samples, so no plane is shorter than the
        // others.
        for (const auto& channel : audio.channels) {
            EXPECT_EQ(channel.size(), audio.frames());
        }
    }
}

TEST_F(DecodeAudio, StreamsInBlocksWithTheSameSamples)
{
    const auto whole = decodeAudio(s_dir / "sine.m4a", 16000, 1);
    ASSERT_TRUE(whole);
    std::vector<float> streamed;
    std::size_t largest = 0;
    // The callback gets one pointer per channel plane and a frame count n, which must never exceed
    // the block size of 1000. Returning true asks for the next block.
    const auto frames =
        decodeAudioBlocks(s_dir / "sine.m4a", 16000, 1, 1000,
                          [&](std::span<const float* const> planes, std::size_t n) {
                              largest = std::max(largest, n);
                              streamed.insert(streamed.end(), planes[0], planes[0] + n);
                              return true;
                          });
    ASSERT_TRUE(frames) << frames.error();
    // The returned value is the total number of frames delivered, which must equal what the
    // callback collected.
    EXPECT_EQ(frames.value(), static_cast<std::int64_t>(streamed.size()));
    EXPECT_LE(largest, 1000U);
    // Decoding in blocks must give, sample for sample, what a whole decode at the same rate and
    // channel count gives.
    EXPECT_EQ(streamed, whole.value().channels[0]);

    // Stopping early reads no further.
    int blocks = 0;
    const auto stopped =
        decodeAudioBlocks(s_dir / "sine.m4a", 16000, 1, 1000,
                          [&](std::span<const float* const>, std::size_t) { return ++blocks < 3; });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped.value(), 3000);
}

// A mono source asked for as stereo is copied unchanged into both channels, so each equals the
// one-channel decode exactly.
TEST_F(DecodeAudio, MonoIsHeardAtFullLevelOnEverySide)
{
    const fs::path mono = s_dir / "mono.wav";
    ASSERT_EQ(runShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:sample_rate=48000:"
                       "duration=1 -c:a pcm_f32le " +
                       quoted(mono))
                  .status,
              0);
    const auto one = decodeAudio(mono, 48000, 1);
    const auto two = decodeAudio(mono, 48000, 2);
    ASSERT_TRUE(one && two);
    ASSERT_EQ(two.value().channels.size(), 2U);
    EXPECT_EQ(two.value().channels[0], one.value().channels[0]);
    EXPECT_EQ(two.value().channels[1], one.value().channels[0]);
}

TEST_F(DecodeAudio, UnreadableFilesGiveOneLine)
{
    // A text file that no media demuxer can read.
    std::ofstream(s_dir / "notes.txt") << "not a recording\n";
    const struct {
        fs::path file;
        std::string says;
    } cases[] = {
        {s_dir / "missing.m4a", "Couldn’t read the sound of"},
        {s_dir / "notes.txt", "Couldn’t read the sound of"},
        {s_dir / "silent.mp4", "has no sound"},
    };
    // Each error must contain its phrase and must fit on one line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const auto decoded = decodeAudio(c.file, 16000, 1);
        ASSERT_FALSE(decoded);
        EXPECT_NE(decoded.error().find(c.says), std::string::npos) << decoded.error();
        EXPECT_EQ(decoded.error().find('\n'), std::string::npos);
    }
    // A zero rate or a zero channel count is refused, even for a good file.
    EXPECT_FALSE(decodeAudio(s_dir / "sine.m4a", 0, 1));
    EXPECT_FALSE(decodeAudio(s_dir / "sine.m4a", 16000, 0));
}

TEST_F(DecodeAudio, TruncatedAndDamagedFilesGiveWhatDecodes)
{
    // A WAV cut in half, and an ADTS stream with bytes flipped in its middle.
    ASSERT_EQ(runShell("ffmpeg -nostdin -v error -i " + quoted(s_dir / "sine.m4a") +
                       " -c:a pcm_s16le " + quoted(s_dir / "sine.wav") + " -c:a copy " +
                       quoted(s_dir / "sine.aac"))
                  .status,
              0);
    // The WAV holds 16-bit PCM of the 3 s tone, so cutting it at half its size leaves about 1.5 s
    // while its header still states the full length.
    const auto wavSize = fs::file_size(s_dir / "sine.wav");
    fs::copy_file(s_dir / "sine.wav", s_dir / "half.wav");
    fs::resize_file(s_dir / "half.wav", wavSize / 2);
    fs::copy_file(s_dir / "sine.aac", s_dir / "flipped.aac");
    {
        std::fstream file(s_dir / "flipped.aac", std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::streamoff>(fs::file_size(s_dir / "flipped.aac"));
        // Writes 0xA5 every 97 bytes from a third to half of the way into the stream, leaving its
        // start and end whole.
        for (std::streamoff at = size / 3; at < size / 2; at += 97) {
            file.seekp(at);
            file.put(static_cast<char>(0xA5));
        }
    }
    const auto half = decodeAudio(s_dir / "half.wav", 16000, 1);
    ASSERT_TRUE(half) << half.error();
    // Half the bytes give about 1.5 s, so everything up to the cut decodes.
    EXPECT_NEAR(half.value().duration(), 1.5, 0.05);
    const auto flipped = decodeAudio(s_dir / "flipped.aac", 16000, 1);
    ASSERT_TRUE(flipped) << flipped.error();
    // Only bounds are checked: more than 1 s must decode, and the damage must not stretch the
    // result well past the 3 s of the source.
    EXPECT_GT(flipped.value().duration(), 1.0);
    EXPECT_LT(flipped.value().duration(), 3.5);
}

TEST_F(DecodeAudio, AGapInTheTrackIsSilenceInItsPlace)
{
    // Two seconds of tone whose second half is stamped two seconds later.
    ASSERT_EQ(runShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:sample_rate=48000:"
                       "duration=2 -af \"asetpts='if(gte(T,1),PTS+2/TB,PTS)'\" -c:a libopus " +
                       quoted(s_dir / "gap.mka"))
                  .status,
              0);
    const auto decoded = decodeAudio(s_dir / "gap.mka", 16000, 1);
    ASSERT_TRUE(decoded) << decoded.error();
    const auto& samples = decoded.value().channels[0];
    // 1 s of tone, a 2 s gap and 1 s of tone make 4 s.
    EXPECT_NEAR(decoded.value().duration(), 4.0, 0.05);
    // Returns the peak absolute sample between two times given in seconds, stopping at the
    // buffer's end; at 16 kHz, 0.2 s is index 3200.
    const auto loudest = [&](double from, double to) {
        float peak = 0;
        for (auto i = static_cast<std::size_t>(from * 16000);
             i < static_cast<std::size_t>(to * 16000) && i < samples.size(); ++i) {
            peak = std::max(peak, std::fabs(samples[i]));
        }
        return peak;
    };
    EXPECT_GT(loudest(0.2, 0.9), 0.1);
    // The gap must be exactly zero, not merely quiet.
    EXPECT_EQ(loudest(1.2, 2.9), 0.0F);
    EXPECT_GT(loudest(3.2, 3.9), 0.1);
    // The pitch is measured over 3.125 s to 3.875 s, 2000 samples in from each end of the last
    // second of tone, so the point where the tone resumes is left out.
    EXPECT_NEAR(
        frequencyOf({samples.begin() + 3 * 16000 + 2000, samples.begin() + 4 * 16000 - 2000},
                    16000),
        440, 2);
}

TEST_F(DecodeAudio, AWildTimestampIsNoHourOfSilence)
{
    // The second half stamped an hour later; the container's length follows it.
    ASSERT_EQ(runShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:sample_rate=48000:"
                       "duration=2 -af \"asetpts='if(gte(T,1),PTS+3600/TB,PTS)'\" -c:a libopus " +
                       quoted(s_dir / "wild.mka"))
                  .status,
              0);
    const auto decoded = decodeAudio(s_dir / "wild.mka", 16000, 1);
    ASSERT_TRUE(decoded) << decoded.error();
    // Only about the 2 s of sound come back, so a jump in timestamps this large is not filled with
    // silence.
    EXPECT_NEAR(decoded.value().duration(), 2.0, 0.05);
}

TEST_F(DecodeAudio, LinesUpTwoFilesWithoutHoldingThem)
{
    // Noise switched by incommensurate sines, and the same delayed 0.8 s, at another rate.
    const std::string sound =
        "-f lavfi -i \"anoisesrc=color=pink:sample_rate=44100:duration=20:seed=3,volume=volume="
        "'0.05+0.5*gt(sin(3.1*t)+sin(1.73*t)+sin(0.537*t)\\,0.8)':eval=frame\" ";
    // a.wav is 20 s of pink noise at 44.1 kHz whose level switches between 0.05 and 0.55 as the
    // sum of three sines crosses 0.8. This gives an irregular pattern that matches at only one
    // offset.
    ASSERT_EQ(runShell("ffmpeg -nostdin -v error " + sound + quoted(s_dir / "a.wav")).status, 0);
    // b.m4a is the same sound delayed 800 ms, resampled to 48 kHz and AAC-encoded.
    ASSERT_EQ(runShell("ffmpeg -nostdin -v error -i " + quoted(s_dir / "a.wav") +
                       " -af adelay=800 -ar 48000 -c:a aac " + quoted(s_dir / "b.m4a"))
                  .status,
              0);
    const auto found = alignFilesBySound(s_dir / "a.wav", s_dir / "b.m4a");
    ASSERT_TRUE(found);
    // The offset must be within 2.1 ms of 0.8 s.
    EXPECT_NEAR(found->offset, 0.8, 0.0021);
    const auto a = decodeAudio(s_dir / "a.wav", kAlignmentRate, 1);
    const auto b = decodeAudio(s_dir / "b.m4a", kAlignmentRate, 1);
    ASSERT_TRUE(a && b);
    // Aligning from the files must give exactly what aligning whole decodes at kAlignmentRate
    // gives.
    EXPECT_EQ(found, alignBySound(a.value().channels[0], kAlignmentRate, b.value().channels[0],
                                  kAlignmentRate));
    // A file with no sound gives no alignment.
    EXPECT_FALSE(alignFilesBySound(s_dir / "a.wav", s_dir / "silent.mp4"));
}

} // namespace
} // namespace tellwave
