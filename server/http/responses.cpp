#include "http/responses.h"

namespace tellwave::server {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool percentDecode(std::string_view text, bool plusIsSpace, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                return false;
            }
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return false;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

} // namespace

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
    if (!percentDecode(target.substr(0, mark), false, path)) {
        return false;
    }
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
        std::string key;
        std::string value;
        if (!percentDecode(pair.substr(0, eq), true, key) ||
            !percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                           true, value)) {
            return false;
        }
        query[std::move(key)] = std::move(value);
    }
    return true;
}

} // namespace tellwave::server
