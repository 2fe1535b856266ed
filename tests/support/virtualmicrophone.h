#pragma once

// A private PulseAudio daemon whose null sink's monitor is the default source: whatever is played
// into the sink is what the microphone hears. For tests that carry a reading into capture.

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tellwave::testing {

/// Processes Qt events until `done` or `ms` have passed; true when done.
inline bool waitFor(const std::function<bool()>& done, int ms)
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

/// Starts `args` as a child process with its output in `log`.
inline pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& log)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen(log.c_str(), "w", stdout);
        std::freopen(log.c_str(), "a", stderr);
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

class VirtualMicrophone {
public:
    /// Starts the daemon in a fresh folder named after `tag` and points PULSE_SERVER at it.
    /// Returns false, leaving PULSE_SERVER unset, when PulseAudio cannot run here.
    static bool start(const std::string& tag)
    {
        namespace fs = std::filesystem;
        s_folder = fs::temp_directory_path() / (tag + "-" + std::to_string(getpid()));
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
        if (!fs::exists(socket)) {
            return false;
        }
        setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
        return true;
    }

    static void stop()
    {
        if (s_daemon > 0) {
            kill(s_daemon, SIGTERM);
            waitpid(s_daemon, nullptr, 0);
            s_daemon = 0;
        }
        unsetenv("PULSE_SERVER");
        std::filesystem::remove_all(s_folder);
    }

    static bool running() { return std::getenv("PULSE_SERVER") != nullptr; }

    /// The daemon's folder, also a place for the test's own files.
    static const std::filesystem::path& folder() { return s_folder; }

private:
    static inline std::filesystem::path s_folder;
    static inline pid_t s_daemon = 0;
};

} // namespace tellwave::testing
