/*
 * Keeps the library's scripts and their derived data in one vector sorted newest first. rebuild
 * swaps in a new list and carries over stats, preview and lower-cased body for each record whose
 * body is unchanged. filter then scans that vector for a query and returns positions in it.
 */
#include "library/libraryindex.h"

#include "library/libraryrules.h"
#include "text/utf8.h"

#include <algorithm>

namespace tellwave {

namespace {

// More than three lines of a card hold; the rest of a long script would only cost memory.
constexpr std::size_t kPreviewBytes = 600;

std::string previewOf(std::string_view body)
{
    std::string plain = plainText(body);
    if (plain.size() <= kPreviewBytes) {
        return plain;
    }
    std::size_t end = 0;
    while (end < plain.size()) {
        // Steps one whole UTF-8 sequence at a time so the cut never splits a character: a 3-byte
        // character starting at byte 598 stops the copy at 598.
        const std::size_t next = end + utf8::sequenceLength(static_cast<unsigned char>(plain[end]));
        if (next > kPreviewBytes) {
            break;
        }
        end = next;
    }
    plain.resize(end);
    // The ellipsis adds three bytes, so a preview can reach 603; shrink_to_fit gives back the
    // spare capacity left from the longer text.
    plain += "\u2026";
    plain.shrink_to_fit();
    return plain;
}

} // namespace

void LibraryIndex::rebuild(std::vector<Script> scripts)
{
    std::unordered_map<std::string_view, Entry*> previous;
    previous.reserve(m_entries.size());
    for (Entry& entry : m_entries) {
        // Views into the old entries' ids stay valid because m_entries is replaced only at the
        // end.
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
            entry.preview = std::move(old.preview);
            entry.lowerBody = std::move(old.lowerBody);
            // A second record with the same id must not find the moved-from strings.
            previous.erase(found);
        } else {
            entry.stats = scriptStats(script.body);
            entry.preview = previewOf(script.body);
            entry.lowerBody = lowerCased(script.body);
        }
        // The title is lowered every time, because only the body decides whether work is reused.
        entry.lowerTitle = lowerCased(script.title);
        entry.script = std::move(script);
        entries.push_back(std::move(entry));
    }
    // stable_sort keeps the input order of scripts saved at the same time.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.script.updatedAt > b.script.updatedAt;
    });
    m_entries = std::move(entries);
}

std::vector<std::size_t> LibraryIndex::filter(const LibraryQuery& query) const
{
    // The search is trimmed and lowered once, then matched as a substring of either the lowered
    // title or the lowered body.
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
            // A script is kept only while the time since its last save is under kRecentlyEditedMs.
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
