#include "speech/soundalikewords.h"

#include "speech/utterancewords.h"
#include "tracker/wordnormalization.h"

#include <set>
#include <string_view>

namespace tellwave {

namespace {

// The phones with the one at `except` replaced by `stand` (or left out when `stand` is empty).
std::string keyOf(const std::vector<std::string>& phones, std::size_t except,
                  std::string_view stand)
{
    std::string key;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        const std::string_view phone = i == except ? stand : phones[i];
        if (!phone.empty()) {
            key.append(phone).push_back(' ');
        }
    }
    return key;
}

} // namespace

SoundAlikeWords
soundAlikeWords(const std::map<std::string, std::vector<std::string>>& pronunciations)
{
    // Words meet under a shared key: all their phones, all but one swapped for a wildcard, or
    // (a longer word with one phone left out) all of a shorter word's phones.
    std::map<std::string, std::set<std::string_view>> wordsByKey;
    std::map<std::string, std::set<std::string_view>> shortenedByKey;
    for (const auto& [word, variants] : pronunciations) {
        if (isHesitationWord(word)) {
            continue;
        }
        for (const std::string& variant : variants) {
            const std::vector<std::string> phones = splitWords(variant);
            if (phones.empty()) {
                continue;
            }
            wordsByKey[keyOf(phones, phones.size(), {})].insert(word);
            if (phones.size() < 2) {
                continue;
            }
            for (std::size_t i = 0; i < phones.size(); ++i) {
                wordsByKey[keyOf(phones, i, "*")].insert(word);
                shortenedByKey[keyOf(phones, i, {})].insert(word);
            }
        }
    }

    std::map<std::string_view, std::set<std::string_view>> alike;
    const auto meet = [&](const std::set<std::string_view>& a,
                          const std::set<std::string_view>& b) {
        for (const std::string_view x : a) {
            for (const std::string_view y : b) {
                if (x != y) {
                    alike[x].insert(y);
                    alike[y].insert(x);
                }
            }
        }
    };
    for (const auto& [key, words] : wordsByKey) {
        meet(words, words);
    }
    for (const auto& [key, longer] : shortenedByKey) {
        if (const auto shorter = wordsByKey.find(key); shorter != wordsByKey.end()) {
            meet(longer, shorter->second);
        }
    }

    SoundAlikeWords out;
    for (const auto& [word, others] : alike) {
        out.emplace(std::string(word), std::vector<std::string>(others.begin(), others.end()));
    }
    return out;
}

} // namespace tellwave
