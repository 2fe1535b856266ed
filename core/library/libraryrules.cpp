/*
 * Implements small text rules that the library's screens and store share: trimming and
 * lower-casing text for search, counting scripts per folder, collecting, parsing and joining tags,
 * and deriving the title of a script typed on the prompter. `trimmed` repairs the UTF-8 first, so
 * every later step walks whole sequences from their lead bytes. `prompterScriptTitle` chains the
 * other steps: it trims the body, takes the first line, strips bracketed directions with
 * `withoutDirections`, trims again and cuts long titles with `firstCharacters`.
 */
#include "library/libraryrules.h"

#include "text/utf8.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <set>

namespace tellwave {

namespace {

// The first `n` characters of valid UTF-8.
std::string_view firstCharacters(std::string_view text, std::size_t n)
{
    // `pos` counts bytes while `taken` counts characters. For example, n = 2 on "héllo" steps 1
    // byte for "h" and 2 for "é", giving "hé". The min on the return keeps `pos` within the text.
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < n && pos < text.size(); ++taken) {
        pos += utf8::sequenceLength(static_cast<unsigned char>(text[pos]));
    }
    return text.substr(0, std::min(pos, text.size()));
}

// Drops each "[" … "]" span together with its brackets. "Hi [pause] there" becomes "Hi  there",
// leaving both spaces. An unmatched "[" and everything after it is kept as it is.
std::string withoutDirections(std::string_view line)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t open = line.find('[', pos);
        const std::size_t close =
            open == std::string_view::npos ? std::string_view::npos : line.find(']', open);
        // Either no "[" remains or it has no closing "]", so the rest of the line is copied
        // unchanged.
        if (close == std::string_view::npos) {
            out.append(line.substr(pos));
            break;
        }
        out.append(line.substr(pos, open - pos));
        pos = close + 1;
    }
    return out;
}

} // namespace

std::string trimmed(std::string_view text)
{
    const std::string valid = utf8::repaired(text);
    std::string_view view(valid);
    std::size_t begin = 0;
    while (begin < view.size()) {
        const std::size_t length = utf8::whitespaceLength(view, begin);
        if (length == 0) {
            break;
        }
        begin += length;
    }
    // The end is found by walking forward: white space is recognised from its lead byte.
    std::size_t end = begin;
    std::size_t pos = begin;
    // `end` always sits just after the latest non-space character seen, so trailing white space
    // falls outside the result. If the text is all white space, `begin` already equals the size
    // and the result is empty.
    while (pos < view.size()) {
        const std::size_t space = utf8::whitespaceLength(view, pos);
        if (space == 0) {
            pos += utf8::sequenceLength(static_cast<unsigned char>(view[pos]));
            end = pos;
        } else {
            pos += space;
        }
    }
    return std::string(view.substr(begin, end - begin));
}

std::string lowerCased(std::string_view text)
{
    // Pure ASCII takes a byte-wise path that changes only A–Z. Any other text goes through ICU
    // with the root locale, so the result never depends on the user's language.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string out;
    if (ascii) {
        out.resize(text.size());
        std::transform(text.begin(), text.end(), out.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return out;
    }
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::vector<FolderCount> folderCounts(const std::vector<Script>& scripts,
                                      const std::vector<std::string>& folders)
{
    // The keys view the scripts' own folder strings, so the map is only valid inside this call.
    // Scripts filed in folders that are not listed are counted but never reported. A folder listed
    // twice gets two rows.
    std::map<std::string_view, std::size_t> counts;
    for (const Script& script : scripts) {
        ++counts[script.folder];
    }
    std::vector<FolderCount> result;
    result.reserve(folders.size());
    for (const std::string& folder : folders) {
        const auto found = counts.find(folder);
        result.push_back({folder, found == counts.end() ? 0 : found->second});
    }
    return result;
}

std::vector<std::string> allTags(const std::vector<Script>& scripts)
{
    // std::set removes duplicate tags and orders them by byte value.
    std::set<std::string> tags;
    for (const Script& script : scripts) {
        tags.insert(script.tags.begin(), script.tags.end());
    }
    return {tags.begin(), tags.end()};
}

std::vector<std::string> parseTagText(std::string_view text)
{
    std::vector<std::string> tags;
    std::size_t pos = 0;
    // `<=` lets the piece after the last comma, or the whole text when there is no comma, be read
    // too. For example, "#Intro, news,," yields "intro" and "news", and the two empty pieces are
    // dropped.
    while (pos <= text.size()) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        std::string piece = trimmed(text.substr(pos, comma - pos));
        if (!piece.empty() && piece.front() == '#') {
            piece.erase(0, 1);
        }
        piece = lowerCased(piece);
        if (!piece.empty()) {
            tags.push_back(std::move(piece));
        }
        pos = comma + 1;
    }
    return tags;
}

std::string joinTags(const std::vector<std::string>& tags)
{
    std::string out;
    for (const std::string& tag : tags) {
        if (!out.empty()) {
            out += ", ";
        }
        out += tag;
    }
    return out;
}

std::string prompterScriptTitle(std::string_view title, std::string_view body)
{
    std::string given = trimmed(title);
    if (!given.empty()) {
        return given;
    }
    const std::string text = trimmed(body);
    // Trimming first skips leading blank lines. When the text has no newline, npos makes the
    // substring the whole text.
    const std::string_view firstLine = std::string_view(text).substr(0, text.find('\n'));
    const std::string line = trimmed(withoutDirections(firstLine));
    if (line.empty()) {
        return std::string(kUntitledScript);
    }
    // A first line of exactly 60 characters is kept whole. A line of 61 characters becomes its
    // first 57 characters plus "…", 58 characters in all.
    if (characterCount(line) <= kPrompterTitleCharacters) {
        return line;
    }
    return std::string(firstCharacters(line, kPrompterTitleCharacters - 3)) + "…";
}

} // namespace tellwave
