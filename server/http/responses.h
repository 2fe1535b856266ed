#pragma once

#include "http/apitypes.h"

#include <nlohmann/json.hpp>

namespace tellwave::server {

[[nodiscard]] ApiResponse jsonResponse(const nlohmann::json& body, int status = 200);
[[nodiscard]] ApiResponse errorResponse(int status, const std::string& message);

/// Splits a request target into its decoded path and query; false when the escapes are broken.
[[nodiscard]] bool parseTarget(std::string_view target, std::string& path,
                               std::map<std::string, std::string>& query);

} // namespace tellwave::server
