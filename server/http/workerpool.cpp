#include "http/workerpool.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace tellwave::server {

struct WorkerPool::Impl {
    explicit Impl(std::size_t threads)
        : pool(threads)
    {}
    boost::asio::thread_pool pool;
};

WorkerPool::WorkerPool(std::size_t threads)
    : m_impl(std::make_unique<Impl>(threads == 0 ? 1 : threads))
{}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::post(std::function<void()> work)
{
    boost::asio::post(m_impl->pool, std::move(work));
}

void WorkerPool::stop()
{
    m_impl->pool.join();
}

} // namespace tellwave::server
