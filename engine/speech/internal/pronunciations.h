#pragma once

#include <map>
#include <string>
#include <vector>

namespace tellwave {

/// Pronunciations in ARPAbet for the words of a language model: from the CMU Pronouncing
/// Dictionary that comes with PocketSphinx's model, and by flite's letter-to-sound rules for
/// words it lacks; every variant the dictionary lists, the usual one first. Hyphenated words
/// are said part by part. Words nothing can say are left out.
[[nodiscard]] std::map<std::string, std::vector<std::string>>
pronounce(const std::vector<std::string>& words, const std::string& dictionaryPath);

/// flite's letter-to-sound rules alone (for tests).
[[nodiscard]] std::string letterToSound(const std::string& word);

} // namespace tellwave
