#pragma once

#include "http/apitypes.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace tellwave::server {

/// Moves a parsed request (its body too) into the handlers' form; false when its target's escapes
/// are broken.
[[nodiscard]] bool toApiRequest(boost::beast::http::request<boost::beast::http::string_body>& in,
                                ApiRequest& out);

} // namespace tellwave::server
