/*
 * Runs database work on one background thread. post appends to a deque guarded by the mutex and
 * wakes the thread, which takes one item at a time and runs it against the owned database outside
 * the lock. Destruction sets the stop flag, and the thread exits only once the queue is empty.
 */
#include "studio/studiostorage.h"

#include <pthread.h>

namespace tellwave {

StudioStorage::StudioStorage(StudioDatabase::Options options)
    : m_database(std::move(options))
    , m_thread([this] { run(); })
{}

StudioStorage::~StudioStorage()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void StudioStorage::post(Work work)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void StudioStorage::run()
{
    pthread_setname_np(pthread_self(), "studio-storage");
    for (;;) {
        Work work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) {
                // The wait returns when stopping is set even with work left, so work is only
                // refused once the queue is drained.
                return; // stopping, and everything posted has run
            }
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work(m_database);
    }
}

} // namespace tellwave
