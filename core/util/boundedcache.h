#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>

namespace tellwave {

/// A map that holds at most `capacity` entries and forgets the ones least recently used first,
/// roughly: entries live in a recent and an older half; when the recent half is full the older
/// one is dropped and the recent one takes its place, and a hit in the older half moves back.
/// Every operation is constant time on average, with no list to keep in order.
template <typename Key, typename Value, typename Hash = std::hash<Key>> class BoundedCache {
public:
    explicit BoundedCache(std::size_t capacity)
        : m_half(capacity / 2 > 0 ? capacity / 2 : 1)
    {}

    /// The value kept for `key`, or nullptr; valid until the next insert or clear.
    [[nodiscard]] const Value* find(const Key& key)
    {
        if (const auto recent = m_recent.find(key); recent != m_recent.end()) {
            return &recent->second;
        }
        const auto older = m_older.find(key);
        if (older == m_older.end()) {
            return nullptr;
        }
        auto entry = m_older.extract(older);
        return &insertEntry(std::move(entry.key()), std::move(entry.mapped()));
    }

    void insert(Key key, Value value) { insertEntry(std::move(key), std::move(value)); }

    void clear()
    {
        m_recent.clear();
        m_older.clear();
    }

    [[nodiscard]] std::size_t size() const { return m_recent.size() + m_older.size(); }

private:
    Value& insertEntry(Key key, Value value)
    {
        if (const auto found = m_recent.find(key); found != m_recent.end()) {
            found->second = std::move(value);
            return found->second;
        }
        if (m_recent.size() >= m_half) {
            m_older = std::move(m_recent);
            m_recent.clear();
        }
        m_older.erase(key);
        return m_recent.emplace(std::move(key), std::move(value)).first->second;
    }

    std::size_t m_half;
    std::unordered_map<Key, Value, Hash> m_recent;
    std::unordered_map<Key, Value, Hash> m_older;
};

} // namespace tellwave
