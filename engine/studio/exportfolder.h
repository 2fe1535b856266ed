#pragma once

#include <chrono>
#include <filesystem>

namespace tellwave {

/// Where the program writes finished exports until the user downloads them: `exports/` in the
/// studio folder.
[[nodiscard]] std::filesystem::path exportsFolder(const std::filesystem::path& studioFolder);

/// Removes files in `folder` last changed more than a day before `now`: exports a crash left,
/// never downloaded. A missing folder is fine; files that can't be removed are left.
void removeStaleExports(const std::filesystem::path& folder,
                        std::chrono::system_clock::time_point now);

} // namespace tellwave
