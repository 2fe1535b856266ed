#include "shell/screenmap.h"

#include "util/percent.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tellwave {

namespace {

struct Pattern {
    std::string_view path;
    Screen screen;
    Shell shell;
};

// In matching order; a segment starting with ':' takes any non-empty segment.
constexpr std::array kPatterns{
    Pattern{"/handoff", Screen::Handoff, Shell::None},
    Pattern{"/app", Screen::DeskLibrary, Shell::Desk},
    Pattern{"/app/script/:id", Screen::ScriptEditor, Shell::Desk},
    Pattern{"/app/live", Screen::LiveControl, Shell::Desk},
    Pattern{"/prompter", Screen::PrompterHome, Shell::Prompter},
    Pattern{"/prompter/play/:id", Screen::PrompterPlay, Shell::Prompter},
    Pattern{"/prompter/settings", Screen::PrompterSettings, Shell::Prompter},
    Pattern{"/prompter/pair", Screen::PrompterPair, Shell::Prompter},
    Pattern{"/prompter/new", Screen::PrompterNew, Shell::Prompter},
    Pattern{"/studio", Screen::StudioHome, Shell::Studio},
    Pattern{"/studio/new/:takeId", Screen::OpenTake, Shell::Studio},
    Pattern{"/studio/:id", Screen::TakeEditor, Shell::Studio},
    Pattern{"/machine", Screen::MachineHome, Shell::Machine},
    Pattern{"/machine/brief", Screen::BriefPage, Shell::Machine},
    Pattern{"/machine/discover", Screen::DiscoverPage, Shell::Machine},
    Pattern{"/machine/plan", Screen::PlanPage, Shell::Machine},
    Pattern{"/machine/packs", Screen::PacksPage, Shell::Machine},
    Pattern{"/machine/pack/:id", Screen::PackPage, Shell::Machine},
};

std::vector<std::string_view> segments(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

} // namespace

Location parseLocation(std::string_view address)
{
    if (const std::size_t hash = address.find('#'); hash != std::string_view::npos) {
        address = address.substr(0, hash);
    }
    Location location;
    const std::size_t question = address.find('?');
    std::string_view path = address.substr(0, question);
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    location.path = path.empty() ? "/" : std::string(path);
    if (question == std::string_view::npos) {
        return location;
    }
    std::string_view query = address.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, amp);
        query.remove_prefix(std::min(amp + 1, query.size()));
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        std::string key = percentDecodedLeniently(pair.substr(0, equals), true);
        std::string value = equals == std::string_view::npos
                                ? std::string()
                                : percentDecodedLeniently(pair.substr(equals + 1), true);
        // The first occurrence wins, as a URL's query reader returns it.
        location.query.try_emplace(std::move(key), std::move(value));
    }
    return location;
}

std::string formatLocation(const Location& location)
{
    std::string address = location.path;
    char separator = '?';
    for (const auto& [key, value] : location.query) {
        address += separator;
        address += percentEncoded(key, true);
        address += '=';
        address += percentEncoded(value, true);
        separator = '&';
    }
    return address;
}

std::optional<RouteMatch> matchPath(std::string_view path)
{
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = segments(path);
    for (const Pattern& pattern : kPatterns) {
        const std::vector<std::string_view> wanted = segments(pattern.path);
        if (wanted.size() != parts.size()) {
            continue;
        }
        RouteMatch match{pattern.screen, pattern.shell, {}};
        bool matches = true;
        for (std::size_t i = 0; i < wanted.size() && matches; ++i) {
            if (wanted[i].front() == ':') {
                match.params[std::string(wanted[i].substr(1))] =
                    percentDecodedLeniently(parts[i], false);
            } else {
                matches = wanted[i] == parts[i];
            }
        }
        if (matches) {
            return match;
        }
    }
    return std::nullopt;
}

std::string startPath(const StartContext& context)
{
    if (context.lastMode == "app") {
        return "/app";
    }
    if (context.lastMode == "prompter") {
        return "/prompter";
    }
    return context.coarsePointer ? "/prompter" : "/app";
}

ResolvedRoute resolveRoute(std::string_view address, const StartContext& context)
{
    Location location = parseLocation(address);
    if (location.path != "/") {
        if (std::optional<RouteMatch> match = matchPath(location.path)) {
            return {std::move(location), std::move(*match), false};
        }
    }
    Location start{startPath(context), {}};
    RouteMatch match = *matchPath(start.path);
    return {std::move(start), std::move(match), true};
}

std::string documentTitle(Shell shell)
{
    switch (shell) {
    case Shell::Prompter:
        return "Tellwave prompter";
    case Shell::Studio:
        return "Studio · Tellwave";
    case Shell::Machine:
        return "Content Machine · Tellwave";
    case Shell::Desk:
    case Shell::None:
        break;
    }
    return "Tellwave";
}

std::string screenName(Screen screen)
{
    switch (screen) {
    case Screen::Handoff:
        return "Sign-in hand-over";
    case Screen::DeskLibrary:
        return "Desk library";
    case Screen::ScriptEditor:
        return "Script editor";
    case Screen::LiveControl:
        return "Live control";
    case Screen::PrompterHome:
        return "Prompter home";
    case Screen::PrompterPlay:
        return "Prompter screen";
    case Screen::PrompterSettings:
        return "Prompter settings";
    case Screen::PrompterPair:
        return "Pairing";
    case Screen::PrompterNew:
        return "New script";
    case Screen::StudioHome:
        return "StudioHome";
    case Screen::OpenTake:
        return "OpenTake";
    case Screen::TakeEditor:
        return "Take editor";
    case Screen::MachineHome:
        return "MachineHome";
    case Screen::BriefPage:
        return "BriefPage";
    case Screen::DiscoverPage:
        return "DiscoverPage";
    case Screen::PlanPage:
        return "PlanPage";
    case Screen::PacksPage:
        return "PacksPage";
    case Screen::PackPage:
        return "PackPage";
    }
    return {};
}

std::string encodePathSegment(std::string_view segment)
{
    return percentEncoded(segment, false);
}

} // namespace tellwave
