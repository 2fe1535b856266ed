#pragma once

#include <string>
#include <string_view>

// Rules that turn imported or pasted text into a script title and body.

namespace tellwave {

struct ImportResult {
    std::string title;
    std::string body;

    bool operator==(const ImportResult&) const = default;
};

/// Longest first line, in characters, that can become the title.
inline constexpr std::size_t kMaxTitleCharacters = 90;

/// The message for a file that is neither text nor a .docx document.
inline constexpr std::string_view kUnsupportedFileMessage =
    "Tellwave can import .txt and .docx files.";

/// Line feeds only, no-break spaces as spaces, no spaces or tabs before a line feed, at most
/// one blank line in a row, trimmed. Ill-formed UTF-8 is read with U+FFFD.
[[nodiscard]] std::string normaliseText(std::string_view text);

/// A short first line followed by a blank line becomes the title; otherwise `fallbackTitle`
/// is the title and the whole text the body. `text` is normalised already.
[[nodiscard]] ImportResult splitTitle(std::string_view text, std::string_view fallbackTitle);

/// The file name without its last extension ("notes.v2.txt" gives "notes.v2").
[[nodiscard]] std::string titleFromFileName(std::string_view fileName);

enum class ImportKind { Document, Text, Unsupported };

/// How a file is read: by its name's extension, else by a "text/" media type. A ".docx" name
/// wins over a text media type.
[[nodiscard]] ImportKind importKindOf(std::string_view fileName, std::string_view mediaType);

} // namespace tellwave
