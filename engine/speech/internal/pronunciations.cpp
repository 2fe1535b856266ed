#include "speech/internal/pronunciations.h"

#include <flite/flite.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

extern "C" cst_lexicon* cmu_lex_init(void); // libflite_cmulex; its header is not installed

namespace tellwave {

namespace {

std::vector<std::string> splitAt(const std::string& text, char mark)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, mark)) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

std::string withoutApostrophes(const std::string& word)
{
    std::string bare;
    for (char c : word) {
        if (c != '\'') {
            bare += c;
        }
    }
    return bare;
}

} // namespace

std::string letterToSound(const std::string& word)
{
    static std::mutex mutex;
    static cst_lexicon* lexicon = nullptr;
    std::lock_guard lock(mutex);
    if (!lexicon) {
        lexicon = cmu_lex_init();
    }
    if (!lexicon || word.empty()) {
        return {};
    }
    cst_val* phones = lex_lookup(lexicon, word.c_str(), nullptr, nullptr);
    std::string out;
    for (const cst_val* p = phones; p; p = val_cdr(p)) {
        std::string phone = val_string(val_car(p));
        std::string arpabet;
        for (char c : phone) {
            if (c >= 'a' && c <= 'z') {
                arpabet += static_cast<char>(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                arpabet += c;
            }
        }
        if (arpabet == "AX") {
            arpabet = "AH"; // flite's schwa; the acoustic model has none of its own
        }
        if (arpabet.empty() || arpabet == "PAU") {
            continue;
        }
        out += (out.empty() ? "" : " ") + arpabet;
    }
    delete_val(phones);
    return out;
}

std::map<std::string, std::vector<std::string>> pronounce(const std::vector<std::string>& words,
                                                          const std::string& dictionaryPath)
{
    std::set<std::string> wanted;
    for (const std::string& word : words) {
        wanted.insert(word);
        for (const std::string& part : splitAt(word, '-')) {
            wanted.insert(part);
            wanted.insert(withoutApostrophes(part));
        }
    }

    // Every pronunciation listed: "read(2)" is the second way of saying "read". Speakers differ,
    // and a missing variant makes the decoder hear some other script word instead.
    std::map<std::string, std::vector<std::string>> dictionary;
    std::ifstream in(dictionaryPath);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, space);
        if (const auto variant = key.find('('); variant != std::string::npos) {
            key.erase(variant);
        }
        if (wanted.contains(key)) {
            dictionary[key].push_back(line.substr(space + 1));
        }
    }

    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& word : words) {
        const std::vector<std::string> parts = splitAt(word, '-');
        if (parts.size() == 1) {
            if (auto found = dictionary.find(word); found != dictionary.end()) {
                out.emplace(word, found->second);
                continue;
            }
        }
        // Said part by part, each in its usual way.
        std::string phones;
        for (const std::string& part : parts) {
            const std::string bare = withoutApostrophes(part);
            std::string said;
            if (auto found = dictionary.find(part); found != dictionary.end()) {
                said = found->second.front();
            } else if (auto plain = dictionary.find(bare); plain != dictionary.end()) {
                said = plain->second.front();
            } else {
                said = letterToSound(bare);
            }
            if (said.empty()) {
                phones.clear();
                break;
            }
            phones += (phones.empty() ? "" : " ") + said;
        }
        if (!phones.empty()) {
            out.emplace(word, std::vector<std::string>{phones});
        }
    }
    return out;
}

} // namespace tellwave
