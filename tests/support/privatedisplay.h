#pragma once

// An X server of the test's own, for recording the screen.

#include "mediaprobe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace tellwave::testing {

/// An X server of its own for the screen, on a display number it picks itself (so never
/// another's); nothing when Xvfb can't run here.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        int numberPipe[2] = {-1, -1};
        if (runShell("command -v Xvfb").status != 0 || pipe(numberPipe) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(numberPipe[0]);
            std::freopen("/dev/null", "w", stderr);
            const std::string fd = std::to_string(numberPipe[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numberPipe[1]);
        // Xvfb writes its display number once it is ready.
        std::string number;
        char c = 0;
        while (read(numberPipe[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(numberPipe[0]);
        // One that lost a race for its display number has gone again.
        if (!number.empty()) {
            m_name = ":" + number;
            m_ready = runShell("xdpyinfo -display " + m_name + " >/dev/null").status == 0;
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
    std::string m_name;
    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace tellwave::testing
