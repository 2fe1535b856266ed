#pragma once

#include "store/storetrouble.h"

#include <optional>
#include <string>

namespace tellwave {

/// The persistent string store behind LocalStore: key to JSON text, shared by every window.
class IKeyValueFile {
public:
    virtual ~IKeyValueFile() = default;

    /// The key's text, or nothing when the key is unset or the store could not be read.
    [[nodiscard]] virtual std::optional<std::string> read(const std::string& key) = 0;
    /// False when the store refused the write (full, read-only, unavailable).
    [[nodiscard]] virtual bool write(const std::string& key, const std::string& text) = 0;
    [[nodiscard]] virtual bool remove(const std::string& key) = 0;
    /// The worst that has happened to the saved data so far.
    [[nodiscard]] virtual StoreTrouble trouble() const { return StoreTrouble::None; }
};

} // namespace tellwave
