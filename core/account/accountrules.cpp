/*
 * Implements the account rules as plain functions with no shared state. They read and write the
 * stored sign-in, turn service answers into sign-ins, failures and configuration, and describe the
 * sign-in form for each mode. The form starts at signInStart, shows signInModeView and signInLinks
 * for the current mode, and maps each ServiceFailure to a message with signInErrorText. The
 * remaining helpers shape typed input and outgoing data: code digits, sign-up names, feedback
 * bodies, device descriptions, and the website's sign-in address with its percent-encoding.
 */
#include "account/accountrules.h"

#include "library/libraryrules.h"
#include "text/utf8.h"
#include "util/version.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tellwave {

namespace {

// Both limits count characters: the password limit counts code points and the code length counts
// digits.
constexpr std::size_t kMinPasswordCharacters = 8;
constexpr std::size_t kCodeLength = 6;

// Copies a view into a string, used to return the constant texts.
std::string owned(std::string_view view)
{
    return {view.begin(), view.end()};
}

// Lowers byte by byte with std::tolower, for the case-blind phrase matching in signInErrorText.
std::string lowerAscii(std::string_view view)
{
    std::string lower(view);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// True when any needle occurs anywhere in haystack as a plain substring.
bool holdsAny(const std::string& haystack, std::initializer_list<std::string_view> needles)
{
    return std::any_of(needles.begin(), needles.end(), [&](std::string_view needle) {
        return haystack.find(needle) != std::string::npos;
    });
}

// A missing or non-string field reads as the empty string.
std::string stringField(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An empty id counts as no provider.
std::optional<std::string> providerId(const nlohmann::json& body, const char* name)
{
    std::string id = stringField(body, name);
    return id.empty() ? std::nullopt : std::optional(std::move(id));
}

} // namespace

ServiceFailure ServiceFailure::network()
{
    return {Kind::network, {}, 0, false};
}

ServiceFailure ServiceFailure::service(std::string message, int status, bool fromBody)
{
    return {Kind::service, std::move(message), status, fromBody};
}

// A non-object value, or an empty or missing token, means signed out. A missing or malformed user
// still yields a sign-in, with empty user fields.
std::optional<StoredSignIn> readStoredSignIn(const nlohmann::json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    StoredSignIn signIn;
    signIn.token = stringField(value, "token");
    if (signIn.token.empty()) {
        return std::nullopt;
    }
    if (const auto user = value.find("user"); user != value.end() && user->is_object()) {
        signIn.user = {stringField(*user, "id"), stringField(*user, "email"),
                       stringField(*user, "name")};
    }
    return signIn;
}

// Writes every user field, even empty ones, under token and user, the shape readStoredSignIn reads
// back.
nlohmann::json storedSignInToJson(const StoredSignIn& signIn)
{
    return {{"token", signIn.token},
            {"user",
             {{"id", signIn.user.id}, {"email", signIn.user.email}, {"name", signIn.user.name}}}};
}

std::optional<StoredSignIn> signInFromAnswer(const nlohmann::json& body,
                                             const std::string& headerToken)
{
    // The header token wins over the body's. The assembled value goes through readStoredSignIn, so
    // the user's fields are read just as they are for a stored sign-in.
    const std::string token = headerToken.empty() ? stringField(body, "token") : headerToken;
    if (token.empty() || !body.contains("user") || !body["user"].is_object()) {
        return std::nullopt;
    }
    nlohmann::json stored = {{"token", token}, {"user", body["user"]}};
    return readStoredSignIn(stored);
}

ServiceFailure failureFromAnswer(const nlohmann::json& body, int status)
{
    // message is tried before error, and an empty string counts as absent. A message found here is
    // marked as from the body through the default argument.
    for (const char* field : {"message", "error"}) {
        if (body.is_object()) {
            std::string message = stringField(body, field);
            if (!message.empty()) {
                return ServiceFailure::service(std::move(message), status);
            }
        }
    }
    // A non-object body, or one with neither text, gives "Request failed (503)" for status 503,
    // not marked as from the body.
    return ServiceFailure::service("Request failed (" + std::to_string(status) + ")", status,
                                   false);
}

// Matches by prefix, so every path beginning with /api/sync counts.
bool signsOutWhenRefused(std::string_view path)
{
    return path.starts_with("/api/sync");
}

ServiceConfig readServiceConfig(const nlohmann::json& body, bool nativeMobile)
{
    ServiceConfig config;
    if (!body.is_object()) {
        return config;
    }
    const auto codes = body.find("emailCodes");
    // Only a boolean true turns email codes on. A missing, non-boolean or false field leaves them
    // off, and a non-object body returns all defaults.
    config.emailCodes = codes != body.end() && codes->is_boolean() && codes->get<bool>();
    // In the native mobile shell both providers stay empty, whatever the body says.
    if (!nativeMobile) {
        config.google = providerId(body, "google");
        config.apple = providerId(body, "apple");
    }
    return config;
}

// The fields follow SignInModeView's order: title, main button, the name, email, code and password
// flags, the placeholder, then the providers flag. For example, codeSent shows only the code
// field, and only the code and password modes offer providers.
SignInModeView signInModeView(SignInMode mode)
{
    switch (mode) {
    case SignInMode::code:
        return {"Sign in to sync", "Email me a code", false, true, false, false, "", true};
    case SignInMode::codeSent:
        return {"Check your email", "Sign in", false, false, true, false, "", false};
    case SignInMode::password:
        return {"Sign in to sync", "Sign in", false, true, false, true, "Password", true};
    case SignInMode::signup:
        return {"Create your account",
                "Create account",
                true,
                true,
                false,
                true,
                "Password (8+ characters)",
                false};
    case SignInMode::reset:
        return {"Reset your password", "Email me a code", false, true, false, false, "", false};
    case SignInMode::resetSent:
        return {"Choose a new password",
                "Save and sign in",
                false,
                false,
                true,
                true,
                "New password (8+ characters)",
                false};
    }
    // Reached only for a value outside the enumerators, and gives an empty view.
    return {};
}

std::vector<SignInLink> signInLinks(SignInMode mode, bool emailCodes)
{
    switch (mode) {
    case SignInMode::code:
        return {SignInLink::usePassword};
    case SignInMode::codeSent:
        return {SignInLink::sendNewCode, SignInLink::differentEmail};
    case SignInMode::password:
        // The email-code and forgot-password links appear only when the service has email codes
        // on; otherwise account creation is the only link.
        if (emailCodes) {
            return {SignInLink::emailCodeInstead, SignInLink::forgotPassword,
                    SignInLink::createAccount};
        }
        return {SignInLink::createAccount};
    case SignInMode::signup:
    case SignInMode::reset:
    case SignInMode::resetSent:
        return {SignInLink::backToSignIn};
    }
    return {};
}

std::string_view signInLinkText(SignInLink link)
{
    switch (link) {
    case SignInLink::usePassword:
        return "Use a password instead";
    case SignInLink::sendNewCode:
        return "Send a new code";
    case SignInLink::differentEmail:
        return "Use a different email";
    case SignInLink::emailCodeInstead:
        return "Email me a code instead";
    case SignInLink::forgotPassword:
        return "Forgot your password?";
    case SignInLink::createAccount:
        return "New to Tellwave? Create an account";
    case SignInLink::backToSignIn:
        return "Back to sign in";
    }
    return {};
}

SignInMode signInStart(bool emailCodes)
{
    return emailCodes ? SignInMode::code : SignInMode::password;
}

// Network and other failures get fixed texts. A service failure is matched on its lowered message,
// with the checks run in order so that the first match wins.
std::string signInErrorText(const ServiceFailure& failure)
{
    switch (failure.kind) {
    case ServiceFailure::Kind::network:
        return owned(accounttexts::kCantReach);
    case ServiceFailure::Kind::other:
        return owned(accounttexts::kSomethingWrong);
    case ServiceFailure::Kind::service:
        break;
    }
    const std::string message = lowerAscii(failure.message);
    if (holdsAny(message, {"invalid otp", "invalid code", "otp expired", "too many attempts"})) {
        return owned(accounttexts::kCodeFailed);
    }
    // The code phrases are checked before the status, so a failed code answered with 401 still
    // shows the code text and not the wrong-password one.
    if (failure.status == 401) {
        return owned(accounttexts::kWrongPassword);
    }
    if (holdsAny(message, {"already exists", "already registered"})) {
        return owned(accounttexts::kAccountExists);
    }
    // The message needs password plus short or least: "Password is too short" matches, but "too
    // short" alone does not.
    if (message.find("password") != std::string::npos && holdsAny(message, {"short", "least"})) {
        return owned(accounttexts::kPasswordTooShort);
    }
    if (holdsAny(message, {"email is not set up", "resend"})) {
        return owned(accounttexts::kCodesDown);
    }
    // With no match, the service's message is shown in its original case.
    return failure.message;
}

std::optional<ServiceFailure> newPasswordProblem(std::string_view password)
{
    // Counts code points, not bytes: a 7-character password with two two-byte letters is 9 bytes
    // long and is still refused.
    if (characterCount(password) >= kMinPasswordCharacters) {
        return std::nullopt;
    }
    // Through signInErrorText this message holds both password and least, so it maps back to the
    // same text.
    return ServiceFailure::service(owned(accounttexts::kPasswordTooShort), 400, false);
}

std::string codeDigits(std::string_view typed)
{
    std::string digits;
    for (const char c : typed) {
        // Non-digits are skipped and digits beyond the sixth are dropped, so "12-34 56 78" keeps
        // "123456".
        if (c >= '0' && c <= '9' && digits.size() < kCodeLength) {
            digits.push_back(c);
        }
    }
    return digits;
}

std::string signUpName(std::string_view name, std::string_view email)
{
    std::string chosen = trimmed(name);
    if (!chosen.empty()) {
        return chosen;
    }
    const std::string address = trimmed(email);
    // With an empty name, " kim@host " gives kim. With no @, find returns npos and the whole
    // trimmed email is used.
    return address.substr(0, address.find('@'));
}

std::string codeSentInfo(std::string_view email)
{
    return "We sent a 6-digit code to " + trimmed(email) + ".";
}

std::string newCodeInfo(std::string_view email)
{
    return "New code sent to " + trimmed(email) + ".";
}

std::string feedbackErrorText(const ServiceFailure& failure)
{
    switch (failure.kind) {
    case ServiceFailure::Kind::network:
        return owned(accounttexts::kCantReach);
    case ServiceFailure::Kind::other:
        return owned(accounttexts::kFeedbackFailed);
    case ServiceFailure::Kind::service:
        break;
    }
    // Any status from 500 up asks to try later. Other service failures show the service's own text
    // only when it came from the answer's body.
    if (failure.status >= 500) {
        return owned(accounttexts::kFeedbackLater);
    }
    return failure.fromBody ? failure.message : owned(accounttexts::kFeedbackFailed);
}

// For true, "android", 390 and 844 this gives "touch · android app · 390×844"; an empty platform
// means browser.
std::string deviceDescription(bool coarsePointer, std::string_view appPlatform, int width,
                              int height)
{
    const std::string where = appPlatform.empty() ? "browser" : owned(appPlatform) + " app";
    return std::string(coarsePointer ? "touch" : "desktop") + " · " + where + " · " +
           std::to_string(width) + "×" + std::to_string(height);
}

nlohmann::json feedbackBody(std::string_view message, std::string_view email, std::string_view path,
                            std::string_view device)
{
    // Path and device are repaired to valid UTF-8 before going into the JSON. The message is kept
    // even when trimming leaves it empty.
    nlohmann::json body = {{"message", trimmed(message)},
                           {"path", utf8::repaired(path)},
                           {"device", utf8::repaired(device)},
                           {"appVersion", owned(appVersion)}};
    if (std::string reply = trimmed(email); !reply.empty()) {
        body["email"] = std::move(reply);
    }
    return body;
}

std::string websiteAddress(std::string_view webOrigin, std::string_view path, bool signedIn,
                           const std::optional<std::string>& code)
{
    std::string origin(webOrigin);
    // Trailing slashes are removed so that joining the paths never doubles them.
    while (!origin.empty() && origin.back() == '/') {
        origin.pop_back();
    }
    // When signed out, the page is passed to the sign-in page as next: path /scripts gives origin
    // plus /signin?next=%2Fscripts.
    if (!signedIn) {
        return origin + "/signin?next=" + encodeUriComponent(path);
    }
    // When signed in without a usable code, the path is appended raw and unencoded.
    if (!code || code->empty()) {
        return origin + owned(path);
    }
    // With a code, the sign-in page gets the handoff code and then the page: code ab and path /x
    // give /signin?handoff=ab&next=%2Fx.
    return origin + "/signin?handoff=" + encodeUriComponent(*code) +
           "&next=" + encodeUriComponent(path);
}

std::string encodeUriComponent(std::string_view text)
{
    // These marks, together with letters and digits, stay as they are; every other byte becomes
    // %XX in uppercase hex.
    static constexpr std::string_view kept = "-_.!~*'()";
    static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string encoded;
    // Input is repaired to valid UTF-8 before encoding, so "a b/é" gives a%20b%2F%C3%A9.
    for (const char c : utf8::repaired(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || kept.find(c) != std::string_view::npos) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // The high nibble goes first, so the space byte 0x20 gives %20.
            encoded.push_back(hex.at(byte >> 4U));
            encoded.push_back(hex.at(byte & 0x0FU));
        }
    }
    return encoded;
}

std::string firstCharacters(std::string_view text, std::size_t count)
{
    const std::string valid = utf8::repaired(text);
    std::size_t at = 0;
    // Repairing first lets sequenceLength step from one lead byte to the next. The walk stops
    // after count characters or at the end: "héllo" with 2 gives "hé", three bytes long, and 0
    // gives an empty string.
    for (std::size_t taken = 0; taken < count && at < valid.size(); ++taken) {
        at += utf8::sequenceLength(static_cast<unsigned char>(valid[at]));
    }
    return valid.substr(0, at);
}

} // namespace tellwave
