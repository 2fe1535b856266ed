/*
 * Pairs a device with a desk. A signed-in desk asks for a six-digit code tied to its account, desk
 * id and desk name. Another device claims that code and is signed in to the same account,
 * receiving the desk's id and name with its token. Creating codes is limited per account; claims
 * are limited per address and across the whole server.
 */
#include "api/routes.h"
#include "api/servicecontext.h"
#include "http/jsonfields.h"
#include "http/responses.h"
#include "http/router.h"
#include "util/clock.h"

#include <algorithm>

namespace tellwave::server {

void addPairingRoutes(Router& router, ServiceContext& context)
{
    router.add("POST", "/api/pair/code", [&](const ApiRequest& request, const PathParams&) {
        const Account account = requireAccount(context, request);
        // The limiter is keyed by account id, so each account has its own budget of codes.
        if (!context.pairCodesPerAccount.allow(account.id, nowMs())) {
            throw ApiError(429, "Too many pairing codes. Please wait a minute.");
        }
        const JsonFields desk = JsonFields(request.body).object("desk");
        const std::string deskId = desk.requiredText("id", 200);
        const std::string deskName = desk.optionalText("name", 200);
        const auto lifetime = context.limits.pairCodeLifetimeMs;
        const std::string code =
            context.codes.createPairCode(account.id, deskId, deskName, nowMs(), lifetime);
        // expiresInSec is the lifetime in whole seconds: 600 for the default 600000 ms.
        return jsonResponse({{"code", code}, {"expiresInSec", lifetime / 1000}});
    });

    router.add("POST", "/api/pair/claim", [&](const ApiRequest& request, const PathParams&) {
        const auto now = nowMs();
        // Both limits are taken before the code is even read: every try counts, right or wrong.
        if (!context.pairClaimsPerAddress.allow(addressKey(request.remoteAddress), now) ||
            !context.pairClaimsOverall.allow("all", now)) {
            // The refusal is returned as a response, not thrown, so the Retry-After header of 60
            // seconds can go with it.
            ApiResponse refused = errorResponse(429, "Too many attempts. Please wait a minute.");
            refused.headers.emplace_back("Retry-After", "60");
            return refused;
        }
        const std::string code = JsonFields(request.body).requiredText("code", 16);
        // Anything other than six ASCII digits is refused before the store is asked.
        if (code.size() != 6 ||
            !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            throw ApiError(400, "Invalid code");
        }
        const auto claim = context.codes.claimPairCode(code, now);
        const auto account = claim ? context.accounts.findById(claim->accountId) : std::nullopt;
        // A claim the store does not accept and a claim whose account has gone both give 404.
        if (!account) {
            throw ApiError(404, "No desktop found with that code");
        }
        // The claim signs the device in to the desk's account.
        return signInResponse(context, *account,
                              {{"desk", {{"id", claim->deskId}, {"name", claim->deskName}}}});
    });
}

} // namespace tellwave::server
