#pragma once

// An X server of the test's own, for recording the screen.

#include "mediaprobe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace tellwave::testing {

/// An X server of its own for the screen, on a display number it picks itself (so never
/// another's); nothing when Xvfb can't run here.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        if (runShell("command -v Xvfb").status != 0) {
            return;
        }
        // A number of its own, tried in turn: a server counts only once the display's lock
        // file names it, so two tests never share one.
        for (int attempt = 0; attempt < 8 && !m_ready; ++attempt) {
            start(300 + static_cast<int>((getpid() * 31L + attempt * 97L) % 600));
        }
    }
    ~PrivateDisplay() { stop(); }
    /// Ends the server now, as a display that goes away would.
    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] const std::string& name() const { return m_name; }

private:
    void start(int number)
    {
        const std::string display = ":" + std::to_string(number);
        m_pid = fork();
        if (m_pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int wait = 0; wait < 100; ++wait) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1; // the number was taken
                return;
            }
            if (ownsDisplay(std::to_string(number)) &&
                runShell("xdpyinfo -display " + display + " >/dev/null 2>&1").status == 0) {
                m_name = display;
                m_ready = true;
                return;
            }
            usleep(50'000);
        }
        stop();
    }

    /// Whether the display's lock file holds this server's process id.
    [[nodiscard]] bool ownsDisplay(const std::string& number) const
    {
        std::ifstream lock("/tmp/.X" + number + "-lock");
        long owner = 0;
        return static_cast<bool>(lock >> owner) && owner == static_cast<long>(m_pid);
    }

    std::string m_name;
    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace tellwave::testing
