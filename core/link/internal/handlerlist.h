#pragma once

#include <cstdint>
#include <deque>
#include <utility>

namespace tellwave::internal {

/// Callbacks that may add or remove callbacks, their own included, while being called. A deque
/// keeps every entry in place while new ones are appended, so a running callback is never
/// moved; removed entries are emptied then and erased once no call is running.
template <typename Fn> class HandlerList {
public:
    std::uint64_t add(Fn fn)
    {
        const std::uint64_t id = m_nextId++;
        m_entries.push_back({id, std::move(fn)});
        return id;
    }

    void remove(std::uint64_t id)
    {
        for (Entry& entry : m_entries) {
            if (entry.id == id && entry.fn) {
                entry.fn = nullptr;
                m_hasRemoved = true;
            }
        }
        compact();
    }

    /// Calls the callbacks present when the call starts, in the order they were added.
    template <typename... Args> void call(const Args&... args)
    {
        const std::size_t count = m_entries.size();
        ++m_depth;
        const Unwind unwind{*this};
        for (std::size_t k = 0; k < count; ++k) {
            if (m_entries[k].fn) {
                m_entries[k].fn(args...);
            }
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        Fn fn;
    };

    struct Unwind {
        HandlerList& list;
        explicit Unwind(HandlerList& owner)
            : list(owner)
        {}
        Unwind(const Unwind&) = delete;
        Unwind& operator=(const Unwind&) = delete;
        Unwind(Unwind&&) = delete;
        Unwind& operator=(Unwind&&) = delete;
        ~Unwind()
        {
            --list.m_depth;
            list.compact();
        }
    };

    void compact()
    {
        if (m_depth > 0 || !m_hasRemoved) {
            return;
        }
        std::erase_if(m_entries, [](const Entry& entry) { return !entry.fn; });
        m_hasRemoved = false;
    }

    std::deque<Entry> m_entries;
    std::uint64_t m_nextId = 1;
    int m_depth = 0;
    bool m_hasRemoved = false;
};

} // namespace tellwave::internal
