/*
 * In-memory IKeyValueFile for the store tests. `texts` holds the stored text of each key, `reads`
 * counts every read including misses, `refuseWrites` makes write and remove fail and leave `texts`
 * unchanged, and `reported` is handed back as the trouble.
 */
#pragma once

#include "store/ikeyvaluefile.h"

#include <map>
#include <string>

namespace tellwave {

/// The persistent store in memory, counting reads and able to refuse writes.
class FakeKeyValueFile final : public IKeyValueFile {
public:
    std::optional<std::string> read(const std::string& key) override
    {
        ++reads;
        const auto found = texts.find(key);
        // A missing key gives nullopt, which differs from an empty text.
        return found == texts.end() ? std::nullopt : std::optional(found->second);
    }
    bool write(const std::string& key, const std::string& text) override
    {
        if (refuseWrites) {
            return false;
        }
        texts[key] = text;
        return true;
    }
    bool remove(const std::string& key) override
    {
        if (refuseWrites) {
            return false;
        }
        texts.erase(key);
        return true;
    }

    StoreTrouble trouble() const override { return reported; }

    std::map<std::string, std::string> texts;
    StoreTrouble reported = StoreTrouble::None;
    int reads = 0;
    bool refuseWrites = false;
};

} // namespace tellwave
