#pragma once

#include "util/result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace tellwave {

/// One file of a pack as the interface passes it.
struct PackFile {
    std::string path; ///< relative to the pack folder, "/" between names
    std::vector<std::uint8_t> bytes;

    bool operator==(const PackFile&) const = default;
};

/// Writes pack folders into the packs folder ("Tellwave" in the user's Documents folder) and
/// shows them in the file manager. Nothing outside the packs folder is written or revealed.
class PackFolders {
public:
    struct Services {
        /// The user's Documents folder, or the platform's reason why there is none.
        std::function<Result<std::string>()> documentsFolder;
        /// Shows the item selected in its folder; empty on success, else the service's error.
        std::function<std::string(const std::string& path)> reveal;
    };

    explicit PackFolders(Services services);

    /// Writes the files in order below the pack folder `folder`; the pack folder's absolute
    /// path. Files written before a failing one stay.
    [[nodiscard]] Result<std::string> savePack(const std::string& folder,
                                               const std::vector<PackFile>& files) const;
    /// Shows a pack folder (or a file in one) that savePack wrote.
    [[nodiscard]] Result<std::monostate> revealPack(const std::string& path) const;

private:
    [[nodiscard]] Result<std::string> packsFolder() const;

    Services m_services;
};

} // namespace tellwave
