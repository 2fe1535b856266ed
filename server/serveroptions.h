#pragma once

#include "util/result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tellwave::server {

/// The command line of tellwave-server.
struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8787;
    std::string dataDir;     // SQLite home, when no database URL is given
    std::string databaseUrl; // postgresql://…
    std::string mailDir;
    std::string smtpUrl;
    std::string mailFrom = "Tellwave <no-reply@localhost>";
    std::string webOrigin;
    std::string updatesDir;
    std::string googleClientId;
    std::string appleClientId;
    std::string googleJwksUrl = "https://www.googleapis.com/oauth2/v3/certs";
    std::string appleJwksUrl = "https://appleid.apple.com/auth/keys";
    std::string googleIssuer; // empty: Google's own two spellings
    std::string appleIssuer;  // empty: Apple's
    std::string tlsCert;
    std::string tlsKey;
    unsigned long long argon2Ops = 2;
    std::size_t argon2MemKiB = 64 * 1024;
    std::size_t workerThreads = 0; // 0: twice the cores, at least 4
    std::size_t ioThreads = 0;     // 0: the number of cores
    std::size_t relayQueueLimitBytes = 128u << 20;
    int relayIdleSeconds = 60;
    bool help = false;
};

/// The text of --help.
[[nodiscard]] std::string serverUsage();

/// Reads the arguments (without the program name); env answers environment variables, for the
/// default data folder ($XDG_DATA_HOME, else $HOME/.local/share).
[[nodiscard]] Result<ServerOptions>
parseServerOptions(const std::vector<std::string>& args,
                   const std::function<std::string(const char*)>& env);

} // namespace tellwave::server
