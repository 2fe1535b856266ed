/*
 * Registers routes that need little or no sign-in. A public config tells clients which sign-in
 * methods are set up. Handoff codes let a signed-in client create a short-lived code that another
 * client claims for a sign-in to the same account. Feedback and problem reports are filed into the
 * inbox store. Feedback and reports are limited per address before the body is read, and the 429
 * is returned as a response rather than thrown.
 */
#include "api/routes.h"
#include "api/servicecontext.h"
#include "http/jsonfields.h"
#include "http/responses.h"
#include "http/router.h"
#include "util/clock.h"

namespace tellwave::server {
namespace {

constexpr std::size_t maxFeedbackChars = 5000;
constexpr std::size_t maxReportChars = 500;
constexpr std::size_t maxStackChars = 4000;
constexpr std::size_t maxPathChars = 2000;

nlohmann::json providerId(const IdentityVerifier& verifier)
{
    // The provider's client id when it is enabled, and JSON null otherwise, so a provider that
    // cannot be used shows as null.
    return verifier.enabled() ? nlohmann::json(verifier.clientId()) : nlohmann::json(nullptr);
}

} // namespace

void addMessageRoutes(Router& router, ServiceContext& context)
{
    router.add("GET", "/api/config", [&](const ApiRequest&, const PathParams&) {
        // emailCodes is true only when a mailer is configured.
        return jsonResponse({{"emailCodes", context.mailer != nullptr},
                             {"google", providerId(context.google)},
                             {"apple", providerId(context.apple)}});
    });

    router.add("POST", "/api/handoff", [&](const ApiRequest& request, const PathParams&) {
        const Account account = requireAccount(context, request);
        // The code's lifetime comes from handoffLifetimeMs, five minutes by default.
        return jsonResponse({{"code", context.codes.createHandoffCode(
                                          account.id, nowMs(), context.limits.handoffLifetimeMs)}});
    });

    router.add("POST", "/api/handoff/claim", [&](const ApiRequest& request, const PathParams&) {
        const std::string code = JsonFields(request.body).requiredText("code", 200);
        const auto accountId = context.codes.claimHandoffCode(code, nowMs());
        // A code the store does not accept and a code whose account has gone both give the same
        // 400.
        const auto account = accountId ? context.accounts.findById(*accountId) : std::nullopt;
        if (!account) {
            throw ApiError(400, "That link has run out");
        }
        return signInResponse(context, *account);
    });

    router.add("POST", "/api/feedback", [&](const ApiRequest& request, const PathParams&) {
        if (!context.feedbackPerAddress.allow(addressKey(request.remoteAddress), nowMs())) {
            return errorResponse(429,
                                 "You’ve sent a lot of feedback just now. Please wait a minute.");
        }
        const JsonFields fields(request.body);
        Feedback feedback;
        // Only message is required. The optional email is capped at 254, the device at 500 and the
        // version at 50.
        feedback.message = fields.requiredText("message", maxFeedbackChars);
        feedback.email = fields.optionalText("email", 254);
        feedback.path = fields.optionalText("path", maxPathChars);
        feedback.device = fields.optionalText("device", 500);
        feedback.appVersion = fields.optionalText("appVersion", 50);
        // Feedback works signed out; a token that no longer works just makes it anonymous.
        if (auto account = optionalAccount(context, request)) {
            // The account id is attached only when the bearer token resolves to an account.
            feedback.accountId = account->id;
        }
        context.inbox.addFeedback(feedback, nowMs());
        return jsonResponse({{"ok", true}});
    });

    router.add("POST", "/api/report", [&](const ApiRequest& request, const PathParams&) {
        if (!context.reportsPerAddress.allow(addressKey(request.remoteAddress), nowMs())) {
            return errorResponse(429, "Too many reports");
        }
        const JsonFields fields(request.body);
        ProblemReport report;
        // Passing false keeps message and stack exactly as sent, as the sync routes do for ids.
        // The stack is set only when it is non-empty.
        report.message = fields.requiredText("message", maxReportChars, false);
        if (const std::string stack = fields.optionalText("stack", maxStackChars, false);
            !stack.empty()) {
            report.stack = stack;
        }
        report.path = fields.optionalText("path", maxPathChars);
        report.appVersion = fields.optionalText("appVersion", 50);
        context.inbox.addReport(report, nowMs());
        return jsonResponse({{"ok", true}});
    });
}

} // namespace tellwave::server
