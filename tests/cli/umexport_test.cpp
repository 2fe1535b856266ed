// From a recorded take to an exported file, through the command line as a person would: a
// reading with a filler, a long pause and a restarted line is recorded once, its cuts found and
// the edit exported; the file is then heard again by the same engine.
#include "clirunner.h"
#include "command.h"
#include "mediaprobe.h"
#include "speech/decoders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tellwave::cli {
namespace {

namespace fs = std::filesystem;
using tellwave::testing::quoted;
using tellwave::testing::runShell;
using tellwave::testing::streamSeconds;
using testing::Outcome;
using testing::run;

// The two-line script the take is recorded against; the reading adds a filler and a restarted
// second line to it.
constexpr const char* kScript = "Welcome to the studio. Today we talk about the garden.\n"
                                "Then we walk down to the river.\n";
// The cut rules' filler words; the engine hears flite's "um" as one of them.
constexpr std::array<const char*, 12> kFillers = {"um",  "umm", "uh",  "uhh", "uhm", "er",
                                                  "erm", "ah",  "ahh", "hmm", "mm",  "mhm"};

// One spoken piece of the reading, followed by a stretch of generated silence.
struct Part {
    const char* words;
    // Seconds of silence after the piece; the 2.2 after the third part is the long pause the cut
    // finder must report.
    double silenceAfter;
};
// The filler is the second part; the pause follows the third, the restart is the fourth.
constexpr std::array<Part, 5> kParts = {{
    {"Welcome to the studio.", 0.3},
    {"Um,", 0.3},
    {"Today we talk about the garden.", 2.2},
    {"Then we walk down to the", 0.4},
    {"Then we walk down to the river.", 0.6},
}};

// An exact, case-sensitive match against kFillers, so a word heard with capitals or punctuation
// does not count.
bool isFiller(const std::string& word)
{
    return std::find(kFillers.begin(), kFillers.end(), word) != kFillers.end();
}

// Joins words with single spaces for failure messages; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// The whole pipeline of record, cuts, open-take, plan and export runs once in SetUpTestSuite. Its
// results sit in static members that both tests only read. SetUp turns missing tools into a skip
// and a failed step into a failed assertion.
class UmExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without ffmpeg, the system engine or flite, s_folder stays empty, and SetUp reads that
        // as the signal to skip.
        if (!tellwave::testing::haveFfmpegTools() || !systemEngineAvailable() ||
            runShell("command -v flite").status != 0) {
            return;
        }
        // The process id gives each run of this binary its own folder; anything left there by a
        // run with the same id is removed first.
        s_folder = fs::temp_directory_path() / ("tellwave-umexport-" + std::to_string(getpid()));
        fs::remove_all(s_folder);
        fs::create_directories(s_folder);
        std::ofstream(script()) << kScript;
        const fs::path said = reading();
        // A missing or unreadable audio stream counts as zero seconds.
        const double seconds = streamSeconds(said, "a:0").value_or(0);
        // Returning here leaves s_folder set but s_file empty, so each test then fails on the
        // s_file assertion in SetUp.
        if (seconds < 5) {
            return;
        }
        const fs::path studio = s_folder / "studio";
        // The microphone is the joined reading and the camera a generated test pattern; the
        // recording runs 0.3 s past the end of the reading.
        const Outcome recorded =
            run({"record", "--studio", studio.string(), "--script", script().string(), "--title",
                 "Garden walk", "--camera", "lavfi:testsrc2=size=320x240:rate=30", "--microphone",
                 "wav:" + said.string(), "--follow", "system", "--seconds",
                 std::to_string(seconds + 0.3)});
        if (recorded.status != 0) {
            s_problem = "record: " + recorded.err;
            return;
        }
        // record prints the take as JSON; the tests later read its id, duration and timeline.
        s_take = nlohmann::json::parse(recorded.out);
        // The "-" argument makes cuts read the take from standard input.
        const Outcome cut = run({"cuts", "-"}, s_take.dump());
        const Outcome opened =
            run({"studio", "open-take", s_take["id"], "--studio", studio.string()});
        if (cut.status != 0 || opened.status != 0) {
            s_problem = "cuts or open-take: " + cut.err + opened.err;
            return;
        }
        s_cuts = nlohmann::json::parse(cut.out);
        // open-take answers with the project to edit, which plan and export both name.
        const std::string edit = nlohmann::json::parse(opened.out)["project"];
        const Outcome planned = run({"studio", "plan", edit, "--studio", studio.string()});
        if (planned.status != 0) {
            s_problem = "plan: " + planned.err;
            return;
        }
        s_plan = nlohmann::json::parse(planned.out);
        const fs::path out = s_folder / "out";
        fs::create_directories(out);
        // export runs through the shell with standard error discarded, so exported.output holds
        // only its JSON answer, and the file path is taken from that.
        const auto exported =
            runShell("{ " + std::string(TELLWAVE_CLI_PATH) + " export --studio " + quoted(studio) +
                     " --edit " + edit + " --quality 720 --out " + quoted(out) + " 2>/dev/null; }");
        if (exported.status != 0) {
            s_problem = "export: " + exported.output;
            return;
        }
        s_file = nlohmann::json::parse(exported.output)["file"].get<std::string>();
    }
    // Removes the whole working folder, exported file included.
    static void TearDownTestSuite() { fs::remove_all(s_folder); }

    void SetUp() override
    {
        if (s_folder.empty()) {
            GTEST_SKIP() << "needs ffmpeg, flite and the system speech engine";
        }
        // s_problem names the step that failed and gives its error output.
        ASSERT_TRUE(s_problem.empty()) << s_problem;
        ASSERT_FALSE(s_file.empty());
    }

    static fs::path script() { return s_folder / "script.txt"; }

    // The reading in parts, joined at 48 kHz, with silences for the reader's pauses. Each
    // part's start in the reading is kept, to know when the filler was said.
    static fs::path reading()
    {
        std::string inputs;
        std::string filter;
        double at = 0;
        // Each part becomes two ffmpeg inputs, its flite wav and a silent lavfi source, so part i
        // uses inputs 2i and 2i+1. For five parts that is inputs 0 to 9 and concat=n=10.
        for (std::size_t index = 0; index < kParts.size(); ++index) {
            const fs::path said = s_folder / ("part" + std::to_string(index) + ".wav");
            // If flite does not write a part, that part counts as zero seconds here, which
            // shortens the reading checked in SetUpTestSuite.
            runShell("flite -t " + quoted(kParts[index].words) + " -o " + quoted(said));
            // The start is stored before this part's length and pause are added, so s_starts[1] is
            // the first part's spoken length plus 0.3 s.
            s_starts[index] = at;
            at += streamSeconds(said, "a:0").value_or(0) + kParts[index].silenceAfter;
            inputs += " -i " + quoted(said) + " -f lavfi -t " +
                      std::to_string(kParts[index].silenceAfter) + " -i anullsrc=r=8000:cl=mono";
            filter +=
                "[" + std::to_string(2 * index) + ":a][" + std::to_string(2 * index + 1) + ":a]";
        }
        const fs::path joinedFile = s_folder / "reading.wav";
        runShell("ffmpeg -nostdin -v error" + inputs + " -filter_complex '" + filter +
                 "concat=n=" + std::to_string(2 * kParts.size()) +
                 ":v=0:a=1,aresample=48000[out]' -map '[out]' " + quoted(joinedFile));
        return joinedFile;
    }

    /// The words the system engine hears in a file's sound.
    static std::vector<std::string> heardIn(const fs::path& media)
    {
        // Before transcription, the media is reduced to 16 kHz mono with no video, in a file named
        // after the media's stem in the suite folder.
        const fs::path wav = s_folder / (media.stem().string() + "-heard.wav");
        const auto made = runShell("ffmpeg -nostdin -v error -y -i " + quoted(media) +
                                   " -vn -ac 1 -ar 16000 " + quoted(wav));
        EXPECT_EQ(made.status, 0) << made.output;
        const Outcome heard = run({"transcribe", "--audio", wav.string(), "--engine", "system",
                                   "--script", script().string()});
        EXPECT_EQ(heard.status, 0) << heard.err;
        std::vector<std::string> words;
        const auto answer = nlohmann::json::parse(heard.out);
        // Only each word's text "w" is kept, in the order of the answer.
        for (const auto& word : answer["words"]) {
            words.push_back(word["w"]);
        }
        return words;
    }

    // Set only once the required tools are found; empty means the tests are skipped.
    static inline fs::path s_folder;
    // The first failing pipeline step and its error text; empty when every step succeeded or setup
    // stopped early.
    static inline std::string s_problem;
    // Start in seconds of each part within the joined reading, indexed like kParts.
    static inline std::array<double, kParts.size()> s_starts{};
    static inline nlohmann::json s_take;
    static inline nlohmann::json s_cuts;
    static inline nlohmann::json s_plan;
    // Path of the exported file; empty until export succeeds.
    static inline fs::path s_file;
};

// The longest pause must exceed 1.5 s, which the 2.2 s gap after the third part supplies, and the
// plan must remove at least that much. Both exported streams must then last the take's duration
// minus what was removed, within 0.1 s.
TEST_F(UmExportTest, ExportIsShorterThanTheTakeByWhatThePlanRemoves)
{
    SCOPED_TRACE("cuts: " + s_cuts.dump());
    ASSERT_FALSE(s_cuts["fillers"].empty()) << "words heard: " << s_take["timeline"]["words"];
    ASSERT_FALSE(s_cuts["pauses"].empty());
    double longestPause = 0;
    for (const auto& pause : s_cuts["pauses"]) {
        longestPause =
            std::max(longestPause, pause["end"].get<double>() - pause["start"].get<double>());
    }
    EXPECT_GT(longestPause, 1.5);

    const double removed = s_plan["removed"];
    EXPECT_GE(removed, longestPause);
    const double take = s_take["duration"];
    // Audio and video are checked separately, so a cut applied to only one stream fails here.
    for (const char* stream : {"a:0", "v:0"}) {
        SCOPED_TRACE(stream);
        EXPECT_NEAR(streamSeconds(s_file, stream).value_or(0), take - removed, 0.1)
            << "take " << take << " s, removed " << removed << " s";
    }
    const std::vector<std::string> heard = heardIn(s_file);
    // Words from the first, middle and last parts must survive the edit.
    for (const char* word : {"welcome", "garden", "river"}) {
        EXPECT_NE(std::find(heard.begin(), heard.end(), word), heard.end())
            << word << " in: " << joined(heard);
    }
}

// The words must be timed where they were said: a filler cut placed by late word times lands in
// the pause after the filler, which stays in the file while good words go.
TEST_F(UmExportTest, FillerAndRestartAreCutWhereTheyWereSaid)
{
    SCOPED_TRACE("cuts: " + s_cuts.dump() + " words: " + s_take["timeline"]["words"].dump());
    // Some filler cut must span the moment 0.2 s after the filler part began, a point taken to lie
    // inside the spoken word.
    const double filler = s_starts[1];
    bool covered = false;
    for (const auto& cut : s_cuts["fillers"]) {
        covered = covered || (cut["start"].get<double>() <= filler + 0.2 &&
                              cut["end"].get<double>() >= filler + 0.2);
    }
    EXPECT_TRUE(covered) << "the filler was said at " << filler << " s";
    // The restarted fourth part must be reported as a retake.
    EXPECT_FALSE(s_cuts["retakes"].empty());

    const std::vector<std::string> heard = heardIn(s_file);
    // No word from kFillers may be heard in the exported file.
    EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), isFiller)) << joined(heard);
}

} // namespace
} // namespace tellwave::cli
