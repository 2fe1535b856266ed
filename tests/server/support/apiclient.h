#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace tellwave::server::test {

struct ApiReply {
    int status = 0;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
    nlohmann::json json; // null when the body is not JSON

    [[nodiscard]] std::string message() const
    {
        return json.is_object() && json.contains("message") && json["message"].is_string()
                   ? json["message"].get<std::string>()
                   : std::string();
    }
};

/// A plain HTTP/1.1 client for the tests: one connection per request, every read bounded by a
/// timeout so a broken server fails the test instead of hanging it.
class ApiClient {
public:
    explicit ApiClient(std::uint16_t port, std::string host = "127.0.0.1")
        : m_host(std::move(host))
        , m_port(port)
    {}

    ApiReply get(const std::string& target, const std::string& token = {}) const;
    ApiReply post(const std::string& target, const nlohmann::json& body,
                  const std::string& token = {}) const;
    ApiReply send(const std::string& method, const std::string& target, const std::string& body,
                  const std::string& token = {}) const;
    /// Bytes exactly as given, for malformed requests; the raw answer.
    std::string raw(const std::string& bytes) const;

    /// Signs up (or in, when taken) and answers the token.
    std::string signUp(const std::string& email, const std::string& password = "correct horse");

private:
    std::string m_host;
    std::uint16_t m_port;
};

} // namespace tellwave::server::test
