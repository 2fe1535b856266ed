#pragma once

#include "import/importtext.h"
#include "util/result.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace tellwave {

/// A chosen or dropped file as a script title and body: a .docx document through the document
/// reader, a text file decoded as UTF-8; anything else fails with kUnsupportedFileMessage.
[[nodiscard]] Result<ImportResult> importFile(std::string_view fileName, std::string_view mediaType,
                                              std::span<const std::byte> content);

} // namespace tellwave
