#pragma once

#include "http/apitypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tellwave::server {

using PathParams = std::map<std::string, std::string>;
using RouteHandler = std::function<ApiResponse(const ApiRequest&, const PathParams&)>;

/// Maps a method and a path pattern ("/api/updates/{target}/{arch}/{version}") to a handler.
/// Unknown paths answer 404, known paths with another method 405, and a handler's ApiError its
/// own status; anything else thrown is a 500 that names no detail.
class Router {
public:
    void add(std::string method, std::string pattern, RouteHandler handler);

    /// Never throws.
    [[nodiscard]] ApiResponse dispatch(const ApiRequest& request) const;

    /// Whether some route has this exact path (the relay's upgrade is not a route).
    [[nodiscard]] bool knowsPath(const std::string& path) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        RouteHandler handler;
    };
    static bool matches(const Route& route, const std::vector<std::string>& segments,
                        PathParams& params);

    std::vector<Route> m_routes;
};

} // namespace tellwave::server
