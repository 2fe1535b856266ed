#include "http/rawrequest.h"

#include "http/internal/beastrequest.h"

#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/http/parser.hpp>

namespace tellwave::server {

std::optional<ApiRequest> parseRawRequest(std::string_view bytes, std::size_t maxBodyBytes)
{
    boost::beast::http::request_parser<boost::beast::http::string_body> parser;
    parser.body_limit(maxBodyBytes);
    parser.eager(true);
    boost::beast::error_code ec;
    std::size_t used = 0;
    while (used < bytes.size() && !parser.is_done()) {
        const std::size_t n =
            parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        if (ec || n == 0) {
            break;
        }
        used += n;
    }
    if (!parser.is_done()) {
        parser.put_eof(ec);
    }
    if (ec || !parser.is_done()) {
        return std::nullopt;
    }
    ApiRequest request;
    if (!toApiRequest(parser.get(), request)) {
        return std::nullopt;
    }
    return request;
}

} // namespace tellwave::server
