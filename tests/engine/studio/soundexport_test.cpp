/*
 * Runs loadExportInputs and exportSound end to end on two real recordings, and checks
 * exportBaseName directly. SetUpTestSuite makes the recordings with ffmpeg once per process; SetUp
 * then stores two takes and one edit that cuts from both. Each test loads ExportInputs from
 * storage and exports into m_out, then checks the file's name, format, length, bytes, progress
 * reports, cancellation and error messages. Every test is skipped when ffmpeg can't be run or the
 * recordings can't be made.
 */
#include "floatwav.h"
#include "media/audiodecoder.h"
#include "mediaprobe.h"
#include "studio/exportinputs.h"
#include "studio/soundexport.h"
#include "studio/studiorules.h"
#include "studio/studiostorage.h"
#include "studiotestfolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::runShell;

// Names only the direct entries of the folder, so tests can prove an export left no stray or
// temporary files behind.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

Clip clipOf(const std::string& id, const std::string& takeId, std::vector<TimeSpan> cuts)
{
    Clip clip;
    clip.id = id;
    clip.takeId = takeId;
    clip.manualCuts = std::move(cuts);
    return clip;
}

class SoundExport : public testing::StudioTestFolder {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing recordings.
        s_media = fs::temp_directory_path() / ("tellwave-soundexport-" + std::to_string(getpid()));
        fs::create_directories(s_media);
        // Without the ffmpeg tools s_ready stays false, and SetUp skips every test.
        if (!testing::haveFfmpegTools()) {
            return;
        }
        // Makes a 4-second AAC tone at 44.1 kHz and a 3-second WAV tone at 48 kHz, so one mix
        // draws on two sample rates and two formats. s_ready is true only if both commands
        // succeed.
        s_ready = runShell("ffmpeg -nostdin -v error -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100:duration=4 -c:a aac " +
                           quoted(s_media / "a.m4a"))
                          .status == 0 &&
                  runShell("ffmpeg -nostdin -v error -f lavfi -i "
                           "sine=frequency=300:sample_rate=48000:duration=3 " +
                           quoted(s_media / "b.wav"))
                          .status == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(s_media); }

    void SetUp() override
    {
        StudioTestFolder::SetUp();
        if (!s_ready) {
            GTEST_SKIP() << "ffmpeg is needed to make the recordings";
        }
        m_out = root() / "out";
        fs::create_directories(m_out);
        // Storage opens on this test's own folder, after the base SetUp has run.
        m_storage.emplace(options());
        // Only "b" claims a screen recording, and none is ever stored, so loads for video fail.
        storeTake("a", "Launch", "a.m4a", false);
        storeTake("b", "Demo", "b.wav", true);
        Project edit;
        edit.id = "edit";
        edit.title = "Launch: day 1!";
        edit.cleanup = {false, false, false};
        // Cutting 0.5–1.2 and 2.0–2.3 from the 4-second "a" leaves 3.0 s; cutting 0.4–1.2 from the
        // 3-second "b" leaves 2.2 s. The plan is therefore 5.2 s long.
        edit.clips = {clipOf("c1", "a", {{0.5, 1.2}, {2.0, 2.3}}), clipOf("c2", "b", {{0.4, 1.2}})};
        putEdit(edit);
    }
    void TearDown() override
    {
        // The storage is released before the base TearDown runs, so nothing still holds the studio
        // folder open while it is torn down.
        m_storage.reset();
        StudioTestFolder::TearDown();
    }

    // A take whose main recording is `file`; with `screen`, it says it has a screen recording,
    // which is never stored.
    void storeTake(const std::string& id, const std::string& title, const std::string& file,
                   bool screen)
    {
        // The duration is 4 for "a" and 3 otherwise, matching the generated recordings. Both takes
        // are marked audio/mp4, even the WAV one.
        Take take;
        take.id = id;
        take.title = title;
        take.status = Take::kReady;
        take.mime = "audio/mp4";
        take.duration = id == "a" ? 4 : 3;
        take.timeline.duration = take.duration;
        if (screen) {
            take.screen = TakeScreen{};
            take.screen->mime = "video/webm";
            take.screen->sound = true;
        }
        // submit hands the work to the storage's database and .get() waits for it; a failed ASSERT
        // here returns only from storeTake.
        ASSERT_TRUE(m_storage->submit([&](StudioDatabase& db) { return db.putTake(take); }).get());
        StoredFile main;
        main.id = id;
        main.name = file;
        main.type = take.mime;
        ASSERT_TRUE(
            m_storage
                ->submit([&](StudioDatabase& db) { return db.importFile(main, s_media / file); })
                .get());
    }
    void putEdit(const Project& edit)
    {
        ASSERT_TRUE(
            m_storage->submit([&](StudioDatabase& db) { return db.putProject(edit); }).get());
    }
    Project storedEdit()
    {
        // Dereferences both the result and the optional inside it, so it expects the "edit"
        // project to be stored.
        return *m_storage->submit([](StudioDatabase& db) { return db.getProject("edit"); })
                    .get()
                    .value();
    }
    // Uses EXPECT rather than ASSERT because a value has to be returned.
    ExportInputs load(bool forVideo = false)
    {
        auto inputs = loadExportInputs(*m_storage, "edit", forVideo);
        EXPECT_TRUE(inputs) << inputs.error();
        return std::move(inputs).value();
    }

    // Shared by every test in the suite and set once in SetUpTestSuite.
    static inline fs::path s_media;
    static inline bool s_ready = false;
    std::optional<StudioStorage> m_storage;
    fs::path m_out;
};

TEST_F(SoundExport, WritesAnM4aAsLongAsThePlan)
{
    const ExportInputs inputs = load();
    // 3.0 s kept from "a" plus 2.2 s kept from "b".
    ASSERT_NEAR(inputs.plan.duration, 3.0 + 2.2, 1e-9);
    EXPECT_EQ(inputs.mainFiles.size(), 2U);
    EXPECT_TRUE(inputs.screenFiles.empty()); // missing, and left out of the sound

    std::vector<double> progress;
    ExportControl control;
    control.progress = [&](double fraction) { progress.push_back(fraction); };
    const auto exported = exportSound(inputs, m_out, control);
    ASSERT_TRUE(exported) << exported.error();
    const ExportedFile& file = exported.value();
    // The title "Launch: day 1!" loses its colon and exclamation mark.
    EXPECT_EQ(file.name, "Launch day 1.m4a");
    EXPECT_EQ(file.file, m_out / "Launch day 1.m4a");
    EXPECT_EQ(file.mimeType, "audio/mp4");
    EXPECT_EQ(file.bytes, static_cast<std::int64_t>(fs::file_size(file.file)));
    EXPECT_EQ(namesIn(m_out), std::set<std::string>{"Launch day 1.m4a"});

    const auto stream = runShell("ffprobe -v error -select_streams a:0 -show_entries "
                                 "stream=codec_name,sample_rate,channels -of csv=p=0 " +
                                 quoted(file.file));
    // The output is 48 kHz stereo, although the recordings are mono and one of them is 44.1 kHz.
    EXPECT_EQ(stream.output, "aac,48000,2\n");
    EXPECT_EQ(testing::decodeProblems(file.file), "");
    const auto decoded = decodeAudio(file.file, 48000, 2);
    ASSERT_TRUE(decoded) << decoded.error();
    // The allowed slack is one AAC frame, 1024 samples at 48 kHz, about 21 ms.
    EXPECT_NEAR(decoded.value().duration(), inputs.plan.duration, 1024.0 / 48000);

    // The index is at the front.
    std::ifstream in(file.file, std::ios::binary);
    // Reads the whole file as bytes so the positions of the MP4 boxes can be compared.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_NE(bytes.find("moov"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));

    // Loaded, measured for even loudness up to 0.6, written, done; never backwards.
    ASSERT_GE(progress.size(), 4U);
    // The first report comes once the inputs are loaded, and the last is exactly 1.
    EXPECT_DOUBLE_EQ(progress.front(), 0.05);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [](double f) { return f > 0.05 && f < 0.6; }));
    EXPECT_TRUE(
        std::any_of(progress.begin(), progress.end(), [](double f) { return f > 0.6 && f < 1; }));
}

TEST_F(SoundExport, WritesWavWhenM4aIsNotWanted)
{
    const ExportInputs inputs = load();
    ExportControl control;
    const auto exported = exportSound(inputs, m_out, control, {.m4a = false});
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(exported.value().name, "Launch day 1.wav");
    EXPECT_EQ(exported.value().mimeType, "audio/wav");
    // Every frame of the mix, 16-bit stereo, after the 44-byte header.
    const std::int64_t frames = std::llround(std::ceil(inputs.plan.duration * 48000));
    EXPECT_EQ(exported.value().bytes, 44 + frames * 4);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(m_out / "Launch day 1.wav")),
              44 + frames * 4);
    const auto decoded = decodeAudio(m_out / "Launch day 1.wav", 48000, 2);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(static_cast<std::int64_t>(decoded.value().frames()), frames);
    EXPECT_EQ(namesIn(m_out), std::set<std::string>{"Launch day 1.wav"});
}

TEST_F(SoundExport, AnM4aThatFailsPartWayIsWrittenAsWavInstead)
{
    // Music of samples far beyond full scale: the AAC encoder refuses them, WAV clamps them.
    testing::writeFloatWav(root() / "loud.wav", std::vector<float>(48000, 1e20F));
    ASSERT_TRUE(m_storage
                    ->submit([&](StudioDatabase& db) {
                        StoredFile music;
                        music.id = "music";
                        music.name = "loud.wav";
                        music.type = "audio/wav";
                        return db.importFile(music, root() / "loud.wav");
                    })
                    .get());
    Project edit = storedEdit();
    // With loudness levelling off, the huge samples reach the encoder as they are.
    edit.audio.normalize = false;
    edit.music = Music{};
    edit.music->fileId = "music";
    putEdit(edit);
    const ExportInputs inputs = load();
    ASSERT_TRUE(inputs.musicFile);
    ExportControl control;
    const auto exported = exportSound(inputs, m_out, control);
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(exported.value().name, "Launch day 1.wav");
    EXPECT_EQ(exported.value().mimeType, "audio/wav");
    // Only the WAV is left; the failed M4A leaves nothing behind.
    EXPECT_EQ(namesIn(m_out), std::set<std::string>{"Launch day 1.wav"});
}

TEST_F(SoundExport, CancellingLeavesTheFolderAsItWas)
{
    // A file of the user's own that cancelling must not touch.
    std::ofstream(m_out / "notes.txt") << "mine\n";
    // 0.3 falls inside the loudness measuring phase, which runs up to 0.6; 0.8 falls in writing.
    // 0.5 with levelling off shows writing can be cancelled when there is no measuring before it.
    const struct {
        std::string name;
        bool normalize;
        double cancelAt;
    } cases[] = {
        {"while measuring loudness", true, 0.3},
        {"while writing", true, 0.8},
        {"while writing, no measuring", false, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project edit = storedEdit();
        edit.audio.normalize = c.normalize;
        putEdit(edit);
        const ExportInputs inputs = load();
        ExportControl control;
        // Cancels from inside the progress report itself, so the export has to check the flag
        // after reporting.
        control.progress = [&](double fraction) {
            if (fraction >= c.cancelAt) {
                control.cancelled = true;
            }
        };
        const auto exported = exportSound(inputs, m_out, control);
        ASSERT_FALSE(exported);
        EXPECT_EQ(exported.error(), kExportCancelled);
        // Only notes.txt remains, so no partial export survives a cancel.
        EXPECT_EQ(namesIn(m_out), std::set<std::string>{"notes.txt"});
    }
}

TEST_F(SoundExport, AFolderItCannotWriteGivesOneLine)
{
    // A plain file, used below as if it were a folder.
    std::ofstream(root() / "a file") << "x\n";
    const ExportInputs inputs = load();
    // A folder that doesn't exist, a plain file, and /proc, which can't hold new files. Each error
    // must contain the given text.
    const struct {
        fs::path folder;
        std::string says;
    } cases[] = {
        {root() / "nowhere", "Couldn’t save into " + (root() / "nowhere").string() + ": "},
        {root() / "a file", "it isn’t a folder."},
        {"/proc", "Couldn’t save /proc/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        ExportControl control;
        const auto exported = exportSound(inputs, c.folder, control);
        ASSERT_FALSE(exported);
        EXPECT_NE(exported.error().find(c.says), std::string::npos) << exported.error();
        // Every error is a single line, with no newline.
        EXPECT_EQ(exported.error().find('\n'), std::string::npos);
    }
    // A failed export doesn't create the missing folder.
    EXPECT_FALSE(fs::exists(root() / "nowhere"));
}

TEST_F(SoundExport, NamesComeFromTheTitleAndNeverReplaceAFile)
{
    // Non-ASCII characters are dropped and the ends trimmed, so the arrow leaves a double space. A
    // title with nothing usable, or an empty one, falls back to the given name, and 71 characters
    // are cut to 60.
    const struct {
        std::string title;
        std::string name;
    } cases[] = {
        {"My talk", "My talk"},
        {"  Ünïcode → plain  ", "ncode  plain"},
        {"!!! ??? …", "Tellwave audio"},
        {"", "Tellwave audio"},
        {std::string(70, 'x') + "y", std::string(60, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(exportBaseName(c.title, "Tellwave audio"), c.name);
    }

    Project edit = storedEdit();
    edit.title = "*** ###";
    edit.audio.normalize = false;
    // Keeps only the first clip, so each export is shorter.
    edit.clips.resize(1);
    putEdit(edit);
    const ExportInputs inputs = load();
    ExportControl control;
    // Both exports share one base name, so the second gets "(2)" rather than replacing the first.
    for (const char* expected : {"Tellwave audio.m4a", "Tellwave audio (2).m4a"}) {
        const auto exported = exportSound(inputs, m_out, control);
        ASSERT_TRUE(exported) << exported.error();
        EXPECT_EQ(exported.value().name, expected);
    }
    EXPECT_EQ(namesIn(m_out),
              (std::set<std::string>{"Tellwave audio.m4a", "Tellwave audio (2).m4a"}));
}

TEST_F(SoundExport, MissingRecordingsAreNamed)
{
    // The screen recording "Demo" claims was never stored: sound goes without it, video can't.
    auto video = loadExportInputs(*m_storage, "edit", true);
    ASSERT_FALSE(video);
    EXPECT_EQ(video.error(), "The screen recording for “Demo” is missing from this device.");

    // With b's main recording gone as well, both sound and video loads fail, and the message names
    // the main recording.
    ASSERT_TRUE(m_storage->submit([](StudioDatabase& db) { return db.deleteFile("b"); }).get());
    for (const bool forVideo : {false, true}) {
        const auto inputs = loadExportInputs(*m_storage, "edit", forVideo);
        ASSERT_FALSE(inputs);
        EXPECT_EQ(inputs.error(), "The recording for “Demo” is missing from this device.");
    }
    // An unknown edit id gives its own message.
    const auto gone = loadExportInputs(*m_storage, "no-such-edit", false);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "That edit isn’t on this device.");
}

} // namespace
} // namespace tellwave
