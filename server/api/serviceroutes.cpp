/*
 * Registers every route group on one router, and holds the helpers the groups share: finding the
 * account behind a request's bearer token, and building the sign-in response.
 */
#include "api/routes.h"
#include "api/servicecontext.h"
#include "http/responses.h"
#include "http/router.h"

namespace tellwave::server {

void addServiceRoutes(Router& router, ServiceContext& context)
{
    addAccountRoutes(router, context);
    addPairingRoutes(router, context);
    addSyncRoutes(router, context);
    addMessageRoutes(router, context);
    addUpdateRoutes(router, context);
}

std::optional<Account> optionalAccount(ServiceContext& context, const ApiRequest& request)
{
    const std::string auth = request.header("authorization");
    // The scheme must be exactly "Bearer ", with that case and one space; the rest of the header,
    // even when empty, is the token looked up.
    if (auth.rfind("Bearer ", 0) != 0) {
        return std::nullopt;
    }
    return context.accounts.accountForToken(auth.substr(7));
}

Account requireAccount(ServiceContext& context, const ApiRequest& request)
{
    auto account = optionalAccount(context, request);
    if (!account) {
        throw ApiError(401, "Unauthorized");
    }
    return *account;
}

nlohmann::json userJson(const Account& account)
{
    return {{"id", account.id}, {"email", account.email}, {"name", account.name}};
}

ApiResponse signInResponse(ServiceContext& context, const Account& account, nlohmann::json extra)
{
    const std::string token = context.accounts.issueToken(account.id);
    // extra becomes the body first, so any token or user keys it holds are overwritten. Each call
    // issues a new token, sent in both the body and set-auth-token, and no-store keeps the
    // response out of caches.
    nlohmann::json body = std::move(extra);
    body["token"] = token;
    body["user"] = userJson(account);
    ApiResponse response = jsonResponse(body);
    response.headers.emplace_back("set-auth-token", token);
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

} // namespace tellwave::server
