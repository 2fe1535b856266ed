#include "speech/speechengine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

constexpr const char* spoken = "Upgrade two is a silicone sock for the hot end. It keeps the heat "
                               "in and the plastic off.";

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

pid_t spawn(const std::vector<std::string>& args, const fs::path& log)
{
    const pid_t pid = fork();
    if (pid == 0) {
        freopen(log.c_str(), "w", stdout);
        freopen(log.c_str(), "a", stderr);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// A private PulseAudio daemon whose null sink's monitor feeds the default source: whatever is
// played into the sink is what the microphone hears.
class VirtualMicrophone : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = fs::temp_directory_path() / ("tellwave-pulse-" + std::to_string(getpid()));
        fs::remove_all(s_folder);
        fs::create_directories(s_folder);
        const fs::path socket = s_folder / "native";
        std::ofstream(s_folder / "default.pa")
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket.string()
            << "\nload-module module-null-sink sink_name=virtmic rate=16000 channels=1"
            // Qt lists no monitor sources, so the monitor is remapped into a plain source.
            << "\nload-module module-remap-source master=virtmic.monitor source_name=mic"
            << "\nset-default-source mic\n";
        // Its own runtime folder and home, so it never meets the machine's own daemon.
        setenv("XDG_RUNTIME_DIR", s_folder.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", s_folder.c_str(), 1);
        setenv("HOME", s_folder.c_str(), 1);
        s_daemon = spawn({"pulseaudio", "-n", "--daemonize=no", "--system=false",
                          "--exit-idle-time=-1", "--disallow-exit", "--disable-shm=yes",
                          "--use-pid-file=no", "-F", (s_folder / "default.pa").string()},
                         s_folder / "daemon.log");
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (fs::exists(socket)) {
            setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
        }
    }

    static void TearDownTestSuite()
    {
        if (s_daemon > 0) {
            kill(s_daemon, SIGTERM);
            waitpid(s_daemon, nullptr, 0);
        }
        fs::remove_all(s_folder);
    }

    void SetUp() override
    {
        if (!std::getenv("PULSE_SERVER")) {
            GTEST_SKIP() << "PulseAudio could not run here (see pulseaudio -n --system=false "
                            "--daemonize=no); the capture test needs its null sink as a "
                            "virtual microphone";
        }
        static int argc = 1;
        static char name[] = "capture_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    static inline fs::path s_folder;
    static inline pid_t s_daemon = 0;
};

TEST_F(VirtualMicrophone, CarriesAReadingIntoTheEngine)
{
    const fs::path wav = s_folder / "reading.wav";
    ASSERT_EQ(std::system(
                  ("flite -voice slt -t '" + std::string(spoken) + "' -o " + wav.string()).c_str()),
              0)
        << "flite is needed: scripts/install-deps.sh";

    SpeechEngineOptions options;
    options.kind = EngineKind::System;
    options.scriptText = QString::fromLatin1(spoken);
    SpeechEngine engine(options);
    std::vector<double> levels;
    QStringList heard;
    QList<double> times;
    std::optional<SpeechError> failure;
    bool started = false;
    QObject::connect(&engine, &SpeechEngine::started, [&] { started = true; });
    QObject::connect(&engine, &SpeechEngine::level, [&](double rms) { levels.push_back(rms); });
    QObject::connect(&engine, &SpeechEngine::words,
                     [&](const QStringList& words, const QList<double>& at, double) {
                         heard += words;
                         times += at;
                     });
    QObject::connect(&engine, &SpeechEngine::error,
                     [&](const SpeechError& error) { failure = error; });
    engine.start();
    ASSERT_TRUE(waitFor([&] { return started || failure; }, 10000));
    ASSERT_FALSE(failure) << failure->message.toStdString();

    // Half a second of the sink's silence, the reading, then quiet for the utterance to end.
    waitFor([] { return false; }, 500);
    const pid_t player = spawn({"paplay", "--device=virtmic", wav.string()}, s_folder / "play.log");
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return waitpid(player, &status, WNOHANG) == player; }, 20000));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    waitFor([] { return false; }, 2000);
    engine.stop();

    // About ten blocks a second, the silence near zero and the voice well above it.
    ASSERT_GE(levels.size(), 30U);
    EXPECT_LT(*std::min_element(levels.begin(), levels.end()), 0.001);
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.02);
    ASSERT_TRUE(engine.audioZero().has_value());

    // The script's words in the reading's order (PocketSphinx on a synthetic voice mishears
    // a few).
    const QString text = heard.join(' ').toLower();
    ASSERT_GE(heard.size(), 8) << text.toStdString();
    const qsizetype sock = text.indexOf(QStringLiteral("sock"));
    const qsizetype hot = text.indexOf(QStringLiteral("hot"));
    const qsizetype heat = text.indexOf(QStringLiteral("heat"));
    EXPECT_TRUE(sock >= 0 && sock < hot && hot < heat) << text.toStdString();
    // A revised hypothesis may place a new word a little before one already sent, so the times
    // are only roughly in order: all within the reading, the last well after the first.
    for (double t : times) {
        EXPECT_GE(t, 0.0);
        EXPECT_LT(t, 10.0);
    }
    EXPECT_GT(times.back(), times.front() + 2.0);
}

} // namespace
} // namespace tellwave
