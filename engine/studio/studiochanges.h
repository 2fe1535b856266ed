#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace tellwave {

/// A counter that moves whenever takes or edits change, with subscribers called right after
/// each move, on the thread that made it (the storage thread). Safe to use from any thread.
class StudioChanges {
public:
    using Subscriber = std::function<void(std::uint64_t count)>;

    /// An id for unsubscribe().
    std::uint64_t subscribe(Subscriber subscriber);
    void unsubscribe(std::uint64_t id);
    [[nodiscard]] std::uint64_t count() const;
    void bump();

private:
    mutable std::mutex m_mutex;
    std::uint64_t m_count = 0;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, Subscriber> m_subscribers;
};

} // namespace tellwave
