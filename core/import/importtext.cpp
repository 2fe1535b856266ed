/*
 * Prepares imported or pasted text. normaliseText cleans line ends and spaces, and splitTitle then
 * takes a short first line as the title. splitTitle looks only for '\n' because it expects
 * normaliseText's output. titleFromFileName and importKindOf work from the file name alone.
 */
#include "import/importtext.h"

#include "text/internal/scanner.h"
#include "text/utf8.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tellwave {

namespace {

using text_internal::trimmed;

bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    // Compares bytes with std::tolower, so only single-byte letters match without regard to case.
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

} // namespace

std::string normaliseText(std::string_view input)
{
    const std::string valid = utf8::repaired(input);
    std::string out;
    out.reserve(valid.size());
    // Spaces and tabs are held back until it is known that no line feed follows them, and line
    // feeds until something other than a space or tab comes, so that "LF space LF" counts as
    // two line feeds in a row.
    std::string blanks;
    std::size_t lineFeeds = 0;
    const auto flushHeld = [&] {
        out.append(std::min<std::size_t>(lineFeeds, 2), '\n');
        lineFeeds = 0;
        out.append(blanks);
        blanks.clear();
    };
    for (std::size_t pos = 0; pos < valid.size(); ++pos) {
        const char c = valid[pos];
        if (c == '\r' || c == '\n') {
            // A CR LF pair counts as one line feed, and a lone CR counts as one too.
            if (c == '\r' && pos + 1 < valid.size() && valid[pos + 1] == '\n') {
                ++pos;
            }
            blanks.clear();
            ++lineFeeds;
        } else if (c == ' ' || c == '\t') {
            blanks.push_back(c);
        } else if (c == '\xC2' && pos + 1 < valid.size() && valid[pos + 1] == '\xA0') {
            ++pos;
            blanks.push_back(' ');
        } else {
            // Example: "a \n \n\nb" reaches here at "b" with three feeds held and the blanks
            // cleared, so it becomes "a\n\nb".
            flushHeld();
            out.push_back(c);
        }
    }
    // Any blanks still held at the end are appended here and then removed by trimmed.
    flushHeld();
    return std::string(trimmed(out));
}

ImportResult splitTitle(std::string_view text, std::string_view fallbackTitle)
{
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd != std::string_view::npos) {
        const std::string_view first = trimmed(text.substr(0, firstEnd));
        const std::size_t secondEnd = std::min(text.find('\n', firstEnd + 1), text.size());
        // For "Intro\n\nBody", firstEnd is 5, secondEnd is 6 and second is empty, so the title is
        // "Intro" and the body "Body".
        const std::string_view second = text.substr(firstEnd + 1, secondEnd - firstEnd - 1);
        // A first line opening with "[" never becomes the title.
        if (!first.empty() && characterCount(first) <= kMaxTitleCharacters &&
            first.front() != '[' && trimmed(second).empty()) {
            const std::string_view rest =
                secondEnd < text.size() ? text.substr(secondEnd + 1) : std::string_view();
            return {std::string(first), std::string(trimmed(rest))};
        }
    }
    return {std::string(fallbackTitle), std::string(text)};
}

std::string titleFromFileName(std::string_view fileName)
{
    // rfind gives npos when there is no dot, and the min turns that into the whole name; ".txt"
    // gives an empty title.
    return std::string(fileName.substr(0, std::min(fileName.rfind('.'), fileName.size())));
}

ImportKind importKindOf(std::string_view fileName, std::string_view mediaType)
{
    if (endsWithNoCase(fileName, ".docx")) {
        return ImportKind::Document;
    }
    if (endsWithNoCase(fileName, ".txt") || endsWithNoCase(fileName, ".md") ||
        endsWithNoCase(fileName, ".text") || mediaType.starts_with("text/")) {
        return ImportKind::Text;
    }
    return ImportKind::Unsupported;
}

} // namespace tellwave
