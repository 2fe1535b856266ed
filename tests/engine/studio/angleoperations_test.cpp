#include "mediaprobe.h"
#include "studio/angleoperations.h"
#include "studio/studiorules.h"
#include "studiotestfolder.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <random>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::runShell;

constexpr int kRate = 16000;

// A reading-like sound: tone bursts of random length and level between quiet gaps.
std::vector<float> reading(double seconds, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> length(0.08, 0.35);
    std::uniform_real_distribution<double> level(0.1, 0.6);
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    std::size_t at = 0;
    bool voiced = true;
    while (at < out.size()) {
        const auto n = static_cast<std::size_t>(length(random) * kRate);
        const double amplitude = voiced ? level(random) : 0.01;
        for (std::size_t i = at; i < std::min(out.size(), at + n); ++i) {
            out[i] =
                static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 300 * i / kRate));
        }
        at += n;
        voiced = !voiced;
    }
    return out;
}

// Another kind of sound altogether: a held tone swelling slowly, as music might.
std::vector<float> music(double seconds)
{
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        out[i] = static_cast<float>((0.25 + 0.15 * std::sin(2 * std::numbers::pi * 0.3 * t)) *
                                    std::sin(2 * std::numbers::pi * 440 * t));
    }
    return out;
}

void writeWav(const fs::path& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary);
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out << "RIFF";
    put(36 + dataBytes, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    out << "data";
    put(dataBytes, 4);
    for (const float sample : samples) {
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(sample * 32767)), 2);
    }
}

class AngleOperationsTest : public testing::StudioTestFolder {
protected:
    // The recordings are made once for all the cases.
    static void SetUpTestSuite()
    {
        s_media = fs::temp_directory_path() / ("tellwave-angles-" + std::to_string(getpid()));
        fs::create_directories(s_media);
        if (!testing::haveFfmpegTools()) {
            return;
        }
        const auto voice = reading(12, 11);
        std::vector<float> later(static_cast<std::size_t>(0.8 * kRate), 0.0F);
        later.insert(later.end(), voice.begin(), voice.end() - static_cast<long>(0.8 * kRate));
        writeWav(s_media / "voice.wav", voice);
        writeWav(s_media / "later.wav", later);
        writeWav(s_media / "unrelated.wav", music(12));
        s_ready = video("voice.wav", "take.mp4", "320x240") &&
                  video("later.wav", "angle.mp4", "160x120") &&
                  video("unrelated.wav", "other.mp4", "160x120");
    }
    static void TearDownTestSuite() { fs::remove_all(s_media); }

    void SetUp() override
    {
        StudioTestFolder::SetUp();
        if (!s_ready) {
            GTEST_SKIP() << "ffmpeg is needed to make the recordings";
        }
        m_storage.emplace(options());
        Take take;
        take.id = "take-1";
        take.title = "Launch";
        take.status = Take::kReady;
        take.mime = "video/mp4";
        take.duration = 12;
        ASSERT_TRUE(wait([&](StudioDatabase& db) { return db.putTake(take); }));
        StoredFile main;
        main.id = "take-1";
        main.name = "take";
        main.type = "video/mp4";
        ASSERT_TRUE(
            wait([&](StudioDatabase& db) { return db.importFile(main, media("take.mp4")); }));
    }
    void TearDown() override
    {
        m_storage.reset();
        StudioTestFolder::TearDown();
    }

    static bool video(const std::string& sound, const std::string& name, const std::string& size)
    {
        return runShell("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=" + size +
                        ":rate=10:duration=12 -i " + quoted(s_media / sound) +
                        " -c:v libx264 -preset ultrafast -c:a aac -shortest " +
                        quoted(s_media / name))
                   .status == 0;
    }
    static fs::path media(const std::string& name) { return s_media / name; }
    static inline fs::path s_media;
    static inline bool s_ready = false;

    template <typename Operation>
    auto wait(Operation operation) -> std::invoke_result_t<Operation, StudioDatabase&>
    {
        return m_storage->submit(std::move(operation)).get();
    }
    Take storedTake()
    {
        return *wait([](StudioDatabase& db) { return db.getTake("take-1"); }).value();
    }
    bool fileStored(const std::string& id)
    {
        const auto file = wait([&](StudioDatabase& db) { return db.getFile(id); });
        return file && file.value().has_value();
    }

    StudioStorage& storage() { return *m_storage; }

private:
    std::optional<StudioStorage> m_storage;
};

TEST_F(AngleOperationsTest, AddsACameraLinedUpByItsSound)
{
    const auto added = addAngleFromFile(storage(), "take-1", media("angle.mp4"), "cam-a");
    ASSERT_TRUE(added) << added.error();
    const Angle& angle = added.value().angle;
    EXPECT_EQ(angle.id, "cam-a");
    EXPECT_EQ(angle.name, "angle.mp4");
    EXPECT_EQ(angle.synced, "sound");
    EXPECT_NEAR(angle.offset, 0.8, 0.01);
    EXPECT_EQ(angle.width, 160);
    EXPECT_EQ(angle.height, 120);
    EXPECT_NEAR(angle.duration, 12, 0.2);
    EXPECT_EQ(angle.size, static_cast<std::int64_t>(fs::file_size(media("angle.mp4"))));
    EXPECT_EQ(added.value().message, "Camera 2 added and lined up by its sound. Use + Add on the "
                                     "Layout track to cut to it.");
    EXPECT_EQ(storedTake().angles, std::vector<Angle>{angle});
    EXPECT_TRUE(fileStored(angleFileId("take-1", "cam-a")));

    const auto second = addAngleFromFile(storage(), "take-1", media("other.mp4"), "cam-b");
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second.value().angle.synced, "none");
    EXPECT_EQ(second.value().angle.offset, 0);
    EXPECT_EQ(second.value().message,
              "Camera 3 added, but its sound didn’t match this take, so it starts at the "
              "beginning. Select the take to nudge it earlier or later.");
    EXPECT_EQ(storedTake().angles.size(), 2U);
}

TEST_F(AngleOperationsTest, RefusesWhatCannotBeAddedAndLeavesNoFile)
{
    std::ofstream(root() / "notes.txt") << "hello";
    const struct {
        std::string take;
        fs::path file;
        std::string message;
    } cases[] = {
        {"take-1", media("voice.wav"), std::string(anglemessages::notVideo)},
        {"take-1", root() / "notes.txt", std::string(anglemessages::notVideo)},
        {"take-1", root() / "missing.mp4", std::string(anglemessages::notVideo)},
        {"no-such-take", media("angle.mp4"), std::string(studiomessages::noSuchTake)},
    };
    const auto mediaBefore = mediaFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const auto added = addAngleFromFile(storage(), c.take, c.file, "cam-x");
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error(), c.message);
        EXPECT_FALSE(fileStored(angleFileId(c.take, "cam-x")));
    }
    EXPECT_TRUE(storedTake().angles.empty());
    EXPECT_EQ(mediaFiles(), mediaBefore);
}

TEST_F(AngleOperationsTest, AttachingToATakeThatWentAwayRemovesTheStoredFile)
{
    StoredFile file;
    file.id = angleFileId("take-1", "cam-a");
    file.name = "angle.mp4";
    file.type = "video/mp4";
    ASSERT_TRUE(wait([&](StudioDatabase& db) { return db.importFile(file, media("angle.mp4")); }));
    ASSERT_TRUE(wait([](StudioDatabase& db) { return db.deleteTake("take-1"); }));
    Angle angle;
    angle.id = "cam-a";
    const auto attached = attachAngle(storage(), "take-1", angle, false);
    ASSERT_FALSE(attached);
    EXPECT_EQ(attached.error(), studiomessages::noSuchTake);
    EXPECT_FALSE(fileStored(file.id));
    EXPECT_TRUE(mediaFiles().empty());
}

TEST_F(AngleOperationsTest, NudgesToTheThousandth)
{
    Take take = storedTake();
    Angle angle;
    angle.id = "cam-a";
    angle.offset = 0.8004;
    take.angles = {angle};
    ASSERT_TRUE(wait([&](StudioDatabase& db) { return db.putTake(take); }));

    const auto earlier = nudgeAngle(storage(), "take-1", "cam-a", kAngleNudge);
    ASSERT_TRUE(earlier) << earlier.error();
    EXPECT_DOUBLE_EQ(earlier.value().angles[0].offset, 0.84);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(nudgeAngle(storage(), "take-1", "cam-a", -kAngleNudge));
    }
    EXPECT_DOUBLE_EQ(storedTake().angles[0].offset, 0.72);

    const auto noAngle = nudgeAngle(storage(), "take-1", "cam-z", kAngleNudge);
    ASSERT_FALSE(noAngle);
    EXPECT_EQ(noAngle.error(), anglemessages::noSuchAngle);
    EXPECT_FALSE(nudgeAngle(storage(), "gone", "cam-a", kAngleNudge));
    EXPECT_FALSE(nudgeAngle(storage(), "take-1", "cam-a", std::nan("")));
    EXPECT_DOUBLE_EQ(storedTake().angles[0].offset, 0.72);
}

TEST_F(AngleOperationsTest, RemovingTakesItsFileAndItsLayoutsFromTheEdit)
{
    ASSERT_TRUE(addAngleFromFile(storage(), "take-1", media("angle.mp4"), "cam-a"));
    ASSERT_TRUE(addAngleFromFile(storage(), "take-1", media("other.mp4"), "cam-b"));
    Project edit;
    edit.id = "edit-1";
    Clip clip;
    clip.id = "clip-1";
    clip.takeId = "take-1";
    clip.layouts = nlohmann::json::parse(R"([
        {"id": "s1", "start": 0, "end": 2, "layout": "angle:cam-a"},
        {"id": "s2", "start": 2, "end": 3, "layout": "angle:cam-b"},
        {"id": "s3", "start": 3, "end": 4, "layout": "angle:cam-a"},
        "not a segment", {"id": "s4", "layout": 7}])");
    clip.cues = "edited";
    Clip otherTake = clip;
    otherTake.id = "clip-2";
    otherTake.takeId = "take-2";
    edit.clips = {clip, otherTake};
    ASSERT_TRUE(wait([&](StudioDatabase& db) { return db.putProject(edit); }));

    const auto removed = removeAngle(storage(), "take-1", "cam-a", std::string("edit-1"));
    ASSERT_TRUE(removed) << removed.error();
    ASSERT_EQ(storedTake().angles.size(), 1U);
    EXPECT_EQ(storedTake().angles[0].id, "cam-b");
    EXPECT_FALSE(fileStored(angleFileId("take-1", "cam-a")));
    EXPECT_TRUE(fileStored(angleFileId("take-1", "cam-b")));

    const auto stored = wait([](StudioDatabase& db) { return db.getProject("edit-1"); });
    const Project& after = *stored.value();
    EXPECT_EQ(after.clips[0].layouts, nlohmann::json::parse(R"([
        {"id": "s2", "start": 2, "end": 3, "layout": "angle:cam-b"},
        "not a segment", {"id": "s4", "layout": 7}])"));
    EXPECT_EQ(after.clips[0].cues, "edited");
    EXPECT_EQ(after.clips[1].layouts, otherTake.layouts) << "another take's clip is not touched";
    ASSERT_TRUE(removed.value().project);
    EXPECT_EQ(*removed.value().project, after);

    const auto again = removeAngle(storage(), "take-1", "cam-a", std::string("edit-1"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), anglemessages::noSuchAngle);
}

} // namespace
} // namespace tellwave
