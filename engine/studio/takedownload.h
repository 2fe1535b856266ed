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

/// Moves the finished file `file` into `folder` under `name`, never overwriting: a name in use
/// gets " (2)", " (3)"… before its extension. Renamed when on the same volume, else copied as a
/// stream, synced and then removed. The path it has now.
[[nodiscard]] Result<std::filesystem::path> moveDownload(const std::filesystem::path& file,
                                                         const std::filesystem::path& folder,
                                                         const std::string& name);

} // namespace tellwave
