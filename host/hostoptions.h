#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// The desktop program's command line.
struct HostOptions {
    /// The address the window opens at.
    std::string route = "/";
    int width = 0; ///< 0: the window's own size
    int height = 0;
    /// Draw the screen offscreen, save it here as PNG, and exit.
    std::string snapshot;
    /// "light" or "dark" instead of the system's setting; empty to follow it.
    std::string colorScheme;
    /// The first screen fails to load (to look at the error screen).
    bool simulateScreenFailure = false;
    /// Print "first-frame" on standard output once the window has drawn (benchmarks).
    bool reportFirstFrame = false;
    /// The address came from a `tellwave://` link (the browser's hand-over): a program already
    /// running is given it instead of a second window.
    bool fromLink = false;
    /// Run this host command with `hostCommandArguments` (JSON), print its result and exit.
    std::string hostCommand;
    std::string hostCommandArguments;
    bool help = false;
    bool version = false;

    bool operator==(const HostOptions&) const = default;
};

struct ParsedHostOptions {
    HostOptions options;
    /// Empty when the command line was understood.
    std::string error;
};

/// Reads the arguments after the program's name. Sizes below the window's minimum are raised
/// to it, as the window itself refuses to be smaller.
[[nodiscard]] ParsedHostOptions parseHostOptions(const std::vector<std::string>& arguments);
[[nodiscard]] std::string hostUsage();

/// The address inside the interface that a `tellwave://` link leads to: the hand-over
/// ("tellwave://handoff?code=1" gives "/handoff?code=1") or else the start ("/"); nothing for
/// any other text.
[[nodiscard]] std::optional<std::string> addressFromLink(std::string_view link);

} // namespace tellwave
