#pragma once

#include <string>
#include <string_view>

namespace tellwave {

/// Script text from pasted HTML: each innermost block (p, h1–h6, li, blockquote, pre, div)
/// becomes one paragraph with its white space collapsed; a body without blocks is cut at blank
/// lines. Paragraphs are joined by a blank line and normalised.
[[nodiscard]] std::string convertPastedMarkup(std::string_view html);

} // namespace tellwave
