#include "http/internal/beastrequest.h"

#include "http/responses.h"

namespace tellwave::server {

bool toApiRequest(boost::beast::http::request<boost::beast::http::string_body>& in, ApiRequest& out)
{
    out.method = std::string(in.method_string());
    if (!parseTarget(in.target(), out.path, out.query)) {
        return false;
    }
    for (const auto& field : in) {
        std::string name(field.name_string());
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        out.headers[std::move(name)] = std::string(field.value());
    }
    out.body = std::move(in.body()); // taken, not copied: bodies may be large
    return true;
}

} // namespace tellwave::server
