#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

/// Every screen a path can lead to, in the order the paths are matched.
enum class Screen {
    Handoff,
    DeskLibrary,
    ScriptEditor,
    LiveControl,
    PrompterHome,
    PrompterPlay,
    PrompterSettings,
    PrompterPair,
    PrompterNew,
    StudioHome,
    OpenTake,
    TakeEditor,
    MachineHome,
    BriefPage,
    DiscoverPage,
    PlanPage,
    PacksPage,
    PackPage,
};

/// The frame a screen is drawn in.
enum class Shell { None, Desk, Prompter, Studio, Machine };

/// An address inside the interface: a path and its query keys, decoded.
struct Location {
    std::string path = "/";
    std::map<std::string, std::string> query;

    bool operator==(const Location&) const = default;
};

struct RouteMatch {
    Screen screen = Screen::DeskLibrary;
    Shell shell = Shell::None;
    /// `id` or `takeId`, decoded.
    std::map<std::string, std::string> params;

    bool operator==(const RouteMatch&) const = default;
};

/// What the start route needs to know about the device.
struct StartContext {
    /// The text stored in `tellwave.lastMode`, if it holds a string.
    std::optional<std::string> lastMode;
    /// The device's primary pointer is a touch screen.
    bool coarsePointer = false;
};

/// Where an address leads once the start route and unknown paths have been followed.
struct ResolvedRoute {
    Location location;
    RouteMatch match;
    /// The address given was replaced (`/` or an unknown path): it takes the current entry's
    /// place in the history instead of adding one.
    bool replaced = false;
};

/// Splits "/app/live?device=d1#x" into path and query, decoding percent escapes.
[[nodiscard]] Location parseLocation(std::string_view address);
/// The path with its query, encoded again.
[[nodiscard]] std::string formatLocation(const Location& location);
/// The screen a path names, or nothing for `/` and for paths no screen answers.
[[nodiscard]] std::optional<RouteMatch> matchPath(std::string_view path);
/// `/app` or `/prompter`, as the start route chooses.
[[nodiscard]] std::string startPath(const StartContext& context);
[[nodiscard]] ResolvedRoute resolveRoute(std::string_view address, const StartContext& context);

/// The window title a shell sets.
[[nodiscard]] std::string documentTitle(Shell shell);
/// The screen's name as its placeholder frame shows it.
[[nodiscard]] std::string screenName(Screen screen);
/// A path segment with everything but unreserved characters percent-encoded.
[[nodiscard]] std::string encodePathSegment(std::string_view segment);

} // namespace tellwave
