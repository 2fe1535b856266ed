/*
 * Reads the desktop program's command line into HostOptions, one flag at a time, and stops at the
 * first problem with a message for the user. An argument that is no known flag is tried as a
 * `tellwave:` link, which addressFromLink turns into an address inside the interface. Such a link
 * can only lead to the hand-over with its code, or else to the start. hostUsage gives the text
 * that main prints after a parse error and for --help.
 */
#include "hostoptions.h"

#include "shell/screenmap.h"
#include "system/appidentity.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tellwave {

namespace {

// Splits at the first 'x' and needs both halves to be whole decimal numbers from 1 to 16384:
// "1280x820" gives 1280 and 820, while "1280x", "x820" and "+5x5" are refused.
bool parseSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars stops at the first character that is no digit. The end checks below make the
    // whole of each half count: "12ax3" stops at 'a', and "1280x820x5" leaves "x5" after the
    // height, so both are refused.
    auto [widthEnd, widthError] = std::from_chars(begin, begin + x, width);
    auto [heightEnd, heightError] = std::from_chars(begin + x + 1, end, height);
    return widthError == std::errc() && heightError == std::errc() && widthEnd == begin + x &&
           heightEnd == end && width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

constexpr std::string_view kLinkScheme = "tellwave:";
// Far above any address the program makes; a link is outside input.
constexpr std::size_t kLongestLink = 4096;

} // namespace

std::optional<std::string> addressFromLink(std::string_view link)
{
    // Text shorter than the scheme cannot match it, and text over the bound is not read at all.
    if (link.size() > kLongestLink || link.size() < kLinkScheme.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kLinkScheme.size(); ++i) {
        // Only the input is lowercased, so kLinkScheme must stay lowercase; "TellWave:" matches.
        if (std::tolower(static_cast<unsigned char>(link[i])) != kLinkScheme[i]) {
            return std::nullopt;
        }
    }
    std::string_view rest = link.substr(kLinkScheme.size());
    // A control character anywhere makes the whole text no link, so parseHostOptions reports it as
    // an unknown option.
    if (std::any_of(rest.begin(), rest.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        return std::nullopt;
    }
    rest = rest.substr(0, rest.find('#'));
    while (rest.starts_with('/')) {
        rest.remove_prefix(1);
    }
    // Any web page can open a link: it may hand a sign-in over, but it leads nowhere else (not to
    // `/app?demo=1`, which replaces the library), only to the start.
    const Location asked = parseLocation("/" + std::string(rest));
    if (asked.path != "/handoff") {
        return "/";
    }
    // The address is rebuilt rather than passed on, so every query parameter but `code` is
    // dropped; without a code it holds the path alone.
    Location handoff{"/handoff", {}};
    if (const auto code = asked.query.find("code"); code != asked.query.end()) {
        handoff.query.emplace("code", code->second);
    }
    return formatLocation(handoff);
}

// Each flag that takes a value consumes the next argument through `value`, which advances i. A
// flag given twice keeps its last value, and the last --route or link decides the route.
ParsedHostOptions parseHostOptions(const std::vector<std::string>& arguments)
{
    ParsedHostOptions parsed;
    HostOptions& options = parsed.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                parsed.error = argument + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (argument == "--route") {
            if (!value(options.route)) {
                return parsed;
            }
            // Only the leading slash is checked; the rest of the path is left to the window.
            if (!options.route.starts_with('/')) {
                parsed.error = "--route takes a path starting with /";
                return parsed;
            }
        } else if (argument == "--size") {
            std::string size;
            if (!value(size)) {
                return parsed;
            }
            if (!parseSize(size, options.width, options.height)) {
                parsed.error = "--size takes WIDTHxHEIGHT, for example 1280x820";
                return parsed;
            }
            // A size below the window's minimum is raised to it, never refused.
            options.width = std::max(options.width, identity::kMinimumWidth);
            options.height = std::max(options.height, identity::kMinimumHeight);
        } else if (argument == "--snapshot") {
            if (!value(options.snapshot)) {
                return parsed;
            }
        } else if (argument == "--color-scheme") {
            if (!value(options.colorScheme)) {
                return parsed;
            }
            if (options.colorScheme != "light" && options.colorScheme != "dark") {
                parsed.error = "--color-scheme takes light or dark";
                return parsed;
            }
        } else if (argument == "--simulate-screen-failure") {
            options.simulateScreenFailure = true;
        } else if (argument == "--report-first-frame") {
            options.reportFirstFrame = true;
        } else if (argument == "--host-command") {
            // Needs two more arguments: "--host-command save_pack" alone is refused. The JSON is
            // not checked here, and "-" is read from standard input by main.
            if (i + 2 >= arguments.size()) {
                parsed.error = "--host-command needs a command name and its JSON arguments";
                return parsed;
            }
            options.hostCommand = arguments[++i];
            options.hostCommandArguments = arguments[++i];
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (const auto address = addressFromLink(argument)) {
            options.route = *address;
            options.fromLink = true;
        } else {
            parsed.error = "unknown option " + argument;
            return parsed;
        }
    }
    return parsed;
}

std::string hostUsage()
{
    return "usage: tellwave [--route PATH] [--size WxH] [--snapshot FILE.png]\n"
           "                [--color-scheme light|dark] [--simulate-screen-failure]\n"
           "                [--report-first-frame] [--help] [--version] [tellwave://LINK]\n"
           "       tellwave --host-command NAME JSON\n"
           "\n"
           "  tellwave://LINK     open the address the link names (tellwave://handoff?code=…\n"
           "                      opens /handoff?code=…), in the program already running when\n"
           "                      there is one\n"
           "  --route PATH        open the window at PATH (for example /prompter)\n"
           "  --size WxH          window size in logical pixels (at least 900x600)\n"
           "  --snapshot FILE     draw the screen offscreen, save it as PNG and exit;\n"
           "                      exit status 1 when the screen failed\n"
           "  --color-scheme      light or dark desk screens instead of the system's\n"
           "  --simulate-screen-failure  the first screen fails to load\n"
           "  --report-first-frame       print first-frame when the window has drawn\n"
           "  --host-command NAME JSON   run the host command NAME (save_pack, reveal_pack)\n"
           "                      with its JSON arguments (- reads them from standard input),\n"
           "                      as the window would; print the\n"
           "                      JSON result, or the failure on standard error (exit 1)\n";
}

} // namespace tellwave
