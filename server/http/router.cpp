#include "http/router.h"

#include "http/responses.h"

#include <iostream>

namespace tellwave::server {
namespace {

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            segments.push_back(path.substr(start, end - start));
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return segments;
}

} // namespace

void Router::add(std::string method, std::string pattern, RouteHandler handler)
{
    m_routes.push_back({std::move(method), splitPath(pattern), std::move(handler)});
}

bool Router::matches(const Route& route, const std::vector<std::string>& segments,
                     PathParams& params)
{
    if (route.segments.size() != segments.size()) {
        return false;
    }
    params.clear();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::string& want = route.segments[i];
        if (want.size() > 2 && want.front() == '{' && want.back() == '}') {
            params[want.substr(1, want.size() - 2)] = segments[i];
        } else if (want != segments[i]) {
            return false;
        }
    }
    return true;
}

bool Router::knowsPath(const std::string& path) const
{
    const auto segments = splitPath(path);
    PathParams params;
    for (const Route& route : m_routes) {
        if (matches(route, segments, params)) {
            return true;
        }
    }
    return false;
}

ApiResponse Router::dispatch(const ApiRequest& request) const
{
    const auto segments = splitPath(request.path);
    std::string allowed;
    PathParams params;
    for (const Route& route : m_routes) {
        if (!matches(route, segments, params)) {
            continue;
        }
        const bool headForGet = request.method == "HEAD" && route.method == "GET";
        if (route.method != request.method && !headForGet) {
            allowed += (allowed.empty() ? "" : ", ") + route.method;
            continue;
        }
        try {
            return route.handler(request, params);
        } catch (const ApiError& error) {
            return errorResponse(error.status(), error.what());
        } catch (const std::exception& error) {
            std::cerr << "tellwave-server: " << request.method << ' ' << request.path
                      << " failed: " << error.what() << '\n';
            return errorResponse(500, "Something went wrong on the server. Please try again.");
        }
    }
    if (!allowed.empty()) {
        ApiResponse response = errorResponse(405, "Method not allowed");
        response.headers.emplace_back("Allow", allowed);
        return response;
    }
    return errorResponse(404, "Not found");
}

} // namespace tellwave::server
