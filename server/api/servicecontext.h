#pragma once

#include "auth/identityverifier.h"
#include "auth/passwordhasher.h"
#include "mail/mailer.h"
#include "store/accountstore.h"
#include "store/codestore.h"
#include "store/inboxstore.h"
#include "store/syncstore.h"
#include "util/ratelimiter.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace tellwave::server {

/// Numbers the service runs by; tests shorten some of them.
struct ServiceLimits {
    std::int64_t emailCodeLifetimeMs = 10 * 60 * 1000;
    int emailCodeAttempts = 5;
    std::int64_t pairCodeLifetimeMs = 10 * 60 * 1000;
    std::int64_t handoffLifetimeMs = 5 * 60 * 1000;
    std::size_t pullPageSize = 100;
    std::size_t pullPageBytes = 8u << 20;
    std::size_t maxChangesPerPush = 500;
};

/// Everything the request handlers share. Built once at start; the handlers run on the worker
/// pool, so each member is safe to use from several threads.
struct ServiceContext {
    AccountStore& accounts;
    CodeStore& codes;
    SyncStore& sync;
    InboxStore& inbox;
    PasswordHasher hasher;
    std::unique_ptr<IMailer> mailer; // none: emailed codes are off
    IdentityVerifier google;
    IdentityVerifier apple;
    std::filesystem::path updatesDir; // empty: no updates offered
    ServiceLimits limits;

    // Six digits can be guessed: claims are limited per address and in all, so that guessing
    // a live code takes far longer than a code lives (numbers in the README).
    RateLimiter pairClaimsPerAddress{10, 6000};
    RateLimiter pairClaimsOverall{60, 1000};
    RateLimiter reportsPerAddress{20, 30000};
    RateLimiter feedbackPerAddress{10, 60000};
    // Password guesses, and the hashing they cost us: 60 at once, then one a second.
    RateLimiter passwordTriesPerAddress{60, 1000};
    // Each pairing code holds one of a million numbers for 10 minutes: no one may hoard them.
    RateLimiter pairCodesPerAccount{20, 10000};

    // Closes relay connections opened with revoked tokens (an empty hash: all of the account's).
    std::function<void(const std::string& accountId, const std::string& tokenHash)> revokeRelay{};
    RateLimiter codeMailsPerEmail{3, 60000};
    RateLimiter codeMailsPerAddress{20, 30000};
};

} // namespace tellwave::server
