#pragma once

#include "library/script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small rules of the library that screens and the store share.
namespace tellwave {

/// "Recently edited" keeps scripts saved less than this long ago.
inline constexpr std::int64_t kRecentlyEditedMs = 604'800'000;

/// Longest title, in characters, that the prompter's quick script takes from its first line.
inline constexpr std::size_t kPrompterTitleCharacters = 60;

struct FolderCount {
    std::string name;
    std::size_t count = 0;

    bool operator==(const FolderCount&) const = default;
};

/// Each folder name with the number of scripts filed in it (0 for none), in the given order.
[[nodiscard]] std::vector<FolderCount> folderCounts(const std::vector<Script>& scripts,
                                                    const std::vector<std::string>& folders);
/// Every distinct tag over all scripts, in plain character order.
[[nodiscard]] std::vector<std::string> allTags(const std::vector<Script>& scripts);
/// The tag editor's text as tags: cut at commas, trimmed, one leading "#" removed, lower case,
/// empty pieces dropped.
[[nodiscard]] std::vector<std::string> parseTagText(std::string_view text);
/// The tags as the tag editor shows them: joined by ", ".
[[nodiscard]] std::string joinTags(const std::vector<std::string>& tags);
/// The title of a script typed on the prompter: `title` trimmed, else the body's first line
/// without directions (cut to 57 characters and "…" past 60), else "Untitled script".
[[nodiscard]] std::string prompterScriptTitle(std::string_view title, std::string_view body);
/// White space trimmed from both ends, as script bodies count it.
[[nodiscard]] std::string trimmed(std::string_view text);
/// Unicode lower case (no locale), for searching.
[[nodiscard]] std::string lowerCased(std::string_view text);

} // namespace tellwave
