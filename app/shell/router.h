#pragma once

#include "shell/screenmap.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// One window's history of addresses and the screen the current one leads to. Addresses are
/// stored as resolved, so the start route and unknown paths never stay in the history.
class Router {
public:
    /// Asked afresh each time the start route is followed.
    using StartContextSource = std::function<StartContext()>;

    explicit Router(StartContextSource startContext);

    /// Opens an address as a new history entry; the entries ahead of the current one go.
    const ResolvedRoute& navigate(std::string_view address);
    /// Opens an address in place of the current entry.
    const ResolvedRoute& replace(std::string_view address);
    /// Returns to the previous entry; false when there is none.
    bool back();
    /// Returns to the entry that `back` left; false when there is none.
    bool forward();

    [[nodiscard]] const ResolvedRoute& current() const { return m_current; }
    [[nodiscard]] std::string currentAddress() const;
    [[nodiscard]] std::size_t depth() const { return m_entries.size(); }

private:
    StartContextSource m_startContext;
    std::vector<std::string> m_entries;
    // Entries that `back` left, the nearest last.
    std::vector<std::string> m_ahead;
    ResolvedRoute m_current;
};

} // namespace tellwave
