/*
 * Serves HTTP and WebSocket traffic on plain or TLS sockets from one io_context run by several
 * threads. Impl::accept puts each connection on its own strand and hands it to an HttpSession. The
 * session reads one request at a time, runs the router on the worker pool and posts the response
 * back to the strand to write it. A WebSocket upgrade at /api/link is authenticated on the worker
 * pool; on success the stream moves into a RelaySession, which joins the RelayHub, forwards text
 * frames to it and writes the frames it delivers. stop closes the acceptor, stops and joins the io
 * threads and then clears the hub.
 */
#include "http/httpserver.h"

#include "auth/secrets.h"
#include "http/internal/beastrequest.h"
#include "http/responses.h"
#include "http/router.h"
#include "http/workerpool.h"
#include "relay/relayhub.h"

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <iostream>
#include <thread>

namespace tellwave::server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Bound for each TLS handshake, each HTTP request read and each response write.
constexpr auto requestTimeout = std::chrono::seconds(30);
// After a read, a buffer that grew beyond 64 KiB is shrunk back.
constexpr std::size_t relayReadBufferKeep = 64 * 1024;
constexpr const char* serverName = "tellwave-server";

// State shared by every session. The references point to objects given to HttpServer, which must
// outlive every session.
struct Shared {
    HttpServerSettings settings;
    const Router& router;
    WorkerPool& workers;
    RelayHub& hub;
    RelayAuthenticator authenticate;
};

// Selects the TLS-only steps at compile time.
template <class Stream> constexpr bool isTls = std::is_same_v<Stream, TlsStream>;

/// One relay WebSocket: reads frames into the hub, writes what the hub delivers, in order.
template <class Stream>
class RelaySession : public IRelayPeer, public std::enable_shared_from_this<RelaySession<Stream>> {
public:
    // revocationMark is the hub value read before the token was checked; it is handed to hub.join
    // once the handshake completes.
    RelaySession(Stream&& stream, Shared& shared, std::string accountId, std::string tokenHash,
                 std::uint64_t revocationMark)
        : m_ws(std::move(stream))
        , m_shared(shared)
        , m_accountId(std::move(accountId))
        , m_tokenHash(std::move(tokenHash))
        , m_revocationMark(revocationMark)
    {}

    [[nodiscard]] const std::string& tokenHash() const override { return m_tokenHash; }

    // Callable from any thread: the close runs on the socket's executor, and the captured shared
    // pointer keeps the session alive until it does.
    void disconnect() override
    {
        net::post(m_ws.get_executor(), [self = this->shared_from_this()] { self->closeSocket(); });
    }

    // Takes the upgrade request HttpSession already read and completes the WebSocket handshake
    // with it.
    void run(http::request<http::string_body> request)
    {
        // Clears the per-operation HTTP deadline; from here the WebSocket's own handshake and idle
        // timeouts, with keep-alive pings, bound the connection.
        beast::get_lowest_layer(m_ws).expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = std::chrono::seconds(30);
        timeout.idle_timeout = std::chrono::seconds(m_shared.settings.relayIdleSeconds);
        timeout.keep_alive_pings = true;
        m_ws.set_option(timeout);
        m_ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
            response.set(http::field::server, serverName);
        }));
        // A message over maxFrameBytes fails the read, which ends the session through finish.
        m_ws.read_message_max(m_shared.settings.maxFrameBytes);
        m_ws.write_buffer_bytes(64 * 1024);
        m_ws.async_accept(
            request, beast::bind_front_handler(&RelaySession::onAccept, this->shared_from_this()));
    }

    // Called by the hub, possibly from another thread. The frame is captured by value and queued
    // on the session's executor, so m_queue is only touched there.
    void deliver(const RelayFrame& frame) override
    {
        net::post(m_ws.get_executor(),
                  [self = this->shared_from_this(), frame] { self->enqueue(frame); });
    }

private:
    // After a failed handshake nothing was joined, so there is nothing to undo.
    void onAccept(beast::error_code ec)
    {
        if (ec) {
            return;
        }
        // m_joined records success, so finish calls leave only for sessions the hub accepted.
        m_joined = m_shared.hub.join(m_accountId, this->shared_from_this(), m_revocationMark);
        if (!m_joined) {
            closeSocket(); // signed out while the connection was being opened
            return;
        }
        doRead();
    }

    void doRead()
    {
        m_ws.async_read(m_buffer,
                        beast::bind_front_handler(&RelaySession::onRead, this->shared_from_this()));
    }

    // Any read error, including a close or idle timeout, ends the session. Otherwise a text
    // message goes to the hub with this session as sender, and the next read starts.
    void onRead(beast::error_code ec, std::size_t)
    {
        if (ec) {
            finish();
            return;
        }
        // Binary frames are not link messages: dropped.
        if (m_ws.got_text()) {
            m_shared.hub.publish(
                m_accountId, this,
                std::make_shared<const std::string>(beast::buffers_to_string(m_buffer.data())));
        }
        // Empties the buffer so the next message does not append to this one.
        m_buffer.consume(m_buffer.size());
        // A large frame must not leave a large buffer behind on an idle connection.
        if (m_buffer.capacity() > relayReadBufferKeep) {
            m_buffer.shrink_to_fit();
        }
        doRead();
    }

    // Runs on the session's executor, and frames arriving after finish are dropped. Bytes count
    // from queueing until their write completes. Example: with a 1 MiB limit and 900 KiB queued, a
    // 200 KiB frame makes 1,100 KiB and closes the socket instead of being queued.
    void enqueue(const RelayFrame& frame)
    {
        if (m_finished) {
            return;
        }
        m_queuedBytes += frame->size();
        if (m_queuedBytes > m_shared.settings.relayQueueLimit) {
            // Too slow to keep up: closing it costs that device a reconnect, keeping it would
            // cost the server unbounded memory. Closing the socket also ends a write stuck on a
            // full connection, which a WebSocket close would wait behind.
            closeSocket();
            return;
        }
        m_queue.push_back(frame);
        // Only one async_write may be outstanding; while one runs, onWrite picks up the rest.
        if (!m_writing) {
            doWrite();
        }
    }

    // finish runs first, so the hub stops delivering to this session; shutdown and close then run
    // with errors ignored. Pending reads and writes complete with an error and reach finish again,
    // which returns at once.
    void closeSocket()
    {
        finish();
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_ws).socket().close(ignored);
    }

    // The frame stays at the front of the queue until onWrite, which keeps the written buffer
    // alive for the whole write.
    void doWrite()
    {
        m_writing = true;
        m_ws.text(true);
        m_ws.async_write(
            net::buffer(*m_queue.front()),
            beast::bind_front_handler(&RelaySession::onWrite, this->shared_from_this()));
    }

    // After an error or finish, the rest of the queue is dropped. Otherwise the written frame's
    // bytes leave the count and the next frame starts.
    void onWrite(beast::error_code ec, std::size_t)
    {
        m_writing = false;
        if (ec || m_finished) {
            finish();
            m_queue.clear();
            return;
        }
        m_queuedBytes -= m_queue.front()->size();
        m_queue.pop_front();
        if (!m_queue.empty()) {
            doWrite();
        }
    }

    // Idempotent: reached from read errors, write errors and closeSocket, in any order.
    void finish()
    {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_queuedBytes = 0;
        if (m_joined) {
            m_shared.hub.leave(m_accountId, this);
        }
    }

    websocket::stream<Stream> m_ws;
    Shared& m_shared;
    std::string m_accountId;
    std::string m_tokenHash;
    std::uint64_t m_revocationMark;
    beast::flat_buffer m_buffer;
    std::deque<RelayFrame> m_queue;
    // Sum of the sizes of the frames in m_queue, including one being written.
    std::size_t m_queuedBytes = 0;
    bool m_writing = false;
    bool m_joined = false;
    bool m_finished = false;
};

/// One HTTP connection: requests in order, each answered from the worker pool.
template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    // The peer address is read at construction; if that fails, m_remote stays empty.
    HttpSession(Stream&& stream, Shared& shared)
        : m_stream(std::move(stream))
        , m_shared(shared)
    {
        beast::error_code ec;
        const auto endpoint = beast::get_lowest_layer(m_stream).socket().remote_endpoint(ec);
        if (!ec) {
            m_remote = endpoint.address().to_string();
        }
    }

    // dispatch runs start on the connection's strand executor.
    void run()
    {
        net::dispatch(m_stream.get_executor(),
                      [self = this->shared_from_this()] { self->start(); });
    }

private:
    // TLS connections handshake first under the request deadline. A failed handshake leaves no
    // pending handler, so the session is released.
    void start()
    {
        if constexpr (isTls<Stream>) {
            beast::get_lowest_layer(m_stream).expires_after(requestTimeout);
            m_stream.async_handshake(ssl::stream_base::server,
                                     [self = this->shared_from_this()](beast::error_code ec) {
                                         if (!ec) {
                                             self->doRead();
                                         }
                                     });
        } else {
            doRead();
        }
    }

    // A new parser is made for each request, since a beast parser handles one message; body_limit
    // and the deadline then apply to each request separately.
    void doRead()
    {
        m_parser.emplace();
        m_parser->body_limit(m_shared.settings.maxBodyBytes);
        beast::get_lowest_layer(m_stream).expires_after(requestTimeout);
        http::async_read(m_stream, m_buffer, *m_parser,
                         beast::bind_front_handler(&HttpSession::onRead, this->shared_from_this()));
    }

    // An oversized body gets 413 and malformed bytes get 400, both sent as HTTP/1.1 and closing
    // the connection, because no request version is known. Any other error, such as a timeout or
    // the client closing, just shuts down.
    void onRead(beast::error_code ec, std::size_t)
    {
        if (ec == http::error::body_limit) {
            send(errorResponse(413, "Request body too large"), false, 11, false);
            return;
        }
        // Errors in beast's HTTP category other than end_of_stream and partial_message mean the
        // bytes were not valid HTTP.
        if (ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message) {
            send(errorResponse(400, "Malformed request"), false, 11, false);
            return;
        }
        if (ec) {
            shutdown();
            return;
        }
        auto request = m_parser->release();
        const bool keepAlive = request.keep_alive();
        const unsigned version = request.version();

        ApiRequest api;
        // A request toApiRequest cannot convert is answered with 400 and the connection closes.
        if (!toApiRequest(request, api)) {
            send(errorResponse(400, "Malformed request"), false, version, false);
            return;
        }
        api.remoteAddress = m_remote;
        api.secure = isTls<Stream>;
        if (websocket::is_upgrade(request)) {
            upgrade(std::move(request), std::move(api));
            return;
        }
        // HEAD is dispatched like any request; send then drops the body but keeps its length.
        const bool head = api.method == "HEAD";
        // Preflights for paths the router knows are answered here without the worker pool; send
        // adds the allow-origin header only for the configured origin.
        if (api.method == "OPTIONS" && m_shared.router.knowsPath(api.path)) {
            ApiResponse preflight;
            preflight.status = 204;
            preflight.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
            preflight.headers.emplace_back("Access-Control-Allow-Headers",
                                           "Content-Type, Authorization");
            preflight.headers.emplace_back("Access-Control-Max-Age", "600");
            send(std::move(preflight), keepAlive, version, false, api.header("origin"));
            return;
        }
        // The router runs on a worker thread, and its result is posted back to the stream's
        // executor, the only place the stream is used. The origin header is copied into the second
        // lambda, and self keeps the session alive across both hops.
        m_shared.workers.post([self = this->shared_from_this(), api = std::move(api), keepAlive,
                               version, head]() mutable {
            ApiResponse response = self->m_shared.router.dispatch(api);
            net::post(self->m_stream.get_executor(),
                      [self, response = std::move(response), keepAlive, version, head,
                       origin = api.header("origin")]() mutable {
                          self->send(std::move(response), keepAlive, version, head, origin);
                      });
        });
    }

    // Only /api/link upgrades. The token comes from the query string, and a device parameter must
    // also be present.
    void upgrade(http::request<http::string_body> request, ApiRequest api)
    {
        if (api.path != "/api/link") {
            send(errorResponse(404, "Not found"), false, request.version(), false);
            return;
        }
        const std::string token = api.queryValue("token");
        if (token.empty() || api.queryValue("device").empty()) {
            send(errorResponse(401, "Unauthorized"), false, request.version(), false);
            return;
        }
        // The token check may block, so it runs on the worker pool like other requests.
        m_shared.workers.post([self = this->shared_from_this(), token,
                               request = std::move(request)]() mutable {
            const std::uint64_t revocationMark = self->m_shared.hub.revocationMark();
            std::optional<std::string> account;
            // An authenticator that throws is logged and treated as a failed sign-in, which gives
            // 401.
            try {
                account = self->m_shared.authenticate(token);
            } catch (const std::exception& error) {
                std::cerr << "tellwave-server: relay sign-in check failed: " << error.what()
                          << '\n';
            }
            net::post(self->m_stream.get_executor(), [self, account = std::move(account), token,
                                                      revocationMark,
                                                      request = std::move(request)]() mutable {
                if (!account) {
                    self->send(errorResponse(401, "Unauthorized"), false, request.version(), false);
                    return;
                }
                // The stream moves into the relay session, so this HttpSession must not touch
                // m_stream again; it is released when this handler returns. The relay session
                // keeps only the SHA-256 hex of the token.
                std::make_shared<RelaySession<Stream>>(std::move(self->m_stream), self->m_shared,
                                                       *account, sha256Hex(token), revocationMark)
                    ->run(std::move(request));
            });
        });
    }

    // The response lives in a shared_ptr captured by the completion handler, so it outlives
    // async_write. After a successful write, the next request is read when keep-alive holds;
    // otherwise the connection shuts down.
    void send(ApiResponse api, bool keepAlive, unsigned version, bool head,
              const std::string& origin = {})
    {
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(api.status), version);
        response->set(http::field::server, serverName);
        if (!api.body.empty()) {
            response->set(http::field::content_type, api.contentType);
        }
        for (const auto& [name, value] : api.headers) {
            response->set(name, value);
        }
        // CORS headers go out only when the request's Origin equals webOrigin exactly; any other
        // origin gets none.
        if (!origin.empty() && origin == m_shared.settings.webOrigin) {
            response->set(http::field::access_control_allow_origin, origin);
            response->set(http::field::vary, "Origin");
            response->set(http::field::access_control_expose_headers, "set-auth-token");
        }
        response->keep_alive(keepAlive);
        response->body() = std::move(api.body);
        // prepare_payload sets Content-Length from the full body before HEAD clears it, so a HEAD
        // answer reports the length a GET would get.
        response->prepare_payload();
        if (head) {
            response->body().clear();
        }
        beast::get_lowest_layer(m_stream).expires_after(requestTimeout);
        http::async_write(
            m_stream, *response,
            [self = this->shared_from_this(), response](beast::error_code ec, std::size_t) {
                if (ec) {
                    return;
                }
                if (!response->keep_alive()) {
                    self->shutdown();
                    return;
                }
                self->doRead();
            });
    }

    // TLS sends close_notify within 5 seconds. Plain TCP half-closes the sending side and then
    // drains.
    void shutdown()
    {
        if constexpr (isTls<Stream>) {
            beast::get_lowest_layer(m_stream).expires_after(std::chrono::seconds(5));
            m_stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ignored;
            m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            drain();
        }
    }

    // Reads what the client still sends before the socket closes: closing with unread bytes
    // resets the connection, and the client can lose the answer it was just sent. Bounded in
    // time and bytes, so a client that never stops cannot hold the session.
    void drain()
    {
        if constexpr (!isTls<Stream>) {
            beast::get_lowest_layer(m_stream).expires_after(std::chrono::seconds(2));
            m_stream.async_read_some(
                net::buffer(m_drainBuffer),
                [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                    self->m_drained += n;
                    // Stops at the first error, including the 2-second deadline or the peer's
                    // close, or once 1 MiB in total has been read.
                    if (!ec && self->m_drained < kMaxDrainBytes) {
                        self->drain();
                    }
                });
        }
    }

    static constexpr std::size_t kMaxDrainBytes = std::size_t{1} << 20;
    std::array<char, 4096> m_drainBuffer{};
    std::size_t m_drained = 0;

    Stream m_stream;
    Shared& m_shared;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::string m_remote;
};

} // namespace

// Owns the io_context, TLS context, acceptor and io threads behind HttpServer.
struct HttpServer::Impl {
    Impl(HttpServerSettings settings, const Router& router, WorkerPool& workers, RelayHub& hub,
         RelayAuthenticator authenticate)
        : shared{std::move(settings), router, workers, hub, std::move(authenticate)}
    {}

    // Each accepted socket gets its own strand. The loop rearms after every result unless the
    // accept was aborted or the acceptor is closed.
    void accept()
    {
        acceptor->async_accept(
            net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
                if (ec == net::error::operation_aborted || !acceptor->is_open()) {
                    return;
                }
                if (!ec) {
                    // Turns off Nagle's algorithm so small responses and frames go out at once.
                    socket.set_option(tcp::no_delay(true), ec);
                    if (tls) {
                        std::make_shared<HttpSession<TlsStream>>(TlsStream(std::move(socket), *tls),
                                                                 shared)
                            ->run();
                    } else {
                        std::make_shared<HttpSession<PlainStream>>(PlainStream(std::move(socket)),
                                                                   shared)
                            ->run();
                    }
                } else if (ec == net::error::no_descriptors) {
                    // Out of file descriptors: pause instead of spinning on the failing accept.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                accept();
            });
    }

    // Declared first, so it is destroyed after the acceptor that uses it.
    net::io_context ioc;
    Shared shared;
    std::unique_ptr<ssl::context> tls;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    bool running = false;
};

HttpServer::HttpServer(HttpServerSettings settings, const Router& router, WorkerPool& workers,
                       RelayHub& hub, RelayAuthenticator authenticate)
    : m_impl(std::make_unique<Impl>(std::move(settings), router, workers, hub,
                                    std::move(authenticate)))
{}

HttpServer::~HttpServer()
{
    stop();
}

// TLS is on when either file is set. Any exception while loading the files or binding becomes a
// failure naming host and port. The port is read back from the socket, so port 0 returns the port
// the system picked. At least one io thread is started.
Result<std::uint16_t> HttpServer::start()
{
    Impl& impl = *m_impl;
    const HttpServerSettings& settings = impl.shared.settings;
    try {
        if (!settings.tlsCertFile.empty() || !settings.tlsKeyFile.empty()) {
            impl.tls = std::make_unique<ssl::context>(ssl::context::tls_server);
            impl.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                  ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                                  ssl::context::no_tlsv1_1);
            impl.tls->use_certificate_chain_file(settings.tlsCertFile);
            impl.tls->use_private_key_file(settings.tlsKeyFile, ssl::context::pem);
        }
        const auto address = net::ip::make_address(settings.host);
        const tcp::endpoint endpoint(address, settings.port);
        impl.acceptor = std::make_unique<tcp::acceptor>(impl.ioc);
        impl.acceptor->open(endpoint.protocol());
        impl.acceptor->set_option(net::socket_base::reuse_address(true));
        impl.acceptor->bind(endpoint);
        impl.acceptor->listen(net::socket_base::max_listen_connections);
    } catch (const std::exception& error) {
        return Result<std::uint16_t>::failure(std::string("cannot listen on ") + settings.host +
                                              ":" + std::to_string(settings.port) + ": " +
                                              error.what());
    }
    const std::uint16_t port = impl.acceptor->local_endpoint().port();
    impl.accept();
    impl.running = true;
    for (std::size_t i = 0; i < std::max<std::size_t>(1, settings.ioThreads); ++i) {
        // The threads capture impl by reference and are joined in stop, which the destructor
        // calls.
        impl.threads.emplace_back([&impl] { impl.ioc.run(); });
    }
    return port;
}

// Does nothing unless start succeeded and stop has not yet run. It posts the acceptor close to the
// io_context, stops it, joins every io thread and only then clears the hub.
void HttpServer::stop()
{
    Impl& impl = *m_impl;
    if (!impl.running) {
        return;
    }
    impl.running = false;
    net::post(impl.ioc, [&impl] {
        beast::error_code ignored;
        impl.acceptor->close(ignored);
    });
    impl.ioc.stop();
    for (auto& thread : impl.threads) {
        thread.join();
    }
    impl.threads.clear();
    // The hub holds relay sessions whose sockets belong to this io_context: let go first.
    impl.shared.hub.clear();
}

} // namespace tellwave::server
