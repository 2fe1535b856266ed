#pragma once

#include "http/apitypes.h"
#include "store/storetypes.h"

#include <nlohmann/json.hpp>

namespace tellwave::server {

class Router;
struct ServiceContext;

void addAccountRoutes(Router& router, ServiceContext& context);
void addPairingRoutes(Router& router, ServiceContext& context);
void addSyncRoutes(Router& router, ServiceContext& context);
void addMessageRoutes(Router& router, ServiceContext& context);
void addUpdateRoutes(Router& router, ServiceContext& context);

/// Every route of the service.
void addServiceRoutes(Router& router, ServiceContext& context);

/// The account of the request's bearer token; ApiError 401 without a live one.
[[nodiscard]] Account requireAccount(ServiceContext& context, const ApiRequest& request);
/// The same, but none instead of a failure.
[[nodiscard]] std::optional<Account> optionalAccount(ServiceContext& context,
                                                     const ApiRequest& request);

/// A new token for the account: in the header "set-auth-token" and the body's `token`, with
/// `user`; extra fields are merged into the body.
[[nodiscard]] ApiResponse signInResponse(ServiceContext& context, const Account& account,
                                         nlohmann::json extra = nlohmann::json::object());

[[nodiscard]] nlohmann::json userJson(const Account& account);

} // namespace tellwave::server
