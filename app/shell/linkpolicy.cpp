#include "shell/linkpolicy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tellwave {

namespace {

constexpr std::array<std::string_view, 4> kExternalSchemes{"http", "https", "mailto", "tel"};

std::string schemeOf(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    std::string scheme;
    for (const char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return scheme;
}

} // namespace

LinkAction linkActionFor(std::string_view url, bool newWindowTarget, bool ctrlHeld, bool shiftHeld)
{
    const std::string scheme = schemeOf(url);
    const bool external = std::find(kExternalSchemes.begin(), kExternalSchemes.end(), scheme) !=
                          kExternalSchemes.end();
    if (external) {
        // Without a new-window target or a modifier the link would replace the interface itself;
        // the window has no browser to show it in, so it stays where it is.
        return newWindowTarget || ctrlHeld || shiftHeld ? LinkAction::OpenExternal
                                                        : LinkAction::Ignore;
    }
    if (scheme.empty() && url.starts_with('/') && !url.starts_with("//")) {
        return LinkAction::Navigate;
    }
    return LinkAction::Ignore;
}

} // namespace tellwave
