/*
 * Keeps a change counter and a map of callbacks under one mutex, keyed by increasing ids. bump()
 * raises the count and copies the callbacks under the lock, then calls each one with the new count
 * outside it.
 */
#include "studio/studiochanges.h"

#include <vector>

namespace tellwave {

std::uint64_t StudioChanges::subscribe(Subscriber subscriber)
{
    const std::lock_guard lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    m_subscribers.emplace(id, std::move(subscriber));
    return id;
}

void StudioChanges::unsubscribe(std::uint64_t id)
{
    const std::lock_guard lock(m_mutex);
    m_subscribers.erase(id);
}

std::uint64_t StudioChanges::count() const
{
    const std::lock_guard lock(m_mutex);
    return m_count;
}

void StudioChanges::bump()
{
    std::vector<Subscriber> subscribers;
    std::uint64_t count = 0;
    {
        const std::lock_guard lock(m_mutex);
        count = ++m_count;
        for (const auto& [id, subscriber] : m_subscribers) {
            // This is a copy, so a callback removed while the calls run still runs this one time.
            subscribers.push_back(subscriber);
        }
    }
    // Called without the lock, so a subscriber may unsubscribe or read the count.
    for (const Subscriber& subscriber : subscribers) {
        subscriber(count);
    }
}

} // namespace tellwave
