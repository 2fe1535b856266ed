#pragma once

#include "import/importtext.h"
#include "util/result.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

namespace tellwave {

/// A chosen or dropped file as a script title and body: a .docx document through the document
/// reader, a text file decoded as UTF-8; anything else fails with kUnsupportedFileMessage.
[[nodiscard]] Result<ImportResult> importFile(std::string_view fileName, std::string_view mediaType,
                                              std::span<const std::byte> content);

/// The file at `path` as above, its kind judged by its name (and `mediaType`) before anything is
/// read; then only a regular file of at most kMaxInputBytes is read, so a folder, a pipe or a
/// device fails at once with a message.
[[nodiscard]] Result<ImportResult> importFileAt(const std::filesystem::path& path,
                                                std::string_view mediaType = {});

} // namespace tellwave
