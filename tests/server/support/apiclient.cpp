/*
 * Implements the test HTTP client. Each request opens a new TCP connection with send and receive
 * timeouts and writes one HTTP/1.1 request with Boost.Beast. The reply is parsed into a status,
 * lower-cased headers, the body and JSON. raw() writes bytes unchanged and returns whatever comes
 * back, and signUp builds on post.
 */
#include "apiclient.h"

#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>

namespace tellwave::server::test {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

void setTimeout(tcp::socket& socket, int seconds)
{
    // SO_RCVTIMEO and SO_SNDTIMEO make a blocked read or write fail after the given seconds
    // instead of waiting forever; the setsockopt results are not checked.
    timeval tv{seconds, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

} // namespace

ApiReply ApiClient::send(const std::string& method, const std::string& target,
                         const std::string& body, const std::string& token) const
{
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(net::ip::make_address(m_host), m_port));
    setTimeout(socket, 20);
    // 11 selects HTTP/1.1.
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, m_host + ":" + std::to_string(m_port));
    request.set(http::field::content_type, "application/json");
    if (!token.empty()) {
        request.set(http::field::authorization, "Bearer " + token);
    }
    request.body() = body;
    // Sets Content-Length from the body just assigned.
    request.prepare_payload();
    http::write(socket, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raised to 256 MiB so that large replies still parse.
    parser.body_limit(256u << 20);
    http::read(socket, buffer, parser);
    const auto& response = parser.get();
    ApiReply reply;
    reply.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        std::string name(field.name_string());
        // Names are lower-cased so lookups such as headers.at("set-auth-token") work whatever case
        // the server sends; a repeated header keeps its last value.
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        reply.headers[name] = std::string(field.value());
    }
    reply.body = response.body();
    // With no callback and exceptions off, a body that is not JSON gives a discarded value, which
    // becomes null.
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.json.is_discarded()) {
        reply.json = nullptr;
    }
    return reply;
}

ApiReply ApiClient::get(const std::string& target, const std::string& token) const
{
    return send("GET", target, {}, token);
}

ApiReply ApiClient::post(const std::string& target, const nlohmann::json& body,
                         const std::string& token) const
{
    return send("POST", target, body.dump(), token);
}

std::string ApiClient::raw(const std::string& bytes) const
{
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(net::ip::make_address(m_host), m_port));
    setTimeout(socket, 20);
    // The server may answer and stop reading before all of a bad request is written: the answer
    // is what counts, not the rest of the write.
    beast::error_code ec;
    net::write(socket, net::buffer(bytes), ec);
    // Shutting down the send side marks the end of the request to the server; errors go to ec and
    // are ignored.
    socket.shutdown(tcp::socket::shutdown_send, ec);
    std::string answer;
    char chunk[4096];
    // Reads until an error, which includes end of stream and timeout, or until 1 MiB has been
    // gathered.
    while (answer.size() < (1u << 20)) {
        const std::size_t n = socket.read_some(net::buffer(chunk), ec);
        if (ec) {
            break;
        }
        answer.append(chunk, n);
    }
    return answer;
}

std::string ApiClient::signUp(const std::string& email, const std::string& password)
{
    auto reply =
        post("/api/auth/sign-up/email", {{"email", email}, {"password", password}, {"name", ""}});
    // 422 is taken as "email already used" and answered by signing in with the same password,
    // which works only if that password matches.
    if (reply.status == 422) {
        reply = post("/api/auth/sign-in/email", {{"email", email}, {"password", password}});
    }
    if (reply.status != 200) {
        throw std::runtime_error("sign-up failed: " + reply.body);
    }
    // get<std::string> throws if the reply has no string token.
    return reply.json["token"].get<std::string>();
}

} // namespace tellwave::server::test
