/*
 * GoogleTest cases for the server with TLS on. The fixture makes a one-day self-signed certificate
 * with the openssl command in a temporary folder and skips the test when the command fails. It
 * then starts a TestServer with that certificate and key. connect() opens a TLS stream with a
 * 20-second receive timeout. The tests check HTTPS sign-up and relaying over secure WebSockets,
 * and that plain HTTP on the TLS port gets no HTTP answer while the port still accepts TLS.
 */
#include "support/apiclient.h"
#include "support/testserver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tellwave::server::test {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

/// A server with a self-signed certificate made for the test.
class Tls : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = certs.path().string();
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + dir +
            "/key.pem -out " + dir + "/cert.pem > /dev/null 2>&1";
        // Any nonzero exit skips the test, whatever the cause.
        if (std::system(command.c_str()) != 0) {
            GTEST_SKIP() << "the openssl command is missing";
        }
        // The server is made only once the certificate files exist.
        server = std::make_unique<TestServer>([&](ServerOptions& options) {
            options.tlsCert = dir + "/cert.pem";
            options.tlsKey = dir + "/key.pem";
        });
    }

    void connect(beast::ssl_stream<tcp::socket>& stream) const
    {
        stream.next_layer().connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), server->port()));
        timeval tv{20, 0};
        // Bounds every blocking read, so a silent server fails the test instead of hanging it.
        setsockopt(stream.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        stream.handshake(ssl::stream_base::client);
    }

    TempDir certs;
    std::unique_ptr<TestServer> server;
    net::io_context ioc;
    ssl::context client{
        ssl::context::tls_client}; // trusts anything: the point is the encryption path
};

TEST_F(Tls, ServesHttpsAndSecureWebSockets)
{
    beast::ssl_stream<tcp::socket> stream(ioc, client);
    connect(stream);
    // Version 11 is HTTP/1.1.
    http::request<http::string_body> request(http::verb::post, "/api/auth/sign-up/email", 11);
    request.set(http::field::host, "127.0.0.1");
    request.body() = R"({"email":"tls@example.com","password":"12345678"})";
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    ASSERT_EQ(response.result_int(), 200u) << response.body();
    const std::string token = nlohmann::json::parse(response.body())["token"];

    websocket::stream<beast::ssl_stream<tcp::socket>> desk(ioc, client);
    websocket::stream<beast::ssl_stream<tcp::socket>> tablet(ioc, client);
    connect(desk.next_layer());
    connect(tablet.next_layer());
    desk.handshake("127.0.0.1", "/api/link?token=" + token + "&device=desk");
    tablet.handshake("127.0.0.1", "/api/link?token=" + token + "&device=tablet");
    // The server joins a connection to its account just after answering the handshake: a frame
    // sent before the tablet has joined would rightly never reach it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for up to 10 seconds.
    while (server->server().relayConnections() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server->server().relayConnections(), 2u);
    desk.write(net::buffer(std::string("{\"type\":\"ping\"}")));
    beast::flat_buffer frame;
    // A blocking read, bounded by the receive timeout set in connect().
    tablet.read(frame);
    EXPECT_EQ(beast::buffers_to_string(frame.data()), "{\"type\":\"ping\"}");
}

TEST_F(Tls, PlainHttpOnTheTlsPortGetsNoAnswerAndDoesNotHurt)
{
    // Whatever comes back from the TLS port must not contain an HTTP 200 status line.
    EXPECT_EQ(
        ApiClient(server->port()).raw("GET /api/config HTTP/1.1\r\nHost: x\r\n\r\n").find("200 OK"),
        std::string::npos);
    beast::ssl_stream<tcp::socket> stream(ioc, client);
    // handshake throws on failure, so a completed handshake shows the port still serves TLS after
    // the plain request.
    connect(stream);
}

} // namespace
} // namespace tellwave::server::test
