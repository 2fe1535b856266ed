#pragma once

#include "studio/studiodatabase.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace tellwave {

/// The studio database on a thread of its own: work runs there one piece after another, in the
/// order it was posted, so callers never wait on the disk and a recording's writes stay in
/// sequence. Answers come back on the storage thread; a window posts them on to its own.
class StudioStorage {
public:
    using Work = std::function<void(StudioDatabase&)>;

    explicit StudioStorage(StudioDatabase::Options options);
    /// Runs what was posted before, then stops the thread.
    ~StudioStorage();
    StudioStorage(const StudioStorage&) = delete;
    StudioStorage& operator=(const StudioStorage&) = delete;

    /// Queues `work` after everything posted before it.
    void post(Work work);

    /// Queues `operation` and hands its result to `done`, both on the storage thread.
    template <typename Operation, typename Done> void post(Operation operation, Done done)
    {
        post(Work([operation = std::move(operation), done = std::move(done)](
                      StudioDatabase& database) mutable { done(operation(database)); }));
    }

    /// Queues `operation` and gives a future of its result, for callers that may wait
    /// (tests, the command line, shutting down).
    template <typename Operation>
    auto submit(Operation operation)
        -> std::future<std::invoke_result_t<Operation, StudioDatabase&>>
    {
        using R = std::invoke_result_t<Operation, StudioDatabase&>;
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        post(Work([operation = std::move(operation), promise](StudioDatabase& database) mutable {
            promise->set_value(operation(database));
        }));
        return future;
    }

    /// Changes of takes and edits; subscribers are called on the storage thread.
    [[nodiscard]] StudioChanges& changes() { return m_database.changes(); }

private:
    void run();

    StudioDatabase m_database;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Work> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tellwave
