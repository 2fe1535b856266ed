#pragma once

#include <optional>
#include <string>

namespace tellwave {

/// What one window tells the others after it changed the persistent store, shaped like the
/// store's change event: no key means the whole store was cleared, no text means the key was
/// removed.
struct StoreChange {
    std::optional<std::string> key;
    std::optional<std::string> newText;

    bool operator==(const StoreChange&) const = default;
};

} // namespace tellwave
