#pragma once

#include <string_view>

namespace tellwave {

/// How a link clicked in the interface is followed.
enum class LinkAction {
    Navigate,     ///< an address inside the interface: opened in this window
    OpenExternal, ///< handed to the system's default handler; the window stays where it was
    Ignore,
};

/// A link with a new-window target, or clicked with Ctrl or Shift held, opens a web, mail or
/// telephone address with the system's handler. Paths inside the interface open in the window;
/// anything else (other schemes, plain clicks on outside addresses) is ignored rather than
/// handed to an arbitrary handler.
[[nodiscard]] LinkAction linkActionFor(std::string_view url, bool newWindowTarget, bool ctrlHeld,
                                       bool shiftHeld);

} // namespace tellwave
