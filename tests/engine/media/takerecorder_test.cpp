#include "media/internal/sourcenames.h"
#include "media/takerecorder.h"
#include "mediaprobe.h"
#include "privatedisplay.h"
#include "studio/studiorules.h"
#include "studio/studiostorage.h"
#include "studio/timelinecollector.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::decodeProblems;
using testing::pictureCount;
using testing::streamSeconds;

constexpr const char* kCamera = "lavfi:testsrc2=size=320x240:rate=30";
constexpr EncoderSupport kEverything{true, true, true, true, true, true, true};

std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class TakeRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::haveFfmpegTools()) {
            GTEST_SKIP() << "ffmpeg and ffprobe are needed to read recordings back";
        }
        m_folder = fs::temp_directory_path() /
                   ("tellwave-recorder-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_wav = m_folder / "reading.wav";
        ASSERT_EQ(testing::runShell("ffmpeg -nostdin -v error -f lavfi -i "
                                    "'sine=frequency=440:sample_rate=16000:duration=2' " +
                                    testing::quoted(m_wav))
                      .status,
                  0);
    }

    void TearDown() override { fs::remove_all(m_folder); }

    StudioStorage& storage(std::int64_t reserveBytes = std::int64_t{64} << 20)
    {
        if (!m_storage) {
            StudioDatabase::Options options;
            options.folder = m_folder / "studio";
            options.reserveBytes = reserveBytes;
            m_storage = std::make_unique<StudioStorage>(options);
        }
        return *m_storage;
    }

    static Take newTake(const std::string& id)
    {
        Take take;
        take.id = id;
        take.scriptId = "script";
        take.title = "A take";
        take.scriptBody = "Hello there.";
        return take;
    }

    /// Records `seconds` of take time; `pause` is {begin, end} in seconds of the wall.
    static Take record(TakeRecorder& recorder, const Take& take, const RecorderSources& sources,
                       double seconds, std::optional<std::pair<double, double>> pause = {},
                       const std::function<void()>& whileRecording = {})
    {
        auto started = recorder.start(take, sources);
        EXPECT_TRUE(started) << started.error();
        if (!started) {
            return {};
        }
        TimelineCollector collector;
        const std::int64_t begin = steadyNow();
        collector.start(0, begin);
        bool paused = false;
        for (;;) {
            std::this_thread::sleep_for(20ms);
            const std::int64_t now = steadyNow();
            const double wall = static_cast<double>(now - begin) / 1000;
            if (pause && !paused && wall >= pause->first && wall < pause->second) {
                recorder.pause();
                collector.pause(now);
                paused = true;
            } else if (pause && paused && wall >= pause->second) {
                recorder.resume();
                collector.resume(now);
                paused = false;
                pause.reset();
            }
            if (whileRecording) {
                whileRecording();
            }
            collector.level(recorder.microphoneLevel(), now);
            if (!paused && collector.elapsed(now) >= seconds) {
                break;
            }
        }
        auto finished = recorder.stop(*collector.stop(steadyNow()));
        EXPECT_TRUE(finished) << finished.error();
        return finished ? finished.value() : Take{};
    }

    fs::path mediaPath(const std::string& fileId)
    {
        auto file =
            storage().submit([fileId](StudioDatabase& db) { return db.getFile(fileId); }).get();
        if (!file || !file.value()) {
            ADD_FAILURE() << "no stored file " << fileId;
            return {};
        }
        return m_folder / "studio" / "media" / file.value()->media;
    }

    std::optional<Take> storedTake(const std::string& id)
    {
        auto take = storage().submit([id](StudioDatabase& db) { return db.getTake(id); }).get();
        return take ? take.value() : std::nullopt;
    }

    fs::path m_folder;
    fs::path m_wav;
    std::unique_ptr<StudioStorage> m_storage;
};

TEST_F(TakeRecorderTest, CameraAndMicrophoneJoinIntoAFileThatPlaysToItsEnd)
{
    struct Case {
        const char* name;
        EncoderSupport support;
        const char* mimeStart;
    };
    EncoderSupport noH264 = kEverything;
    noH264.h264 = false;
    const Case cases[] = {
        {"MP4", kEverything, "video/mp4;codecs=avc1."},
        {"WebM without H.264", noH264, "video/webm;codecs=vp9,opus"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeRecorder recorder(storage());
        recorder.limitEncoders(c.support);
        const std::string id = "take-" + std::to_string(index++);
        const Take take =
            record(recorder, newTake(id), {kCamera, "wav:" + m_wav.string(), ""}, 2.5);
        EXPECT_EQ(take.status, Take::kReady);
        EXPECT_TRUE(take.mime.starts_with(c.mimeStart)) << take.mime;
        EXPECT_EQ(take.width, 320);
        EXPECT_EQ(take.height, 240);
        EXPECT_NEAR(take.duration, 2.5, 0.15);
        // A piece a second, each stored as it was made.
        EXPECT_GE(recorder.counters().piecesStored, 3);
        const fs::path file = mediaPath(id);
        EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(file)), take.size);
        EXPECT_EQ(decodeProblems(file), "");
        EXPECT_NEAR(streamSeconds(file, "v:0").value_or(0), 2.5, 0.2);
        EXPECT_NEAR(streamSeconds(file, "a:0").value_or(0), 2.5, 0.2);
        const auto stored = storedTake(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, take);
        ASSERT_TRUE(take.thumb);
        EXPECT_TRUE(take.thumb->starts_with("data:image/jpeg;base64,/9j/"));
        // The WAV's tone (amplitude 1/8) is heard, and after its end the silence of a
        // microphone left open.
        EXPECT_NEAR(take.timeline.rms.at(10), 0.125 / std::sqrt(2.0), 0.01);
        EXPECT_LT(take.timeline.rms.back(), 0.01);
    }
}

TEST_F(TakeRecorderTest, SourcesStayOpenFromTakeToTakeWithPreviewsBefore)
{
    TakeRecorder recorder(storage());
    ASSERT_TRUE(recorder.open({kCamera, "wav:" + m_wav.string(), ""}));
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!recorder.latestCameraPicture() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(recorder.latestCameraPicture()) << "no preview before the take";
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(storedTake("first"));
    for (const char* id : {"first", "second"}) {
        SCOPED_TRACE(id);
        auto started = recorder.start(newTake(id));
        ASSERT_TRUE(started) << started.error();
        std::this_thread::sleep_for(1200ms);
        TakeTimeline timeline;
        timeline.duration = 1.2;
        const auto finished = recorder.stop(timeline);
        ASSERT_TRUE(finished) << finished.error();
        const fs::path file = mediaPath(id);
        EXPECT_EQ(decodeProblems(file), "");
        // Each take's media begins at its own start.
        EXPECT_NEAR(streamSeconds(file, "v:0").value_or(0), 1.2, 0.2);
        EXPECT_NEAR(streamSeconds(file, "a:0").value_or(0), 1.2, 0.2);
    }
    EXPECT_TRUE(recorder.latestCameraPicture());
    recorder.close();
    EXPECT_FALSE(recorder.latestCameraPicture());
    EXPECT_FALSE(recorder.start(newTake("closed")));
}

TEST_F(TakeRecorderTest, ARecorderGoneMidTakeLeavesItsPiecesForRecovery)
{
    {
        TakeRecorder recorder(storage());
        ASSERT_TRUE(recorder.start(newTake("left"), {kCamera, "wav:" + m_wav.string(), ""}));
        std::this_thread::sleep_for(1500ms);
    }
    ASSERT_TRUE(storedTake("left"));
    EXPECT_EQ(storedTake("left")->status, Take::kRecording);
    const auto recovered =
        storage().submit([](StudioDatabase& db) { return db.recoverTake("left"); }).get();
    ASSERT_TRUE(recovered && recovered.value());
    const fs::path file = mediaPath("left");
    EXPECT_EQ(decodeProblems(file), "");
    EXPECT_NEAR(streamSeconds(file, "v:0").value_or(0), 1.5, 0.3);
}

TEST_F(TakeRecorderTest, PausedTimeIsLeftOutOfTheMediaAndTheDuration)
{
    TakeRecorder recorder(storage());
    const Take take = record(recorder, newTake("paused"), {kCamera, "wav:" + m_wav.string(), ""},
                             2.0, std::pair{0.7, 1.9});
    EXPECT_NEAR(take.duration, 2.0, 0.15);
    const fs::path file = mediaPath("paused");
    EXPECT_EQ(decodeProblems(file), "");
    EXPECT_NEAR(streamSeconds(file, "v:0").value_or(0), 2.0, 0.2);
    EXPECT_NEAR(streamSeconds(file, "a:0").value_or(0), 2.0, 0.2);
    // No frozen picture fills the pause: about 30 pictures a second of take time.
    EXPECT_NEAR(pictureCount(file), 60, 6);
    const SampleClock clock = recorder.sampleClock();
    EXPECT_NEAR(static_cast<double>(clock.paused) / clock.rate, 1.2, 0.1);
}

TEST_F(TakeRecorderTest, ACameraThatStopsLeavesItsLastPictureAndTheSound)
{
    TakeRecorder recorder(storage());
    std::mutex mutex;
    std::vector<RecorderProblem> problems;
    recorder.setProblemHandler([&](const RecorderProblem& problem) {
        const std::lock_guard lock(mutex);
        problems.push_back(problem);
    });
    const Take take = record(
        recorder, newTake("stalled"),
        {"lavfi:testsrc2=size=320x240:rate=30:duration=0.5", "wav:" + m_wav.string(), ""}, 2.5);
    ASSERT_EQ(problems.size(), 1U);
    EXPECT_EQ(problems[0].message, recordermessages::cameraStopped);
    EXPECT_FALSE(problems[0].endTake);
    EXPECT_GT(recorder.counters().picturesRepeated, 20);
    const fs::path file = mediaPath("stalled");
    EXPECT_EQ(decodeProblems(file), "");
    EXPECT_NEAR(streamSeconds(file, "v:0").value_or(0), 2.5, 0.3);
    EXPECT_NEAR(streamSeconds(file, "a:0").value_or(0), 2.5, 0.2);
    EXPECT_NEAR(take.duration, 2.5, 0.15);
}

TEST_F(TakeRecorderTest, PicturesOfAnotherSizeAreFittedToTheTake)
{
    TakeRecorder recorder(storage());
    std::vector<RecorderProblem> problems;
    recorder.setProblemHandler(
        [&](const RecorderProblem& problem) { problems.push_back(problem); });
    RecorderSources sources{"push:", "wav:" + m_wav.string(), ""};
    sources.pushWidth = 320;
    sources.pushHeight = 240;
    int pushed = 0;
    std::vector<std::uint8_t> pixels(640 * 480 * 4, 0x80);
    const auto push = [&] {
        // The first second at the take's size, then twice as big.
        const int width = pushed < 30 ? 320 : 640;
        const int height = pushed < 30 ? 240 : 480;
        CameraFrame frame;
        frame.format = CameraFrame::Format::rgba;
        frame.width = width;
        frame.height = height;
        frame.planes[0] = pixels.data();
        frame.strides[0] = width * 4;
        recorder.pushCameraFrame(frame);
        ++pushed;
    };
    const Take take = record(recorder, newTake("resized"), sources, 2.0, {}, push);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].message, recordermessages::cameraResized);
    EXPECT_EQ(take.width, 320);
    const auto preview = recorder.latestCameraPicture();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width(), 320);
    EXPECT_EQ(preview->height(), 240);
    const fs::path file = mediaPath("resized");
    EXPECT_EQ(decodeProblems(file), "");
    EXPECT_NEAR(streamSeconds(file, "v:0").value_or(0), 2.0, 0.3);
}

TEST_F(TakeRecorderTest, AFullDiskEndsTheTakeAndStillSavesIt)
{
    // A reserve larger than any disk: the first piece already finds no room.
    TakeRecorder recorder(storage(std::int64_t{1} << 60));
    std::atomic<bool> endTake = false;
    std::vector<std::string> messages;
    std::mutex mutex;
    recorder.setProblemHandler([&](const RecorderProblem& problem) {
        const std::lock_guard lock(mutex);
        messages.push_back(problem.message);
        endTake = endTake || problem.endTake;
    });
    auto started = recorder.start(newTake("full"), {kCamera, "wav:" + m_wav.string(), ""});
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(storedTake("full")->status, Take::kRecording);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!endTake && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(endTake);
    const auto finished = recorder.stop(TakeTimeline{});
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(messages, std::vector<std::string>{std::string(studiomessages::noSpace)});
    const auto stored = storedTake("full");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, Take::kReady);
    EXPECT_EQ(stored->size, 0);
}

TEST_F(TakeRecorderTest, SourcesOfTheWrongKindAreRefusedWithNothingStored)
{
    struct Case {
        RecorderSources sources;
        std::string message;
    };
    const Case cases[] = {
        {{"camera0", "", ""}, "A camera is lavfi:GRAPH, not camera0."},
        {{"", "mic", ""}, "A microphone is wav:FILE, pulse: or pulse:NAME, not mic."},
        {{"", "", "screen"},
         "A screen is x11:DISPLAY, x11:DISPLAY:WINDOW-ID, pipewire:FD:NODE or gst:PIPELINE, not "
         "screen."},
        // Only numbers may reach the pipeline's text.
        {{"", "", "pipewire:3:42 ! fakesink"},
         "A screen is x11:DISPLAY, x11:DISPLAY:WINDOW-ID, pipewire:FD:NODE or gst:PIPELINE, not "
         "pipewire:3:42 ! fakesink."},
        {{"", "", "gst:nosuchelement"},
         "Couldn’t start sharing the screen. no element \"nosuchelement\""},
        {{"", "wav:/no/such.wav", ""}, "Couldn’t open the microphone. No such file or directory"},
        {{"lavfi:nosuchfilter", "", ""}, "Couldn’t open the camera. Invalid argument"},
    };
    TakeRecorder recorder(storage());
    for (const Case& c : cases) {
        const auto started = recorder.start(newTake("refused"), c.sources);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), c.message);
    }
    EXPECT_FALSE(storedTake("refused"));
}

TEST(RecorderSourceNames, TellADisplayFromOneOfItsWindows)
{
    struct Case {
        const char* name;
        const char* url;
        const char* window; ///< "" for the whole screen
    };
    const Case cases[] = {
        {"x11::1", ":1", ""},
        {"x11::1.0", ":1.0", ""},
        {"x11::1:0x400001", ":1", "0x400001"},
        {"x11::99.0:4194305", ":99.0", "4194305"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = media::screenSource(c.name);
        ASSERT_TRUE(input);
        ASSERT_TRUE(input.value());
        EXPECT_EQ(input.value()->url, c.url);
        const auto window = input.value()->options.find("window_id");
        EXPECT_EQ(window == input.value()->options.end() ? "" : window->second, c.window);
    }
}

TEST(RecorderSourceNames, ThePortalsStreamIsReadThroughPipeWire)
{
    const auto input = media::screenSource("pipewire:17:93");
    ASSERT_TRUE(input);
    ASSERT_TRUE(input.value());
    EXPECT_EQ(input.value()->format, "gst");
    EXPECT_EQ(input.value()->url,
              "pipewiresrc fd=17 path=93 do-timestamp=true keepalive-time=1000");
}

// The path the desktop portal's stream takes on Wayland, with GStreamer's test source standing in
// for pipewiresrc: the pictures are recorded beside the sound, and a stream that ends (sharing
// stopped on the desktop's side) ends and saves the take.
TEST_F(TakeRecorderTest, AStreamedScreenIsRecordedAndItsEndEndsTheTake)
{
    const std::string live = "gst:videotestsrc is-live=true pattern=ball ! "
                             "video/x-raw,width=800,height=450,framerate=30/1";
    TakeRecorder recorder(storage());
    RecorderSources sources{"", "wav:" + m_wav.string(), live};
    sources.screenSound = false;
    const Take take = record(recorder, newTake("stream"), sources, 2.0);
    ASSERT_TRUE(take.screen);
    EXPECT_EQ(take.screen->width, 800);
    EXPECT_EQ(take.screen->height, 450);
    const fs::path screen = mediaPath(screenFileId("stream"));
    EXPECT_EQ(decodeProblems(screen), "");
    EXPECT_NEAR(streamSeconds(screen, "v:0").value_or(0), 2.0, 0.3);

    std::atomic<bool> ended = false;
    std::string message;
    std::mutex mutex;
    recorder.setProblemHandler([&](const RecorderProblem& problem) {
        const std::lock_guard lock(mutex);
        message = problem.message;
        ended = problem.endTake;
    });
    sources.screen = "gst:videotestsrc is-live=true num-buffers=15 ! "
                     "video/x-raw,width=320,height=180,framerate=30/1";
    ASSERT_TRUE(recorder.start(newTake("ended"), sources));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(message, recordermessages::screenStopped);
    const auto stopped = recorder.stop(TakeTimeline{});
    ASSERT_TRUE(stopped) << stopped.error();
    EXPECT_EQ(stopped.value().status, Take::kReady);
}

TEST_F(TakeRecorderTest, AScreenOnlyTakeIsSoundWithTheScreenBeside)
{
    const testing::PrivateDisplay display;
    if (!display.ready()) {
        GTEST_SKIP() << "Xvfb can't run here";
    }
    TakeRecorder recorder(storage());
    RecorderSources sources{"", "wav:" + m_wav.string(), "x11:" + display.name()};
    sources.screenSound = false;
    const Take take = record(recorder, newTake("screen"), sources, 2.0);
    EXPECT_EQ(take.mime, "audio/webm;codecs=opus");
    ASSERT_TRUE(take.screen);
    ASSERT_TRUE(take.camera);
    EXPECT_FALSE(*take.camera);
    EXPECT_EQ(take.width, 640);
    EXPECT_EQ(take.height, 480);
    EXPECT_EQ(take.screen->width, 640);
    EXPECT_TRUE(take.thumb); // from the screen, as there is no camera
    EXPECT_EQ(take.screen->height, 480);
    EXPECT_FALSE(take.screen->sound);
    EXPECT_TRUE(take.screen->mime.starts_with("video/mp4;codecs=avc1.")) << take.screen->mime;
    const fs::path main = mediaPath("screen");
    const fs::path screen = mediaPath(screenFileId("screen"));
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(screen)), take.screen->size);
    EXPECT_EQ(decodeProblems(main), "");
    EXPECT_EQ(decodeProblems(screen), "");
    EXPECT_NEAR(streamSeconds(main, "a:0").value_or(0), 2.0, 0.2);
    EXPECT_NEAR(streamSeconds(screen, "v:0").value_or(0), 2.0, 0.3);
}

/// A PulseAudio daemon of its own whose null sink is the default output and whose monitor,
/// remapped, is the default microphone: what is played there is heard by both.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const fs::path& folder)
        : m_folder(folder / "pulse")
    {
        if (testing::runShell("command -v pulseaudio && command -v paplay").status != 0) {
            return;
        }
        fs::create_directories(m_folder);
        const fs::path socket = m_folder / "native";
        std::ofstream(m_folder / "default.pa")
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket.string()
            << "\nload-module module-null-sink sink_name=speakers rate=48000 channels=1"
            << "\nload-module module-remap-source master=speakers.monitor source_name=mic"
            << "\nset-default-sink speakers\nset-default-source mic\n";
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", m_folder.c_str(), 1);
        m_pid = fork();
        if (m_pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--system=false",
                   "--exit-idle-time=-1", "--disallow-exit", "--disable-shm=yes",
                   "--use-pid-file=no", "-F", (m_folder / "default.pa").c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        if (fs::exists(socket)) {
            setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
            m_ready = true;
        }
    }
    ~PrivateSoundServer()
    {
        unsetenv("PULSE_SERVER");
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }

private:
    fs::path m_folder;
    pid_t m_pid = -1;
    bool m_ready = false;
};

TEST_F(TakeRecorderTest, TheMicrophoneAndTheComputersSoundComeFromPulseAudio)
{
    const testing::PrivateDisplay display;
    const PrivateSoundServer sound(m_folder);
    if (!display.ready() || !sound.ready()) {
        GTEST_SKIP() << "Xvfb or PulseAudio can't run here";
    }
    const fs::path tone = m_folder / "tone.wav";
    ASSERT_EQ(testing::runShell("ffmpeg -nostdin -v error -f lavfi -i "
                                "'sine=frequency=440:sample_rate=48000:duration=6' " +
                                testing::quoted(tone))
                  .status,
              0);
    // Played into the speakers for the whole take.
    const pid_t player = fork();
    if (player == 0) {
        execlp("paplay", "paplay", tone.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(300ms);
    TakeRecorder recorder(storage());
    const Take take =
        record(recorder, newTake("pulse"), {"", "pulse:", "x11:" + display.name()}, 2.0);
    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
    ASSERT_TRUE(take.screen);
    EXPECT_TRUE(take.screen->sound);
    EXPECT_TRUE(take.screen->mime.ends_with(",mp4a.40.2")) << take.screen->mime;
    const fs::path screen = mediaPath(screenFileId("pulse"));
    EXPECT_EQ(decodeProblems(screen), "");
    EXPECT_NEAR(streamSeconds(screen, "a:0").value_or(0), 2.0, 0.3);
    // The microphone heard the tone (amplitude 1/8) through its own capture.
    ASSERT_GT(take.timeline.rms.size(), 15U);
    EXPECT_NEAR(take.timeline.rms[15], 0.125 / std::sqrt(2.0), 0.02);
}

} // namespace
} // namespace tellwave
