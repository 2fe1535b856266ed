#pragma once

#include "util/result.h"

#include <cstddef>
#include <span>
#include <string>

namespace tellwave {

/// Largest main document part, uncompressed, that the reader will inflate. A real document's
/// text is a small fraction of this; anything larger is treated as a zip bomb.
inline constexpr std::size_t kMaxDocumentPartBytes = 256U << 20;

/// The raw text of a .docx document in document order: every text run as written, a tab for
/// each tab, a line feed for each line break, and two line feeds after every paragraph.
/// Formatting, images and styles are ignored. Fails with a message for the user when the bytes
/// are not a readable word-processing document.
[[nodiscard]] Result<std::string> readDocxText(std::span<const std::byte> bytes,
                                               std::size_t maxPartBytes = kMaxDocumentPartBytes);

} // namespace tellwave
