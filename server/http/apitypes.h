#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tellwave::server {

/// A request as the handlers see it, free of the HTTP library.
struct ApiRequest {
    std::string method;
    std::string path;                           // decoded, without the query
    std::map<std::string, std::string> query;   // decoded; the last of repeated keys wins
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string remoteAddress;
    bool secure = false; // arrived over TLS

    [[nodiscard]] std::string header(const std::string& lowerName) const
    {
        auto found = headers.find(lowerName);
        return found == headers.end() ? std::string() : found->second;
    }
    [[nodiscard]] std::string queryValue(const std::string& key) const
    {
        auto found = query.find(key);
        return found == query.end() ? std::string() : found->second;
    }
};

struct ApiResponse {
    int status = 200;
    std::string body; // JSON, or empty for 204
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType = "application/json";
};

/// Thrown by handlers for a failure the caller caused; becomes {"message": …} with the status.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& message)
        : std::runtime_error(message)
        , m_status(status)
    {}
    [[nodiscard]] int status() const { return m_status; }

private:
    int m_status;
};

} // namespace tellwave::server
