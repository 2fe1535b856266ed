/*
 * Checks the account rules as plain functions. They cover how service failures become sign-in and
 * feedback messages, which fields and links each sign-in mode shows, and how typed values are
 * trimmed. They also cover how a stored sign-in, service answers and configuration are read from
 * JSON, and the texts built for sync status, problem reports, device descriptions and website
 * addresses. Most tests are tables of inputs and exact outputs checked in a loop under
 * SCOPED_TRACE. ProblemReportGate is the one object with state, driven in order through admit and
 * reset.
 */
#include "account/accountrules.h"
#include "account/problemreports.h"
#include "account/syncstatus.h"

#include <gtest/gtest.h>

#include <string>

namespace tellwave {
namespace {

using Json = nlohmann::json;

// The message wording is matched before the status: an attempts message under 401 still gets the
// code text. Unknown messages, such as the 429 wait message and the 502 fallback, pass through
// unchanged. A default-constructed failure gives the generic text.
TEST(SignInErrors, MapFailuresToTheFormsWords)
{
    struct Case {
        ServiceFailure failure;
        std::string shown;
    };
    // The 503 setup message and the 429 resend message both map to the email-codes text, which
    // sends the user to password sign-in.
    const Case cases[] = {
        {ServiceFailure::network(),
         "Can’t reach Tellwave right now. Check your connection and try again."},
        {ServiceFailure::service("Invalid OTP", 400),
         "That code didn’t work. Check it, or send a new one."},
        {ServiceFailure::service("OTP expired", 400),
         "That code didn’t work. Check it, or send a new one."},
        // The code's own words win over the status.
        {ServiceFailure::service("Too many attempts", 401),
         "That code didn’t work. Check it, or send a new one."},
        {ServiceFailure::service("Invalid email or password", 401),
         "That email and password don’t match."},
        {ServiceFailure::service("User already exists", 422),
         "There’s already an account with that email. Sign in instead."},
        {ServiceFailure::service("Email already registered", 400),
         "There’s already an account with that email. Sign in instead."},
        {ServiceFailure::service("Password must be at least 8 characters", 400),
         "Use at least 8 characters for your password."},
        {ServiceFailure::service("Password too short", 400),
         "Use at least 8 characters for your password."},
        {ServiceFailure::service("Email is not set up on this server", 503),
         "Email codes aren’t working right now. Use your password instead."},
        {ServiceFailure::service("Please wait before you resend", 429),
         "Email codes aren’t working right now. Use your password instead."},
        {ServiceFailure::service("Too many sign-in tries. Please wait a minute and try again.",
                                 429),
         "Too many sign-in tries. Please wait a minute and try again."},
        {ServiceFailure::service("Request failed (502)", 502, false), "Request failed (502)"},
        {ServiceFailure{}, "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.message);
        EXPECT_EQ(signInErrorText(c.failure), c.shown);
    }
}

// Besides titles and buttons, the loop checks field rules across all six modes. There is a
// password field exactly when there is a placeholder. The code field appears only in the two sent
// modes, and the email field otherwise. The name field appears only in signup, and provider
// buttons only in code and password modes.
TEST(SignInForm, ModesShowTheirTitlesFieldsAndLinks)
{
    struct Case {
        SignInMode mode;
        const char* title;
        const char* button;
        const char* placeholder;
        // Links when the service offers email codes; withoutCodes is the list when it does not,
        // and the two differ only in password mode.
        std::vector<SignInLink> withCodes;
        std::vector<SignInLink> withoutCodes;
    };
    const Case cases[] = {
        {SignInMode::code,
         "Sign in to sync",
         "Email me a code",
         "",
         {SignInLink::usePassword},
         {SignInLink::usePassword}},
        {SignInMode::codeSent,
         "Check your email",
         "Sign in",
         "",
         {SignInLink::sendNewCode, SignInLink::differentEmail},
         {SignInLink::sendNewCode, SignInLink::differentEmail}},
        {SignInMode::password,
         "Sign in to sync",
         "Sign in",
         "Password",
         {SignInLink::emailCodeInstead, SignInLink::forgotPassword, SignInLink::createAccount},
         {SignInLink::createAccount}},
        {SignInMode::signup,
         "Create your account",
         "Create account",
         "Password (8+ characters)",
         {SignInLink::backToSignIn},
         {SignInLink::backToSignIn}},
        {SignInMode::reset,
         "Reset your password",
         "Email me a code",
         "",
         {SignInLink::backToSignIn},
         {SignInLink::backToSignIn}},
        {SignInMode::resetSent,
         "Choose a new password",
         "Save and sign in",
         "New password (8+ characters)",
         {SignInLink::backToSignIn},
         {SignInLink::backToSignIn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const SignInModeView view = signInModeView(c.mode);
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(view.mainButton, c.button);
        EXPECT_EQ(view.passwordPlaceholder, c.placeholder);
        EXPECT_EQ(view.passwordField, std::string(c.placeholder) != "");
        EXPECT_EQ(view.codeField,
                  c.mode == SignInMode::codeSent || c.mode == SignInMode::resetSent);
        EXPECT_EQ(view.emailField, !view.codeField);
        EXPECT_EQ(view.nameField, c.mode == SignInMode::signup);
        EXPECT_EQ(view.providers, c.mode == SignInMode::code || c.mode == SignInMode::password);
        EXPECT_EQ(signInLinks(c.mode, true), c.withCodes);
        EXPECT_EQ(signInLinks(c.mode, false), c.withoutCodes);
    }
    EXPECT_EQ(signInLinkText(SignInLink::createAccount), "New to Tellwave? Create an account");
    // Sign-in starts in code mode when email codes are available and in password mode otherwise.
    EXPECT_EQ(signInStart(true), SignInMode::code);
    EXPECT_EQ(signInStart(false), SignInMode::password);
}

TEST(SignInForm, TypedValuesAreCleanedAsSent)
{
    EXPECT_EQ(signUpName("  Jo Bloggs ", "x@y.z"), "Jo Bloggs");
    // A name made only of spaces, a no-break space and a tab falls back to the trimmed email's
    // part before the @.
    EXPECT_EQ(signUpName(" \u00a0\t", " jo.bloggs@example.com "), "jo.bloggs");
    // With no @, the whole email text becomes the name.
    EXPECT_EQ(signUpName("", "nobody"), "nobody");
    // Separators are dropped and only six digits are kept: eight digits in give 123456.
    EXPECT_EQ(codeDigits("12 34-56 78"), "123456");
    EXPECT_EQ(codeDigits("١٢٣"), ""); // only the digits a six-digit code is made of
    EXPECT_EQ(codeSentInfo(" jo@example.com "), "We sent a 6-digit code to jo@example.com.");
    EXPECT_EQ(newCodeInfo("jo@example.com"), "New code sent to jo@example.com.");

    // A seven-character password gives a status-400 failure that shows the same text as the
    // service's own short-password answer.
    const auto shortOne = newPasswordProblem("1234567");
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->status, 400);
    EXPECT_EQ(signInErrorText(*shortOne), "Use at least 8 characters for your password.");
    EXPECT_FALSE(newPasswordProblem("12345678"));
    // Characters, not bytes: seven accented letters are still too short.
    EXPECT_TRUE(newPasswordProblem("ééééééé"));
}

// A stored sign-in round-trips through JSON; null, an empty token or an array all read as nothing.
TEST(StoredSignIn, ReadsWhatWasStoredAndNothingElse)
{
    const StoredSignIn signIn{"tok", {"u1", "jo@example.com", "Jo"}};
    EXPECT_EQ(readStoredSignIn(storedSignInToJson(signIn)), signIn);
    EXPECT_FALSE(readStoredSignIn(nullptr));
    EXPECT_FALSE(readStoredSignIn(Json{{"token", ""}}));
    EXPECT_FALSE(readStoredSignIn(Json::array({"tok"})));

    const Json body = {{"token", "body-token"}, {"user", storedSignInToJson(signIn)["user"]}};
    // A token from the response header wins over the body's; the body token is used when the
    // header is empty.
    EXPECT_EQ(signInFromAnswer(body, "header-token")->token, "header-token");
    EXPECT_EQ(signInFromAnswer(body, "")->token, "body-token");
    EXPECT_EQ(signInFromAnswer(body, "")->user, signIn.user);
    // A missing token, a missing user or a user given as a string all give no sign-in.
    EXPECT_FALSE(signInFromAnswer(Json{{"token", "t"}}, ""));
    EXPECT_FALSE(signInFromAnswer(Json{{"user", {{"id", "u"}}}}, ""));
    EXPECT_FALSE(signInFromAnswer(Json{{"token", "t"}, {"user", "u"}}, ""));
}

TEST(ServiceAnswers, FailuresAndConfiguration)
{
    // message is preferred over error; with neither, the text is built from the status and
    // fromBody is false.
    EXPECT_EQ(failureFromAnswer({{"message", "No"}, {"error", "E"}}, 400).message, "No");
    EXPECT_EQ(failureFromAnswer({{"error", "E"}}, 403).message, "E");
    const ServiceFailure bare = failureFromAnswer(nullptr, 502);
    EXPECT_EQ(bare.message, "Request failed (502)");
    EXPECT_EQ(bare.status, 502);
    EXPECT_FALSE(bare.fromBody);

    // Only some paths sign the user out when refused: the sync pull does, the handoff does not.
    EXPECT_TRUE(signsOutWhenRefused("/api/sync/pull?since=0"));
    EXPECT_FALSE(signsOutWhenRefused("/api/handoff"));

    const Json config = {{"emailCodes", true}, {"google", "g-id"}, {"apple", nullptr}};
    // A null provider id becomes nullopt, and passing true drops the google id as well. A
    // non-boolean emailCodes with an empty id, or a non-object, yields the default config.
    EXPECT_EQ(readServiceConfig(config, false), (ServiceConfig{true, "g-id", std::nullopt}));
    EXPECT_EQ(readServiceConfig(config, true), (ServiceConfig{true, std::nullopt, std::nullopt}));
    EXPECT_EQ(readServiceConfig({{"emailCodes", "yes"}, {"google", ""}}, false), ServiceConfig{});
    EXPECT_EQ(readServiceConfig("not an object", false), ServiceConfig{});
}

TEST(Feedback, BodyErrorsAndDevice)
{
    // The message is trimmed, and an email of only spaces is left out of the body rather than sent
    // empty.
    const Json body = feedbackBody("  It works \n", "  ", "/app", "desktop · linux app · 1×1");
    EXPECT_EQ(body["message"], "It works");
    EXPECT_FALSE(body.contains("email"));
    EXPECT_EQ(body["appVersion"], "1.0.0");
    EXPECT_EQ(feedbackBody("m", " jo@example.com ", "/", "")["email"], "jo@example.com");

    EXPECT_EQ(feedbackErrorText(ServiceFailure::network()),
              "Can’t reach Tellwave right now. Check your connection and try again.");
    // A 503 gives a retry-later text, a 429 shows the service's own message, and a failure not
    // read from a body gets the generic text.
    EXPECT_EQ(feedbackErrorText(ServiceFailure::service("Boom", 503)),
              "Couldn’t send that right now. Please try again in a minute.");
    EXPECT_EQ(feedbackErrorText(ServiceFailure::service("Slow down", 429)), "Slow down");
    EXPECT_EQ(feedbackErrorText(ServiceFailure::service("Request failed (404)", 404, false)),
              "Couldn’t send that. Please try again.");

    // The input kind, platform and size are joined with middle dots; true gives touch, and an
    // empty platform gives browser.
    EXPECT_EQ(deviceDescription(false, "linux", 1280, 820), "desktop · linux app · 1280×820");
    EXPECT_EQ(deviceDescription(true, "", 390, 844), "touch · browser · 390×844");
}

TEST(Website, AddressesForEachSignInState)
{
    // When signed out, the path goes through signin as an encoded next parameter, and the trailing
    // slash on the base is dropped.
    EXPECT_EQ(websiteAddress("https://tellwave.app/", "/account?tab=1", false, std::nullopt),
              "https://tellwave.app/signin?next=%2Faccount%3Ftab%3D1");
    // When signed in with a handoff code, the code is passed alongside next; with no code, or an
    // empty one, the path is opened directly.
    EXPECT_EQ(websiteAddress("https://tellwave.app", "/account", true, "c0de"),
              "https://tellwave.app/signin?handoff=c0de&next=%2Faccount");
    EXPECT_EQ(websiteAddress("https://tellwave.app", "/account", true, std::nullopt),
              "https://tellwave.app/account");
    EXPECT_EQ(websiteAddress("https://tellwave.app", "/", true, ""), "https://tellwave.app/");
    // ~ and ' are left as they are, and é is encoded as its two UTF-8 bytes.
    EXPECT_EQ(encodeUriComponent("a b&c/é~'"), "a%20b%26c%2F%C3%A9~'");
}

// Admission is keyed on message and source together, so the same message from another source, or
// from an empty source, counts as new. After ten admissions everything is refused until reset,
// which also forgets what was seen.
TEST(ProblemReports, EachProblemOnceAndTenAtMost)
{
    ProblemReportGate gate;
    EXPECT_TRUE(gate.admit("boom", "window"));
    EXPECT_FALSE(gate.admit("boom", "window"));
    EXPECT_TRUE(gate.admit("boom", "screen")); // another source is another problem
    EXPECT_TRUE(gate.admit("boom", ""));
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(gate.admit("problem " + std::to_string(i), "window"));
    }
    // Three boom sources plus seven numbered problems make ten; the refused duplicate is not
    // counted.
    EXPECT_EQ(gate.admitted(), 10U);
    EXPECT_FALSE(gate.admit("the eleventh", "window"));
    gate.reset();
    EXPECT_TRUE(gate.admit("the eleventh", "window"));
    EXPECT_TRUE(gate.admit("boom", "window"));
}

TEST(ProblemReports, CutsTheMessageAndStackByCharacters)
{
    const std::string long600(600, 'x');
    const Json cut = problemReportBody("window", long600, std::string(5000, 's'), "/app");
    const std::string message = cut["message"];
    // The 500 characters include the "[window] " prefix, and the stack is cut to 4000.
    EXPECT_EQ(message.size(), 500U);
    EXPECT_TRUE(message.starts_with("[window] xxx"));
    EXPECT_EQ(cut["stack"].get<std::string>().size(), 4000U);
    EXPECT_EQ(cut["path"], "/app");
    EXPECT_EQ(cut["appVersion"], "1.0.0");

    // This message is 501 characters with two-byte letters at both ends; the cut keeps 500 whole
    // characters and drops the final é.
    const Json plain = problemReportBody("", "é" + std::string(498, 'x') + "éé", std::nullopt, "/");
    const std::string kept = plain["message"];
    EXPECT_EQ(characterCount(kept), 500U);
    EXPECT_TRUE(kept.ends_with("xé")); // the last character is whole
    // With no stack given, the body has no stack key at all.
    EXPECT_FALSE(plain.contains("stack"));

    // Every occurrence of the secret becomes [token]; an empty secret leaves the text unchanged.
    EXPECT_EQ(withoutSecret("bearer abc and abc", "abc"), "bearer [token] and [token]");
    EXPECT_EQ(withoutSecret("nothing", ""), "nothing");
}

// Each row's state, waiting count and sync time give one text, taken from the first rule that
// holds. Times are in milliseconds, so 59,999 ago is still just now and 7,500,000 ago is 125
// minutes.
TEST(SyncStatusText, FirstConditionThatHolds)
{
    constexpr std::int64_t now = 1'000'000'000;
    using State = SyncStatus::State;
    struct Case {
        SyncStatus status;
        std::size_t waiting;
        const char* text;
        AccountDot desk;
    };
    const Case cases[] = {
        {{State::syncing, now, {}}, 3, "Syncing…", AccountDot::offline},
        {{State::offline, {}, "gone"}, 2, "Offline · changes saved here", AccountDot::reconnecting},
        {{State::offline, {}, {}}, 0, "Offline", AccountDot::reconnecting},
        {{State::error, now, "500"}, 0, "Sync problem · retrying", AccountDot::reconnecting},
        {{State::idle, now, {}}, 1, "Waiting to sync", AccountDot::offline},
        {{State::idle, {}, {}}, 0, "Not synced yet", AccountDot::online},
        {{State::idle, now - 59'999, {}}, 0, "Synced · just now", AccountDot::online},
        {{State::idle, now - 60'000, {}}, 0, "Synced · 1m ago", AccountDot::online},
        {{State::idle, now - 7'500'000, {}}, 0, "Synced · 125m ago", AccountDot::online},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(syncStatusText(c.status, c.waiting, now), c.text);
        // The desk dot is offline while syncing or with changes waiting, reconnecting when offline
        // or in error, and online otherwise.
        EXPECT_EQ(deskAccountDot(c.status, c.waiting), c.desk);
    }
    // The prompter dot takes no waiting count and maps idle, syncing and error to online, offline
    // and reconnecting.
    EXPECT_EQ(prompterAccountDot({State::idle, {}, {}}), AccountDot::online);
    EXPECT_EQ(prompterAccountDot({State::syncing, {}, {}}), AccountDot::offline);
    EXPECT_EQ(prompterAccountDot({State::error, {}, {}}), AccountDot::reconnecting);
}

} // namespace
} // namespace tellwave
