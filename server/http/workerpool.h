#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace tellwave::server {

/// Threads for slow work (password hashing, storage, outgoing mail and key fetches), so the
/// I/O threads only move bytes.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> work);
    /// Finishes queued work and joins the threads.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave::server
