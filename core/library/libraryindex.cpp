#include "library/libraryindex.h"

#include "library/libraryrules.h"

#include <algorithm>

namespace tellwave {

void LibraryIndex::rebuild(std::vector<Script> scripts)
{
    std::unordered_map<std::string_view, Entry*> previous;
    previous.reserve(m_entries.size());
    for (Entry& entry : m_entries) {
        previous.emplace(entry.script.id, &entry);
    }

    std::vector<Entry> entries;
    entries.reserve(scripts.size());
    for (Script& script : scripts) {
        Entry entry;
        const auto found = previous.find(script.id);
        if (found != previous.end() && found->second->script.body == script.body) {
            Entry& old = *found->second;
            entry.stats = old.stats;
            entry.plain = std::move(old.plain);
            entry.lowerBody = std::move(old.lowerBody);
            // A second record with the same id must not find the moved-from strings.
            previous.erase(found);
        } else {
            entry.stats = scriptStats(script.body);
            entry.plain = plainText(script.body);
            entry.lowerBody = lowerCased(script.body);
        }
        entry.lowerTitle = lowerCased(script.title);
        entry.script = std::move(script);
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.script.updatedAt > b.script.updatedAt;
    });
    m_entries = std::move(entries);
}

std::vector<std::size_t> LibraryIndex::filter(const LibraryQuery& query) const
{
    const std::string needle = lowerCased(trimmed(query.search));
    std::vector<std::size_t> kept;
    kept.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const Script& script = entry.script;
        switch (query.section.kind) {
        case LibrarySection::Kind::All:
            break;
        case LibrarySection::Kind::Recent:
            if (query.nowMs - script.updatedAt >= kRecentlyEditedMs) {
                continue;
            }
            break;
        case LibrarySection::Kind::Folder:
            if (script.folder != query.section.folder) {
                continue;
            }
            break;
        }
        if (!query.tag.empty() &&
            std::find(script.tags.begin(), script.tags.end(), query.tag) == script.tags.end()) {
            continue;
        }
        if (!needle.empty() && entry.lowerTitle.find(needle) == std::string::npos &&
            entry.lowerBody.find(needle) == std::string::npos) {
            continue;
        }
        kept.push_back(i);
    }
    return kept;
}

} // namespace tellwave
