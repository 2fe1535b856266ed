#pragma once

#include "studio/studiodatabase.h"
#include "util/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tellwave {

/// Why `folder` can't take downloads (missing, or not a folder: a file, a pipe, a device), in
/// the user's words; nothing when it can.
[[nodiscard]] std::optional<std::string> downloadFolderProblem(const std::filesystem::path& folder);

/// Copies a take's files into `folder` under their download names, as streams, never
/// overwriting: a name in use gets " (2)", " (3)"… before its extension. Files missing from the
/// studio are skipped. The paths written, in the order they were saved.
[[nodiscard]] Result<std::vector<std::filesystem::path>>
downloadTake(StudioDatabase& database, const std::string& takeId,
             const std::filesystem::path& folder);

} // namespace tellwave
