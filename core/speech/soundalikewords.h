#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tellwave {

/// For a word a decoder may say, the other words it may say that sound almost the same, in
/// alphabetical order.
using SoundAlikeWords = std::map<std::string, std::vector<std::string>, std::less<>>;

/// Words that a decoder easily takes for one another: the same phones ("for", "four"), one
/// phone swapped ("they", "hey") or one dropped ("the", "a"), the longer word having at least
/// two. `pronunciations` gives each word's variants as phones separated by spaces. Hesitation
/// words are left out: one heard stays a hesitation.
[[nodiscard]] SoundAlikeWords
soundAlikeWords(const std::map<std::string, std::vector<std::string>>& pronunciations);

} // namespace tellwave
