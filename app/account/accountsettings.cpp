/*
 * Builds the account settings from environment variables, each falling back to a built-in default
 * when unset. The service and website origins default to compile-time definitions, which are empty
 * unless the build sets them, and lose any trailing slashes.
 */
#include "account/accountsettings.h"

#ifndef TELLWAVE_API_ORIGIN
#define TELLWAVE_API_ORIGIN ""
#endif
#ifndef TELLWAVE_WEB_ORIGIN
#define TELLWAVE_WEB_ORIGIN ""
#endif

namespace tellwave {

namespace {

QString setting(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    // An empty variable counts as unset, so it can never blank out a default.
    return value.isEmpty() ? fallback : value;
}

QString origin(const char* name, const char* fallback)
{
    QString value = setting(name, QString::fromUtf8(fallback));
    // Every trailing slash goes, so that paths beginning with "/" can be appended: an origin
    // ending in "//" is cut back to no slash, and appending "/api/config" then gives exactly one.
    while (value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    return value;
}

} // namespace

AccountSettings AccountSettings::fromEnvironment()
{
    AccountSettings settings;
    settings.apiOrigin = origin("TELLWAVE_API_ORIGIN", TELLWAVE_API_ORIGIN);
    settings.webOrigin = origin("TELLWAVE_WEB_ORIGIN", TELLWAVE_WEB_ORIGIN);
    settings.google = {
        QUrl(setting("TELLWAVE_GOOGLE_AUTHORIZE_URL",
                     QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"))),
        QUrl(setting("TELLWAVE_GOOGLE_TOKEN_URL",
                     QStringLiteral("https://oauth2.googleapis.com/token"))),
        QStringLiteral("openid email profile")};
    settings.apple = {QUrl(setting("TELLWAVE_APPLE_AUTHORIZE_URL",
                                   QStringLiteral("https://appleid.apple.com/auth/authorize"))),
                      QUrl(setting("TELLWAVE_APPLE_TOKEN_URL",
                                   QStringLiteral("https://appleid.apple.com/auth/token"))),
                      QStringLiteral("name email")};
    return settings;
}

} // namespace tellwave
