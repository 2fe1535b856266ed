/*
 * Registers the account routes: sign-up and sign-in with email and password, emailed six-digit
 * codes for sign-in and password reset, sign-in with a Google or Apple identity token, and
 * sign-out. Each handler reads its JSON body through JsonFields, checks it with the helpers at the
 * top of the file, and refuses a request by throwing ApiError with a status and message. Every
 * successful sign-in ends in signInResponse, which issues a fresh token. The emailed-code routes
 * work as a pair: the send route stores a code under a purpose, and the sign-in or reset route
 * must later present that code with the same email and purpose.
 */
#include "api/routes.h"
#include "api/servicecontext.h"
#include "auth/secrets.h"
#include "http/jsonfields.h"
#include "http/responses.h"
#include "http/router.h"
#include "util/clock.h"

#include <algorithm>
#include <iostream>

namespace tellwave::server {
namespace {

// The email cap is passed to requiredText, while the password bounds are compared with
// codePoints(password).
constexpr std::size_t maxEmailChars = 254;
constexpr std::size_t maxNameChars = 200;
constexpr std::size_t minPasswordChars = 8;
// Hashing is bounded by its cost, but there is no reason to accept a novel as a password.
constexpr std::size_t maxPasswordChars = 256;

// Used for every code refusal, including an unknown account on reset, so those answers all read
// the same.
const char* const invalidOtp = "Invalid OTP";

std::string normalisedEmail(const JsonFields& fields)
{
    std::string email = fields.requiredText("email", maxEmailChars);
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size() ||
        email.find_first_of(" \t\r\n<>,;\"") != std::string::npos) {
        throw ApiError(400, "Invalid email");
    }
    return email;
}

// Reads the raw JSON value rather than going through requiredText; a missing, non-string or empty
// value is reported as missing. The 8 minimum applies only when enforceLength is set (sign-up and
// reset pass true, sign-in false), while the 256 cap always applies.
std::string checkedPassword(const JsonFields& fields, bool enforceLength)
{
    const nlohmann::json* value = fields.find("password");
    if (!value || !value->is_string() || value->get<std::string>().empty()) {
        throw ApiError(400, "Missing field: password");
    }
    std::string password = value->get<std::string>();
    const std::size_t length = codePoints(password);
    if (enforceLength && length < minPasswordChars) {
        throw ApiError(400, "Password must be at least 8 characters");
    }
    if (length > maxPasswordChars) {
        throw ApiError(400, "Password is too long");
    }
    return password;
}

std::string checkedOtp(const JsonFields& fields)
{
    // The 16 only bounds what is read. The code must then be exactly six ASCII digits, so "012345"
    // passes, while "12345" or "12345a" get the same Invalid OTP as a wrong code.
    const std::string otp = fields.requiredText("otp", 16);
    if (otp.size() != 6 ||
        !std::all_of(otp.begin(), otp.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw ApiError(400, invalidOtp);
    }
    return otp;
}

void requireCode(ServiceContext& context, const std::string& email, const std::string& purpose,
                 const std::string& otp)
{
    // The code store checks the code for this email and purpose against the attempt limit from
    // ServiceLimits. Accepted returns, Expired gives 400 and TooManyAttempts gives 429; Invalid
    // and any other value fall through to the generic Invalid OTP after the switch.
    switch (context.codes.checkEmailCode(email, purpose, otp, nowMs(),
                                         context.limits.emailCodeAttempts)) {
    case CodeCheck::Accepted:
        return;
    case CodeCheck::Expired:
        throw ApiError(400, "OTP expired");
    case CodeCheck::TooManyAttempts:
        throw ApiError(429, "Too many attempts");
    case CodeCheck::Invalid:
        break;
    }
    throw ApiError(400, invalidOtp);
}

std::string defaultName(const std::string& email)
{
    return email.substr(0, email.find('@'));
}

std::string codeMailText(const std::string& code, bool reset)
{
    // reset chooses the wording for a password code over a sign-in code; the code sits indented on
    // its own line.
    return std::string(reset ? "Here is the code to choose a new Tellwave password:\n\n"
                             : "Here is your code to sign in to Tellwave:\n\n") +
           "    " + code + "\n\n" +
           "It works for 10 minutes. If you didn't ask for it, you can ignore this email.\n";
}

void limitPasswordTries(ServiceContext& context, const ApiRequest& request)
{
    // Takes one try from the per-address limiter, keyed by addressKey of the remote address. The
    // password routes call this before parsing the body, so malformed requests spend a try too.
    if (!context.passwordTriesPerAddress.allow(addressKey(request.remoteAddress), nowMs())) {
        throw ApiError(429, "Too many sign-in tries. Please wait a minute and try again.");
    }
}

ApiResponse success()
{
    return jsonResponse({{"success", true}});
}

} // namespace

// Each handler captures context by reference, so the ServiceContext must outlive every call the
// router makes into them.
void addAccountRoutes(Router& router, ServiceContext& context)
{
    router.add("POST", "/api/auth/sign-up/email",
               [&](const ApiRequest& request, const PathParams&) {
                   limitPasswordTries(context, request);
                   const JsonFields fields(request.body);
                   const std::string email = normalisedEmail(fields);
                   const std::string password = checkedPassword(fields, true);
                   std::string name = fields.optionalText("name", maxNameChars);
                   if (name.empty()) {
                       name = defaultName(email);
                   }
                   // The password is hashed before create learns whether the email is taken; an
                   // empty result from create becomes 422.
                   const auto account =
                       context.accounts.create(email, name, context.hasher.hash(password));
                   if (!account) {
                       throw ApiError(422, "User already exists");
                   }
                   return signInResponse(context, *account);
               });

    router.add("POST", "/api/auth/sign-in/email",
               [&](const ApiRequest& request, const PathParams&) {
                   limitPasswordTries(context, request);
                   const JsonFields fields(request.body);
                   const std::string email = normalisedEmail(fields);
                   const std::string password = checkedPassword(fields, false);
                   const auto account = context.accounts.findByEmail(email);
                   // An account with no password hash takes the same decoy path and error as an
                   // unknown email. The decoy hash is made once, on the first miss, and then
                   // reused.
                   if (!account || !account->passwordHash) {
                       // Spend the same time as a real check, so timing does not tell which emails
                       // exist.
                       static const std::string decoy = context.hasher.hash(newToken());
                       (void)context.hasher.verify(decoy, password);
                       throw ApiError(401, "Invalid email or password");
                   }
                   if (!context.hasher.verify(*account->passwordHash, password)) {
                       throw ApiError(401, "Invalid email or password");
                   }
                   return signInResponse(context, *account);
               });

    router.add(
        "POST", "/api/auth/email-otp/send-verification-otp",
        [&](const ApiRequest& request, const PathParams&) {
            const JsonFields fields(request.body);
            const std::string email = normalisedEmail(fields);
            // type is the purpose the code is stored under, and the later sign-in or reset route
            // checks the code against that same purpose string.
            const std::string type = fields.requiredText("type", 32);
            if (type != "sign-in" && type != "forget-password") {
                throw ApiError(400, "Invalid type");
            }
            if (!context.mailer) {
                throw ApiError(503, "Email is not set up on this server");
            }
            const auto now = nowMs();
            // Both limits must allow the request; when the per-address limiter refuses, || stops
            // early and the per-email limiter is not consulted.
            if (!context.codeMailsPerAddress.allow(addressKey(request.remoteAddress), now) ||
                !context.codeMailsPerEmail.allow(email, now)) {
                throw ApiError(429, "Too many codes asked for. Please wait a minute.");
            }
            const bool reset = type == "forget-password";
            // A reset for an unknown email answers the same, so the form tells no one
            // which emails have accounts; a sign-in code makes the account on use.
            if (reset && !context.accounts.findByEmail(email)) {
                return success();
            }
            // The code is stored with a deadline of now + emailCodeLifetimeMs (ten minutes by
            // default) before the mail is sent.
            const std::string code = newDigits(6);
            context.codes.putEmailCode(email, type, code, now + context.limits.emailCodeLifetimeMs);
            try {
                context.mailer->send(
                    {email, reset ? "Your Tellwave password code" : "Your Tellwave sign-in code",
                     codeMailText(code, reset)});
            } catch (const std::exception& error) {
                // The mailer's message goes only to stderr; the client gets a 503 without the
                // details.
                std::cerr << "tellwave-server: " << error.what() << '\n';
                throw ApiError(503, "Email is not set up right on this server. Please "
                                    "try again later.");
            }
            return success();
        });

    router.add("POST", "/api/auth/sign-in/email-otp",
               [&](const ApiRequest& request, const PathParams&) {
                   const JsonFields fields(request.body);
                   const std::string email = normalisedEmail(fields);
                   const std::string otp = checkedOtp(fields);
                   // The purpose "sign-in" must match the one the send route stored. findOrCreate
                   // then makes an account named after the email's local part when none exists.
                   requireCode(context, email, "sign-in", otp);
                   return signInResponse(context,
                                         context.accounts.findOrCreate(email, defaultName(email)));
               });

    router.add("POST", "/api/auth/email-otp/reset-password",
               [&](const ApiRequest& request, const PathParams&) {
                   const JsonFields fields(request.body);
                   const std::string email = normalisedEmail(fields);
                   const std::string otp = checkedOtp(fields);
                   // Checked before the code, so a short password does not use the code up.
                   const std::string password = checkedPassword(fields, true);
                   requireCode(context, email, "forget-password", otp);
                   const auto account = context.accounts.findByEmail(email);
                   // An account that is gone by the time the code is checked answers like a wrong
                   // code.
                   if (!account) {
                       throw ApiError(400, invalidOtp);
                   }
                   context.accounts.resetPassword(account->id, context.hasher.hash(password));
                   // An empty token hash asks revokeRelay to close every relay connection of the
                   // account, not only one token's.
                   if (context.revokeRelay) {
                       context.revokeRelay(account->id, std::string());
                   }
                   return success();
               });

    router.add(
        "POST", "/api/auth/sign-in/social", [&](const ApiRequest& request, const PathParams&) {
            const JsonFields fields(request.body);
            const std::string provider = fields.requiredText("provider", 32);
            // Only "google" and "apple" map to a verifier; a known provider that is not set up is
            // refused separately, with its name in the message.
            IdentityVerifier* verifier = provider == "google"  ? &context.google
                                         : provider == "apple" ? &context.apple
                                                               : nullptr;
            if (!verifier) {
                throw ApiError(400, "Unknown provider");
            }
            if (!verifier->enabled()) {
                throw ApiError(400, "Sign-in with " + provider + " is not set up on this server");
            }
            std::string idToken;
            // The token may come as a plain string in idToken, or as an object whose token field
            // holds it, capped at 16384.
            if (const nlohmann::json* value = fields.find("idToken"); value && value->is_string()) {
                idToken = value->get<std::string>();
            } else {
                idToken = fields.object("idToken").requiredText("token", 16384);
            }
            // Verifiers receive the current time in seconds, not milliseconds.
            const auto now = nowMs() / 1000;
            auto identity = verifier->verify(idToken, now);
            if (!identity) {
                throw ApiError(401, identity.error());
            }
            // The verified email is wrapped in a one-field JsonFields so it goes through the same
            // normalisedEmail as typed addresses; a provider address that fails those rules gets
            // 400.
            const JsonFields emailField(nlohmann::json{{"email", identity.value().email}});
            const std::string email = normalisedEmail(emailField);
            std::string name = identity.value().name;
            // An empty name, or one over 200 by codePoints, is replaced by the email's local part.
            if (name.empty() || codePoints(name) > maxNameChars) {
                name = defaultName(email);
            }
            return signInResponse(context, context.accounts.findOrCreate(email, name));
        });

    router.add("POST", "/api/auth/sign-out", [&](const ApiRequest& request, const PathParams&) {
        const std::string auth = request.header("authorization");
        // Only a header starting with exactly "Bearer " yields a token, namely the text after
        // those seven characters; anything else, or a token revokeToken does not know, gives 401.
        const std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
        const auto accountId = token.empty() ? std::nullopt : context.accounts.revokeToken(token);
        if (!accountId) {
            throw ApiError(401, "Unauthorized");
        }
        // An open relay connection must not outlive the sign-in it was opened with.
        if (context.revokeRelay) {
            // Passing the token's SHA-256 hex closes only the connections opened with this token.
            context.revokeRelay(*accountId, sha256Hex(token));
        }

        return success();
    });
}

} // namespace tellwave::server
