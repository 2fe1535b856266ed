#include "relayclient.h"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tellwave::server::test {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

std::string target(const std::string& token, const std::string& device)
{
    // Token and device go into the query exactly as given, with no escaping.
    return "/api/link?token=" + token + "&device=" + device;
}

} // namespace

// The frames and closed fields are shared between the io thread and callers and are guarded by
// mutex. The reading field is touched only inside handlers on the io thread.
struct RelayClient::Impl {
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws{ioc};
    beast::flat_buffer buffer;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> frames;
    // Set on any read error, a normal close included, and never cleared again.
    bool closed = false;
    // Keeps a second startReading() call from starting a second read loop on the same stream.
    bool reading = false;
    std::thread runner;

    void readLoop()
    {
        // Only one read is outstanding at a time, and the handler re-arms only after queueing the
        // frame, so frames enter the queue in arrival order. A failed read ends the loop for good.
        ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
            std::lock_guard lock(mutex);
            if (ec) {
                closed = true;
                arrived.notify_all();
                return;
            }
            frames.push_back(beast::buffers_to_string(buffer.data()));
            // Empties the buffer so the next frame is not appended to this one.
            buffer.consume(buffer.size());
            arrived.notify_all();
            readLoop();
        });
    }

    void startReading()
    {
        // Posted so that the check and the start both run on the io thread, where the stream is
        // used.
        net::post(ioc, [this] {
            if (!reading) {
                reading = true;
                readLoop();
            }
        });
    }
};

RelayClient::RelayClient(std::uint16_t port, const std::string& token, const std::string& device,
                         bool reading)
    : m_impl(std::make_unique<Impl>())
{
    auto& stream = m_impl->ws.next_layer();
    stream.expires_after(std::chrono::seconds(20));
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    if (!reading) {
        // A small receive buffer, so the slow device's backlog reaches the server soon.
        const int size = 64 * 1024;
        // Set before the handshake, while nothing is read yet. The return value is not checked.
        setsockopt(stream.socket().native_handle(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    // 256u << 20 is 268,435,456 bytes, so a message of up to 256 MiB is accepted.
    m_impl->ws.read_message_max(256u << 20);
    m_impl->ws.handshake("127.0.0.1:" + std::to_string(port), target(token, device));
    // The 20-second limit covered only connect and handshake. It is lifted so the tcp_stream timer
    // does not end an idle link while a test waits.
    stream.expires_never();
    if (reading) {
        m_impl->startReading();
    }
    // The work guard keeps run() from returning when no handler is pending, as for a non-reading
    // client.
    m_impl->runner = std::thread([impl = m_impl.get()] {
        auto guard = net::make_work_guard(impl->ioc);
        impl->ioc.run();
    });
}

RelayClient::~RelayClient()
{
    // Shutdown and close run on the io thread, since the stream is used only there. stop() makes
    // run() return even with a read pending, so the join below finishes.
    net::post(m_impl->ioc, [impl = m_impl.get()] {
        beast::error_code ignored;
        impl->ws.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
        impl->ws.next_layer().socket().close(ignored);
        impl->ioc.stop();
    });
    m_impl->runner.join();
}

int RelayClient::tryConnect(std::uint16_t port, const std::string& token, const std::string& device)
{
    net::io_context ioc;
    websocket::stream<tcp::socket> ws(ioc);
    ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    // Bounds each blocking read of the synchronous handshake to 20 seconds.
    timeval tv{20, 0};
    setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    websocket::response_type response;
    beast::error_code ec;
    ws.handshake(response, "127.0.0.1:" + std::to_string(port), target(token, device), ec);
    // The handshake error is not thrown. The status the server answered with is returned whatever
    // it was.
    return static_cast<int>(response.result_int());
}

void RelayClient::send(const std::string& text)
{
    std::promise<beast::error_code> done;
    net::post(m_impl->ioc, [&] {
        // Set on every call, since sendBinary switches the same stream to binary mode.
        m_impl->ws.text(true);
        m_impl->ws.async_write(net::buffer(text),
                               [&](beast::error_code ec, std::size_t) { done.set_value(ec); });
    });
    auto result = done.get_future();
    // Waits at most 60 seconds for the write handler to fulfil the promise.
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        throw std::runtime_error("relay send timed out");
    }
    if (const auto ec = result.get()) {
        throw std::runtime_error("relay send failed: " + ec.message());
    }
}

void RelayClient::sendBinary(const std::string& bytes)
{
    std::promise<beast::error_code> done;
    net::post(m_impl->ioc, [&] {
        m_impl->ws.binary(true);
        m_impl->ws.async_write(net::buffer(bytes),
                               [&](beast::error_code ec, std::size_t) { done.set_value(ec); });
    });
    auto result = done.get_future();
    // A timeout and a write error give the same message, with no error text.
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready || result.get()) {
        throw std::runtime_error("relay send failed");
    }
}

std::optional<std::string> RelayClient::read(std::chrono::milliseconds timeout)
{
    // Frames already queued are still returned after a close. Only an empty queue gives nullopt.
    std::unique_lock lock(m_impl->mutex);
    m_impl->arrived.wait_for(lock, timeout,
                             [&] { return !m_impl->frames.empty() || m_impl->closed; });
    if (m_impl->frames.empty()) {
        return std::nullopt;
    }
    std::string frame = std::move(m_impl->frames.front());
    m_impl->frames.pop_front();
    return frame;
}

bool RelayClient::closedByServer(std::chrono::milliseconds timeout)
{
    // Starts the loop for a client built with reading = false. For a reading client this does
    // nothing.
    m_impl->startReading();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_impl->mutex);
    while (!m_impl->closed && std::chrono::steady_clock::now() < deadline) {
        // Discards whatever arrived, so a slow device's backlog drains and the server's close can
        // reach the read loop. The loop rechecks the deadline after each wake-up.
        m_impl->frames.clear();
        m_impl->arrived.wait_until(lock, deadline);
    }
    return m_impl->closed;
}

} // namespace tellwave::server::test
