#include "http/responses.h"

#include "util/percent.h"

#include <optional>
#include <utility>

namespace tellwave::server {

ApiResponse jsonResponse(const nlohmann::json& body, int status)
{
    ApiResponse response;
    response.status = status;
    // Replace, not throw, on broken UTF-8 coming back from storage.
    response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

ApiResponse errorResponse(int status, const std::string& message)
{
    return jsonResponse({{"message", message}}, status);
}

bool parseTarget(std::string_view target, std::string& path,
                 std::map<std::string, std::string>& query)
{
    const auto mark = target.find('?');
    std::optional<std::string> decodedPath = percentDecoded(target.substr(0, mark), false);
    if (!decodedPath) {
        return false;
    }
    path = std::move(*decodedPath);
    query.clear();
    if (mark == std::string_view::npos) {
        return true;
    }
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        const auto eq = pair.find('=');
        std::optional<std::string> key = percentDecoded(pair.substr(0, eq), true);
        std::optional<std::string> value = percentDecoded(
            eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (!key || !value) {
            return false;
        }
        query[std::move(*key)] = std::move(*value);
    }
    return true;
}

} // namespace tellwave::server
