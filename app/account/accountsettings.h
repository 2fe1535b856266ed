#pragma once

#include <QString>
#include <QUrl>

namespace tellwave {

/// Where a sign-in provider's pages are: the authorisation page opened in the browser and the
/// token endpoint the code is exchanged at.
struct ProviderEndpoints {
    QUrl authorize;
    QUrl token;
    QString scope;
};

/// Where the account service and its website are, and how long the program waits for them.
/// Build defaults, each overridden by an environment variable of the same name:
/// TELLWAVE_API_ORIGIN, TELLWAVE_WEB_ORIGIN, TELLWAVE_GOOGLE_AUTHORIZE_URL,
/// TELLWAVE_GOOGLE_TOKEN_URL, TELLWAVE_APPLE_AUTHORIZE_URL, TELLWAVE_APPLE_TOKEN_URL.
struct AccountSettings {
    QString apiOrigin;
    QString webOrigin;
    ProviderEndpoints google;
    ProviderEndpoints apple;
    /// A request with nothing arriving for this long fails as unreachable.
    int requestTimeoutMs = 20000;
    /// How long a provider's page may take in the browser before the program stops waiting.
    int providerWaitMs = 10 * 60 * 1000;

    [[nodiscard]] static AccountSettings fromEnvironment();
};

} // namespace tellwave
