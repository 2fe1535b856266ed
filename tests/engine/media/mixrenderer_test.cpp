/*
 * Tests MixRenderer, which renders an edit's stereo mix at MixRenderer::kSampleRate through
 * repeated read() calls, against PlainMix. PlainMix states the same rule over whole buffers. It
 * lays out each kept segment of each clip's main recording with 8 ms ramps and passes that voice
 * bus through the voice chain. It then adds screen sound, music with a 1.5 s fade that never
 * loops, and voice-over lines, and normalises loudness if asked. The fixture makes sine and
 * constant-level files with ffmpeg once per suite. Tests compare whole mixes or check exact levels
 * at chosen times. Cases include segments out of order, infinite and NaN samples, an empty edit
 * and files that do not decode.
 */
#include "audio/audiograph.h"
#include "audio/loudness.h"
#include "audio/voicechain.h"
#include "floatwav.h"
#include "media/audiodecoder.h"
#include "media/mixrenderer.h"
#include "mediaprobe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::runShell;

constexpr int kRate = MixRenderer::kSampleRate;
using Channels = std::vector<std::vector<float>>;

// The mix's rule written out plainly over whole buffers, for checking the block renderer.
class PlainMix {
public:
    // m_frames is the plan's duration in frames, rounded up and at least 1, so a 0 s plan still
    // has one frame. The members are initialised in declaration order, so m_voice is sized from
    // m_frames and already zeroed when m_out copies it.
    PlainMix(const Project& edit, const EditPlan& plan)
        : m_edit(edit)
        , m_plan(plan)
        , m_frames(std::max<std::int64_t>(
              1, static_cast<std::int64_t>(std::ceil(plan.duration * kRate))))
        , m_voice(2, std::vector<float>(static_cast<std::size_t>(m_frames)))
        , m_out(m_voice)
    {}

    Channels render(const MixFiles& files)
    {
        // Without screen settings the edit allows screen sound; with them, its flag decides. The
        // take's own screen flag must also be set.
        const bool screenSound = m_edit.screen ? m_edit.screen->sound : true;
        for (const PlanClip& clip : m_plan.clips) {
            const std::string& id = clip.clip.takeId;
            if (files.mainFiles.contains(id)) {
                // Main recordings go to the voice bus, which the chain processes. Screen sound
                // goes straight to the output and never passes through the chain.
                placeClip(clip, files.mainFiles.at(id), m_voice);
            }
            if (screenSound && clip.take->screen && clip.take->screen->sound &&
                files.screenFiles.contains(id)) {
                placeClip(clip, files.screenFiles.at(id), m_out);
            }
        }
        AudioGraph graph(kRate, 2);
        // Denoising is on only if the edit asks for it and graph.loadGate() returns true.
        VoiceChain chain =
            buildVoiceChain(graph, m_edit.audio, m_edit.audio.denoise && graph.loadGate());
        // chained is copied from m_voice only to get buffers of the right size for the chain to
        // write into.
        Channels chained = m_voice;
        std::vector<float*> in{m_voice[0].data(), m_voice[1].data()};
        std::vector<float*> out{chained[0].data(), chained[1].data()};
        // The whole edit goes through the chain as one block of m_frames frames.
        chain.process({{in.data(), 2}, static_cast<std::size_t>(m_frames)},
                      {{out.data(), 2}, static_cast<std::size_t>(m_frames)});
        // The chained voice is added onto m_out, which already holds any screen sound.
        for (int c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < chained[c].size(); ++i) {
                m_out[c][i] += chained[c][i];
            }
        }
        if (m_edit.music && files.musicFile) {
            if (auto music = decodeAudio(*files.musicFile, kRate, 2)) {
                const DecodedAudio& sound = music.value();
                // The fade ends at d, the shorter of the edit and the music, and starts 1.5 s
                // before it, or at 0. For 3 s of music in a 4 s edit, the gain falls from 1 at 1.5
                // s to 0.5 at 2.25 s and to 0 at 3 s.
                const double d = std::min(m_plan.duration, sound.duration());
                const double fadeFrom = std::max(0.0, d - 1.5);
                // Music stops at its own last frame or at the edit's end, whichever comes first,
                // so it is never repeated.
                for (std::int64_t n = 0;
                     n < m_frames && n < static_cast<std::int64_t>(sound.frames()); ++n) {
                    const double t = static_cast<double>(n) / kRate;
                    const double g = m_edit.music->volume *
                                     (t < fadeFrom ? 1 : std::max(0.0, (d - t) / (d - fadeFrom)));
                    for (int c = 0; c < 2; ++c) {
                        m_out[c][n] += static_cast<float>(g) * sound.channels[c][n];
                    }
                }
            }
        }
        for (const VoiceOver& line : m_edit.voiceovers) {
            // A line without a file, or one starting at or after the edit's end, adds nothing; a
            // line running past the end is cut at m_frames.
            if (!files.voiceOverFiles.contains(line.id) || line.start >= m_plan.duration) {
                continue;
            }
            auto decoded = decodeAudio(files.voiceOverFiles.at(line.id), kRate, 2);
            if (!decoded) {
                continue;
            }
            // The line's start is rounded to the nearest frame.
            const std::int64_t at = std::llround(line.start * kRate);
            for (std::size_t i = 0;
                 i < decoded.value().frames() && at + static_cast<std::int64_t>(i) < m_frames;
                 ++i) {
                for (int c = 0; c < 2; ++c) {
                    m_out[c][at + i] += decoded.value().channels[c][i];
                }
            }
        }
        // Normalisation acts on the finished output as a whole.
        if (m_edit.audio.normalize) {
            normaliseLoudness(m_out);
        }
        return m_out;
    }

private:
    // Segments are laid end to end from clip.offset, and each reads from its own source time. A
    // segment that lies earlier in the take than the one before it still plays its own sound.
    void placeClip(const PlanClip& clip, const fs::path& file, Channels& into) const
    {
        const auto decoded = decodeAudio(file, kRate, 2);
        if (!decoded) {
            return;
        }
        const DecodedAudio& sound = decoded.value();
        double f = clip.offset;
        for (const TimeSpan& seg : clip.segs()) {
            const double length = seg.end - seg.start;
            // Both ends are rounded, rather than the length, so a segment covers exactly the
            // source frames between its rounded edges.
            const std::int64_t from = std::llround(seg.start * kRate);
            const std::int64_t frames = std::llround(seg.end * kRate) - from;
            const std::int64_t at = std::llround(f * kRate);
            for (std::int64_t i = 0; i < frames && at + i < m_frames; ++i) {
                const double t = static_cast<double>(at + i) / kRate;
                // The gain rises linearly over the first 8 ms of the segment's place and falls
                // over its last 8 ms. At 2 ms in, a level of 0.5 becomes 0.5 * 0.25 = 0.125.
                const double gain =
                    std::clamp(std::min((t - f) / 0.008, (f + length - t) / 0.008), 0.0, 1.0);
                const auto source = static_cast<std::size_t>(from + i);
                for (int c = 0; c < 2; ++c) {
                    // Positions past the end of the decoded sound read as silence, such as a
                    // segment reaching beyond the 1 s screen file.
                    const float sample = source < sound.frames() ? sound.channels[c][source] : 0.0F;
                    into[c][at + i] += static_cast<float>(gain) * sample;
                }
            }
            // The next segment starts where this one ends in the output.
            f += length;
        }
    }

    // Only references are held, so the Project and EditPlan must outlive the PlainMix; each test
    // builds and renders it in one expression.
    const Project& m_edit;
    const EditPlan& m_plan;
    std::int64_t m_frames;
    Channels m_voice;
    Channels m_out;
};

// Everything the renderer gives, read `block` frames at a time.
Channels renderAll(MixRenderer& mix, std::size_t block)
{
    Channels all(2);
    std::vector<float> left(block);
    std::vector<float> right(block);
    const std::array<std::span<float>, 2> planes{left, right};
    // read fills up to the planes' size and returns how many frames it wrote. Only those n are
    // copied, and 0 ends the loop.
    while (const std::size_t n = mix.read(planes)) {
        all[0].insert(all[0].end(), left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n));
        all[1].insert(all[1].end(), right.begin(), right.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return all;
}

float largestDifference(const Channels& a, const Channels& b)
{
    float largest = 0;
    for (std::size_t c = 0; c < a.size(); ++c) {
        for (std::size_t i = 0; i < a[c].size(); ++i) {
            // Largest absolute difference over every sample of every channel.
            largest = std::max(largest, std::fabs(a[c][i] - b[c][i]));
        }
    }
    return largest;
}

Clip clipOf(const std::string& id, const std::string& takeId, std::vector<TimeSpan> cuts = {})
{
    Clip clip;
    clip.id = id;
    clip.takeId = takeId;
    // The cuts are spans removed from the take, so that take a's 4 s cut at 0.5–1.2 and 2.0–2.3
    // keeps 3.0 s.
    clip.manualCuts = std::move(cuts);
    return clip;
}

VoiceOver lineOf(const std::string& id, double start, double length)
{
    VoiceOver line;
    line.id = id;
    line.start = start;
    line.length = length;
    return line;
}

Music musicOf(double volume)
{
    Music music;
    music.fileId = "m";
    music.volume = volume;
    return music;
}

float at(const Channels& mix, double seconds)
{
    // The left channel's sample at the frame nearest to the given time.
    return mix[0][static_cast<std::size_t>(std::llround(seconds * kRate))];
}

class MixRendering : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("tellwave-mix-" + std::to_string(getpid()));
        fs::create_directories(s_dir);
        if (!testing::haveFfmpegTools()) {
            return;
        }
        const auto make = [](const std::string& source, const std::string& name,
                             const std::string& codec) {
            return runShell("ffmpeg -nostdin -v error -f lavfi -i " + source + " -c:a " + codec +
                            " " + quoted(s_dir / name))
                       .status == 0;
        };
        // voice2.m4a is AAC at 44.1 kHz, so it must be resampled. half.wav and half3.wav hold a
        // constant 0.5 for 2 s and 3 s, which makes levels easy to predict.
        s_ready =
            make("sine=frequency=440:sample_rate=48000:duration=4", "voice.wav", "pcm_f32le") &&
            make("sine=frequency=300:sample_rate=44100:duration=3", "voice2.m4a", "aac") &&
            make("sine=frequency=660:sample_rate=48000:duration=1", "screen.wav", "pcm_f32le") &&
            make("sine=frequency=220:sample_rate=48000:duration=2", "music.wav", "pcm_f32le") &&
            make("sine=frequency=880:sample_rate=48000:duration=0.6", "line.wav", "pcm_f32le") &&
            make("aevalsrc=0.5:s=48000:d=2", "half.wav", "pcm_f32le") &&
            make("aevalsrc=0.5:s=48000:d=3", "half3.wav", "pcm_f32le");
        // A file that does not decode as sound.
        std::ofstream(s_dir / "notes.txt") << "not a recording\n";
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    void SetUp() override
    {
        if (!s_ready) {
            GTEST_SKIP() << "ffmpeg is needed to make the test files";
        }
    }

    static std::shared_ptr<const Take> take(const std::string& id, double duration,
                                            bool screenSound)
    {
        Take take;
        take.id = id;
        take.title = id;
        take.duration = duration;
        take.timeline.duration = duration;
        take.status = Take::kReady;
        // Screen settings exist only when screenSound is asked for, so take a has none.
        if (screenSound) {
            take.screen = TakeScreen{};
            take.screen->sound = true;
        }
        return std::make_shared<const Take>(take);
    }

    // Two clips with cuts: the second take's screen sound lasts 1 s, so its second segment
    // starts past the end of it; music shorter than the edit; a voice-over line, one whose
    // file is missing, one running past the end and one starting after it.
    static Project twoClipEdit(TakesById& takes, MixFiles& files)
    {
        takes["a"] = take("a", 4, false);
        takes["b"] = take("b", 3, true);
        Project edit;
        edit.id = "e";
        edit.cleanup = {false, false, false};
        // c1 keeps 4 − 0.7 − 0.3 = 3.0 s of take a and c2 keeps 3 − 0.8 = 2.2 s of take b, so the
        // plan lasts 5.2 s.
        edit.clips = {clipOf("c1", "a", {{0.5, 1.2}, {2.0, 2.3}}), clipOf("c2", "b", {{0.4, 1.2}})};
        edit.music = musicOf(0.5);
        // v3 starts at 4.9 s, so only 0.3 s of its 0.6 s fits before 5.2 s.
        edit.voiceovers = {lineOf("v1", 1.0, 0.6), lineOf("v2", 2.0, 1), lineOf("v3", 4.9, 0.6),
                           lineOf("v4", 6.0, 0.6)};
        files.mainFiles = {{"a", s_dir / "voice.wav"}, {"b", s_dir / "voice2.m4a"}};
        files.screenFiles = {{"b", s_dir / "screen.wav"}};
        files.musicFile = s_dir / "music.wav";
        files.voiceOverFiles = {{"v1", s_dir / "line.wav"},
                                {"v2", s_dir / "gone.wav"},
                                {"v3", s_dir / "line.wav"},
                                {"v4", s_dir / "line.wav"}};
        return edit;
    }

    static inline fs::path s_dir;
    static inline bool s_ready = false;
};

TEST_F(MixRendering, BlocksMatchTheWholeBufferRule)
{
    // The block sizes are chosen so that 1000 and 4103 frames do not divide the 249,600-frame mix,
    // leaving a short last read, while 48000 reads a second at a time.
    const struct {
        std::string name;
        AudioSettings audio;
        bool screenSound;
        std::size_t block;
    } cases[] = {
        {"broadcast, odd blocks", {"broadcast", false, false}, true, 1000},
        {"warm, denoised, evened out", {"warm", true, true}, true, 4103},
        {"natural, no screen sound", {"natural", false, false}, false, 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TakesById takes;
        MixFiles files;
        Project edit = twoClipEdit(takes, files);
        edit.audio = c.audio;
        edit.screen = ScreenFit{};
        edit.screen->sound = c.screenSound;
        const EditPlan plan = buildEditPlan(edit, takes);
        ASSERT_NEAR(plan.duration, 3.0 + 2.2, 1e-9);

        MixRenderer mix(edit, plan, files);
        // round(5.2 * 48000) = 249,600 frames.
        EXPECT_EQ(mix.frames(), std::llround(5.2 * kRate));
        EXPECT_EQ(mix.normalises(), c.audio.normalize);
        if (mix.normalises()) {
            // Loudness is measured before any read when normalising, and it must produce a gain
            // other than 1.
            ASSERT_TRUE(mix.measureLoudness({}));
            EXPECT_NE(mix.gain(), 1.0F);
        }
        const Channels blocks = renderAll(mix, c.block);
        ASSERT_EQ(blocks[0].size(), static_cast<std::size_t>(mix.frames()));

        const Channels plain = PlainMix(edit, plan).render(files);
        // The block renderer may differ from the whole-buffer rule by at most 1e-5 at any sample.
        EXPECT_LT(largestDifference(blocks, plain), 1e-5F);

        // A second pass gives the same sound again.
        mix.restart();
        EXPECT_EQ(renderAll(mix, c.block), blocks);
    }
}

TEST_F(MixRendering, RampsEachKeptSegmentInAndOut)
{
    TakesById takes{{"a", take("a", 2, false)}};
    Project edit;
    edit.cleanup = {false, false, false};
    edit.audio = {"off", false, false};
    edit.clips = {clipOf("c", "a", {{0.5, 1.0}})};
    MixFiles files;
    files.mainFiles = {{"a", s_dir / "half.wav"}};
    MixRenderer mix(edit, buildEditPlan(edit, takes), files);
    const Channels out = renderAll(mix, 4096);
    // The 2 s take minus the 0.5 s cut leaves 1.5 s, or 72,000 frames.
    ASSERT_EQ(out[0].size(), 72000U);
    const struct {
        double t;
        float level;
    } cases[] = {{0, 0},        {0.002, 0.125}, {0.004, 0.25}, {0.008, 0.5},
                 {0.25, 0.5},   {0.492, 0.5},   {0.496, 0.25}, {0.5, 0},
                 {0.504, 0.25}, {1.0, 0.5},     {1.496, 0.25}};
    // Each level is 0.5 times the ramp gain. 4 ms before the first segment ends at 0.5 s gives
    // 0.25, the join itself gives 0, 4 ms into the second segment gives 0.25, and 4 ms before the
    // end at 1.5 s gives 0.25.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(at(out, c.t), c.level, 1e-4);
        EXPECT_NEAR(out[1][static_cast<std::size_t>(std::llround(c.t * kRate))], c.level, 1e-4);
    }
}

TEST_F(MixRendering, MusicFadesOutAndNeverLoops)
{
    // A voice-only edit 4 s long, its one line's file missing: the music alone is heard.
    const struct {
        std::string name;
        fs::path music;
        double duration;
        std::vector<std::pair<double, float>> levels;
    } cases[] = {
        {"shorter than the edit",
         s_dir / "half3.wav",
         4,
         {{0.5, 0.4F}, {1.49, 0.4F}, {2.25, 0.2F}, {2.85, 0.04F}, {3.2, 0}, {3.9, 0}}},
        {"longer than the edit",
         s_dir / "half3.wav",
         2,
         {{0.1, 0.4F}, {0.5, 0.4F}, {1.25, 0.2F}, {1.99, 0.4F * 0.01F / 1.5F}}},
        {"does not decode", s_dir / "notes.txt", 4, {{0.5, 0}, {2, 0}}},
    };
    // Music volume 0.8 on a level of 0.5 gives 0.4. In the 2 s edit the fade runs from 0.5 s, so
    // 1.25 s gives 0.4 * 0.75 / 1.5 = 0.2. In the 4 s edit the 3 s music fades from 1.5 s and is
    // silent after 3 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project edit;
        edit.audio = {"off", false, false};
        edit.music = musicOf(0.8);
        // With no clips, the line's length sets the edit's duration.
        edit.voiceovers = {lineOf("v", 0, c.duration)};
        const EditPlan plan = buildEditPlan(edit, {});
        MixFiles files;
        files.voiceOverFiles = {{"v", s_dir / "gone.wav"}};
        files.musicFile = c.music;
        MixRenderer mix(edit, plan, files);
        const Channels out = renderAll(mix, 4096);
        // 4 s gives 192,000 frames and 2 s gives 96,000.
        ASSERT_EQ(out[0].size(), static_cast<std::size_t>(c.duration * kRate));
        for (const auto& [t, level] : c.levels) {
            SCOPED_TRACE(t);
            EXPECT_NEAR(at(out, t), level, 1e-4);
        }
    }
}

TEST_F(MixRendering, SegmentsOutOfOrderAreReadAgainFromTheStart)
{
    // Plans keep segments in take order; one that does not still plays each from its place.
    TakesById takes{{"a", take("a", 4, false)}};
    Project edit;
    edit.cleanup = {false, false, false};
    edit.audio = {"off", false, false};
    edit.clips = {clipOf("c", "a", {{1.5, 4}})};
    EditPlan plan = buildEditPlan(edit, takes);
    // Replaces the kept segments with 1.0–1.5 s followed by 0.0–0.5 s, 1 s in all, and sets length
    // and duration to match.
    plan.clips[0].kept = KeptSegments({{1.0, 1.5}, {0.0, 0.5}});
    plan.clips[0].length = 1;
    plan.duration = 1;
    MixFiles files;
    files.mainFiles = {{"a", s_dir / "voice.wav"}};
    MixRenderer mix(edit, plan, files);
    const Channels blocks = renderAll(mix, 4096);
    ASSERT_EQ(blocks[0].size(), 48000U);
    EXPECT_LT(largestDifference(blocks, PlainMix(edit, plan).render(files)), 1e-6F);
    // The second segment is heard, not left silent.
    EXPECT_GT(*std::max_element(blocks[0].begin() + 30000, blocks[0].begin() + 40000), 0.1F);
}

TEST_F(MixRendering, SamplesThatAreNotNumbersAreSilence)
{
    // Every hundredth sample infinite or NaN: the chain's filters would carry them on for good.
    std::vector<float> samples(kRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = i % 100 == 0    ? std::numeric_limits<float>::infinity()
                     : i % 100 == 50 ? std::numeric_limits<float>::quiet_NaN()
                                     : 0.25F;
    }
    testing::writeFloatWav(s_dir / "damaged.wav", samples);
    TakesById takes{{"a", take("a", 1, false)}};
    Project edit;
    edit.cleanup = {false, false, false};
    // Broadcast with denoise and normalisation sends the bad samples through the chain and the
    // loudness measurement. The same file also plays as music.
    edit.audio = {"broadcast", true, true};
    edit.clips = {clipOf("c", "a")};
    edit.music = musicOf(1);
    MixFiles files;
    files.mainFiles = {{"a", s_dir / "damaged.wav"}};
    files.musicFile = s_dir / "damaged.wav";
    MixRenderer mix(edit, buildEditPlan(edit, takes), files);
    ASSERT_TRUE(mix.measureLoudness({}));
    const Channels out = renderAll(mix, 4096);
    for (const auto& channel : out) {
        EXPECT_TRUE(std::all_of(channel.begin(), channel.end(),
                                [](float sample) { return std::isfinite(sample); }));
    }
    // The 0.25 samples still come through, so silencing the bad ones leaves the rest heard.
    EXPECT_GT(*std::max_element(out[0].begin(), out[0].end()), 0.1F);
}

TEST_F(MixRendering, AnEmptyEditIsOneSilentFrame)
{
    Project edit;
    // No clips, no music and no files.
    MixRenderer mix(edit, buildEditPlan(edit, {}), {});
    const Channels out = renderAll(mix, 16);
    ASSERT_EQ(out[0].size(), 1U);
    EXPECT_EQ(out[0][0], 0.0F);
}

TEST_F(MixRendering, ARecordingThatDoesNotDecodeIsSilent)
{
    TakesById takes{{"a", take("a", 2, false)}};
    Project edit;
    edit.cleanup = {false, false, false};
    edit.audio = {"off", false, false};
    edit.clips = {clipOf("c", "a")};
    edit.voiceovers = {lineOf("v", 0.5, 0.6)};
    MixFiles files;
    files.mainFiles = {{"a", s_dir / "notes.txt"}};
    files.voiceOverFiles = {{"v", s_dir / "line.wav"}};
    MixRenderer mix(edit, buildEditPlan(edit, takes), files);
    const Channels out = renderAll(mix, 4096);
    // The 2 s take gives 96,000 frames.
    ASSERT_EQ(out[0].size(), 96000U);
    EXPECT_EQ(at(out, 0.25), 0.0F);
    float loudest = 0;
    // Frames 24,000 to 52,800 span 0.5 to 1.1 s, where the 0.6 s line plays.
    for (std::size_t i = 24000; i < 52800; ++i) {
        loudest = std::max(loudest, std::fabs(out[0][i]));
    }
    EXPECT_GT(loudest, 0.1F); // the voice-over line still plays
    // At 1.5 s the line has ended, and the main recording never decoded, so the mix is silent.
    EXPECT_EQ(at(out, 1.5), 0.0F);
}

} // namespace
} // namespace tellwave
