#pragma once

#include "text/utf8.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The account's rules: the stored sign-in, the service's answers, the sign-in form's modes,
// links and error texts, and the bodies of feedback and the website's sign-in address.

namespace tellwave {

/// A failed call to the account service: the service answered with a failure status, or it could
/// not be reached at all (no answer, or none in time), or something else went wrong.
struct ServiceFailure {
    enum class Kind { network, service, other };
    Kind kind = Kind::other;
    std::string message;
    int status = 0;
    /// The message is the service's own (`message` or `error` of its answer).
    bool fromBody = false;

    [[nodiscard]] static ServiceFailure network();
    [[nodiscard]] static ServiceFailure service(std::string message, int status,
                                                bool fromBody = true);

    bool operator==(const ServiceFailure&) const = default;
};

struct AccountUser {
    std::string id;
    std::string email;
    std::string name;

    bool operator==(const AccountUser&) const = default;
};

/// `tellwave.auth`: the bearer token and the signed-in user.
struct StoredSignIn {
    std::string token;
    AccountUser user;

    bool operator==(const StoredSignIn&) const = default;
};

/// The stored value as a sign-in; nothing when it holds no token (signed out, or not ours).
[[nodiscard]] std::optional<StoredSignIn> readStoredSignIn(const nlohmann::json& value);
[[nodiscard]] nlohmann::json storedSignInToJson(const StoredSignIn& signIn);
/// A sign-in answer as the sign-in to store: the token from the "set-auth-token" header, else
/// the body's `token`; nothing when there is no token or no `user`.
[[nodiscard]] std::optional<StoredSignIn> signInFromAnswer(const nlohmann::json& body,
                                                           const std::string& headerToken);

/// The text of a failure answer: the body's `message`, else its `error`, else
/// "Request failed (" + status + ")".
[[nodiscard]] ServiceFailure failureFromAnswer(const nlohmann::json& body, int status);
/// A 401 to a request made with the stored token on these paths signs the device out.
[[nodiscard]] bool signsOutWhenRefused(std::string_view path);

/// `/api/config` as the program uses it. Inside the native mobile shell no provider is offered.
struct ServiceConfig {
    bool emailCodes = false;
    std::optional<std::string> google;
    std::optional<std::string> apple;

    [[nodiscard]] bool anyProvider() const { return google || apple; }
    bool operator==(const ServiceConfig&) const = default;
};
[[nodiscard]] ServiceConfig readServiceConfig(const nlohmann::json& body, bool nativeMobile);

enum class SignInMode { code, codeSent, password, signup, reset, resetSent };

/// What the sign-in form shows in a mode.
struct SignInModeView {
    std::string_view title;
    std::string_view mainButton;
    bool nameField = false;
    bool emailField = false;
    bool codeField = false;
    bool passwordField = false;
    std::string_view passwordPlaceholder;
    /// Provider buttons are offered here when the configuration names one.
    bool providers = false;
};
[[nodiscard]] SignInModeView signInModeView(SignInMode mode);

enum class SignInLink {
    usePassword,
    sendNewCode,
    differentEmail,
    emailCodeInstead,
    forgotPassword,
    createAccount,
    backToSignIn,
};
/// The form's links in a mode, in the order shown.
[[nodiscard]] std::vector<SignInLink> signInLinks(SignInMode mode, bool emailCodes);
[[nodiscard]] std::string_view signInLinkText(SignInLink link);
/// Where "Back to sign in" leads, and where the form starts once the configuration is known.
[[nodiscard]] SignInMode signInStart(bool emailCodes);

/// The form's failure text for a failed call.
[[nodiscard]] std::string signInErrorText(const ServiceFailure& failure);
/// Set when a new password is too short to send (fewer than 8 characters).
[[nodiscard]] std::optional<ServiceFailure> newPasswordProblem(std::string_view password);
/// What the code field keeps of typed text: its digits, at most six.
[[nodiscard]] std::string codeDigits(std::string_view typed);
/// The name sent at sign-up: the trimmed name, or the part of the email before the at sign.
[[nodiscard]] std::string signUpName(std::string_view name, std::string_view email);
[[nodiscard]] std::string codeSentInfo(std::string_view email);
[[nodiscard]] std::string newCodeInfo(std::string_view email);

/// The feedback form's failure text.
[[nodiscard]] std::string feedbackErrorText(const ServiceFailure& failure);
/// "desktop · linux app · 1280×820": the pointer, where the program runs ("browser" on the
/// web, else the platform's name and " app") and the window's inner size.
[[nodiscard]] std::string deviceDescription(bool coarsePointer, std::string_view appPlatform,
                                            int width, int height);
/// The body of `/api/feedback`: the message trimmed, the email trimmed and left out when empty.
[[nodiscard]] nlohmann::json feedbackBody(std::string_view message, std::string_view email,
                                          std::string_view path, std::string_view device);

/// The website's address for a page: with a handoff code it signs the browser in first.
[[nodiscard]] std::string websiteAddress(std::string_view webOrigin, std::string_view path,
                                         bool signedIn, const std::optional<std::string>& code);
/// Percent-encodes all but the characters a URI component keeps as they are.
[[nodiscard]] std::string encodeUriComponent(std::string_view text);

/// The first `count` characters (code points) of `text`, never cutting one in half.
[[nodiscard]] std::string firstCharacters(std::string_view text, std::size_t count);

namespace accounttexts {
inline constexpr std::string_view kCantReach =
    "Can’t reach Tellwave right now. Check your connection and try again.";
inline constexpr std::string_view kCodeFailed =
    "That code didn’t work. Check it, or send a new one.";
inline constexpr std::string_view kWrongPassword = "That email and password don’t match.";
inline constexpr std::string_view kAccountExists =
    "There’s already an account with that email. Sign in instead.";
inline constexpr std::string_view kPasswordTooShort =
    "Use at least 8 characters for your password.";
inline constexpr std::string_view kCodesDown =
    "Email codes aren’t working right now. Use your password instead.";
inline constexpr std::string_view kSomethingWrong = "Something went wrong. Please try again.";
inline constexpr std::string_view kSignInIncomplete = "Sign-in did not complete. Please try again.";
inline constexpr std::string_view kDefaultInfo =
    "Your scripts appear on every device you sign in on. Audio never leaves your device.";
inline constexpr std::string_view kBusy = "One moment…";
inline constexpr std::string_view kFeedbackLater =
    "Couldn’t send that right now. Please try again in a minute.";
inline constexpr std::string_view kFeedbackFailed = "Couldn’t send that. Please try again.";
} // namespace accounttexts

} // namespace tellwave
