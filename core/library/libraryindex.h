#pragma once

#include "library/script.h"
#include "text/scripttext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tellwave {

/// Which scripts the library shows before the tag and the search narrow them.
struct LibrarySection {
    enum class Kind { All, Recent, Folder };
    Kind kind = Kind::All;
    /// The folder's name for Kind::Folder.
    std::string folder;

    bool operator==(const LibrarySection&) const = default;
};

struct LibraryQuery {
    LibrarySection section;
    /// Empty for no tag filter.
    std::string tag;
    std::string search;
    std::int64_t nowMs = 0;
};

/// The library sorted by last edit, with what lists need per script worked out once: counts,
/// and lower-cased title and body for the search. Rebuilding after a change reuses the work for
/// every record whose body is unchanged, so a keystroke in a search only scans.
class LibraryIndex {
public:
    struct Entry {
        Script script;
        ScriptStats stats;
        /// The start of the body as one line, directions removed: what a card or row can show.
        std::string preview;
        std::string lowerTitle;
        std::string lowerBody;
    };

    LibraryIndex() = default;

    /// Takes a new list, keeping derived data of bodies seen in the previous one.
    void rebuild(std::vector<Script> scripts);

    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }
    /// Positions in entries() that the query keeps, newest first.
    [[nodiscard]] std::vector<std::size_t> filter(const LibraryQuery& query) const;

private:
    std::vector<Entry> m_entries;
};

} // namespace tellwave
