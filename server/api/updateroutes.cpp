/*
 * Serves app updates from updatesDir. One route tells a client on a given target, architecture and
 * version whether a newer release exists and where to fetch it; the other sends a release file.
 * Each request builds a fresh ReleaseCatalog from the directory. With no updates directory, checks
 * answer 204 and file requests answer 404.
 */
#include "api/routes.h"
#include "api/servicecontext.h"
#include "http/responses.h"
#include "http/router.h"
#include "updates/releasecatalog.h"

#include <fstream>
#include <sstream>

namespace tellwave::server {
namespace {

// The Host header goes into the download address: only host and port characters pass.
std::string safeHost(const std::string& host)
{
    // For example, "example.com:8080" and "[::1]:443" pass; an empty host, one over 255
    // characters, or one with any other character such as '/' or a space gives "localhost".
    if (host.empty() || host.size() > 255 ||
        host.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") !=
            std::string::npos) {
        return "localhost";
    }
    return host;
}

} // namespace

void addUpdateRoutes(Router& router, ServiceContext& context)
{
    router.add("GET", "/api/updates/{target}/{arch}/{version}",
               [&](const ApiRequest& request, const PathParams& params) {
                   // The version is checked first, so a malformed version gets 400 even when no
                   // updates are offered.
                   const auto current = parseVersion(params.at("version"));
                   if (!current) {
                       throw ApiError(400, "Invalid version");
                   }
                   if (context.updatesDir.empty()) {
                       return ApiResponse{204, {}, {}, {}};
                   }
                   const ReleaseCatalog catalog(context.updatesDir);
                   const auto release =
                       catalog.newestAfter(params.at("target"), params.at("arch"), *current);
                   if (!release) {
                       // 204 with an empty body means no newer release.
                       return ApiResponse{204, {}, {}, {}};
                   }
                   std::string url = release->url;
                   // A release without its own url points at the releases route below on this
                   // server, using the scheme the request arrived with.
                   if (url.empty()) {
                       url = std::string(request.secure ? "https://" : "http://") +
                             safeHost(request.header("host")) + "/api/releases/" + release->folder +
                             "/" + release->file;
                   }
                   return jsonResponse({{"version", release->version},
                                        {"url", url},
                                        {"signature", release->signature},
                                        {"notes", release->notes},
                                        {"pub_date", release->pubDate}});
               });

    router.add("GET", "/api/releases/{folder}/{file}",
               [&](const ApiRequest&, const PathParams& params) {
                   const auto path = context.updatesDir.empty()
                                         ? std::nullopt
                                         : ReleaseCatalog(context.updatesDir)
                                               .servedFile(params.at("folder"), params.at("file"));
                   // The stream is opened with an empty path when the catalog gives none; a
                   // missing path and a file that will not open both become 404.
                   std::ifstream in(path ? *path : std::filesystem::path(), std::ios::binary);
                   if (!path || !in) {
                       throw ApiError(404, "Not found");
                   }
                   std::ostringstream data;
                   // The whole file is read into memory and sent as application/octet-stream.
                   data << in.rdbuf();
                   ApiResponse response;
                   response.body = data.str();
                   response.contentType = "application/octet-stream";
                   return response;
               });
}

} // namespace tellwave::server
