#pragma once

#include "http/apitypes.h"

#include <optional>
#include <string_view>

namespace tellwave::server {

/// One HTTP/1.1 request from raw bytes, parsed as the server parses a connection's bytes; none
/// when they are not a complete, well-formed request within the body limit.
[[nodiscard]] std::optional<ApiRequest> parseRawRequest(std::string_view bytes,
                                                        std::size_t maxBodyBytes);

} // namespace tellwave::server
