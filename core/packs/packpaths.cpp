/*
 * Turns path text into checked names. components splits at "/". checkRelativePath refuses root,
 * NUL, "." and ".." for a save path below a folder. remainderBelow compares two absolute paths
 * name by name to find the tail below a folder. documentsFolderFromUserDirs reads the Documents
 * entry from user-dirs text, unquoting it and expanding "$HOME". The functions share no state, and
 * failures carry the header's user-facing texts.
 */
#include "packs/packpaths.h"

namespace tellwave::packs {

namespace {

// Splits at "/" the way ordinary path splitting does: empty names and "." disappear, except a
// "." that starts the text, which callers refuse.
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // The loop runs while start is at most the size so a trailing empty name is visited and
    // dropped: "a//b/" gives "a", "b". When no slash is left, min clamps slash to the size and
    // start moves one past it, ending the loop. Empty text yields no names.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, slash - start);
        if (!name.empty() && (name != "." || start == 0)) {
            names.push_back(name);
        }
        start = slash + 1;
    }
    return names;
}

// Rebuilds the names from index `from` on, with single slashes and no leading slash; `from` equal
// to the count gives an empty string, which is what remainderBelow returns when the path is the
// folder itself.
std::string joined(const std::vector<std::string_view>& names, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < names.size(); ++i) {
        if (i > from) {
            text += '/';
        }
        text += names[i];
    }
    return text;
}

std::string notAPlace(std::string_view path)
{
    return std::string(texts::kNotAPlace) + std::string(path);
}

} // namespace

Result<std::vector<std::string>> checkRelativePath(std::string_view path)
{
    // A leading slash is refused before splitting, because components drops the empty first name
    // and "/etc" would otherwise come back as the plain name "etc".
    if (path.starts_with('/') || path.find('\0') != std::string_view::npos) {
        return Result<std::vector<std::string>>::failure(notAPlace(path));
    }
    std::vector<std::string> names;
    for (const std::string_view name : components(path)) {
        // Only a leading "." survives components, so this refuses "./a" and a ".." anywhere, while
        // "a/./b" passes as "a", "b".
        if (name == "." || name == "..") {
            return Result<std::vector<std::string>>::failure(notAPlace(path));
        }
        names.emplace_back(name);
    }
    // Text with no names left, such as "" or ".", is not treated as a place: "" reaches here with
    // no names.
    if (names.empty()) {
        return Result<std::vector<std::string>>::failure(std::string(texts::kNothingToSave));
    }
    return names;
}

std::optional<std::string> remainderBelow(std::string_view folder, std::string_view path)
{
    // Both must be absolute; ".." is not resolved, so "/a/../b" is compared name by name as
    // written.
    if (!folder.starts_with('/') || !path.starts_with('/')) {
        return std::nullopt;
    }
    const auto folderNames = components(folder);
    const auto pathNames = components(path);
    // Whole names are compared, so "/a/bc" is not below "/a/b". Example: folder "/home/u/Docs" and
    // path "/home/u//Docs/x/y" match on three names and give "x/y".
    if (pathNames.size() < folderNames.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < folderNames.size(); ++i) {
        if (folderNames[i] != pathNames[i]) {
            return std::nullopt;
        }
    }
    return joined(pathNames, folderNames.size());
}

std::optional<std::string> documentsFolderFromUserDirs(std::string_view userDirs,
                                                       std::string_view home)
{
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    std::optional<std::string> found;
    std::size_t start = 0;
    // Each newline-separated line has its leading spaces and tabs dropped, and only lines starting
    // with the key are read.
    while (start < userDirs.size()) {
        const std::size_t end = std::min(userDirs.find('\n', start), userDirs.size());
        std::string_view line = userDirs.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (!line.starts_with(key)) {
            continue;
        }
        line.remove_prefix(key.size());
        // The file's values are quoted shell words: "$HOME/Documents" or "/absolute/path".
        std::string value;
        bool quoted = false;
        // Quotes toggle and are dropped, a backslash takes the next character as written, and
        // outside quotes a blank, '#' or carriage return ends the value: "\"$HOME/My Docs\" # x"
        // gives "$HOME/My Docs".
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (!quoted && (c == ' ' || c == '\t' || c == '#' || c == '\r')) {
                break;
            } else {
                value += c;
            }
        }
        // Only a leading "$HOME" is replaced; with home "/home/u", "$HOME/Documents" becomes
        // "/home/u/Documents", and other variables stay as written.
        if (value.starts_with("$HOME")) {
            value = std::string(home) + value.substr(5);
        }
        // The last assignment wins, as when the shell reads the file.
        found = value.starts_with('/') ? std::optional<std::string>(value) : std::nullopt;
    }
    // Nothing comes back when no line has the key, or when the last such line's value is not
    // absolute after expansion, even if an earlier line was.
    return found;
}

} // namespace tellwave::packs
